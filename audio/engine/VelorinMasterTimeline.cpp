/*
 * Keeps the play position as an atomic count of output samples and converts it to bars at the
 * current output tempo on request. While the tempo is 0, times are plain samples instead. Jumps
 * re-sort the attached event queue, whereas advancing only moves the count.
 */
#include "audio/engine/VelorinMasterTimeline.h"

#include "audio/sources/AudioEvents.h"

namespace
{
constexpr double secondsPerMinute = 60.0;

// Rounds to the nearest sample, halves up, a hair above 0.5 so that 0.4999999999 from a division
// still goes up.
constexpr double roundingOffset = 0.500000001;
} // namespace

VelorinMasterTimeline::VelorinMasterTimeline (kvoxControllableAPI::ParameterValue* outputTempo,
                                              kvoxControllableAPI::Parameter* playMode)
    : tempo (outputTempo), triggerPlayMode (playMode)
{
    if (triggerPlayMode != nullptr)
        triggerPlayMode->addListener (this, false);
}

VelorinMasterTimeline::~VelorinMasterTimeline()
{
    if (triggerPlayMode != nullptr)
        triggerPlayMode->removeListener (this, false);
}

int VelorinMasterTimeline::barsToSamples (double bars) const noexcept
{
    // Needs a tempo above 0, which the callers here check first. At four beats per bar, 120 bpm
    // and 48000 Hz, one bar gives 96000 samples.
    const double bpm = tempo.get();
    return (int) (juce::int64) ((beatsPerBar * bars / bpm) * secondsPerMinute * sampleRate + roundingOffset);
}

double VelorinMasterTimeline::samplesToBars (double samples) const noexcept
{
    return tempo.get() * (samples / sampleRate / secondsPerMinute) / beatsPerBar;
}

double VelorinMasterTimeline::getCurrentTime()
{
    // A tempo change keeps the sample position but moves the bar time: the sample at bar 1 for 120
    // bpm is at bar 0.5 for 60 bpm.
    const auto samples = (double) getPosition();
    return tempo.get() > 0.0 ? samplesToBars (samples) : samples;
}

void VelorinMasterTimeline::setCurrentTime (const double& time)
{
    setPosition (tempo.get() > 0.0 ? (juce::int64) barsToSamples (time) : (juce::int64) time);
}

void VelorinMasterTimeline::setPosition (juce::int64 samples)
{
    position.store (samples, std::memory_order_release);

    if (auto* attached = getQueue())
        attached->sortEvents();

    countChange();
}

double VelorinMasterTimeline::getTimePerSample()
{
    return tempo.get() > 0.0 ? samplesToBars (1.0) : 1.0;
}

int VelorinMasterTimeline::samplesUntil (const double& time)
{
    const auto target = tempo.get() > 0.0 ? (juce::int64) barsToSamples (time) : (juce::int64) time;
    return (int) (target - getPosition());
}

void VelorinMasterTimeline::advance (const int& numSamples)
{
    // One atomic step, so a position set from another thread cannot be overwritten by an older
    // sum.
    position.fetch_add (numSamples, std::memory_order_acq_rel);
    countChange();
}

bool VelorinMasterTimeline::isDue (const double& time, kvoxControllableAudio::AbstractAudioEvent*)
{
    // A time already passed is not due, even by a fraction of a sample.
    return time >= getCurrentTime();
}

void VelorinMasterTimeline::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    AudioEventTimeline::parameterChanged (parameter);

    // Only switching the mode on rewinds to 0; switching it off keeps the position.
    if (parameter != nullptr && parameter.get() == triggerPlayMode.get() && parameter->getValue()->getBool())
        position.store (0, std::memory_order_release);
}
