/*
 * Moves an event queue's clock and answers how far away an event is and whether it is still due.
 * Each move ends in a write to "currentTime", whose listener call back into parameterChanged
 * counts the change and restarts the queue's scan on a backward step. The sample timeline keeps
 * its state in that parameter alone, while the position-based one derives the time from an atomic
 * integer position.
 */
#include "audio/sources/AudioEventTimeline.h"

#include "audio/sources/AudioEvents.h"
#include "params/ParameterValues.h"

#include <cmath>

namespace kvoxControllableAudio
{
AudioEventTimeline::AudioEventTimeline()
{
    currentTime.defaultValue.set (0.0);
    addParameter (currentTime.def, true);
    timeShortcut.attachTo (currentTime.def->getValue());
    currentTime.def->addListener (this, true);
}

AudioEventTimeline::~AudioEventTimeline()
{
    currentTime.def->removeListener (this, true);
}

double AudioEventTimeline::getCurrentTime()
{
    // The shortcut is read only while the parameter has no stored value.
    auto* stored = currentTime.storedValue;
    return stored != nullptr ? kvoxControllableLib::loadDatum (*stored) : timeShortcut.get();
}

void AudioEventTimeline::setCurrentTime (const double& time)
{
    writeTime (time);
}

void AudioEventTimeline::writeTime (double time)
{
    if (timeShortcut.hasDatum())
        timeShortcut.set (time);
}

ParameterPtr AudioEventTimeline::getCurrentTimeParameter()
{
    return ParameterPtr (currentTime.def);
}

const std::atomic<juce::int64>& AudioEventTimeline::getChangeCount()
{
    return changeCount;
}

void AudioEventTimeline::parameterChanged (ParameterPtr)
{
    countChange();

    const double now = getCurrentTime();
    // The exchange fetches the previous time and stores the new one in a single step, so two
    // writing threads never compare against the same old value.
    const double before = lastTime.exchange (now, std::memory_order_acq_rel);

    if (before > now)
        if (auto* q = getQueue())
            q->restartScanAtFirstEvent();
}

//==============================================================================
int SampleEventTimeline::samplesUntil (const double& time)
{
    // The cast drops the fraction: from 10.0, an event at 12.75 is 2 samples away.
    return (int) (time - getCurrentTime());
}

void SampleEventTimeline::advance (const int& numSamples)
{
    if (numSamples != 0)
        setCurrentTime (getCurrentTime() + numSamples);
}

bool SampleEventTimeline::isDue (const double& time, AbstractAudioEvent*)
{
    return time >= getCurrentTime();
}

//==============================================================================
double AbstractAudioEventTimeline::getTimePerSample()
{
    return samplesToTime (1);
}

int AbstractAudioEventTimeline::samplesUntil (const double& time)
{
    // The difference of the low 32 bits, wrapped like the 32-bit sample counters it models.
    const auto target = (juce::uint32) timeToSamples (time);
    // Unsigned subtraction stays right across the 32-bit wrap: position 4294967290 and target
    // 4294967300 (low bits 4) give 10.
    const auto now = (juce::uint32) getPosition();
    return (int) (juce::uint32) (target - now);
}

void AbstractAudioEventTimeline::advance (const int& numSamples)
{
    // fetch_add returns the old position, hence the second addition.
    const auto newPosition = position.fetch_add (numSamples, std::memory_order_acq_rel) + numSamples;
    countChange();
    // Deriving the time from the whole position keeps rounding errors from adding up over many
    // blocks. A changed time is counted again in parameterChanged, so the count shows that
    // something moved, not how often.
    writeTime (samplesToTime (newPosition));
}

bool AbstractAudioEventTimeline::isDue (const double& time, AbstractAudioEvent*)
{
    // At position 100, an event at sample 99.6 is still due and one at 99.4 is not.
    return time >= getCurrentTime() - 0.5 * getTimePerSample();
}

void AbstractAudioEventTimeline::setCurrentTime (const double& time)
{
    const auto newPosition = timeToSamples (time);
    position.store (newPosition, std::memory_order_release);

    // Restarts the scan for forward jumps too, which parameterChanged would let pass.
    if (auto* q = getQueue())
        q->restartScanAtFirstEvent();

    countChange();
    writeTime (samplesToTime (newPosition));
}

//==============================================================================
ContinuosSecondsTimeline::ContinuosSecondsTimeline()
{
    constexpr double defaultSampleRate = 44100.0;

    sampleRate.defaultValue.set (defaultSampleRate);
    addParameter (sampleRate.def, false);
    currentTime.def->setValueConverter (new DefaultTimeConverter());
}

double ContinuosSecondsTimeline::getSampleRate() const noexcept
{
    auto* stored = sampleRate.storedValue;
    return stored != nullptr ? kvoxControllableLib::loadDatum (*stored) : 0.0;
}

double ContinuosSecondsTimeline::samplesToTime (juce::int64 samples)
{
    return (double) samples / getSampleRate();
}

juce::int64 ContinuosSecondsTimeline::timeToSamples (double time)
{
    return (juce::int64) kvoxControllableLib::DefaultValueConverter::roundToEvenIntSaturating (time * getSampleRate());
}

ParameterPtr ContinuosSecondsTimeline::getSampleRateParameter()
{
    return ParameterPtr (sampleRate.def);
}

//==============================================================================
int DefaultTimeConverter::doubleToString (const double& in, juce::String& out)
{
    constexpr double secondsPerMinute = 60.0;
    constexpr double hundredthsPerSecond = 100.0;

    // Beyond about 30 million years the minutes no longer fit; NaN and negative times show zero.
    constexpr double largestShown = 1.0e15;
    // Infinity fails the finite test, so it shows zero instead of the cap.
    const double x = std::isfinite (in) ? juce::jlimit (0.0, largestShown, in) : 0.0;
    const auto minutes = (juce::int64) (x / secondsPerMinute);
    const double rest = x - secondsPerMinute * (double) minutes;
    const auto seconds = (int) rest;
    // Truncating instead of rounding keeps the fields in range: 59.999 shows as 0:59.99, not as 60
    // seconds.
    const auto hundredths = (int) ((rest - seconds) * hundredthsPerSecond);

    out = juce::String (minutes).paddedLeft (' ', 3) + ":" + juce::String (seconds).paddedLeft ('0', 2) + "."
          + juce::String (hundredths).paddedLeft ('0', 2);
    return 0;
}
} // namespace kvoxControllableAudio
