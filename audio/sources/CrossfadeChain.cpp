/*
 * Crossfades over timeline events by rendering the old sound ahead of the event and blending it
 * into what follows. performEvent fills crossfadeBuffer with the faded-out tail and sets the two
 * sample counters; renderSubBlock then uses up the tail, piece by piece, until
 * pendingCrossfadeSamples is 0. The members whose hooks surround the tail are collected as
 * providers are added, with adapters relaying the hooks to plain sources. setUpCrossfadeParameters
 * must run before the first event, since it gives the tail buffer its size.
 */
#include "audio/sources/CrossfadeChain.h"

#include "params/ParameterValues.h"

namespace kvoxControllableAudio
{
CrossfadableRootSourceAdapter::CrossfadableRootSourceAdapter (juce::AudioSource* adapted, bool takeOwnership)
    : AudioSourceProviderAdapter (adapted, takeOwnership),
      crossfadeTarget (dynamic_cast<CrossfadeableSource*> (adapted))
{
}

void CrossfadableRootSourceAdapter::beginCrossfade()
{
    if (crossfadeTarget != nullptr)
    {
        // The chain sets the flag on the adapter only, so it is copied to the source here, before
        // the hook, which can then rely on it.
        crossfadeTarget->crossfading = true;
        crossfadeTarget->beginCrossfade();
    }
}

void CrossfadableRootSourceAdapter::endCrossfade()
{
    if (crossfadeTarget != nullptr)
    {
        crossfadeTarget->crossfading = false;
        crossfadeTarget->endCrossfade();
    }
}

CrossfadableFilterSourceAdapter::CrossfadableFilterSourceAdapter (juce::AudioSource* adapted, bool takeOwnership)
    : ChainableAudioSourceProviderAdapter (adapted, takeOwnership),
      crossfadeTarget (dynamic_cast<CrossfadeableSource*> (adapted))
{
}

void CrossfadableFilterSourceAdapter::beginCrossfade()
{
    if (crossfadeTarget != nullptr)
    {
        crossfadeTarget->crossfading = true;
        crossfadeTarget->beginCrossfade();
    }
}

void CrossfadableFilterSourceAdapter::endCrossfade()
{
    if (crossfadeTarget != nullptr)
    {
        crossfadeTarget->crossfading = false;
        crossfadeTarget->endCrossfade();
    }
}

//==============================================================================
EventCrossfadeAudioChain::EventCrossfadeAudioChain (kvoxControllableLib::ForwardingStrategy* strategy)
    : AudioSourceChain (strategy)
{
    setUpCrossfadeParameters();
}

// Registers no listener and leaves the tail buffer empty; both follow when setTimeline calls
// setUpCrossfadeParameters.
EventCrossfadeAudioChain::EventCrossfadeAudioChain() = default;

EventCrossfadeAudioChain::~EventCrossfadeAudioChain()
{
    if (listening)
        crossfadeBufferSize.def->removeListener (this, true);
}

void EventCrossfadeAudioChain::setUpCrossfadeParameters()
{
    constexpr int defaultCrossfadeSamples = 128;

    crossfadeBufferSize.minimum.set (0);
    crossfadeBufferSize.maximum.set (maxCrossfadeSamples);
    crossfadeBufferSize.defaultValue.set (defaultCrossfadeSamples);

    if (dispatcher != nullptr)
        dispatcher->addParameter (crossfadeBufferSize.def, true);

    // Setup can run again through setTimeline, so a crossfade still running from before is dropped
    // along with its tail.
    skipNextCrossfade = false;
    pendingCrossfadeSamples = 0;
    runningCrossfadeSamples = 0;
    crossfadeBuffer.setSize (2, maxCrossfadeSamples);
    crossfadeBuffer.clear();

    // The flag keeps a second setup from registering the listener twice, and tells the destructor
    // whether there is one to remove.
    if (! listening)
    {
        crossfadeBufferSize.def->addListener (this, true);
        listening = true;
    }

    crossfadeBufferSize.def->informListeners (0, false);
}

void EventCrossfadeAudioChain::parameterChanged (ParameterPtr)
{
}

int EventCrossfadeAudioChain::getCrossfadeLength() const noexcept
{
    auto* stored = crossfadeBufferSize.storedValue;
    // Without a stored value the length is 0, which makes performEvent switch hard.
    const int length = stored != nullptr ? kvoxControllableLib::loadDatum (*stored) : 0;

    // A direct write may pass the parameter's limits; the buffer holds no more than the maximum.
    return juce::jlimit (0, maxCrossfadeSamples, length);
}

void EventCrossfadeAudioChain::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    AudioSourceChain::prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void EventCrossfadeAudioChain::releaseResources()
{
    AudioSourceChain::releaseResources();
}

void EventCrossfadeAudioChain::setRootProvider (AudioSourceProvider* provider)
{
    if (auto* role = dynamic_cast<CrossfadeableSource*> (provider))
        crossfadeSources.insert (0, role);

    AudioSourceChain::setRootProvider (provider);
}

void EventCrossfadeAudioChain::setRootSource (juce::AudioSource* source, bool owned)
{
    // Going through setRootProvider also enters the adapter in crossfadeSources, which a direct
    // call to the base class would miss.
    setRootProvider (new CrossfadableRootSourceAdapter (source, owned));
}

void EventCrossfadeAudioChain::addProvider (ChainableAudioSourceProvider* provider)
{
    if (auto* role = dynamic_cast<CrossfadeableSource*> (provider))
        crossfadeSources.add (role);

    AudioSourceChain::addProvider (provider);
}

void EventCrossfadeAudioChain::addSource (juce::AudioSource* source, bool owned)
{
    addProvider (new CrossfadableFilterSourceAdapter (source, owned));
}

void EventCrossfadeAudioChain::setTimeline (kvoxControllableLib::ForwardingStrategy* strategy,
                                            AudioEventTimeline* timeline)
{
    AudioSourceChain::setTimeline (strategy, timeline);
    setUpCrossfadeParameters();
}

void EventCrossfadeAudioChain::performEvent (const AudioEventPtr& event, juce::AudioSource* source)
{
    // The length is only read when a crossfade can start (its datum lives apart from the chain).
    const int size = ! skipNextCrossfade && pendingCrossfadeSamples == 0 && source != nullptr ? getCrossfadeLength() : 0;

    if (size > 0)
    {
        crossfadeBuffer.clear (0, size);

        // Every member must be told before the tail is pulled, because that single pull runs
        // through the whole chain.
        for (auto* member : crossfadeSources)
        {
            member->crossfading = true;
            member->beginCrossfade();
        }

        source->getNextAudioBlock (juce::AudioSourceChannelInfo (&crossfadeBuffer, 0, size));

        for (auto* member : crossfadeSources)
        {
            member->crossfading = false;
            member->endCrossfade();
        }

        // A buffer still marked clear holds silence, so there is nothing to fade.
        if (! crossfadeBuffer.hasBeenCleared())
        {
            // The fade-out ramp is summed up once for all channels (the same gains, sample for
            // sample, as summing it per channel), so the multiplications run without a chain.
            float ramp[maxCrossfadeSamples];
            const float step = 1.0f / (float) size;
            float gain = 1.0f;

            // For a size of 4 the gains are 1, 0.75, 0.5 and 0.25; renderSubBlock fades in with 0,
            // 0.25, 0.5 and 0.75. The ramp fits its array because getCrossfadeLength caps the
            // size.
            for (int k = 0; k < size; ++k)
            {
                ramp[k] = gain;
                gain -= step;
            }

            for (int channel = 0; channel < crossfadeBuffer.getNumChannels(); ++channel)
                juce::FloatVectorOperations::multiply (crossfadeBuffer.getWritePointer (channel), ramp, size);
        }

        // The pending count shrinks as pieces are mixed, while the running size stays fixed as the
        // divisor of the fade-in and the origin of the tail position.
        pendingCrossfadeSamples = size;
        runningCrossfadeSamples = size;
    }

    // The event comes last: performed any earlier, it would already change the sound the tail has
    // to preserve.
    AudioSourceChain::performEvent (event, source);
}

void EventCrossfadeAudioChain::renderPieceDirectly (juce::AudioSource* source, const juce::AudioSourceChannelInfo& info,
                                                   int numSamples)
{
    AudioSourceChain::renderSubBlock (source, info, numSamples);
}

void EventCrossfadeAudioChain::renderSubBlock (juce::AudioSource* source, const juce::AudioSourceChannelInfo& info,
                                               int numSamples)
{
    // The flag is cleared here and not in performEvent, so several events before the same piece
    // all go without a crossfade. This piece also leaves pendingCrossfadeSamples untouched.
    if (skipNextCrossfade)
    {
        skipNextCrossfade = false;
        renderPieceDirectly (source, info, numSamples);
        return;
    }

    int start = info.startSample;
    int remaining = numSamples;

    if (pendingCrossfadeSamples > 0 && remaining > 0)
    {
        const int size = runningCrossfadeSamples;
        const int pending = pendingCrossfadeSamples;
        // With size 128 and 28 samples pending, a piece of 64 mixes g = 28 from tail position 100
        // and leaves 36 to be rendered directly.
        const int g = juce::jmin (remaining, pending);
        const int tailStart = size - pending;
        auto* buffer = info.buffer;

        source->getNextAudioBlock (juce::AudioSourceChannelInfo (buffer, start, g));

        // The fade-in gain of every sample is computed from its place in the crossfade alone, so
        // the output does not depend on how the crossfade is split into pieces.
        if (! buffer->hasBeenCleared())
        {
            const float inverseSize = 1.0f / (float) size;

            for (int channel = 0; channel < buffer->getNumChannels(); ++channel)
            {
                auto* samples = buffer->getWritePointer (channel, start);

                // Continuing that example, the gains run from 100/128 to 127/128, so the directly
                // rendered samples follow at full level without a step.
                for (int k = 0; k < g; ++k)
                    samples[k] *= (float) (tailStart + k) * inverseSize;
            }
        }

        if (! crossfadeBuffer.hasBeenCleared())
        {
            // The tail has two channels: a mono output takes only the first, and output channels
            // beyond the second just fade in.
            const int mixedChannels = juce::jmin (buffer->getNumChannels(), crossfadeBuffer.getNumChannels());

            // addFrom copies (and clears the mark) when the output is marked clear.
            for (int channel = 0; channel < mixedChannels; ++channel)
                buffer->addFrom (channel, start, crossfadeBuffer, channel, tailStart, g);
        }

        pendingCrossfadeSamples -= g;

        // The source was called directly above, not through renderPieceDirectly, so the timeline
        // and samplesRendered have to be told about these g samples here.
        if (queue != nullptr)
            queue->getTimeline()->advance (g);

        samplesRendered (g);
        start += g;
        remaining -= g;
    }

    // Also the ordinary path when no crossfade is running; start and remaining then still cover
    // the whole piece.
    if (remaining > 0)
        renderPieceDirectly (source, juce::AudioSourceChannelInfo (info.buffer, start, remaining), remaining);
}
} // namespace kvoxControllableAudio
