/*
 * Links parameters to the host's automation and saves and restores their state.
 * addAutomatedParameter() creates a handle for a parameter and listens to it; from then on
 * parameterChanged() passes changes to the host through that handle. Programs are name and
 * state-text pairs loaded by one serializer, while the session state goes through another as an
 * XML chunk. The destructor undoes the listening and the links before it drops the handles.
 */
#include "params/AutomatedAudioProcessorParameterAudioProcessor.h"

#include "params/AutomationHandles.h"
#include "params/ParameterTypes.h"

namespace kvoxControllableToolbox
{
namespace
{
    // Applies one member function to each shared type, indices 0 to numTypes - 1, through a
    // temporary object made from the index.
    void forEachSharedType (void (kvoxControllableAPI::ParameterType::*operation)())
    {
        for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
            (kvoxControllableLib::SharedParameterType (i)->*operation)();
    }
} // namespace

AutomatedAudioProcessorParameterAudioProcessor::AutomatedAudioProcessorParameterAudioProcessor (const BusesProperties& buses)
    : juce::AudioProcessor (buses),
      stateSerializer (new XmlStateSerializer()),
      programSerializer (new CommandLineStateSerializer())
{
    // Paired with stopAsyncUpdates in the destructor.
    forEachSharedType (&kvoxControllableAPI::ParameterType::startAsyncUpdates);
}

AutomatedAudioProcessorParameterAudioProcessor::~AutomatedAudioProcessorParameterAudioProcessor()
{
    for (auto* handle : automationHandles)
    {
        auto* parameter = handle->getParameter();

        if (parameter == nullptr)
            continue;

        // Unregisters first, so that the parameter no longer calls back into a processor that is
        // being destroyed.
        parameter->removeListener (this, false);

        // Another processor may have published the same parameter since: its link stays.
        if (parameter->getAutomationHandle() == handle)
            parameter->removeAutomationHandle();
    }

    // Only after the loop, which still reads the handles and clears the parameters' links to them.
    automationHandles.clear();
    forEachSharedType (&kvoxControllableAPI::ParameterType::stopAsyncUpdates);
}

// Takes charge of the normaliser in every case: it is deleted here when there is no parameter and
// otherwise handed to createAutomationHandle(), so the caller must not delete it. Returns null if
// no handle was made.
AutomationHandle* AutomatedAudioProcessorParameterAudioProcessor::addAutomatedParameter (Parameter* parameter,
                                                                                         const juce::String& name,
                                                                                         AutomationNormalizer* normaliser)
{
    if (parameter == nullptr)
    {
        delete normaliser;
        return nullptr;
    }

    const auto hostName = name.isNotEmpty() ? name : parameter->getName();
    // The handle's index is the list size before it is added, so it equals its position: 0 for the
    // first, 1 for the second. A failed creation uses up no index.
    auto* handle = parameter->createAutomationHandle (*this, automationHandles.size(), hostName, normaliser);

    if (handle == nullptr)
        return nullptr;

    automationHandles.add (handle);

    // The handle may belong to the parameter a delegating one stands for: listen where it lives.
    if (auto* linked = handle->getParameter())
        linked->addListener (this, false);

    return handle;
}

void AutomatedAudioProcessorParameterAudioProcessor::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    if (parameter == nullptr)
        return;

    // The parameter may by now be linked to another processor's handle; the membership test keeps
    // this processor from publishing through it.
    auto* handle = parameter->getAutomationHandle();

    if (handle != nullptr && automationHandles.contains (handle))
        if (auto* withHost = dynamic_cast<kvoxControllableLib::AbstractAutomationHandle*> (handle))
            withHost->publishChangeToHost();
}

// Publishes every handle of the AbstractAutomationHandle kind, whether or not its parameter has
// changed; other kinds are skipped.
void AutomatedAudioProcessorParameterAudioProcessor::publishAllToHost()
{
    for (auto* handle : automationHandles)
        if (auto* withHost = dynamic_cast<kvoxControllableLib::AbstractAutomationHandle*> (handle))
            withHost->publishToHost();
}

