#pragma once

#include "params/DelegatingParameters.h"
#include "params/ParameterHandles.h"
#include "params/ShortcutValues.h"

class VelorinEngine;
class VelorinEngineDispatcher;

/**
    Appends to out, for every parameter P of the controllable in order, a delegating parameter named
    prefix + P's name with P as its fixed target.
*/
void createPrefixedDelegates (const juce::String& prefix, kvoxControllableAPI::Controllable* controllable,
                              kvoxControllableAPI::ParameterArray& out);

/**
    Appends to out, for every parameter P of the prototype in order, a dynamic delegating parameter
    named prefix + P's name whose target is the parameter of P's name in whichever controllable
    the provider names at the moment of use; with a trigger, the target is looked up again (and
    the new parameter's listeners informed) whenever the trigger changes.
*/
void createPrefixedDynamicDelegates (const juce::String& prefix, kvoxControllableAPI::Controllable* prototype,
                                     kvoxControllableLib::DynamicValueProvider<kvoxControllableAPI::Controllable*>* provider,
                                     kvoxControllableAPI::ParameterArray& out, kvoxControllableAPI::Parameter* trigger);

/**
    Backs a loop's "loop<N>.edit" flag: it reads true while "editLoopIndex" is the loop's index;
    writing true selects the loop, writing false is refused. Every change of "editLoopIndex"
    re-informs the flag's listeners (message thread).
*/
class EditLoopFlagProvider : public kvoxControllableLib::DynamicValueProvider<bool>
{
public:
    EditLoopFlagProvider (kvoxControllableAPI::Parameter* editLoopIndex, kvoxControllableAPI::Parameter* flag, int loopIndex);
    ~EditLoopFlagProvider() override;

    int getValue (kvoxControllableAPI::ParameterValue* asking, bool& value) override;
    int setValue (kvoxControllableAPI::ParameterValue* asking, bool value) override;

private:
    const int index;
    kvoxControllableHandle::IntParameterHandle editLoopIndex;
    kvoxControllableAPI::Parameter* const flag;
    std::unique_ptr<kvoxControllableLib::ForwardingChangeListener> listener;

    JUCE_DECLARE_NON_COPYABLE (EditLoopFlagProvider)
};

/**
    Builds the engine's forwarded parameter set: "master.", "prelisten.", "loop<N>." with each
    loop's "edit" flag, then "editLoop." over the loop that "editLoopIndex" selects (which it also
    supplies, as the dynamic value provider of those parameters).
*/
class VelorinEngineForwardingStrategy : public kvoxControllableLib::AbstractForwardingStrategy
{
public:
    VelorinEngineForwardingStrategy (VelorinEngine& engine, VelorinEngineDispatcher& dispatcher);

    /** Builds the whole set; the targets are not consulted, the engine is asked directly. */
    void createForwardingParameters (const juce::Array<kvoxControllableAPI::Controllable*>& targets,
                                     kvoxControllableAPI::ParameterArray& out) override;

    int getForwardingMode (const juce::String&) override { return forwardToFirst; }

    /** Supplies the edit loop's controllable (null when "editLoopIndex" names no loop). Any thread. */
    class EditLoopProvider : public kvoxControllableLib::DynamicValueProvider<kvoxControllableAPI::Controllable*>
    {
    public:
        EditLoopProvider (VelorinEngine& e, VelorinEngineDispatcher& d) : engine (e), dispatcher (d) {}
        int getValue (kvoxControllableAPI::ParameterValue* asking, kvoxControllableAPI::Controllable*& value) override;

    private:
        VelorinEngine& engine;
        VelorinEngineDispatcher& dispatcher;
    };

    EditLoopProvider& getEditLoopProvider() noexcept { return editLoopProvider; }

private:
    VelorinEngine& engine;
    VelorinEngineDispatcher& dispatcher;
    EditLoopProvider editLoopProvider { engine, dispatcher };
};

/**
    The engine's one controllable: its own "editLoopIndex" (transient) and "triggerSwitch" (saved),
    then every engine parameter by path: "master.<name>", "prelisten.<name>", "loop<N>.<name>"
    (N 0 to 71, no sign or leading zeros), "loop<N>.edit" and "editLoop.<name>". Paths match
    exactly; anything else is null.

    Threads: built on the message thread; the forwarded set is built at the first request for the
    parameter list or a parameter, after the engine is complete and before any concurrent use.
    getEditLoopIndex and setEditLoopIndex go through the stored value: any thread, no lock.
*/
class VelorinEngineDispatcher : public kvoxControllableLib::DispatchingControllable,
                                public kvoxControllableLib::TargetProvider
{
public:
    explicit VelorinEngineDispatcher (VelorinEngine& engine);
    ~VelorinEngineDispatcher() override;

    /** Appends the loop's controllable and widens "editLoopIndex" to the new count. */
    void addLoop (kvoxControllableAPI::Controllable* loop);

    juce::Array<kvoxControllableAPI::Controllable*> getTarget() override;

    int getEditLoopIndex() const noexcept { return editLoopShortcut.get(); }
    void setEditLoopIndex (int index) { editLoopShortcut.set (index); }
    kvoxControllableAPI::Parameter* getEditLoopIndexParameter() const noexcept { return editLoopIndex.def; }
    kvoxControllableAPI::Parameter* getTriggerSwitchParameter() const noexcept { return triggerSwitch.def; }

    int getNumLoops() const noexcept { return loops.size(); }

private:
    juce::ReferenceCountedObjectPtr<VelorinEngineForwardingStrategy> forwarding;
    kvoxControllableHandle::IntParamDefHandle editLoopIndex { "editLoopIndex" };
    kvoxControllableHandle::BoolParamDefHandle triggerSwitch;
    kvoxControllableLib::IntShortcutValue editLoopShortcut;
    juce::ReferenceCountedArray<kvoxControllableAPI::Controllable> loops;

    JUCE_DECLARE_NON_COPYABLE (VelorinEngineDispatcher)
};

using VelorinEngineDispatcherPtr = juce::ReferenceCountedObjectPtr<VelorinEngineDispatcher>;
