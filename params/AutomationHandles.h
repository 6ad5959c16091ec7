#pragma once

#include "params/ShortcutValues.h"

#include <memory>

namespace juce
{
class AudioProcessorParameter;
}

namespace kvoxControllableLib
{
using kvoxControllableAPI::AutomationHandle;
using kvoxControllableAPI::AutomationNormalizer;
using kvoxControllableAPI::Parameter;
using kvoxControllableAPI::ParameterPtr;
using kvoxControllableAPI::ParameterValue;

/**
    The common part of the automation handles: links one framework parameter to one host
    parameter of an audio processor through a normaliser.

    Framework to host: a change on the user's behalf is sent through the handle (begin the
    gesture, send each value, end the gesture); the host parameter takes the normalised value and
    passes it back through setFromHost, which writes the parameter on the sending thread before
    the send returns. Host to framework: host automation calls setFromHost on the host's thread.

    Threads: gestures and sends on the message thread. setFromHost on any thread, the audio thread
    included: it writes the stored datum through a shortcut value without locks or allocation and
    informs the parameter's listeners only when the datum changed (so a host echo writes nothing).
    Host values are always confined to 0..1 before they reach the host.

    String parameters have no host form: their handles send nothing and take nothing. Double and
    int parameters need a minimum and a maximum.
*/
class AbstractAutomationHandle : public AutomationHandle
{
public:
    ~AbstractAutomationHandle() override;

    void beginChangeGesture() override;
    void endChangeGesture() override;

    /** Sends 1 or 0; the normaliser is not used. */
    void sendBool (bool value) override;

    /** Sends the normalised value over the parameter's int minimum and maximum. */
    void sendInt (int& value) override;

    /** For an int parameter sendInt of the value truncated toward zero; otherwise the normalised
        value over the parameter's minimum and maximum. */
    void sendFloat (double& value) override;

    float getNormalisedValue() override;
    float getNormalisedDefaultValue() override;

    /** Writes the value the normalised host value stands for (see the class comment). */
    void setFromHost (float& normalised) override;

    /** Tells the host the parameter's current value when its host parameter holds another one:
        for changes made without the handle (a restored state, a program, code). The host's echo
        is not written back, so the parameter keeps its exact value rather than the host's float.
        Message thread. */
    void publishToHost();

    /** publishToHost for a change heard later on the message thread: nothing when the host's value
        already stands for the parameter's value (the host set it, and the parameter took the step
        or choice it lies on), so a host's own edit is not echoed back to it from this thread
        while the host may be calling the plug-in on its own. */
    void publishChangeToHost();

    /** The host position of the value a host value stands for (what setFromHost would make of
        it, normalised again). */
    float positionOf (float hostValue);

    Parameter* getParameter() override { return parameter.get(); }
    juce::String getName() override { return name; }

    /** The value in 0..1 (for values in range) as the host sees it: the normaliser's for double
        and int values, 1 or 0 for bool values, 0 for text. */
    virtual float normalise (ParameterValue* value);

    /** The host parameter this handle drives, or null when there is none (any more). */
    virtual juce::AudioProcessorParameter* findHostParameter() = 0;

    /** Forgets the processor: called when the host parameter made for this handle is destroyed
        with its processor, so later sends do nothing instead of reaching a dead processor. */
    void detachFromProcessor() noexcept { processor = nullptr; }

    AutomationNormalizer* getNormaliser() const noexcept { return normaliser.get(); }

    enum class Kind
    {
        doubleKind,
        intKind,
        boolKind,
        stringKind
    };

    /** The kind of a parameter's type, tested in the order double, int, bool. */
    static Kind kindOf (Parameter& parameter);

protected:
    /** Keeps the parameter and the normaliser (null: chosen by the parameter's kind: bool values
        get the bool form, parameters with choices the choice form, others the linear form), uses
        the parameter's name when the name is empty, and attaches the shortcut of its kind. */
    AbstractAutomationHandle (juce::AudioProcessor& processor, const juce::String& name,
                              Parameter& parameter, AutomationNormalizer* normaliser);

    void sendToHost (float normalised);

    ParameterPtr parameter;
    std::unique_ptr<AutomationNormalizer> normaliser;
    BoolShortcutValue boolShortcut;
    IntShortcutValue intShortcut;
    FloatShortcutValue floatShortcut;
    juce::String name;
    juce::AudioProcessor* processor;
    const Kind kind;

private:
    void publish (bool unlessTheHostsValueStandsForIt);

    JUCE_DECLARE_NON_COPYABLE (AbstractAutomationHandle)
};

//==============================================================================
/**
    A handle that makes its own host parameter, a bridge added to the processor, and finds it
    again by ID. Double parameters get a continuous 0..1 host parameter; int parameters an integer
    host parameter with one step per value of their range (per choice when they have choices);
    bool parameters a switch. The host sees the normalised default as the default. The bridge
    keeps the handle alive as long as the processor keeps the bridge.
*/
class BasicAutomationHandle2 : public AbstractAutomationHandle
{
public:
    /** Adds the bridge to the processor (none for a text parameter), so host parameters appear in
        the order their handles were made. An empty name gives the parameter's name. */
    BasicAutomationHandle2 (juce::AudioProcessor& processor, const juce::String& parameterID,
                            const juce::String& name, Parameter& parameter, AutomationNormalizer* normaliser);

    /** The first parameter of the processor that has this ID (exact), or null. */
    juce::AudioProcessorParameter* findHostParameter() override;

    const juce::String& getParameterID() const noexcept { return parameterID; }

private:
    const juce::String parameterID;
};

/**
    A handle over a host parameter that already exists at an index of the processor's list; that
    parameter is responsible for calling setFromHost itself.
*/
class BasicAutomationHandle : public AbstractAutomationHandle
{
public:
    BasicAutomationHandle (juce::AudioProcessor& processor, int hostParameterIndex, const juce::String& name,
                           Parameter& parameter, AutomationNormalizer* normaliser);

    /** The processor's parameter at the index, or null when the index is outside its list. */
    juce::AudioProcessorParameter* findHostParameter() override;

    int getHostParameterIndex() const noexcept { return hostParameterIndex; }

private:
    const int hostParameterIndex;
};
} // namespace kvoxControllableLib
