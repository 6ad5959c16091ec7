#pragma once

#include "audio/sources/CrossfadeChain.h"
#include "audio/sources/MemoryAudioSource.h"
#include "tests/common/RealTimeProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace velorin::test
{
using namespace kvoxControllableAudio;

/** An event that records the timeline time of every perform into a log shared with others, and
    may run an action. */
class LoggingEvent : public AbstractAudioEvent
{
public:
    LoggingEvent (int eventPriority, double eventTime, std::vector<std::pair<LoggingEvent*, double>>* sharedLog = nullptr)
        : AbstractAudioEvent (eventPriority), log (sharedLog)
    {
        setTime (eventTime);
    }

    juce::String describeParameters() override { return "LoggingEvent priority " + juce::String (getPriority()); }

    void perform() override
    {
        ++performCount;

        if (log != nullptr && log->size() < log->capacity())
            log->emplace_back (this, getTimeline() != nullptr ? getTimeline()->getCurrentTime() : -1.0);

        if (action)
            action();
    }

    int performCount = 0;
    std::vector<std::pair<LoggingEvent*, double>>* log;
    std::function<void()> action;
};

/** Writes its running sample count (plus an offset) into every channel: each output sample says
    which input sample it is. Counts what it was asked for. */
class CountingSource : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override { ++prepares; }
    void releaseResources() override { ++releases; }

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            for (int i = 0; i < info.numSamples; ++i)
                info.buffer->setSample (c, info.startSample + i, (float) (position + i));

        position += info.numSamples;
        pieces.push_back (info.numSamples);
    }

    juce::int64 position = 0;
    int prepares = 0, releases = 0;
    std::vector<int> pieces;
};

/** Multiplies its block by a factor in place (a filter stage). */
class ScalingFilter : public juce::AudioSource
{
public:
    explicit ScalingFilter (float gainFactor) : factor (gainFactor) {}
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        info.buffer->applyGain (info.startSample, info.numSamples, factor);
    }

    float factor;
};

/** A buffer of channels whose sample j is value(channel, j). */
inline juce::AudioBuffer<float>* makeBuffer (int channels, int length, const std::function<float (int, int)>& value)
{
    auto* buffer = new juce::AudioBuffer<float> (channels, length);

    for (int c = 0; c < channels; ++c)
        for (int j = 0; j < length; ++j)
            buffer->setSample (c, j, value (c, j));

    return buffer;
}

/** What a render allocated and locked on its thread, summed over its blocks. */
struct RenderCounts
{
    int allocations = 0, locks = 0;
};

/** Renders a source in blocks of the given size into one channel vector of the total length;
    with counts, adds what each block allocated and locked. */
inline std::vector<float> renderInBlocks (juce::AudioSource& source, int totalLength, int blockSize, int channels = 2,
                                          RenderCounts* counts = nullptr)
{
    juce::AudioBuffer<float> block (channels, blockSize);
    std::vector<float> out;
    out.reserve ((size_t) totalLength);

    for (int done = 0; done < totalLength; done += blockSize)
    {
        const int n = juce::jmin (blockSize, totalLength - done);
        block.clear();
        {
            RealTimeProbe probe;
            source.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, n));

            if (counts != nullptr)
            {
                counts->allocations += probe.getAllocations();
                counts->locks += probe.getLocks();
            }
        }

        for (int i = 0; i < n; ++i)
            out.push_back (block.getSample (0, i));
    }

    return out;
}
} // namespace velorin::test