//==============================================================================
int AutomatedAudioProcessorParameterAudioProcessor::getNumPrograms()
{
    return programs.size();
}

int AutomatedAudioProcessorParameterAudioProcessor::getCurrentProgram()
{
    return currentProgram;
}

void AutomatedAudioProcessorParameterAudioProcessor::setCurrentProgram (int index)
{
    currentProgram = index;
    // Values hold the state texts and keys the names, under the same index. An index outside the
    // list yields an empty text, so nothing is loaded, though getCurrentProgram() reports that
    // index.
    const auto state = juce::isPositiveAndBelow (index, programs.size()) ? programs.getAllValues()[index] : juce::String();

    if (state.isEmpty() || programSerializer->getNumControllables() == 0)
        return;

    // Processing stays suspended for the whole load, so that no audio block runs on a half-applied
    // program. The inner scope releases the serializer's lock before processing resumes.
    suspendProcessing (true);
    {
        const juce::ScopedLock sl (programSerializer->getLock());
        programSerializer->loadFromString (state);
    }
    suspendProcessing (false);
}

const juce::String AutomatedAudioProcessorParameterAudioProcessor::getProgramName (int index)
{
    return juce::isPositiveAndBelow (index, programs.size()) ? programs.getAllKeys()[index] : juce::String();
}

void AutomatedAudioProcessorParameterAudioProcessor::changeProgramName (int, const juce::String&)
{
}

void AutomatedAudioProcessorParameterAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // With nothing to save, destData is left untouched.
    if (stateSerializer->getNumControllables() == 0)
        return;

    // JUCE writes the 8-byte header that readXmlChunkText() expects, followed by the XML text.
    copyXmlToBinary (stateSerializer->getStateXml(), destData);
}

void AutomatedAudioProcessorParameterAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (stateSerializer->getNumControllables() == 0)
        return;

    // The serializer checks the text before parsing it (no DTD, no absurd nesting). A state that
    // names parameters this version lacks (result 2) is applied all the same.
    const auto text = readXmlChunkText (data, sizeInBytes);

    // Empty text means that the chunk was rejected or held no text; the current state then stays.
    if (text.isNotEmpty())
        stateSerializer->loadFromString (text);
}

juce::String AutomatedAudioProcessorParameterAudioProcessor::readXmlChunkText (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 xmlChunkMagic = 0x21324356;
    constexpr int headerBytes = 8; // magic and text length, both 32-bit little-endian

    // A chunk of exactly 8 bytes is a bare header without text. This check also keeps the
    // subtraction below positive.
    if (data == nullptr || sizeInBytes <= headerBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != xmlChunkMagic)
        return {};

    const auto storedLength = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    // The stored length is not relied on beyond the bytes present: with 500 stored in a 108-byte
    // chunk, 100 bytes are read. The result therefore also fits the int cast below.
    const auto length = std::min (storedLength, (size_t) (sizeInBytes - headerBytes));
    return juce::String::fromUTF8 (bytes + headerBytes, (int) length);
}

//==============================================================================
const juce::String AutomatedAudioProcessorParameterAudioProcessor::getInputChannelName (int channelIndex) const
{
    // Channel names count from 1, so index 0 is shown as "1".
    return juce::String (channelIndex + 1);
}

const juce::String AutomatedAudioProcessorParameterAudioProcessor::getOutputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

bool AutomatedAudioProcessorParameterAudioProcessor::isInputChannelStereoPair (int) const
{
    // The same answer for every channel; the index is ignored.
    return true;
}

bool AutomatedAudioProcessorParameterAudioProcessor::isOutputChannelStereoPair (int) const
{
    return true;
}
} // namespace kvoxControllableToolbox
