#pragma once

#include "audio/sources/AudioEventTimeline.h"

/**
    The master chain's clock: it counts the samples rendered at 44100 Hz since the last reset and
    tells time in bars of four beats at the output tempo ("outputBpm"). With no tempo (0 or less)
    its time is the sample count itself.

    Switching "triggerPlayMode" on resets the count to 0, so the bars start at that moment.

    Threads: the audio thread advances and reads it; the message thread may reset or set it. The
    position is one atomic 64-bit count; the tempo is read through a shortcut value. Nothing here
    locks or allocates after construction (setCurrentTime re-sorts the queue under its short
    lock).
*/
class VelorinMasterTimeline : public kvoxControllableAudio::AudioEventTimeline
{
public:
    /** Over the "outputBpm" value and the "triggerPlayMode" parameter (listened to on the message
        thread). */
    VelorinMasterTimeline (kvoxControllableAPI::ParameterValue* outputTempo,
                           kvoxControllableAPI::Parameter* triggerPlayMode);
    ~VelorinMasterTimeline() override;

    static constexpr int beatsPerBar = 4;
    static constexpr double sampleRate = 44100.0;

    /** Samples of t bars, rounded (ties up) and truncated to 32 bits. */
    int barsToSamples (double bars) const noexcept;

    /** Bars of n samples. */
    double samplesToBars (double samples) const noexcept;

    double getCurrentTime() override;

    /** Moves the position to the time (bars, or samples without tempo) and re-sorts the queue;
        "currentTime" itself is not written. */
    void setCurrentTime (const double& time) override;

    double getTimePerSample() override;
    int samplesUntil (const double& time) override;
    void advance (const int& numSamples) override;

    /** True for a time at or after now. */
    bool isDue (const double& time, kvoxControllableAudio::AbstractAudioEvent* event) override;

    /** The base's bookkeeping, and the reset when the trigger play mode is switched on. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    juce::int64 getPosition() const noexcept { return position.load (std::memory_order_acquire); }

    /** Puts the sample count back exactly (after a render that must not count) and re-sorts. */
    void setPosition (juce::int64 samples);
    double getTempo() const noexcept { return tempo.get(); }

private:
    kvoxControllableLib::FloatShortcutValue tempo;
    kvoxControllableAPI::ParameterPtr triggerPlayMode;
    std::atomic<juce::int64> position { 0 };

    JUCE_DECLARE_NON_COPYABLE (VelorinMasterTimeline)
};

using VelorinMasterTimelinePtr = juce::ReferenceCountedObjectPtr<VelorinMasterTimeline>;
