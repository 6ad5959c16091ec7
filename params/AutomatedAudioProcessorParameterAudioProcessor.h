#pragma once

#include "params/CommandLineStateSerializer.h"
#include "params/XmlStateSerializer.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kvoxControllableToolbox
{
using kvoxControllableAPI::AutomationHandle;
using kvoxControllableAPI::AutomationNormalizer;

/**
    The base of an audio processor whose host parameters are framework parameters. Each
    addAutomatedParameter publishes one parameter as the next host parameter through an automation
    handle: host automation writes the parameter, and a change of the parameter made any other way
    (a widget, a restored state, a program) reaches the host's value on the message thread, unless
    the host's value already stands for it (the host's own edit on a step is not echoed back). While
    any such processor lives, the change timers of the eight shared parameter types run.

    It also carries two optional serializers, empty unless a subclass registers controllables: the
    XML state serializer behind getStateInformation and setStateInformation, and the command-line
    serializer that applies host programs (program name to state line, in `programs`).

    Threads: construct, destroy and publish parameters on the message thread. Host automation may
    arrive on any thread (see kvoxControllableLib::AbstractAutomationHandle). Program and state
    operations run on whatever thread the host uses; a program is applied while processing is
    suspended.
*/
class AutomatedAudioProcessorParameterAudioProcessor : public juce::AudioProcessor,
                                                        private kvoxControllableAPI::ParameterChangeListener
{
public:
    /** Starts the change timers of the eight shared parameter types. */
    explicit AutomatedAudioProcessorParameterAudioProcessor (const BusesProperties& buses);

    /** Detaches every automation handle from its parameter and stops the change timers. */
    ~AutomatedAudioProcessorParameterAudioProcessor() override;

    /** Publishes the parameter as the next host parameter, named (and identified) by the name, or
        by the parameter's own name when it is empty. A null normaliser lets the handle choose the
        bool, choice or linear form by the parameter's kind. Returns the handle, or null when the
        parameter has no host form (text, or a number without minimum or maximum). Message thread. */
    virtual AutomationHandle* addAutomatedParameter (Parameter* parameter, const juce::String& name,
                                                     AutomationNormalizer* normaliser);

    /** The handles in host index order. */
    const juce::ReferenceCountedArray<AutomationHandle>& getAutomationHandles() const noexcept { return automationHandles; }

    XmlStateSerializer& getStateSerializer() noexcept { return *stateSerializer; }
    CommandLineStateSerializer& getProgramSerializer() noexcept { return *programSerializer; }

    /** Program names (case-insensitive keys) to program state lines, in insertion order. */
    juce::StringPairArray& getPrograms() noexcept { return programs; }

    //==============================================================================
    int getNumPrograms() override;
    int getCurrentProgram() override;

    /** Stores the index; when the program's line is not empty and the program serializer has a
        controllable, applies the line with processing suspended. */
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    /** The XML state of the state serializer's controllables; the block is left as it is when
        there are none. */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Applies an XML state chunk to the state serializer's controllables; a chunk that does not
        parse changes nothing. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The XML text of a chunk written by copyXmlToBinary (magic number, length, text), or empty
        when the data is not such a chunk. The text is not parsed here. */
    static juce::String readXmlChunkText (const void* data, int sizeInBytes);

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;
    bool isInputChannelStereoPair (int index) const override;
    bool isOutputChannelStereoPair (int index) const override;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

protected:
    /** Tells the host of every published parameter's value at once, on the calling thread: after a
        state was restored, so that the host reads the restored values with the restore itself
        rather than hearing them later as edits. Any thread: the host's values take any thread. */
    void publishAllToHost();

    juce::ReferenceCountedArray<AutomationHandle> automationHandles;
    const juce::ReferenceCountedObjectPtr<XmlStateSerializer> stateSerializer;
    const juce::ReferenceCountedObjectPtr<CommandLineStateSerializer> programSerializer;
    juce::StringPairArray programs { true };
    int currentProgram = -1;

private:
    /** Tells the host of a published parameter's new value (message thread). */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomatedAudioProcessorParameterAudioProcessor)
};
} // namespace kvoxControllableToolbox
