#pragma once

#include "params/DefaultValueConverter.h"
#include "params/ParameterHandles.h"

#include <array>
#include <functional>
#include <memory>

namespace quelmar
{
class CorvelUnit;
}

namespace kvoxControllableAudio
{
/**
    A value converter that shows numbers through a formatter function given at construction;
    reading text is the default converter's. Any thread.
*/
template <typename T>
class StringConverter : public kvoxControllableLib::DefaultValueConverter
{
public:
    using Formatter = juce::String (*) (T);

    explicit StringConverter (Formatter textOf) : formatter (textOf) {}

    int doubleToString (const double& in, juce::String& out) override;
    int intToString (const int& in, juce::String& out) override;

private:
    const Formatter formatter;
};

template <>
inline int StringConverter<double>::doubleToString (const double& in, juce::String& out)
{
    out = formatter (in);
    return 0;
}

template <>
inline int StringConverter<double>::intToString (const int& in, juce::String& out)
{
    return DefaultValueConverter::intToString (in, out);
}

template <>
inline int StringConverter<int>::intToString (const int& in, juce::String& out)
{
    out = formatter (in);
    return 0;
}

template <>
inline int StringConverter<int>::doubleToString (const double& in, juce::String& out)
{
    return DefaultValueConverter::doubleToString (in, out);
}

/** "50%" for 0.5: the value × 100 rounded to the nearest integer (halves to even). */
juce::String formatPercent (double value);

/** "46ms": the value rounded to the nearest integer. */
juce::String formatMilliseconds (double value);

/** "C" … "B" for the pitch classes 0 to 11; empty for anything else. */
juce::String formatNoteName (int pitchClass);

//==============================================================================
/**
    The user's pitch-correction settings, the "corvel." parameters shared by the correcting chain
    and the correction stage: the four engine factors, root, transposition, on/off, dry/wet and the
    twelve map points (scale position each position is pulled to, starting as the major scale).
    The chain adds a pitch-class display ("corvel.chroma") and the flag telling that the
    instance limit refused switching on.

    Build on the owner's thread; applyTo and the readers run on the rendering thread, reading
    the stored values (no lock, no allocation).
*/
class CorvelParameterSet
{
public:
    /** Creates the parameters; withChainDisplay adds "corvel.chroma" and
        "corvel.wasDisabledDueToInstanceLimit". */
    explicit CorvelParameterSet (bool withChainDisplay);

    /** Hands the parameters in their order to add (parameter, transient); all are saved. */
    void addTo (const std::function<void (kvoxControllableAPI::ParameterDef*)>& add);

    /** Gives the unit the four factors, then the twelve note targets. Rendering thread. */
    void applyTo (quelmar::CorvelUnit& unit) noexcept;

    bool isEnabled() const noexcept;
    float getDryWet() const noexcept;

    /** Writes the twelve display values without informing listeners (the rendering thread
        publishes them; viewers poll). */
    void publishChroma (const float* levels) noexcept;

    /** The map points' starting targets: the major scale, position i to the nearest scale
        step at or below it. */
    static constexpr std::array<int, 12> majorScaleMapPoints { 0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11 };

    kvoxControllableHandle::FloatParamDefHandle sensitivityFactor { "corvel.sensitivityFactor" };
    kvoxControllableHandle::FloatParamDefHandle transientFactor { "corvel.transientFactor" };
    kvoxControllableHandle::FloatParamDefHandle smoothingFactor { "corvel.smoothingFactor" };
    kvoxControllableHandle::FloatParamDefHandle pitchCorrectFactor { "corvel.pitchCorrectFactor" };
    kvoxControllableHandle::IntParamDefHandle rootPitch { "corvel.rootPitch" };
    kvoxControllableHandle::IntParamDefHandle pitchOffsetInSemitones { "corvel.pitchOffsetInSemitones" };
    std::unique_ptr<kvoxControllableHandle::FloatParamDefHandle> chroma;
    kvoxControllableHandle::BoolParamDefHandle enabled;
    std::unique_ptr<kvoxControllableHandle::BoolParamDefHandle> wasDisabledDueToInstanceLimit;
    kvoxControllableHandle::FloatParamDefHandle dryWetFactor { "corvel.dryWetFactor" };
    std::vector<std::unique_ptr<kvoxControllableHandle::IntParamDefHandle>> mapPoints;

private:
    std::array<double*, 12> chromaValues {};
    kvoxControllableAPI::ValueArray chromaEntries; // keeps the display entries alive
};
} // namespace kvoxControllableAudio
