/*
 * Connects the Corvel engine to the generic processing unit: a factory policy creates and destroys
 * engines, and the unit passes settings and audio blocks to the active one. Rendering-side calls
 * work on a pinned engine, so a reconfigure on another thread cannot free it halfway through a
 * call. For each block getRequiredInputSamples comes before process, since it sets the block size
 * and answers how much input process must be given.
 */
#include "audio/sources/ProcessingUnits.h"

#include "dsp/corvel/Corvel.h"
#include "dsp/corvel/CorvelIf.h"

#include <array>

namespace quelmar
{
CorvelIf* CorvelDisposal::createInstance (const ProcessingUnitConfiguration& configuration, const juce::NamedValueSet&)
{
    const int channels = configuration.getNumChannels();

    // Eight channels pass and nine are refused, because processInstance collects its channel
    // pointers in arrays of this fixed size. The null makes reconfigure return false and keep the
    // old engine.
    if (channels > CorvelUnit::maxChannels)
        return nullptr;

    CorvelIf* instance = nullptr;

    if (CorvelIf::createInstance (&instance, configuration.blockSize, configuration.sampleRate, channels) != 0)
        return nullptr;

    return instance;
}

bool CorvelDisposal::disposeInstance (CorvelIf* instance)
{
    return CorvelIf::destroyInstance (&instance) == 0;
}

//==============================================================================
AbstractThreadSafeProcessingUnit<CorvelIf>::InstanceDisposal* CorvelUnit::createInstanceDisposal()
{
    needsReset.store (false);
    return new CorvelDisposal();
}

void CorvelUnit::instanceReplaced (const ProcessingUnitConfiguration& newConfiguration)
{
    engineChannels.store (newConfiguration.getNumChannels());
}

int CorvelUnit::getRequiredInputSamples (int n)
{
    const Pin pin (*this);

    if (pin.instance == nullptr)
        return 0;

    // Comes after the null check, so a request made while no engine exists stays pending. The
    // exchange reads and clears the flag in one step, and requests made before it merge into one
    // reset.
    if (needsReset.exchange (false))
        pin.instance->reset();

    return pin.instance->setBlockSize (n);
}

void CorvelUnit::getPitchClassProfile (float* profile)
{
    const Pin pin (*this);

    // A null instance casts to null as well and ends in zeros. The caller's array must have room
    // for twelve floats.
    if (auto* engine = dynamic_cast<Corvel*> (pin.instance))
        engine->getPitchClassProfile (profile);
    else
        std::fill (profile, profile + 12, 0.0f);
}

// Without an engine the value is dropped: the unit neither stores it nor hands it to a later
// engine. The other setters work the same way.
void CorvelUnit::setSensitivity (float value)
{
    const Pin pin (*this);

    if (pin.instance != nullptr)
        pin.instance->setSensitivity (value);
}

void CorvelUnit::setTransientSensitivity (float value)
{
    const Pin pin (*this);

    if (pin.instance != nullptr)
        pin.instance->setTransientSensitivity (value);
}

void CorvelUnit::setSmoothingTime (float milliseconds)
{
    const Pin pin (*this);

    if (pin.instance != nullptr)
        pin.instance->setSmoothingTime (milliseconds);
}

void CorvelUnit::setCorrectionAmount (float amount)
{
    const Pin pin (*this);

    if (pin.instance != nullptr)
        pin.instance->setCorrectionAmount (amount);
}

void CorvelUnit::setNoteTarget (int pitchClass, float semitones)
{
    const Pin pin (*this);

    if (pin.instance != nullptr)
        pin.instance->setNoteTarget (pitchClass, semitones);
}

int CorvelUnit::processInstance (const juce::AudioSourceChannelInfo& input, juce::AudioSourceChannelInfo& output)
{
    auto* engine = getPinnedInstance();
    const int channels = engineChannels.load();

    // The engine reads and writes every one of its channels.
    if (engine == nullptr || channels <= 0 || input.buffer->getNumChannels() < channels
        || output.buffer->getNumChannels() < channels)
        return 0;

    std::array<const float*, maxChannels> in {};
    std::array<float*, maxChannels> out {};

    for (int c = 0; c < channels; ++c)
    {
        in[(size_t) c] = input.buffer->getReadPointer (c, input.startSample);
        out[(size_t) c] = output.buffer->getWritePointer (c, output.startSample);
    }

    // The engine decides how many frames come out, and that count can differ from the input's, so
    // it is written back to the output.
    const int frames = engine->process (in.data(), input.numSamples, out.data());
    output.numSamples = frames;
    return frames;
}
} // namespace quelmar
