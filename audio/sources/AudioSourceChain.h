#pragma once

#include "audio/sources/AudioEvents.h"
#include "audio/sources/AudioSourceProviders.h"
#include "params/DelegatingParameters.h"

namespace kvoxControllableAudio
{
/**
    An audio path: a root provider that produces audio, chainable stages each processing the output
    of the one before, an event queue on a timeline and a dispatching controllable presenting the
    parameters of all members and events under their own names (the member registered first wins a
    name). Rendering a block pulls the last stage and splits the block at every sample where an
    event is due, so each event acts on its exact sample.

    Build it on one thread (root, stages, events) before rendering; the dispatcher builds its
    parameter set from the members present when it is first asked. prepareToPlay,
    getNextAudioBlock and releaseResources run on the rendering thread, which allocates nothing
    and waits on nothing here: it takes only the queue's short lock and what the members take.
    addEvent and removeEvent may be called from other threads while the chain renders.
*/
class AudioSourceChain : public juce::AudioSource,
                         public AudioSourceProvider,
                         public kvoxControllableLib::TargetProvider
{
public:
    class PositionableProxy;

    /** A queue counting samples on its own timeline and a dispatcher with the strategy. */
    explicit AudioSourceChain (kvoxControllableLib::ForwardingStrategy* strategy);

    /** No queue and no dispatcher: the subclass calls setTimeline in its constructor. */
    AudioSourceChain();

    ~AudioSourceChain() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;

    /** Renders the block in pieces between the events due in it. At one sample position at most
        twice the queue's event count (and at least 16) are performed; then one sample is
        rendered first, so every block returns whatever its events do. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Makes the chain seekable: from then on its audio source is the proxy. */
    virtual void createPositionableProxy();

    /** Replaces the root (not null) and registers its controllable. Stages already added keep
        their input. */
    virtual void setRootProvider (AudioSourceProvider* provider);

    /** setRootProvider with a new adapter over the source. */
    virtual void setRootSource (juce::AudioSource* source, bool owned);

    /** Connects the stage behind the last member and registers its controllable. */
    virtual void addProvider (ChainableAudioSourceProvider* provider);

    /** addProvider with a new adapter over the in-place source. */
    virtual void addSource (juce::AudioSource* source, bool owned);

    /** Renders one piece: the source renders, the timeline advances, samplesRendered. */
    virtual void renderSubBlock (juce::AudioSource* source, const juce::AudioSourceChannelInfo& info,
                                 int numSamples);

    /** Fires the due event; the source is what renders the chain's output. */
    virtual void performEvent (const AudioEventPtr& event, juce::AudioSource* source);

    /** A new queue on the timeline (dropping the previous queue and its events) and a new
        dispatcher with the strategy. */
    virtual void setTimeline (kvoxControllableLib::ForwardingStrategy* strategy, AudioEventTimeline* timeline);

    /** Hooks after addEvent and removeEvent, and after every rendered piece; empty here. */
    virtual void eventAdded (AbstractAudioEvent* event);
    virtual void eventRemoved (AbstractAudioEvent* event);
    virtual void samplesRendered (int numSamples);

    //==============================================================================
    juce::AudioSource* getAudioSource() override;
    bool hasControllable() override { return dispatcher != nullptr; }
    Controllable* getControllable() override { return dispatcher.get(); }
    bool isPositionable() override { return root != nullptr && root->isPositionable(); }
    juce::PositionableAudioSource* getPositionableAudioSource() override;
    void connectToChain (AudioSourceChain*, AudioSourceProvider*) override {}

    /** The controllables of members, proxy and events in order of registration. */
    juce::Array<Controllable*> getTarget() override;

    //==============================================================================
    /** Adds the event to the queue and its controllable to the targets. Not the rendering thread. */
    void addEvent (AbstractAudioEvent* event);

    /** Removes the event from the queue and the targets. Not the rendering thread. */
    void removeEvent (AbstractAudioEvent* event);

    /** Tells every stage downstream of the provider that its input changed. */
    void providerChanged (AudioSourceProvider* provider);

    AudioEventQueue* getEventQueue() const noexcept { return queue.get(); }

    AudioSourceProvider* getRootProvider() const noexcept { return root.get(); }
    int getNumStages() const noexcept { return stages.size(); }
    ChainableAudioSourceProvider* getStage (int index) const noexcept { return stages[index].get(); }

protected:
    /** The source that renders the chain's output: the last stage's, else the root's. */
    juce::AudioSource* getTailSource() const;

    /** Appends to the targets (taking a reference). */
    void addTarget (Controllable* target);

    AudioSourceProviderPtr root;
    juce::ReferenceCountedArray<ChainableAudioSourceProvider> stages;
    AudioEventQueuePtr queue;
    juce::ReferenceCountedObjectPtr<kvoxControllableLib::DispatchingControllable> dispatcher;
    juce::ReferenceCountedObjectPtr<PositionableProxy> proxy;

private:
    juce::CriticalSection targetsLock;
    juce::ReferenceCountedArray<Controllable> targets;

    JUCE_DECLARE_NON_COPYABLE (AudioSourceChain)
};

using AudioSourceChainPtr = juce::ReferenceCountedObjectPtr<AudioSourceChain>;

//==============================================================================
/**
    Makes a whole chain seekable through the last positionable member (else the root): its
    "nextReadPosition" and "totalLength" mirror that source's. A position set between blocks
    takes effect at the start of the next block. Lives inside its chain, which holds it.
*/
class AudioSourceChain::PositionableProxy : public juce::PositionableAudioSource,
                                            public kvoxControllableLib::BasicControllable,
                                            public kvoxControllableAPI::ParameterChangeListener
{
public:
    explicit PositionableProxy (AudioSourceChain* chain);
    ~PositionableProxy() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition (juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;
    void setLooping (bool shouldLoop) override;

    /** Follows the root's "totalLength". */
    void parameterChanged (ParameterPtr parameter) override;

    juce::PositionableAudioSource* getSource() const noexcept { return source; }

private:
    void publishPosition();
    void publishLength();

    juce::PositionableAudioSource* const source;
    AudioSourceChain* const chain;
    ParameterPtr rootLength;
    kvoxControllableHandle::IntParamDefHandle nextReadPosition { "nextReadPosition" };
    kvoxControllableHandle::IntParamDefHandle totalLength { "totalLength" };

    JUCE_DECLARE_NON_COPYABLE (PositionableProxy)
};
} // namespace kvoxControllableAudio
