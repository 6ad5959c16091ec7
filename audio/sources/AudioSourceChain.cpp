/*
 * Renders a root source and a series of stages block by block, pausing at the samples where events
 * are due so that an event acts between two rendered pieces. The queue tells how far away the next
 * event is, and the timeline moves on after every piece, so the next look starts from the new
 * position. Root, stages, events and the proxy also land in one list of targets, which has its own
 * lock apart from the queue's. The order of setup matters: the root comes before the first stage,
 * which receives it as predecessor, and both come before the proxy, which picks its positionable
 * source once, when it is made.
 */
#include "audio/sources/AudioSourceChain.h"

#include "params/ParameterValues.h"

namespace kvoxControllableAudio
{
AudioSourceChain::AudioSourceChain (kvoxControllableLib::ForwardingStrategy* strategy)
    : queue (new AudioEventQueue (nullptr)),
      dispatcher (new kvoxControllableLib::DispatchingControllable (this, strategy))
{
}

// Leaves queue and dispatcher null until setTimeline makes them. Until then blocks are rendered in
// one piece, and addEvent and removeEvent do nothing.
AudioSourceChain::AudioSourceChain() = default;

AudioSourceChain::~AudioSourceChain()
{
    // Stages are disconnected while the root and all their neighbours still exist; only then are
    // the references to them dropped.
    for (auto* stage : stages)
        stage->disconnectFromChain (this);

    root.reset();
    stages.clear();

    {
        const juce::ScopedLock sl (targetsLock);
        targets.clear();
    }

    proxy.reset();
    dispatcher.reset();
    queue.reset();
}

juce::AudioSource* AudioSourceChain::getTailSource() const
{
    // The last stage decides alone: when it gives no source there is no fallback to an earlier
    // stage or the root, and getNextAudioBlock then leaves the buffer as it is and the timeline
    // where it stands.
    if (! stages.isEmpty())
        return stages.getObjectPointerUnchecked (stages.size() - 1)->getAudioSource();

    return root != nullptr ? root->getAudioSource() : nullptr;
}

void AudioSourceChain::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    // Upstream first: the root is prepared before the stages, and those in chain order.
    if (root != nullptr)
        if (auto* source = root->getAudioSource())
            source->prepareToPlay (samplesPerBlockExpected, sampleRate);

    for (auto* stage : stages)
        if (auto* source = stage->getAudioSource())
            source->prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void AudioSourceChain::releaseResources()
{
    if (root != nullptr)
        if (auto* source = root->getAudioSource())
            source->releaseResources();

    for (auto* stage : stages)
        if (auto* source = stage->getAudioSource())
            source->releaseResources();
}

void AudioSourceChain::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto* tail = getTailSource();

    if (tail == nullptr)
        return;

    juce::AudioSourceChannelInfo piece (info.buffer, info.startSample, info.numSamples);
    int remaining = info.numSamples;

    if (remaining < 1)
        return;

    if (queue != nullptr)
    {
        // Events that keep being due where they are (one that moves the time back to itself, or
        // two that undo each other) must not hold the block: at one position no more events are
        // performed than every event twice over (and at least a few); then one sample is
        // rendered before the next look. So a block performs at most that many events per
        // sample of its length. The count is asked for (under the queue's lock) only once a
        // position has seen the few.
        constexpr int fewEvents = 16;
        int eventsPerPosition = fewEvents;
        bool countAsked = false;
        int performedHere = 0;

        for (;;)
        {
            AudioEventPtr event;
            int offset = -1;
            // What is left of the block is the horizon. With 512 samples and an event at 100, the
            // first look gives offset 100: 100 samples are rendered, the event fires, and the next
            // look has a horizon of 412. An event exactly at 512 is left for the next block, where
            // its offset is 0.
            queue->getNextDueEvent (event, offset, remaining);

            if (event == nullptr || offset >= remaining)
            {
                queue->releaseEvent (event);
                break;
            }

            if (offset <= 0 && performedHere >= eventsPerPosition && ! countAsked)
            {
                // With 20 events the limit becomes 41; with 3 it stays at 16, since 7 is less. The
                // raised limit then holds for the rest of the block.
                eventsPerPosition = juce::jmax (fewEvents, 2 * queue->getNumEvents() + 1);
                countAsked = true;
            }

            if (offset <= 0 && performedHere >= eventsPerPosition)
            {
                // Releasing empties the pointer, which is how the code below knows that this piece
                // is the forced single sample and not the way to an event. The event is not lost:
                // the next look searches again.
                queue->releaseEvent (event);
                offset = 1;
            }

            // A late event has a negative offset and fires at once, with nothing rendered before
            // it.
            if (offset > 0)
            {
                renderSubBlock (tail, piece, offset);
                piece.startSample += offset;
                piece.numSamples -= offset;
                remaining -= offset;
                performedHere = 0;

                if (event == nullptr)
                {
                    // The forced sample may have been the last of the block; going on would ask
                    // for a piece of no samples.
                    if (remaining < 1)
                        return;

                    continue;
                }
            }

            performEvent (event, tail);
            // Given back through the queue, because the last reference may be this one if another
            // thread removed the event meanwhile, and a plain reset would then delete it on the
            // rendering thread.
            queue->releaseEvent (event);
            ++performedHere;
        }
    }

