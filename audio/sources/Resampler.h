#pragma once

#include "audio/sources/VariSpeedSource.h"

#include <atomic>
#include <memory>

namespace kvoxControllableAudio
{
/**
    A chain stage that plays its input faster or slower by "resamplingRatio" (input samples per
    output sample, 1/32..32, saved; "resamplingLinear" shows log32 of it), changing speed and pitch
    together. It builds a vari-speed resampler over its input's audio source whenever the input
    changes (keeping the ratio) and reads the ratio at every block.

    Threads: inputChanged (building thread) makes and prepares the new resampler there and swaps it
    in under the stage's lock, which rendering holds for the block; the replaced resampler is
    destroyed after the swap on the building thread. The ratio crosses threads as a stored value.
    Rendering allocates nothing. Without an input the stage renders silence.
*/
class Resampler : public ChainableAudioSourceProvider,
                  public kvoxControllableLib::BasicControllable,
                  public juce::AudioSource
{
public:
    Resampler();
    ~Resampler() override;

    juce::AudioSource* getAudioSource() override { return this; }
    bool hasControllable() override { return true; }
    Controllable* getControllable() override { return this; }

    void inputChanged (AudioSourceChain* chain, AudioSourceProvider* previousInput,
                       AudioSourceProvider* newInput) override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** The next block starts afresh, without interpolation history (after the input was rewound
        for a start): its first output is the input's sample at the read position. Any thread;
        never waits. */
    void requestFlush() noexcept { flushPending.store (true, std::memory_order_release); }

    /** The resampler in use (null without input); read it under getLock. */
    VariSpeedSource* getResampler() const noexcept { return resampler.get(); }
    juce::CriticalSection& getLock() noexcept { return lock; }

protected:
    /** Carries out a requested flush; call under the lock. */
    void applyPendingFlush() noexcept;

    kvoxControllableHandle::FloatParamDefHandle resamplingRatio { "resamplingRatio" };
    kvoxControllableAPI::ParameterPtr resamplingLinear;
    std::unique_ptr<VariSpeedSource> resampler;
    juce::AudioSource* lastInputSource = nullptr;
    juce::CriticalSection lock;
    std::atomic<bool> flushPending { false };

    /** Input blocks a fresh resampler is prepared for until the chain prepares it. */
    static constexpr int defaultBlockSize = 8192;
    static constexpr double defaultSampleRate = 44100.0;
};
} // namespace kvoxControllableAudio
