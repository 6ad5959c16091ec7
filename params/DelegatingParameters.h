#pragma once

#include "params/Controllables.h"
#include "params/ForwardingValues.h"
#include "params/Parameters.h"

#include <atomic>
#include <memory>

namespace kvoxControllableLib
{
using kvoxControllableAPI::Controllable;
using kvoxControllableAPI::ParameterArray;

/**
    A parameter with a name of its own whose type, converter, modifier and values are those of
    another parameter, its target. Reads and writes act on the target's value objects directly;
    listeners register with the delegating parameter, which re-announces the target's changes
    (it is a message-thread listener of its target). Every delegated operation asks getTarget, so a
    moving target is followed on every access; while there is no target they answer null (and
    isTransient the own flag).

    Targets are published through an atomic pointer and every target ever published stays
    referenced until this parameter dies, so a reader on another thread (the audio thread) that
    got a target, or one of its values, keeps a valid object while the message thread moves the
    parameter to another target. Moving the target (and its listener registration) happens only
    on the message thread, or while the parameter is being built.
*/
class AbstractDelegatingParameter : public AbstractParameter, public ParameterChangeListener
{
public:
    ~AbstractDelegatingParameter() override;

    ParameterType* getType() override;
    bool isTransient() override;
    ValueConverter* getValueConverter() override;
    ValueModifier* getValueModifier() override;
    ParameterValue* getValue() override;
    ParameterValueList* getValueList() override;
    ParameterValue* getDefaultValue() override;
    ParameterValue* getMinimum() override;
    ParameterValue* getMaximum() override;

    /** The list given with setChoices, else the target's. */
    ParameterValueList* getChoices() override;

    void replaceValue (ParameterValue*, ParameterValue*) override {}
    void replaceValueList (ParameterValueList*, ParameterValueList*) override {}
    void setValueConverter (ValueConverter*) override {}
    void setValueModifier (ValueModifier*) override {}

    /** Replaces the target's choices for this parameter (null: the target's again). */
    void setChoices (ParameterValueList* newChoices);

    /** The parameter the delegated operations act on now, or null. */
    virtual Parameter* getTarget() = 0;

protected:
    explicit AbstractDelegatingParameter (const juce::String& name);

    /** The target last published; lock-free, any thread. */
    Parameter* getPublishedTarget() const noexcept { return publishedTarget.load (std::memory_order_acquire); }

    /** Moves the listener registration to the new target (null: none) and publishes it. Message
        thread or construction only. */
    void publishTarget (Parameter* newTarget);

    /** True where a target may be moved: the message thread, or a thread holding its lock. */
    static bool mayMoveTarget();

    /** Takes this parameter out of the change queues of every type it was queued under. */
    void removeFromQueues();

    /** The operation's answer from the current target, or null without one. */
    template <typename Result>
    Result delegate (Result (Parameter::*operation)());

private:
    juce::ReferenceCountedObjectPtr<ParameterValueList> choices;
    std::atomic<Parameter*> publishedTarget { nullptr };
    ParameterArray heldTargets;
    juce::ReferenceCountedArray<ParameterType> queueTypes;
};

//==============================================================================
/** A delegating parameter with one fixed target; host automation links are made on the target. */
class DelegatingParameter : public AbstractDelegatingParameter
{
public:
    /** The target must not be null. */
    DelegatingParameter (const juce::String& name, Parameter* target);
    ~DelegatingParameter() override;

    Parameter* getTarget() override { return getPublishedTarget(); }

    /** Rebinds to another target (the same one again: nothing). Message thread. */
    void setTarget (Parameter* newTarget);

    AutomationHandle* createAutomationHandle (juce::AudioProcessor& processor, int position,
                                              juce::String parameterID,
                                              AutomationNormalizer* normaliser) override;
    void removeAutomationHandle() override;
    AutomationHandle* getAutomationHandle() override;

    /** Re-announces a change of the current target. */
    void parameterChanged (ParameterPtr changed) override;
};

/**
    A delegating parameter over a first target whose current value is copied to further targets
    whenever it informs its listeners (it listens to itself synchronously). A change made through
    it lands in the first target at once and in the others once the first target's notification
    has reached the message thread; changes made directly on the others are not copied back.
*/
class MultiTargetDelegatingParameter : public DelegatingParameter
{
public:
    /** Takes over the targets (and empties the array); the first non-null one is the target.
        At least one target is required. */
    MultiTargetDelegatingParameter (const juce::String& name, ParameterArray& targets);
    ~MultiTargetDelegatingParameter() override;

    void parameterChanged (ParameterPtr changed) override;

    const ParameterArray& getOtherTargets() const noexcept { return others; }

private:
    static Parameter* takeFirst (ParameterArray& targets);

    ParameterArray others;
};

class DynamicForwardingChangeListener;

/**
    A delegating parameter whose target is the parameter of a given name in whichever controllable a
    provider supplies now, looked up again when a trigger parameter changes (as the edit loop's
    parameters follow the edit-loop index). Always transient; it makes no automation handle.

    Threads: any thread may read and write through it without a lock. When the provider names
    another controllable, the message thread moves the parameter there (on the trigger's
    notification or on its next access); other threads keep using the previous target, which stays
    alive, until then. The provider is called on every access, on the accessing thread.
*/
class DynamicDelegatingParameter : public AbstractDelegatingParameter
{
public:
    using ControllableProvider = DynamicValueProvider<Controllable*>;