    // At least one sample is left here: an event is only performed at an offset below remaining,
    // and the forced sample returns when it uses up the block.
    renderSubBlock (tail, piece, remaining);
}

void AudioSourceChain::renderSubBlock (juce::AudioSource* source, const juce::AudioSourceChannelInfo& info,
                                       int numSamples)
{
    const juce::AudioSourceChannelInfo piece (info.buffer, info.startSample, numSamples);
    source->getNextAudioBlock (piece);

    // The timeline moves only after the source has rendered, and before the next look at the
    // queue, whose distances are counted from the new position.
    if (queue != nullptr)
        queue->getTimeline()->advance (numSamples);

    samplesRendered (numSamples);
}

void AudioSourceChain::performEvent (const AudioEventPtr& event, juce::AudioSource*)
{
    // Goes through fire, not perform, because fire first notes the event as performed. Without
    // that note the next look at the same position would find it due at distance 0 again.
    event->fire();
}

void AudioSourceChain::setTimeline (kvoxControllableLib::ForwardingStrategy* strategy, AudioEventTimeline* timeline)
{
    // The new queue starts empty and takes over no events from the former one, so the timeline is
    // chosen before events are added. A null timeline gives a queue that counts samples.
    queue = new AudioEventQueue (timeline);
    dispatcher = new kvoxControllableLib::DispatchingControllable (this, strategy);
}

void AudioSourceChain::eventAdded (AbstractAudioEvent*)
{
}

void AudioSourceChain::eventRemoved (AbstractAudioEvent*)
{
}

void AudioSourceChain::samplesRendered (int)
{
}

void AudioSourceChain::createPositionableProxy()
{
    proxy = new PositionableProxy (this);
    addTarget (proxy.get());
}

void AudioSourceChain::setRootProvider (AudioSourceProvider* provider)
{
    jassert (provider != nullptr);

    if (provider == nullptr)
        return;

    root = AudioSourceProviderPtr (provider);
    root->connectToChain (this, nullptr);

    if (root->hasControllable())
        addTarget (root->getControllable());
}

void AudioSourceChain::setRootSource (juce::AudioSource* source, bool owned)
{
    setRootProvider (new AudioSourceProviderAdapter (source, owned));
}

void AudioSourceChain::addProvider (ChainableAudioSourceProvider* provider)
{
    jassert (provider != nullptr);

    if (provider == nullptr)
        return;

    // Holds a reference while the provider connects, before the stage list takes its own; a newly
    // made provider has no other owner yet.
    const ChainableAudioSourceProviderPtr held (provider);
    // Read before the provider is added, or the last stage would be the provider itself.
    AudioSourceProvider* predecessor = stages.isEmpty() ? root.get() : stages.getLast().get();
    provider->connectToChain (this, predecessor);
    stages.add (provider);

    if (provider->hasControllable())
        addTarget (provider->getControllable());
}

void AudioSourceChain::addSource (juce::AudioSource* source, bool owned)
{
    addProvider (new ChainableAudioSourceProviderAdapter (source, owned));
}

juce::AudioSource* AudioSourceChain::getAudioSource()
{
    // The proxy is preferred, since only a block pulled through it applies and publishes the
    // position parameter.
    if (proxy != nullptr)
        return proxy.get();

    return this;
}

juce::PositionableAudioSource* AudioSourceChain::getPositionableAudioSource()
{
    return proxy.get();
}

juce::Array<Controllable*> AudioSourceChain::getTarget()
{
    const juce::ScopedLock sl (targetsLock);
    juce::Array<Controllable*> result;

    for (auto* target : targets)
        result.add (target);

    return result;
}

void AudioSourceChain::addTarget (Controllable* target)
{
    if (target == nullptr)
        return;

    const juce::ScopedLock sl (targetsLock);
    targets.add (target);
}

void AudioSourceChain::addEvent (AbstractAudioEvent* event)
{
    if (event == nullptr || queue == nullptr)
        return;

    const AudioEventPtr held (event);
    queue->addEvent (event);
    addTarget (event);
    eventAdded (event);
}

void AudioSourceChain::removeEvent (AbstractAudioEvent* event)
{
    if (event == nullptr || queue == nullptr)
        return;

    // Keeps the event alive after queue and targets have dropped their references, so that
    // eventRemoved still gets a valid object.
    const AudioEventPtr held (event);
    queue->removeEvent (event);

    {
        const juce::ScopedLock sl (targetsLock);
        targets.removeObject (event);
    }

    eventRemoved (event);
}

void AudioSourceChain::providerChanged (AudioSourceProvider* provider)
{
    int first = 0;
    AudioSourceProvider* predecessor = root.get();

    if (auto* stage = dynamic_cast<ChainableAudioSourceProvider*> (provider))
    {
        const int index = stages.indexOf (stage);

        if (index >= 0)
            first = index + 1;

        predecessor = provider;
    }

    // Only stages behind the change are told. With stages A, B and C, a change of B reaches C
    // alone, with B as its input; a change of the root reaches A with the root, B with A, and C
    // with B.
    for (int i = first; i < stages.size(); ++i)
    {
        auto* stage = stages.getObjectPointerUnchecked (i);
        stage->inputChanged (this, predecessor, predecessor);
        predecessor = stage;
    }
}

