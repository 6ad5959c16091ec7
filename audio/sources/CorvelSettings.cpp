/*
 * Builds the pitch-correction parameters with their ranges, defaults and display texts, and later
 * carries their stored values to the engine and to the display. The constructor has to fill
 * mapPoints before applyTo runs, because applyTo indexes all twelve without a check. addTo hands
 * the finished parameters to an owner, while the readers go through stored, which replaces a null
 * pointer by a fallback. Scale positions stay relative to the root until applyTo turns them into
 * absolute pitch classes.
 */
#include "audio/sources/CorvelSettings.h"

#include "audio/sources/ProcessingUnits.h"
#include "params/ParameterTypes.h"
#include "params/ParameterValues.h"

namespace kvoxControllableAudio
{
using kvoxControllableLib::loadDatum;
using kvoxControllableLib::storeDatum;

juce::String formatPercent (double value)
{
    // Halves go to the even neighbour: 0.125 becomes 12.5 and shows as "12%", while 0.375 becomes
    // 37.5 and shows as "38%".
    return juce::String (kvoxControllableLib::DefaultValueConverter::roundToEvenIntSaturating (value * 100.0)) + "%";
}

juce::String formatMilliseconds (double value)
{
    return juce::String (kvoxControllableLib::DefaultValueConverter::roundToEvenIntSaturating (value)) + "ms";
}

juce::String formatNoteName (int pitchClass)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // The range is tested before the table is indexed, so a value outside 0 to 11 gives an empty
    // text instead of a read past the names.
    return pitchClass >= 0 && pitchClass < 12 ? juce::String (names[pitchClass]) : juce::String();
}

namespace
{
    template <typename T>
    T stored (T* pointer, T fallback) noexcept
    {
        // T is deduced from both arguments, so the fallback must have exactly the stored type;
        // callers pass doubles for the factors and cast the result to float afterwards.
        return pointer != nullptr ? loadDatum (*pointer) : fallback;
    }

    void defineFactor (kvoxControllableHandle::FloatParamDefHandle& handle, double maximum, double value,
                       StringConverter<double>::Formatter formatter)
    {
        handle.minimum.set (0.0);
        handle.maximum.set (maximum);
        handle.defaultValue.set (value);
        handle.def->setValueConverter (new StringConverter<double> (formatter));
    }
} // namespace

CorvelParameterSet::CorvelParameterSet (bool withChainDisplay)
    : enabled (kvoxControllableLib::sharedBoolType->createParameter ("corvel.isEnabled"))
{
    constexpr double transientMaximum = 1.5, smoothingMaximumMs = 300.0, smoothingDefaultMs = 46.0;
    constexpr int octave = 12;

    defineFactor (sensitivityFactor, 1.0, 0.5, formatPercent);
    defineFactor (transientFactor, transientMaximum, 1.0, formatPercent);
    defineFactor (smoothingFactor, smoothingMaximumMs, smoothingDefaultMs, formatMilliseconds);
    defineFactor (pitchCorrectFactor, 1.0, 0.0, formatPercent);

    rootPitch.minimum.set (0);
    rootPitch.maximum.set (octave - 1);
    for (int pitchClass = 0; pitchClass < octave; ++pitchClass)
        rootPitch.choices.add (pitchClass);
    rootPitch.defaultValue.set (0);
    rootPitch.def->setValueConverter (new StringConverter<int> (formatNoteName));

    pitchOffsetInSemitones.minimum.set (-octave);
    pitchOffsetInSemitones.maximum.set (octave);
    // Semitone s lands at choice index s + 12, so 0 sits at index 12 of the 25 choices.
    for (int semitones = -octave; semitones <= octave; ++semitones)
        pitchOffsetInSemitones.choices.add (semitones);
    pitchOffsetInSemitones.defaultValue.set (0);

    // The current values came before their choices: match them now, so a box bound to the
    // transposition shows "0" (its value), not the first choice "-12".
    for (auto* def : { rootPitch.def, pitchOffsetInSemitones.def })
        if (auto* current = def->getValue())
            current->updateChoiceIndex();

    if (withChainDisplay)
    {
        chroma = std::make_unique<kvoxControllableHandle::FloatParamDefHandle> ("corvel.chroma");
        auto* list = chroma->def->getValueList();

        for (size_t k = 0; k < chromaValues.size(); ++k)
        {
            list->addFloat (0.0);
            // Index k finds the entry just added only because the list is filled from empty, one
            // entry per turn.
            auto entry = list->getValue ((int) k);
            chromaEntries.add (entry);

            // The raw pointer spares the rendering thread the cast and the list lookup. If the
            // cast fails it stays null, and publishChroma skips that entry.
            if (auto* typed = dynamic_cast<kvoxControllableLib::GenericParameterValue<double>*> (entry.get()))
                chromaValues[k] = typed->getStoredPointer();
        }

        wasDisabledDueToInstanceLimit = std::make_unique<kvoxControllableHandle::BoolParamDefHandle> (
            kvoxControllableLib::sharedBoolType->createParameter ("corvel.wasDisabledDueToInstanceLimit"));
        wasDisabledDueToInstanceLimit->defaultValue.set (false);
    }

    enabled.defaultValue.set (false);

    defineFactor (dryWetFactor, 1.0, 1.0, formatPercent);

    for (int i = 0; i < octave; ++i)
    {
        auto point = std::make_unique<kvoxControllableHandle::IntParamDefHandle> ("corvel.mapPoint" + juce::String (i));
        point->minimum.set (0);
        point->maximum.set (octave - 1);
        point->defaultValue.set (majorScaleMapPoints[(size_t) i]);
        mapPoints.push_back (std::move (point));
    }
}

