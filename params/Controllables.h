#pragma once

#include "params/ControllableAPI.h"

namespace kvoxControllableLib
{
using kvoxControllableAPI::Controllable;
using kvoxControllableAPI::Parameter;
using kvoxControllableAPI::ParameterArray;
using kvoxControllableAPI::ParameterDef;

/**
    The common part of the controllables: the parameter array, lookup by exact name, the text
    description and the release at destruction.

    Destroying a controllable while one of its parameters has a listener releases the parameters
    under the message manager's lock, so the message thread is not delivering their changes
    meanwhile; without listeners no lock is taken, so it may die on any thread without waiting.
    No other lock guards it: fill it while its owner is built, then only read it.
*/
class AbstractControllable : public Controllable
{
public:
    ~AbstractControllable() override;

    Parameter* getParameter (const juce::String& name) override;
    juce::String describeParameters() override;

protected:
    AbstractControllable() = default;

    ParameterArray parameters;

private:
    JUCE_DECLARE_NON_COPYABLE (AbstractControllable)
};

//==============================================================================
/** Holds the parameters its owner creates and adds; the usual base of sources and events. */
class BasicControllable : public AbstractControllable
{
public:
    BasicControllable() = default;

    const ParameterArray& getParameters() override { return parameters; }

    /** Sets the parameter's transient flag and appends it (the parameter must not be null). No check
        for a second parameter of the same name: lookup finds the first. */
    virtual ParameterDef* addParameter (ParameterDef* parameter, bool transient);
};

/** Holds references to parameters that belong to other objects. */
class ReferencingControllable : public AbstractControllable
{
public:
    ReferencingControllable() = default;

    const ParameterArray& getParameters() override { return parameters; }

    /** Appends the parameter; its transient flag stays as its owner set it. */
    virtual void addParameter (Parameter* parameter);

    /** Releases every reference (without the message manager's lock); answers 0. */
    int clear();
};

/** Presents exactly the parameters of another controllable, its target, including those the
    target gains later; none while it has no target. */
class ForwardingControllable : public AbstractControllable
{
public:
    ForwardingControllable() = default;

    const ParameterArray& getParameters() override;

    /** Replaces the target (null clears it). */
    void setTarget (Controllable* newTarget);
    Controllable* getTarget() const noexcept { return target.get(); }

private:
    juce::ReferenceCountedObjectPtr<Controllable> target;
};
} // namespace kvoxControllableLib
