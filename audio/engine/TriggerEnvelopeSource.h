#pragma once

#include "audio/sources/CrossfadeChain.h"

#include <atomic>

class VelorinLoop;

/**
    The last stage of a loop's chain: it turns the loop's "trigger" into sound. A start resets the
    loop's play count and position, asks the master's trigger sync whether the loop may start now
    and sets "playing"; while playing the block gets a linear attack of "envelopeAttack" samples;
    a release fades the loop out linearly over "envelopeRelease" samples and then stops and
    rewinds it. A start during a release keeps up to 256 samples of the old sound, faded from its
    current gain to 0, as a tail mixed over the new attack. Waiting loops start at the master's
    sync points (onMasterTriggerSync).

    Threads and real time: the trigger listener, onMasterTriggerSync and rendering run on the
    audio thread (the thread that writes "trigger"); nothing allocates or locks there: the tail
    buffer is made at construction, parameters are read through shortcut values and stored values.
*/
class TriggerEnvelopeSource : public kvoxControllableAudio::ChainableAudioSourceProvider,
                              public juce::AudioSource,
                              public kvoxControllableLib::BasicControllable,
                              public kvoxControllableAPI::ParameterChangeListener,
                              public kvoxControllableAudio::CrossfadeableSource
{
public:
    /** Over the loop's "trigger" and "playing" and the master's "triggerPlayMode" (null for a loop
        without master); registers as synchronous listener of "trigger". */
    TriggerEnvelopeSource (kvoxControllableAPI::Parameter* trigger, kvoxControllableAPI::Parameter* playing,
                           kvoxControllableAPI::Parameter* triggerPlayMode, VelorinLoop& loop);
    ~TriggerEnvelopeSource() override;

    juce::AudioSource* getAudioSource() override { return this; }
    bool hasControllable() override { return true; }
    Controllable* getControllable() override { return this; }
    void inputChanged (kvoxControllableAudio::AudioSourceChain*, kvoxControllableAudio::AudioSourceProvider*,
                       kvoxControllableAudio::AudioSourceProvider*) override {}

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    /** Renders the input and applies attack, release and tail; silence while not playing. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** The synchronous "trigger" listener: start or release. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;
    void onTriggerChanged (kvoxControllableAPI::Parameter* parameter);

    /** Starts a loop that waits for the grid: resynchronises the loops, then "playing". */
    void onMasterTriggerSync();

    /** The play count at which the running release began; -1 while none runs. */
    int getReleaseStart() const noexcept { return releaseStart; }
    void setReleaseStart (int samples) noexcept { releaseStart = samples; }

    float getCurrentGain() const noexcept { return currentGain; }

    /** True when the last rendered block ended a release (the block already fades to silence). */
    bool didReleaseEndInLastBlock() const noexcept { return releaseEndedInBlock; }
    int getTailRemaining() const noexcept { return tailRemaining.load (std::memory_order_relaxed); }

    kvoxControllableAPI::Parameter* getAttackParameter() const noexcept { return attack.def; }
    kvoxControllableAPI::Parameter* getReleaseParameter() const noexcept { return release.def; }

    /** Longest tail kept from a release interrupted by a new start. */
    static constexpr int tailCapacity = 256;

private:
    void start();
    void startRelease();
    void setPlaying (bool shouldPlay);

    VelorinLoop& loop;
    kvoxControllableHandle::IntParamDefHandle attack { "envelopeAttack" };
    kvoxControllableHandle::IntParamDefHandle release { "envelopeRelease" };
    kvoxControllableAPI::ParameterPtr triggerParameter, playingParameter;
    kvoxControllableLib::BoolShortcutValue trigger, playing, triggerPlayMode;

    int attackLength = 16, releaseLength = 220;
    int releaseStart = -1;
    bool releaseEndedInBlock = false;
    float currentGain = 0.0f, releaseStartGain = 1.0f;
    juce::AudioBuffer<float> tail { 2, tailCapacity };
    int tailLength = 0;
    std::atomic<int> tailRemaining { 0 };

    JUCE_DECLARE_NON_COPYABLE (TriggerEnvelopeSource)
};