    /** The provider is not owned. With a trigger, the target is looked up again whenever it
        changes, and then this parameter's listeners are informed. */
    DynamicDelegatingParameter (const juce::String& name, const juce::String& targetName,
                                ControllableProvider* provider, Parameter* trigger);
    ~DynamicDelegatingParameter() override;

    bool isTransient() override { return true; }

    /** Makes nothing (the normaliser is deleted) and answers null. */
    AutomationHandle* createAutomationHandle (juce::AudioProcessor& processor, int position,
                                              juce::String parameterID,
                                              AutomationNormalizer* normaliser) override;
    void removeAutomationHandle() override {}

    /** The current target's handle. */
    AutomationHandle* getAutomationHandle() override;

    /** The parameter named targetName in the provider's controllable, or null. */
    Parameter* getTarget() override;

    /** Re-announces a change of the current target. */
    void parameterChanged (ParameterPtr changed) override;

    const juce::String& getTargetName() const noexcept { return targetName; }

private:
    Parameter* resolve (Controllable* controllable);

    const juce::String targetName;
    ControllableProvider* const provider;
    std::atomic<Controllable*> currentControllable { nullptr };
    std::unique_ptr<DynamicForwardingChangeListener> triggerListener;
};

/** Listens to the trigger of a dynamic delegating parameter: looks its target up again, then
    informs its listeners. */
class DynamicForwardingChangeListener : public ForwardingChangeListener
{
public:
    DynamicForwardingChangeListener (Parameter* trigger, DynamicDelegatingParameter* dynamicParameter);

    void parameterChanged (ParameterPtr changed) override;

private:
    DynamicDelegatingParameter* const dynamicParameter;
};

//==============================================================================
/** Supplies the controllables a dispatching controllable presents, in the order a forwarding
    strategy consults them. */
class TargetProvider : public virtual juce::ReferenceCountedObject
{
public:
    TargetProvider() = default;
    virtual juce::Array<Controllable*> getTarget() = 0;

private:
    JUCE_DECLARE_NON_COPYABLE (TargetProvider)
};

/** Builds the delegating parameters of a dispatching controllable over its target controllables. */
class ForwardingStrategy : public virtual juce::ReferenceCountedObject
{
public:
    /** Appends the delegating parameters for the targets to out (with one reference each). */
    virtual void createForwardingParameters (const juce::Array<Controllable*>& targets, ParameterArray& out) = 0;
};

/**
    Presents every parameter name of the targets once, in order of first appearance, each named by
    getForwardedName and delegating to the parameter of the target selectTarget picks. Adds no
    prefix or separator of its own.
*/
class AbstractForwardingStrategy : public ForwardingStrategy
{
public:
    enum ForwardingMode
    {
        forwardToFirst = 2,
        forwardToLast = 3
    };

    void createForwardingParameters (const juce::Array<Controllable*>& targets, ParameterArray& out) override;

    /** 2: the first controllable that has the name; 3: the last. */
    virtual int getForwardingMode (const juce::String& parameterName) = 0;

    /** The candidate the mode names, or null (no candidates or another mode). Not an added
        reference: the candidates are the caller's. */
    virtual Controllable* selectTarget (const juce::Array<Controllable*>& candidates,
                                        const juce::String& parameterName, const juce::String& forwardedName);

    /** The name the delegating parameter for this parameter gets: its own name. */
    virtual juce::String getForwardedName (Parameter* parameter, Controllable* controllable);

    /** One parameter driving the same-named parameter of every controllable of the list. */
    virtual MultiTargetDelegatingParameter* createMultiTargetParameter (Parameter* parameter,
                                                                        const juce::Array<Controllable*>& controllables);

    virtual DelegatingParameter* createDelegatingParameter (Parameter* parameter, Controllable* controllable);
};

/** Delegates every name to the first target that has it. */
class ForwardToFirstStrategy : public AbstractForwardingStrategy
{
public:
    int getForwardingMode (const juce::String&) override { return forwardToFirst; }
};

//==============================================================================
/**
    Presents parameters added directly, followed by delegating parameters that its strategy builds,
    on the first read, over the controllables its target provider supplies. The forwarded set is
    built once and never rebuilt; that first read must not happen on two threads at once.
*/
class DispatchingControllable : public AbstractControllable
{
public:
    DispatchingControllable() = default;
    explicit DispatchingControllable (ForwardingStrategy* strategy);
    DispatchingControllable (TargetProvider* targetProvider, ForwardingStrategy* strategy);
    ~DispatchingControllable() override;

    /** Builds the forwarded parameters on first use, behind the direct ones. */
    const ParameterArray& getParameters() override;

    /** As BasicControllable::addParameter; add direct parameters before the first read. */
    virtual ParameterDef* addParameter (ParameterDef* parameter, bool transient);

    void setForwardingStrategy (ForwardingStrategy* newStrategy);
    ForwardingStrategy* getForwardingStrategy() const noexcept { return strategy.get(); }

    /** The provider is not owned; it must outlive the first read. */
    void setTargetProvider (TargetProvider* newProvider) { targetProvider = newProvider; }

private:
    juce::ReferenceCountedObjectPtr<ForwardingStrategy> strategy;
    TargetProvider* targetProvider = nullptr;
    int directCount = 0;
};
} // namespace kvoxControllableLib
