#pragma once

#include "params/ControllableAPI.h"

class VelorinLibraryItem;

/** Sets the pitch-correction parameters ("corvel.sensitivityFactor", "corvel.transientFactor",
    "corvel.smoothingFactor", "corvel.pitchCorrectFactor") of the controllable to the defaults for
    the item: bass samples (by their instrument abbreviation, compared with case) are corrected
    without sensitivity and with a slower transient response; everything else, and no item at all,
    gets the general defaults. Nothing happens without a controllable; a missing parameter is
    skipped. */
void applyCorvelDefaultsForItem (const VelorinLibraryItem* item, kvoxControllableAPI::Controllable* controllable);

/** True when the instrument abbreviation is one of the bass instruments' (case-sensitive). */
bool isBassInstrumentAbbreviation (const juce::String& abbreviation);
