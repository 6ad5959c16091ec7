#pragma once

#include "audio/engine/LoopEndEvents.h"
#include "audio/engine/VelorinLoopTimeline.h"
#include "audio/sources/AudioSourceChain.h"
#include "audio/sources/MemoryAudioSource.h"
#include "params/ParameterHandles.h"
#include "params/ParameterTypes.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace velorin::test
{
/** Beats of framesPerBeat frames, each starting with a 2 ms burst of alternating sign that
    decays to nothing: a click on every beat, silence between. */
inline std::vector<float> makeBeatClicks (int framesPerBeat, int beats)
{
    constexpr int burstFrames = 88;
    std::vector<float> clicks ((size_t) (framesPerBeat * beats), 0.0f);

    for (int beat = 0; beat < beats; ++beat)
        for (int i = 0; i < burstFrames; ++i)
            clicks[(size_t) (beat * framesPerBeat + i)] = 0.8f * (1.0f - (float) i / burstFrames) * ((i & 1) != 0 ? -1.0f : 1.0f);

    return clicks;
}

/** Where each click lies: the loudest sample within a third of a beat of each expected beat. */
inline std::vector<int> findClickPeaks (const std::vector<float>& signal, double framesPerBeat, int beats)
{
    std::vector<int> peaks;

    for (int k = 0; k < beats; ++k)
    {
        const auto first = juce::jmax (0, (int) (k * framesPerBeat - framesPerBeat / 3.0));
        const auto end = juce::jmin ((int) signal.size(), (int) (k * framesPerBeat + framesPerBeat / 3.0));
        int loudest = first;

        for (int i = first; i < end; ++i)
            if (std::abs (signal[(size_t) i]) > std::abs (signal[(size_t) loudest]))
                loudest = i;

        peaks.push_back (loudest);
    }

    return peaks;
}
/** A buffer whose sample j holds j in every channel, so an output value names its read position. */
inline juce::AudioBuffer<float>* makeRamp (int length, int channels = 2)
{
    auto* buffer = new juce::AudioBuffer<float> (channels, length);

    for (int c = 0; c < channels; ++c)
        for (int j = 0; j < length; ++j)
            buffer->setSample (c, j, (float) j);

    return buffer;
}

/** Renders blocks of blockSize until total samples are out; channel 0 (or the given one). */
inline std::vector<float> renderSamples (juce::AudioSource& source, int total, int blockSize, int channel = 0)
{
    juce::AudioBuffer<float> block (2, blockSize);
    std::vector<float> out;
    out.reserve ((size_t) total);

    for (int done = 0; done < total; done += blockSize)
    {
        const int n = juce::jmin (blockSize, total - done);
        block.clear();
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, n));

        for (int i = 0; i < n; ++i)
            out.push_back (block.getSample (channel, i));
    }

    return out;
}

/**
    The range part of a loop without the rest of it: a ramp in memory, the loop timeline over its
    length (ratio 1), the three end events and stand-ins for "trigger" and "playing". It counts
    the samples it renders like a loop does.
*/
class RangeChain : public kvoxControllableAudio::AudioSourceChain, public LoopEventHost
{
public:
    explicit RangeChain (int length)
        : AudioSourceChain (new kvoxControllableLib::ForwardToFirstStrategy()),
          trigger (kvoxControllableLib::sharedBoolType->createParameter ("trigger")),
          playing (kvoxControllableLib::sharedBoolType->createParameter ("playing"))
    {
        memory->setBuffer (makeRamp (length), true);
        setRootSource (memory.get(), false);
        ratio.value.set (1.0);
        timeline = new VelorinLoopTimeline (memory->getTotalLengthParameter().get(), ratio.def);
        queue->setTimeline (timeline.get());

        endOfLoop = new EndOfLoopEvent (memory->getTotalLengthParameter().get(),
                                        memory->getNextReadPositionParameter().get(), *factory, this);
        endOfSample = new EndOfSampleEvent (memory->getNextReadPositionParameter().get());
        singleShot = new SingleShotEndEvent (this, memory->getTotalLengthParameter().get());
        addEvent (endOfLoop.get());
        addEvent (endOfSample.get());
        addEvent (singleShot.get());

        trigger.value.set (true);
        playing.value.set (true);
        singleShot->bindParameters (trigger.def, playing.def, param ("loopingEnabled"), param ("beginLoopFraction"),
                                    param ("endLoopFraction"), memory->getNextReadPositionParameter().get(), nullptr);
        prepareToPlay (512, 44100.0);
    }

    ~RangeChain() override
    {
        sequencers.clear();
        memory->setBuffer (nullptr, true);
    }

    /** A parameter of the end-of-loop event. */
    kvoxControllableAPI::Parameter* param (const juce::String& name) { return endOfLoop->getParameter (name); }

    void set (const juce::String& name, double value) { param (name)->getValue()->setFloat (value); }
    double get (const juce::String& name) { return param (name)->getValue()->getFloat(); }

    /** Edits the pending range as the editor does, on the message thread, and waits until the
        message-thread listener has derived the pending end from the new length. */
    void setPendingRange (double begin, double length)
    {
        set ("nextBeginLoop", begin);
        set ("nextLoopLength", length);
        const double end = std::fmod (begin + length, 1.0);
        EXPECT_TRUE (pumpMessagesUntil ([this, end] { return std::abs (get ("nextEndLoop") - end) < 1e-12; }));
    }

    /** What a start does: the end-of-loop event moves playback to the loop begin. */
    void start()
    {
        samplesPlayed = 0;
        endOfLoop->fire();
    }

    int readPosition() { return (int) memory->getNextReadPosition(); }

    const juce::ReferenceCountedArray<SliceSequencer>& getSliceSequencers() override { return sequencers; }
    int getSamplesPlayed() const noexcept override { return samplesPlayed; }
    void samplesRendered (int numSamples) override { samplesPlayed += numSamples; }

    SnapParameterFactoryPtr factory { new SnapParameterFactory() };
    kvoxControllableAudio::MemoryAudioSourcePtr memory { new kvoxControllableAudio::MemoryAudioSource() };
    kvoxControllableHandle::FloatParamDefHandle ratio { "ratio" };
    VelorinLoopTimelinePtr timeline;
    juce::ReferenceCountedObjectPtr<EndOfLoopEvent> endOfLoop;
    juce::ReferenceCountedObjectPtr<EndOfSampleEvent> endOfSample;
    juce::ReferenceCountedObjectPtr<SingleShotEndEvent> singleShot;
    kvoxControllableHandle::BoolParamDefHandle trigger, playing;
    juce::ReferenceCountedArray<SliceSequencer> sequencers;
    int samplesPlayed = 0;
};
} // namespace velorin::test
