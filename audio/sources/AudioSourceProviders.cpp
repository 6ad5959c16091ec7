#include "audio/sources/AudioSourceProviders.h"

namespace kvoxControllableAudio
{
namespace
{
    /** Takes a reference to a source that is reference-counted (an adapter then never deletes it)
        and gives it, or null for a plain source. */
    juce::ReferenceCountedObject* referenceIfCounted (juce::AudioSource* source)
    {
        auto* counted = dynamic_cast<juce::ReferenceCountedObject*> (source);

        if (counted != nullptr)
            counted->incReferenceCount();

        return counted;
    }
} // namespace

void AudioSourceProvider::connectToChain (AudioSourceChain*, AudioSourceProvider*)
{
}

//==============================================================================
void ChainableAudioSourceProvider::connectToChain (AudioSourceChain* newChain, AudioSourceProvider* newInput)
{
    chain = newChain;
    auto* previous = input.get();

    if (newInput == nullptr)
        input.reset();
    else if (newInput != previous)
        input = AudioSourceProviderPtr (newInput);

    inputChanged (newChain, previous, newInput);
}

AudioSourceProvider* ChainableAudioSourceProvider::getInput()
{
    return input.get();
}

ParameterPtr ChainableAudioSourceProvider::findParameterInChain (const juce::String& name)
{
    for (auto* p = getInput(); p != nullptr;)
    {
        if (p->hasControllable())
            if (auto* controllable = p->getControllable())
                if (auto* parameter = controllable->getParameter (name))
                    return ParameterPtr (parameter);

        auto* stage = dynamic_cast<ChainableAudioSourceProvider*> (p);

        if (stage == nullptr)
            break;

        p = stage->getInput();
    }

    return {};
}

void ChainableAudioSourceProvider::disconnectFromChain (AudioSourceChain*)
{
    chain = nullptr;
    auto* previous = input.get();
    input.reset();
    inputChanged (nullptr, previous, nullptr);
}

//==============================================================================
AudioSourceProviderAdapter::AudioSourceProviderAdapter (juce::AudioSource* adaptedSource, bool takeOwnership)
    : source (adaptedSource),
      positionable (dynamic_cast<juce::PositionableAudioSource*> (adaptedSource)),
      owned (takeOwnership),
      countedSource (referenceIfCounted (adaptedSource))
{
    setTarget (dynamic_cast<Controllable*> (adaptedSource));
}

AudioSourceProviderAdapter::~AudioSourceProviderAdapter()
{
    setTarget (nullptr);

    if (countedSource != nullptr)
        countedSource->decReferenceCount();
    else if (owned)
        delete source;
}

//==============================================================================
FilteringAudioSourceWrapper::FilteringAudioSourceWrapper (juce::AudioSource* wrapped,
                                                          ChainableAudioSourceProviderAdapter* owner)
    : source (wrapped), adapter (owner)
{
}

void FilteringAudioSourceWrapper::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    if (source != nullptr)
        source->prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void FilteringAudioSourceWrapper::releaseResources()
{
    if (source != nullptr)
        source->releaseResources();
}

void FilteringAudioSourceWrapper::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (auto* in = adapter->getInput())
        if (auto* inputSource = in->getAudioSource())
            inputSource->getNextAudioBlock (info);

    if (source != nullptr)
        source->getNextAudioBlock (info);
}

//==============================================================================
ChainableAudioSourceProviderAdapter::ChainableAudioSourceProviderAdapter (juce::AudioSource* adaptedSource,
                                                                          bool takeOwnership)
    : source (adaptedSource),
      owned (takeOwnership),
      countedSource (referenceIfCounted (adaptedSource)),
      wrapper (adaptedSource, this)
{
    setTarget (dynamic_cast<Controllable*> (adaptedSource));
}

ChainableAudioSourceProviderAdapter::~ChainableAudioSourceProviderAdapter()
{
    setTarget (nullptr);

    if (countedSource != nullptr)
        countedSource->decReferenceCount();
    else if (owned)
        delete source;

    input.reset();
}

//==============================================================================
int AudioSourceLengthProvider::getValue (kvoxControllableAPI::ParameterValue*, int& value)
{
    auto* positionable = provider != nullptr ? provider->getPositionableAudioSource() : nullptr;
    value = positionable != nullptr ? (int) positionable->getTotalLength() : 0;
    return 0;
}

int AudioSourceLengthProvider::setValue (kvoxControllableAPI::ParameterValue*, int)
{
    return 1;
}

int ChainedInputSourceTotalLengthProvider::getValue (kvoxControllableAPI::ParameterValue*, int& value)
{
    auto* in = member != nullptr ? member->getInput() : nullptr;
    auto* positionable = in != nullptr ? in->getPositionableAudioSource() : nullptr;
    value = positionable != nullptr ? (int) positionable->getTotalLength() + offset : 0;
    return 0;
}

int ChainedInputSourceTotalLengthProvider::setValue (kvoxControllableAPI::ParameterValue*, int)
{
    return 0;
}
} // namespace kvoxControllableAudio
