#pragma once

#include "audio/sources/AudioSourceChain.h"
#include "params/ParameterHandles.h"

namespace kvoxControllableAudio
{
/**
    The part a chain member plays in the crossfades of a crossfading chain. Between beginCrossfade
    and endCrossfade the member may be asked for one block (the crossfade tail); afterwards it must
    continue as if that block had never been rendered. While the tail renders, crossfading is true.
    Everything here runs on the rendering thread.
*/
class CrossfadeableSource
{
public:
    virtual ~CrossfadeableSource() = default;

    /** Called once before the tail is rendered. */
    virtual void beginCrossfade() {}

    /** Called once after the tail was rendered. */
    virtual void endCrossfade() {}

    /** True while the chain renders the crossfade tail. */
    bool crossfading = false;
};

/** A root adapter that passes the crossfade hooks on to its source when the source has the role. */
class CrossfadableRootSourceAdapter : public AudioSourceProviderAdapter, public CrossfadeableSource
{
public:
    CrossfadableRootSourceAdapter (juce::AudioSource* source, bool takeOwnership);

    void beginCrossfade() override;
    void endCrossfade() override;

private:
    CrossfadeableSource* const crossfadeTarget;
};

/** A stage adapter that passes the crossfade hooks on to its source when the source has the role. */
class CrossfadableFilterSourceAdapter : public ChainableAudioSourceProviderAdapter, public CrossfadeableSource
{
public:
    CrossfadableFilterSourceAdapter (juce::AudioSource* source, bool takeOwnership);

    void beginCrossfade() override;
    void endCrossfade() override;

private:
    CrossfadeableSource* const crossfadeTarget;
};

//==============================================================================
/**
    A chain that removes the click of an event performed inside a block: just before the event it
    renders "crossfadeBufferSize" samples of what the chain would have played without it (every
    member told to hold its state), fades them out, and mixes them into the samples after the event
    while those fade in. Old and new gains add up to 1 at every sample; the crossfade may stretch
    over several pieces and blocks. An event during a running crossfade starts no new one; a
    length of 0 switches hard. A running crossfade keeps the length it started with.

    Members without the crossfade role take no part in the hooks. Real time: the tail buffer is made
    once for the longest crossfade; rendering allocates nothing and takes no lock of its own.
*/
class EventCrossfadeAudioChain : public AudioSourceChain, public kvoxControllableAPI::ParameterChangeListener
{
public:
    /** The chain with the strategy, its crossfade parameter and buffer. */
    explicit EventCrossfadeAudioChain (kvoxControllableLib::ForwardingStrategy* strategy);

    /** For subclasses that call setTimeline in their constructor. */
    EventCrossfadeAudioChain();

    ~EventCrossfadeAudioChain() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void setRootProvider (AudioSourceProvider* provider) override;
    void setRootSource (juce::AudioSource* source, bool owned) override;
    void addProvider (ChainableAudioSourceProvider* provider) override;
    void addSource (juce::AudioSource* source, bool owned) override;
    void renderSubBlock (juce::AudioSource* source, const juce::AudioSourceChannelInfo& info, int numSamples) override;
    void performEvent (const AudioEventPtr& event, juce::AudioSource* source) override;
    void setTimeline (kvoxControllableLib::ForwardingStrategy* strategy, AudioEventTimeline* timeline) override;

    /** The length takes effect at the next event; nothing to do here. */
    void parameterChanged (ParameterPtr parameter) override;

    /** Defines "crossfadeBufferSize" (128, 0 to 1024, transient) on the dispatcher, resets the
        crossfade and makes the buffer. */
    void setUpCrossfadeParameters();

    /** The next event goes without a crossfade and the next piece mixes nothing in. */
    void suppressNextCrossfade() noexcept { skipNextCrossfade = true; }

    /** Drops what is left of a running crossfade (the sound it fades from is gone). */
    void cancelCrossfade() noexcept { pendingCrossfadeSamples = 0; }

    /** Samples of the running crossfade still to be mixed in (0: none running). */
    int getPendingCrossfadeSamples() const noexcept { return pendingCrossfadeSamples; }

    /** The longest crossfade, in samples. */
    static constexpr int maxCrossfadeSamples = 1024;

protected:
    juce::Array<CrossfadeableSource*> crossfadeSources;
    kvoxControllableHandle::IntParamDefHandle crossfadeBufferSize { "crossfadeBufferSize" };

    // Read by every piece of every block: kept together, beside the handle's stored-value pointer.
    bool skipNextCrossfade = false;
    int pendingCrossfadeSamples = 0;
    int runningCrossfadeSamples = 0;
    juce::AudioBuffer<float> crossfadeBuffer;

private:
    int getCrossfadeLength() const noexcept;
    void renderPieceDirectly (juce::AudioSource* source, const juce::AudioSourceChannelInfo& info, int numSamples);

    bool listening = false;
};
} // namespace kvoxControllableAudio
