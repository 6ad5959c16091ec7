#pragma once

#include "audio/sources/CrossfadeChain.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class CParametricEqIf;

namespace kvoxControllableAudio
{
/**
    Lets parameters glide to new values: it keeps a smoothed copy of each watched double
    parameter and, while a glide runs, renders its processor in sub-blocks, advancing the copies
    between them, so each sub-block is processed with the values reached at its end. First the
    input renders the whole block into the buffer.

    Threads: a watched parameter may change on any thread (the interpolator is its synchronous
    listener and only stores the new increment and the gliding flag, both atomics); the copies
    advance on the rendering thread. Parameters are added while building, before rendering.
    Rendering allocates nothing and takes no lock; nothing glides while the crossfade owner
    renders a crossfade tail.
*/
class ParameterInterpolator : public juce::AudioSource, public kvoxControllableAPI::ParameterChangeListener
{
public:
    ParameterInterpolator (juce::AudioSource* processor, CrossfadeableSource* crossfadeOwner, int subBlockSize);
    ~ParameterInterpolator() override;

    /** Watches a double parameter with direct access and glides its copy over steps samples;
        returns the reader of the copy. Any other parameter gets a shared reader of nothing. */
    kvoxControllableLib::FloatShortcutValue* addParameter (kvoxControllableAPI::Parameter* parameter, int steps);

    /** Ends every glide at once: the copies take their sources' values. */
    void updateTargetValues();

    /** The stage rendered into the buffer before the processor (not owned; null: none). */
    void setInput (juce::AudioSource* newInput) noexcept { input.store (newInput, std::memory_order_release); }

    bool isGliding() const noexcept { return gliding.load (std::memory_order_acquire); }

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

private:
    struct Glide
    {
        kvoxControllableAPI::ParameterPtr source, target;
        std::unique_ptr<kvoxControllableLib::FloatShortcutValue> sourceValue, targetValue;
        int steps = 0;
        std::atomic<double> increment { 0.0 };
    };

    juce::AudioSource* const processor;
    CrossfadeableSource* const crossfadeOwner;
    const int subBlockSize;
    std::atomic<juce::AudioSource*> input { nullptr };
    std::vector<std::unique_ptr<Glide>> glides;
    std::atomic<bool> gliding { false };
    kvoxControllableLib::FloatShortcutValue unwatched;
};

//==============================================================================
/**
    The filter stage of a loop: low-pass, high-pass, band-pass or notch ("filterType") with a slope
    of 1 to 6 cascaded second-order sections ("filterSlope", 12 dB each); "filterFrequency" and
    "filterQ" glide over 1024 samples in 64-sample steps.

    Threads: parameters change on any thread; the equaliser library is one-thread-only, so type,
    slope, frequency and Q reach the equalisers on the rendering thread at the next sub-block. The
    equalisers are made at construction; rendering allocates nothing and takes no lock.
*/
class ParamEqSource : public ChainableAudioSourceProvider,
                      public kvoxControllableLib::BasicControllable,
                      public juce::AudioSource,
                      public kvoxControllableAPI::ParameterChangeListener,
                      public CrossfadeableSource
{
public:
    ParamEqSource();
    ~ParamEqSource() override;

    juce::AudioSource* getAudioSource() override { return &interpolator; }
    bool hasControllable() override { return true; }
    Controllable* getControllable() override { return this; }
    void inputChanged (AudioSourceChain* chain, AudioSourceProvider* previousInput,
                       AudioSourceProvider* newInput) override;

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    /** Filters the block in place (the interpolator calls it after rendering the input). */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Sends the smoothed frequency and Q to all six equalisers. Rendering thread. */
    void applyCoefficients (bool onlyWhenChanged);

    /** Type or slope changed: the new settings wait for the rendering thread. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** Frequency and Q take their current values at once, without a glide. Rendering thread. */
    void jumpToTargets() { interpolator.updateTargetValues(); }

    /** Sections in use (0: no filtering). */
    int getStageCount() const noexcept { return stageCount.load (std::memory_order_acquire); }

    /** The equaliser of a section (0..5), for measurements. Not while rendering. */
    CParametricEqIf* getEqualiser (int index) const noexcept { return equalisers[(size_t) index]; }

    static constexpr int numSections = 6;

private:
    void applySettings();

    kvoxControllableHandle::StringParamDefHandle filterType, filterSlope;
    kvoxControllableHandle::FloatParamDefHandle filterFrequency { "filterFrequency" };
    kvoxControllableHandle::FloatParamDefHandle filterQ { "filterQ" };
    kvoxControllableHandle::FloatParamDefHandle filterGain { "filterGain" };

    std::array<CParametricEqIf*, numSections> equalisers {};
    ParameterInterpolator interpolator;
    kvoxControllableLib::FloatShortcutValue* frequencyValue = nullptr;
    kvoxControllableLib::FloatShortcutValue* qValue = nullptr;
    float lastFrequency = 0.0f, lastQ = 0.0f;

    std::atomic<int> stageCount { 0 };
    std::atomic<int> pendingMode { 1 }, pendingTypeIndex { 0 };
    std::atomic<bool> settingsPending { false };
    int equaliserMode = 1;
    bool resetPending = false;
};

//==============================================================================
/**
    The stereo balance stage of a loop: "balance" −1..1 attenuates one side linearly (left by
    1 − balance above 0, right by 1 + balance below 0), gliding over 1200 samples in 16-sample
    steps. Rendering thread; "balance" may be set from any thread.
*/
class InterpolatedBalanceSource : public kvoxControllableLib::BasicControllable,
                                  public ChainableAudioSourceProvider,
                                  public juce::AudioSource,
                                  public CrossfadeableSource
{
public:
    InterpolatedBalanceSource();

    juce::AudioSource* getAudioSource() override { return &interpolator; }
    bool hasControllable() override { return true; }
    Controllable* getControllable() override { return this; }
    void inputChanged (AudioSourceChain* chain, AudioSourceProvider* previousInput,
                       AudioSourceProvider* newInput) override;

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** The balance takes its current value at once, without a glide. Rendering thread. */
    void jumpToTarget() { interpolator.updateTargetValues(); }

private:
    ParameterInterpolator interpolator;
    kvoxControllableHandle::FloatParamDefHandle balance { "balance" };
    kvoxControllableLib::FloatShortcutValue* smoothedBalance = nullptr;
};
} // namespace kvoxControllableAudio
