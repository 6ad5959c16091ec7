/*
 * Reduces the item to one question, bass sample or not, lets the answer pick the sensitivity and
 * transient values, and writes these with two fixed values to the parameters by name.
 */
#include "audio/engine/CorvelDefaults.h"

#include "library/model/SoundbankSample.h"

#include <algorithm>

const std::array<const char*, 13> bassInstrumentCodes { "bsa", "abs", "bse", "bsl", "bgt", "bsd", "ebs",
                                                       "sub", "bsu", "se1", "sus", "bss", "sbs" };

bool isBassInstrumentAbbreviation (const juce::String& abbreviation)
{
    // The comparison is by the string's content, not by pointer.
    return std::find_if (bassInstrumentCodes.begin(), bassInstrumentCodes.end(),
                         [&abbreviation] (const char* code) { return abbreviation == code; })
        != bassInstrumentCodes.end();
}

void applyCorvelDefaultsForItem (const VelorinLibraryItem* item, kvoxControllableAPI::Controllable* controllable)
{
    if (controllable == nullptr)
        return;

    // A null item fails the cast just like an item that isn't a sound-bank sample, so both end up
    // with the general values.
    const auto* sample = dynamic_cast<const SoundbankSample*> (item);
    const bool bass = sample != nullptr && isBassInstrumentAbbreviation (sample->getInstrumentAbbreviation());

    const std::pair<const char*, double> values[] = {
        { "corvel.sensitivityFactor", bass ? 0.0 : 0.5 },
        // The bass value is the single-precision 1.1 the parameter has always held.
        { "corvel.transientFactor", bass ? (double) 1.1f : 1.0 },
        { "corvel.smoothingFactor", 46.0 },
        { "corvel.pitchCorrectFactor", 0.0 },
    };

    // The fixed values are written as well, so whatever these parameters held before is replaced
    // on each call.
    for (const auto& [name, value] : values)
        if (auto* parameter = controllable->getParameter (name))
            parameter->getValue()->setFloat (value);
}
