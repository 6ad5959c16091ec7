#pragma once

#include "audio/sources/CrossfadeChain.h"
#include "audio/sources/VariSpeedSource.h"

#include <memory>

namespace kvoxControllableAudio
{
/**
    Shows a gain in decibels: "+" above 0, whole decibels from ±10 on, else one decimal, then
    "dB" (6 reads "+6.0dB", −12.4 "-12dB", 0 "0.0dB"). Reads the number before the first "dB".
*/
class GainDbValueConverter : public kvoxControllableLib::DefaultValueConverter
{
public:
    int doubleToString (const double& in, juce::String& out) override;
    int stringToDouble (const juce::String& in, double& out) override;
};

/**
    An in-place gain with a linear ramp on changes and an optional clip indicator. Parameters:
    "gain" (linear, saved), "gainDb" (the same in decibels, −80..+6), "gainRamp" (samples),
    "detectClipping", "clipping" (written here) and "clipReleaseSamples".

    Rendering thread only; its parameters are read through their stored values and any thread may
    set them. No allocation, no lock of its own; "clipping" informs its listeners on the rendering
    thread. After a crossfade tail the next block jumps to the target instead of ramping.
*/
class GainAudioSource : public kvoxControllableLib::BasicControllable,
                        public juce::AudioSource,
                        public CrossfadeableSource
{
public:
    GainAudioSource();
    ~GainAudioSource() override;

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    void endCrossfade() override;

    /** The next block starts at the current "gain" without a ramp (a sound starting from
        silence has no level to glide from); later changes ramp as before. Rendering thread. */
    void jumpToTarget() noexcept;

    /** The gain the last ramp ended at. */
    double getCurrentGain() const noexcept { return currentGain; }

private:
    kvoxControllableHandle::FloatParamDefHandle gain { "gain" };
    kvoxControllableAPI::ParameterPtr gainDb;
    kvoxControllableHandle::IntParamDefHandle gainRamp { "gainRamp" };
    kvoxControllableHandle::BoolParamDefHandle detectClipping, clipping;
    kvoxControllableHandle::IntParamDefHandle clipReleaseSamples { "clipReleaseSamples" };

    double currentGain = 1.0, lastTarget = 1.0;
    int rampLength = 0;
    bool resetPending = false;
    int clipCounter = 0;
};

/**
    A chain stage that renders its input in pieces of at most "maxBlockSize" samples (1..1024;
    the owner sets it on the object: it is not among the chain's parameters). Rendering thread;
    nothing allocated.
*/
class BlockSizeLimitingSource : public kvoxControllableLib::BasicControllable,
                                public ChainableAudioSourceProvider,
                                public juce::AudioSource,
                                public CrossfadeableSource
{
public:
    BlockSizeLimitingSource();

    juce::AudioSource* getAudioSource() override { return this; }
    bool hasControllable() override { return false; }
    Controllable* getControllable() override { return this; }
    void inputChanged (AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider*) override {}

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Sets "maxBlockSize". */
    void setMaxBlockSize (int samples);

private:
    kvoxControllableHandle::IntParamDefHandle maxBlockSize { "maxBlockSize" };
};

/**
    Converts a source running at a fixed internal rate to the rate it is prepared at, with the
    vari-speed resampler; when the two rates are equal the input renders untouched. The input is
    not owned. Rendering thread; nothing allocated after prepareToPlay.
*/
class SampleRateConverter : public juce::AudioSource
{
public:
    SampleRateConverter (juce::AudioSource* input, double internalRate, int numChannels);

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** The rate given to the last prepareToPlay (0 before). */
    double getOutputSampleRate() const noexcept { return outputRate; }

    bool isBypassed() const noexcept { return bypass; }

private:
    juce::AudioSource* const input;
    std::unique_ptr<VariSpeedSource> resampler;
    const double internalRate;
    double outputRate = 0.0;
    bool bypass = false;
};

/**
    Linear balance in place: "balance" −1..1 attenuates one front channel by 1 − |balance| with a
    ramp of "balanceRamp" samples; further channels follow the attenuation. Rendering thread.
*/
class BalanceAudioSource : public kvoxControllableLib::BasicControllable,
                           public juce::AudioSource,
                           public CrossfadeableSource
{
public:
    BalanceAudioSource();

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

private:
    kvoxControllableHandle::FloatParamDefHandle balance { "balance" };
    kvoxControllableHandle::IntParamDefHandle balanceRamp { "balanceRamp" };

    double currentGain = 1.0, lastTarget = 1.0;
    int rampLength = 0;
};

/** Clears its region while "mute" is true. Rendering thread. */
class MuteAudioSource : public kvoxControllableLib::BasicControllable, public juce::AudioSource
{
public:
    MuteAudioSource();

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

private:
    kvoxControllableHandle::BoolParamDefHandle mute;
};
} // namespace kvoxControllableAudio