void CorvelParameterSet::addTo (const std::function<void (kvoxControllableAPI::ParameterDef*)>& add)
{
    add (sensitivityFactor.def);
    add (transientFactor.def);
    add (smoothingFactor.def);
    add (pitchCorrectFactor.def);
    add (rootPitch.def);
    add (pitchOffsetInSemitones.def);

    if (chroma != nullptr)
        add (chroma->def);

    add (enabled.def);

    if (wasDisabledDueToInstanceLimit != nullptr)
        add (wasDisabledDueToInstanceLimit->def);

    add (dryWetFactor.def);

    for (auto& point : mapPoints)
        add (point->def);
}

bool CorvelParameterSet::isEnabled() const noexcept
{
    return stored (enabled.storedValue, false);
}

float CorvelParameterSet::getDryWet() const noexcept
{
    return (float) stored (dryWetFactor.storedValue, 1.0);
}

void CorvelParameterSet::applyTo (quelmar::CorvelUnit& unit) noexcept
{
    constexpr int octave = 12;

    // The fallbacks here and below repeat the defaults set in the constructor and have to change
    // along with them.
    unit.setSensitivity ((float) stored (sensitivityFactor.storedValue, 0.5));
    unit.setTransientSensitivity ((float) stored (transientFactor.storedValue, 1.0));
    unit.setSmoothingTime ((float) stored (smoothingFactor.storedValue, 46.0));
    unit.setCorrectionAmount ((float) stored (pitchCorrectFactor.storedValue, 0.0));

    const int root = stored (rootPitch.storedValue, 0);
    const int offset = stored (pitchOffsetInSemitones.storedValue, 0);

    for (int i = 0; i < octave; ++i)
    {
        const int target = stored (mapPoints[(size_t) i]->storedValue, majorScaleMapPoints[(size_t) i]);
        // With root 2, offset 0 and the major scale, position 3 has target 2 and gives shift -1,
        // so pitch class 5 (F) is pulled down to E; an offset of 2 would make that +1. A target of
        // -1 leaves the position where it is, and only the offset moves it.
        const int shift = (target == -1 ? 0 : target - i) + offset;

        // A stored root outside its range still names a pitch class.
        const int pitchClass = ((root + octave + i) % octave + octave) % octave;
        // Twelve consecutive positions reach twelve different pitch classes, so no note keeps a
        // target from an earlier call. A root of -13 with i = 0 gives -1 after the inner remainder
        // and 11 after the outer one.
        unit.setNoteTarget (pitchClass, (float) shift);
    }
}

void CorvelParameterSet::publishChroma (const float* levels) noexcept
{
    // Without the chain display every pointer is null and nothing is written. Otherwise levels
    // must hold twelve floats; they are stored one by one, so a viewer polling meanwhile can see
    // old and new values mixed.
    for (size_t k = 0; k < chromaValues.size(); ++k)
        if (chromaValues[k] != nullptr)
            storeDatum (*chromaValues[k], (double) levels[k]);
}
} // namespace kvoxControllableAudio
