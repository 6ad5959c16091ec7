#pragma once

#include "params/Controllables.h"
#include "params/ForwardingValues.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace kvoxControllableAudio
{
class AudioSourceChain;

using kvoxControllableAPI::Controllable;
using kvoxControllableAPI::ParameterPtr;

/**
    One stage of an audio path: the audio source that renders it, optionally the controllable
    whose parameters steer it and optionally a positionable source through which its read position
    is set. Providers are reference-counted and held by chains and by their successors.

    Threads: built and connected on the thread that assembles the chain, before rendering; the
    audio source renders on the rendering thread. Providers take no locks.
*/
class AudioSourceProvider : public virtual juce::ReferenceCountedObject
{
public:
    ~AudioSourceProvider() override = default;

    /** The source that renders this stage. */
    virtual juce::AudioSource* getAudioSource() = 0;

    /** Whether getControllable yields a controllable. */
    virtual bool hasControllable() = 0;
    virtual Controllable* getControllable() { return nullptr; }

    virtual bool isPositionable() { return false; }
    virtual juce::PositionableAudioSource* getPositionableAudioSource() { return nullptr; }

    /** Called by the chain that takes the stage; a root gets a null input and needs nothing. */
    virtual void connectToChain (AudioSourceChain* chain, AudioSourceProvider* input);
};

using AudioSourceProviderPtr = juce::ReferenceCountedObjectPtr<AudioSourceProvider>;

//==============================================================================
/**
    A stage that processes the output of its predecessor, its input. The chain holds the stage; the
    stage holds its input and only a plain pointer to the chain.
*/
class ChainableAudioSourceProvider : public AudioSourceProvider
{
public:
    /** Stores the chain, replaces the input (the same input keeps its references) and reports it
        through inputChanged, every time. */
    void connectToChain (AudioSourceChain* chain, AudioSourceProvider* input) override;

    /** The input provider, or null while not connected. */
    virtual AudioSourceProvider* getInput();

    /** The first parameter of that name upstream, starting at the input (never the stage itself);
        only controllables whose provider says it has one are asked. Null when none. */
    virtual ParameterPtr findParameterInChain (const juce::String& name);

    /** Forgets chain and input and reports the null input through inputChanged. */
    virtual void disconnectFromChain (AudioSourceChain* chain);

    /** Reacts to a new input. The previous input only identifies it and must not be used: the
        stage's reference to it is already gone. */
    virtual void inputChanged (AudioSourceChain* chain, AudioSourceProvider* previousInput,
                               AudioSourceProvider* newInput) = 0;

    AudioSourceChain* getChain() const noexcept { return chain; }

protected:
    AudioSourceProviderPtr input;
    AudioSourceChain* chain = nullptr;
};

using ChainableAudioSourceProviderPtr = juce::ReferenceCountedObjectPtr<ChainableAudioSourceProvider>;

//==============================================================================
/**
    Presents a plain audio source as a root provider: its controllable face shows the source's
    parameters when the source is a controllable, and it is positionable when the source is.

    With ownership the adapter deletes the source when it dies, except a source that is itself
    reference-counted: that one lives as long as references to it, the adapter's included.
*/
class AudioSourceProviderAdapter : public AudioSourceProvider, public kvoxControllableLib::ForwardingControllable
{
public:
    AudioSourceProviderAdapter (juce::AudioSource* source, bool takeOwnership);
    ~AudioSourceProviderAdapter() override;

    juce::AudioSource* getAudioSource() override { return source; }
    bool hasControllable() override { return getTarget() != nullptr; }
    Controllable* getControllable() override { return this; }
    bool isPositionable() override { return positionable != nullptr; }
    juce::PositionableAudioSource* getPositionableAudioSource() override { return positionable; }
    void connectToChain (AudioSourceChain*, AudioSourceProvider*) override {}

private:
    juce::AudioSource* const source;
    juce::PositionableAudioSource* const positionable;
    const bool owned;
    juce::ReferenceCountedObject* const countedSource; // holds one reference when not null

    JUCE_DECLARE_NON_COPYABLE (AudioSourceProviderAdapter)
};

class ChainableAudioSourceProviderAdapter;

/** Renders the adapter's input into the block, then lets the wrapped in-place source process it. */
class FilteringAudioSourceWrapper : public juce::AudioSource
{
public:
    FilteringAudioSourceWrapper (juce::AudioSource* source, ChainableAudioSourceProviderAdapter* adapter);

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

private:
    juce::AudioSource* const source;
    ChainableAudioSourceProviderAdapter* const adapter;
};

/**
    Presents a plain in-place audio source (a filter) as a chain stage; its audio source is a
    wrapper that first pulls the input. Ownership as in AudioSourceProviderAdapter.
*/
class ChainableAudioSourceProviderAdapter : public ChainableAudioSourceProvider,
                                            public kvoxControllableLib::ForwardingControllable
{
public:
    ChainableAudioSourceProviderAdapter (juce::AudioSource* source, bool takeOwnership);
    ~ChainableAudioSourceProviderAdapter() override;

    juce::AudioSource* getAudioSource() override { return &wrapper; }
    bool hasControllable() override { return getTarget() != nullptr; }
    Controllable* getControllable() override { return this; }
    void inputChanged (AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider*) override {}

private:
    juce::AudioSource* const source;
    const bool owned;
    juce::ReferenceCountedObject* const countedSource; // holds one reference when not null
    FilteringAudioSourceWrapper wrapper;

    JUCE_DECLARE_NON_COPYABLE (ChainableAudioSourceProviderAdapter)
};

//==============================================================================
/** The base of providers that are positionable by nature: their audio source is their
    positionable source. */
class PositionableAudioSourceProvider : public AudioSourceProvider
{
public:
    juce::AudioSource* getAudioSource() override { return getPositionableAudioSource(); }
    bool isPositionable() override { return true; }
    juce::PositionableAudioSource* getPositionableAudioSource() override = 0;
};

//==============================================================================
/** Supplies a dynamic int value with the total length, in samples, of a provider's positionable
    source (0 without one). Writes are refused with 1. */
class AudioSourceLengthProvider : public kvoxControllableLib::DynamicValueProvider<int>
{
public:
    explicit AudioSourceLengthProvider (AudioSourceProvider* lengthSource) : provider (lengthSource) {}

    int getValue (kvoxControllableAPI::ParameterValue* asking, int& value) override;
    int setValue (kvoxControllableAPI::ParameterValue* asking, int value) override;

private:
    AudioSourceProviderPtr provider;
};

/** Supplies a dynamic int value with the total length of the positionable source of a member's
    input plus an offset (0 without input or positionable source). Writes change nothing. */
class ChainedInputSourceTotalLengthProvider : public kvoxControllableLib::DynamicValueProvider<int>
{
public:
    ChainedInputSourceTotalLengthProvider (ChainableAudioSourceProvider* stage, const juce::int32& lengthOffset)
        : member (stage), offset (lengthOffset)
    {
    }

    int getValue (kvoxControllableAPI::ParameterValue* asking, int& value) override;
    int setValue (kvoxControllableAPI::ParameterValue* asking, int value) override;

private:
    ChainableAudioSourceProvider* const member;
    const juce::int32 offset;
};
} // namespace kvoxControllableAudio