//==============================================================================
namespace
{
    juce::PositionableAudioSource* choosePositionableSource (AudioSourceChain& chain)
    {
        // Searched from the output back, so the positionable stage nearest the tail wins; the root
        // is asked only when no stage is positionable.
        for (int i = chain.getNumStages(); --i >= 0;)
            if (auto* stage = chain.getStage (i); stage != nullptr && stage->isPositionable())
                return stage->getPositionableAudioSource();

        auto* root = chain.getRootProvider();
        return root != nullptr ? root->getPositionableAudioSource() : nullptr;
    }

    int clampToInt (juce::int64 value) noexcept
    {
        // Positions and lengths are 64-bit but the parameters hold an int: 3000000000 becomes
        // 2147483647 instead of wrapping to a negative number.
        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                   (juce::int64) std::numeric_limits<int>::max(), value);
    }
} // namespace

AudioSourceChain::PositionableProxy::PositionableProxy (AudioSourceChain* owner)
    : source (choosePositionableSource (*owner)), chain (owner)
{
    // Without a root "totalLength" the proxy simply takes the source's length at every prepare.
    if (auto* root = owner->getRootProvider(); root != nullptr && root->hasControllable())
        if (auto* controllable = root->getControllable())
            rootLength = ParameterPtr (controllable->getParameter ("totalLength"));

    if (rootLength != nullptr)
        rootLength->addListener (this, true);

    totalLength.defaultValue.set (source != nullptr ? clampToInt (source->getTotalLength()) : 0);
    nextReadPosition.defaultValue.set (0);
    nextReadPosition.minimum.set (0);
    // Forwarded, not copied, so the upper bound of the position follows later changes of the
    // length.
    nextReadPosition.maximum.forwardTo (totalLength.value);

    addParameter (nextReadPosition.def, true);
    addParameter (totalLength.def, true);
}

AudioSourceChain::PositionableProxy::~PositionableProxy()
{
    // The parameter is shared with the root's controllable and can outlive the proxy, so it must
    // not keep it as a listener.
    if (rootLength != nullptr)
        rootLength->removeListener (this, true);
}

void AudioSourceChain::PositionableProxy::publishPosition()
{
    if (source == nullptr || nextReadPosition.storedValue == nullptr)
        return;

    kvoxControllableLib::storeDatum (*nextReadPosition.storedValue, clampToInt (source->getNextReadPosition()));
    nextReadPosition.def->informListeners (0, false);
}

void AudioSourceChain::PositionableProxy::publishLength()
{
    if (source == nullptr || totalLength.storedValue == nullptr)
        return;

    kvoxControllableLib::storeDatum (*totalLength.storedValue, clampToInt (source->getTotalLength()));
    totalLength.def->informListeners (0, false);
}

void AudioSourceChain::PositionableProxy::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    chain->prepareToPlay (samplesPerBlockExpected, sampleRate);
    // Published after preparing, when the source may report a new length, and before the position,
    // whose maximum it is.
    publishLength();
    publishPosition();
}

void AudioSourceChain::PositionableProxy::releaseResources()
{
    chain->releaseResources();
}

void AudioSourceChain::PositionableProxy::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (source != nullptr && nextReadPosition.storedValue != nullptr)
    {
        // A stored position that differs from the source's is a request to seek. If the last block
        // left both at 1000 and 5000 is then written to the parameter, this block starts at 5000.
        // Publishing after rendering makes the two equal again; otherwise the next block would
        // jump back to 5000.
        const auto wanted = kvoxControllableLib::loadDatum (*nextReadPosition.storedValue);

        if (wanted != source->getNextReadPosition())
            source->setNextReadPosition (wanted);
    }

    chain->getNextAudioBlock (info);
    publishPosition();
}

void AudioSourceChain::PositionableProxy::setNextReadPosition (juce::int64 newPosition)
{
    if (source == nullptr)
        return;

    source->setNextReadPosition (newPosition);
    // Without this the next block would find the old value in the parameter and undo the move.
    publishPosition();
}

juce::int64 AudioSourceChain::PositionableProxy::getNextReadPosition() const
{
    return source != nullptr ? source->getNextReadPosition() : 0;
}

juce::int64 AudioSourceChain::PositionableProxy::getTotalLength() const
{
    return source != nullptr ? source->getTotalLength() : 0;
}

bool AudioSourceChain::PositionableProxy::isLooping() const
{
    return source != nullptr && source->isLooping();
}

void AudioSourceChain::PositionableProxy::setLooping (bool shouldLoop)
{
    if (source != nullptr)
        source->setLooping (shouldLoop);
}

void AudioSourceChain::PositionableProxy::parameterChanged (ParameterPtr)
{
    // The length is read again from the chosen source, not from the changed parameter, as that
    // source may be a stage and not the root.
    publishLength();
}
} // namespace kvoxControllableAudio
