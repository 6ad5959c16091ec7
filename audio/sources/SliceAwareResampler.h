#pragma once

#include "audio/sources/Resampler.h"

#include <atomic>

namespace kvoxControllableAudio
{
/** Shows "resamplingMode": 0 "Vari-Speed", 1 "Sliced", 3 "Pitch-Speed", anything else "Looped";
    reads those texts back, any other text as 2. */
class ResamplingModeValueConverter : public kvoxControllableLib::DefaultValueConverter
{
public:
    int intToString (const int& in, juce::String& out) override;
    int stringToInt (const juce::String& in, int& out) override;
};

/**
    The resampling stage of a loop cut into slices. "resamplingMode" decides what the ratio does:
    Vari-Speed and Pitch-Speed play the whole loop faster or slower (the loop timeline runs at
    "resamplingLengthRatio" = the ratio); Sliced plays each slice's content at the ratio and is
    silent once it is used up; Looped starts a used-up slice's content again until the slice ends.
    A repeat event on the chain's queue marks the moment a slice's content is used up.

    Times are loop-timeline times (fractions of the loop, 0..1). Threads: mode and ratio may
    change on any thread (synchronous listener: a few atomic stores and moving the repeat event);
    rendering happens under the stage's lock and allocates nothing; seeks write the loop's
    "nextReadPosition" through a shortcut value.
*/
class SliceAwareResampler : public Resampler,
                            public kvoxControllableAPI::ParameterChangeListener,
                            public CrossfadeableSource
{
public:
    enum Mode
    {
        variSpeed = 0,
        sliced = 1,
        looped = 2,
        pitchSpeed = 3
    };

    class ResamplerRepeatEvent : public AbstractAudioEvent
    {
    public:
        explicit ResamplerRepeatEvent (SliceAwareResampler* owner);

        bool isActive() override;
        void perform() override;
        juce::String describeParameters() override;

    private:
        friend class SliceAwareResampler;
        std::atomic<SliceAwareResampler*> resampler;
    };

    /** Over the loop's "totalLength" and "nextReadPosition". */
    SliceAwareResampler (kvoxControllableAPI::Parameter* totalLength, kvoxControllableAPI::Parameter* nextReadPosition);
    ~SliceAwareResampler() override;

    /** The per-slice reverse values and the sample source's "globalReverse" (either may be null). */
    void setReverseParameters (kvoxControllableAPI::Parameter* reverseSlices, kvoxControllableAPI::Parameter* globalReverse);

    /** As the resampler, then puts the repeat event on the chain's queue (once). */
    void inputChanged (AudioSourceChain* chain, AudioSourceProvider* previousInput,
                       AudioSourceProvider* newInput) override;

    /** Silence while the slice's content is used up, otherwise the resampled input. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** Places the repeat event one step of slice length / ratio after the slice began, past now. */
    void scheduleNextRepeat();

    /** Moves the read position to the place of a timeline time (mirrored for reversed slices). */
    void seekToRelativePosition (double position);

    /** The mode is not Vari-Speed and the ratio is not exactly 1. */
    bool isRepeatActive() const noexcept;

    double getSliceBeginTime() const noexcept { return sliceBeginTime.load (std::memory_order_acquire); }
    void setSliceBeginTime (double time) noexcept { sliceBeginTime.store (time, std::memory_order_release); }

    /** A slice begins: its time and length, the repeat, a seek (not in Vari-Speed), sound on. */
    void startSlice (int numSlices, double beginTime, double position);

    /** The resampler's interpolation state is kept across a crossfade tail. */
    void beginCrossfade() override;
    void endCrossfade() override;

    bool isSliceDone() const noexcept { return sliceDone.load (std::memory_order_acquire); }
    ResamplerRepeatEvent* getRepeatEvent() const noexcept { return repeatEvent.get(); }

    /** The stored "resamplingMode" and "resamplingRatio"; any thread, lock-free. */
    int getMode() const noexcept;
    double getRatio() const noexcept;

private:
    AudioEventTimeline* getTimeline() const noexcept;

    kvoxControllableHandle::IntParamDefHandle resamplingMode { "resamplingMode" };
    kvoxControllableHandle::FloatParamDefHandle resamplingLengthRatio { "resamplingLengthRatio" };
    kvoxControllableLib::IntShortcutValue totalLengthValue, readPositionValue;
    kvoxControllableAPI::ParameterPtr reverseSlices, globalReverse;

    std::atomic<double> sliceBeginTime { 0.0 }, sliceLength { 1.0 };
    std::atomic<bool> sliceDone { false };
    juce::ReferenceCountedObjectPtr<ResamplerRepeatEvent> repeatEvent;
};
} // namespace kvoxControllableAudio
