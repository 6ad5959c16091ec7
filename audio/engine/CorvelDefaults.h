#pragma once

#include "params/ControllableAPI.h"

#include <array>

class VelorinLibraryItem;

/** Sets the pitch-correction parameters ("corvel.sensitivityFactor", "corvel.transientFactor",
    "corvel.smoothingFactor", "corvel.pitchCorrectFactor") of the controllable to the defaults for
    the item: bass samples (by their instrument abbreviation, compared with case) are corrected
    without sensitivity and with a slower transient response; everything else, and no item at all,
    gets the general defaults. Nothing happens without a controllable; a missing parameter is
    skipped. */
void applyCorvelDefaultsForItem (const VelorinLibraryItem* item, kvoxControllableAPI::Controllable* controllable);

/** The abbreviations of the bass instruments as sound-bank sample names and the library's
    instrument table spell them. */
extern const std::array<const char*, 13> bassInstrumentCodes;

/** True when the instrument abbreviation is one of bassInstrumentCodes (exact, case-sensitive). */
bool isBassInstrumentAbbreviation (const juce::String& abbreviation);
