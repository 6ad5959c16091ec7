#pragma once

#include "params/ControllableAPI.h"

#include <juce_events/juce_events.h>

namespace kvoxControllableLib
{
using kvoxControllableAPI::ChangeListenerStrategy;
using kvoxControllableAPI::Controllable;
using kvoxControllableAPI::Parameter;
using kvoxControllableAPI::ParameterPtr;

/** A strategy bound to the parameter that owns it (a plain pointer: the parameter owns the strategy). */
class AbstractChangeListenerStrategy : public ChangeListenerStrategy
{
public:
    explicit AbstractChangeListenerStrategy (Parameter* owner) : parameter (owner) {}

    Parameter* getParameter() const noexcept { return parameter; }

protected:
    Parameter* const parameter;
};

/** The default: every change informs the listeners at once, on the changing thread. */
class InformOnChangeStrategy : public AbstractChangeListenerStrategy
{
public:
    using AbstractChangeListenerStrategy::AbstractChangeListenerStrategy;

    void valueChanged() override;
};

/** Changes inform nobody. */
class IgnoreUpdatesStrategy : public AbstractChangeListenerStrategy
{
public:
    using AbstractChangeListenerStrategy::AbstractChangeListenerStrategy;

    void valueChanged() override {}
};

/** Changes inform nobody; instead the listeners are informed on every tick of a message-thread
    timer, changed or not. */
class TimerUpdateStrategy : public AbstractChangeListenerStrategy, private juce::Timer
{
public:
    TimerUpdateStrategy (Parameter* owner, int intervalMs);
    ~TimerUpdateStrategy() override;

    void valueChanged() override {}

private:
    void timerCallback() override;
};

/** Remembers that a change happened and informs the parameter's listeners once when it dies.
    Holds a reference to its parameter. */
class PostponingChangeListenerStrategy : public ChangeListenerStrategy
{
public:
    explicit PostponingChangeListenerStrategy (Parameter* owner) : parameter (owner) {}
    ~PostponingChangeListenerStrategy() override;

    void valueChanged() override { changed = true; }

    bool hasChanged() const noexcept { return changed; }

private:
    ParameterPtr parameter;
    bool changed = false;
};

//==============================================================================
/**
    Holds back the change notifications of a set of parameters during a bulk change and informs
    each changed parameter once when the scope ends (in the reverse order of addParameter). Add each
    parameter once; scopes over the same parameter must end in the reverse order of their start.
*/
class PostponedUpdateScope
{
public:
    PostponedUpdateScope() = default;
    ~PostponedUpdateScope() { restoreAll(); }

    /** Saves the parameter's strategy and installs a postponing one. */
    void addParameter (Parameter* parameter);

    /** addParameter for every parameter of the controllable, in order. */
    void addControllable (Controllable* controllable);

    /** Puts every saved strategy back, then informs each parameter that changed meanwhile. */
    void restoreAll();

private:
    juce::ReferenceCountedArray<Parameter> parameters;
    juce::ReferenceCountedArray<ChangeListenerStrategy> savedStrategies;

    JUCE_DECLARE_NON_COPYABLE (PostponedUpdateScope)
};
} // namespace kvoxControllableLib
