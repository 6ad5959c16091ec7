#include "params/DelegatingParameters.h"

#include <juce_events/juce_events.h>

#include <set>

namespace kvoxControllableLib
{
AbstractDelegatingParameter::AbstractDelegatingParameter (const juce::String& parameterName)
    : AbstractParameter (parameterName)
{
}

// The members are destroyed after this body, so heldTargets still keeps the target alive while the
// listener is removed.
AbstractDelegatingParameter::~AbstractDelegatingParameter()
{
    removeFromQueues();

    if (auto* target = getPublishedTarget())
        target->removeListener (this, false);

    publishedTarget.store (nullptr);
}

void AbstractDelegatingParameter::removeFromQueues()
{
    // Changes made off the message thread queue this parameter under its target's type.
    for (auto* type : queueTypes)
        type->removeQueuedParameter (this);
}

bool AbstractDelegatingParameter::mayMoveTarget()
{
    // Also false when no message manager exists, so nothing moves then.
    return juce::MessageManager::existsAndIsLockedByCurrentThread();
}

void AbstractDelegatingParameter::publishTarget (Parameter* newTarget)
{
    auto* oldTarget = getPublishedTarget();

    // Covers null to null as well, and keeps a repeated call from registering the listener twice.
    if (oldTarget == newTarget)
        return;

    // The old registration ends before the new one starts, so this parameter listens to at most
    // one target through this path.
    if (oldTarget != nullptr)
        oldTarget->removeListener (this, false);

    if (newTarget != nullptr)
    {
        // Kept until this parameter dies: a reader elsewhere may still be using an old target.
        if (! heldTargets.contains (newTarget))
            heldTargets.add (newTarget);

        // Types are collected and not dropped on a move, because an entry queued under an earlier
        // target's type may still be waiting when this parameter dies.
        if (auto* type = newTarget->getType(); type != nullptr && ! queueTypes.contains (type))
            queueTypes.add (type);

        newTarget->addListener (this, false);
    }

    // Stored last: a thread that loads this pointer with acquire finds a target that is already
    // held and listened to.
    publishedTarget.store (newTarget, std::memory_order_release);
}

// The target is fetched once, so the null test and the call use the same object even if the
// message thread moves the target in between. Result is a pointer type here, which makes Result {}
// null.
template <typename Result>
Result AbstractDelegatingParameter::delegate (Result (Parameter::*operation)())
{
    auto* target = getTarget();
    return target != nullptr ? (target->*operation)() : Result {};
}

// Each accessor asks for the target anew, so two calls in a row, such as getMinimum and
// getMaximum, can answer from different targets if it moves between them.
ParameterType* AbstractDelegatingParameter::getType() { return delegate (&Parameter::getType); }
ValueConverter* AbstractDelegatingParameter::getValueConverter() { return delegate (&Parameter::getValueConverter); }
ValueModifier* AbstractDelegatingParameter::getValueModifier() { return delegate (&Parameter::getValueModifier); }
ParameterValue* AbstractDelegatingParameter::getValue() { return delegate (&Parameter::getValue); }
ParameterValueList* AbstractDelegatingParameter::getValueList() { return delegate (&Parameter::getValueList); }
ParameterValue* AbstractDelegatingParameter::getDefaultValue() { return delegate (&Parameter::getDefaultValue); }
ParameterValue* AbstractDelegatingParameter::getMinimum() { return delegate (&Parameter::getMinimum); }
ParameterValue* AbstractDelegatingParameter::getMaximum() { return delegate (&Parameter::getMaximum); }

bool AbstractDelegatingParameter::isTransient()
{
    auto* target = getTarget();
    return target != nullptr ? target->isTransient() : transient;
}

ParameterValueList* AbstractDelegatingParameter::getChoices()
{
    // An own list wins even if it is empty or there is no target.
    if (choices != nullptr)
        return choices.get();

    auto* target = getTarget();
    return target != nullptr ? target->getChoices() : nullptr;
}

void AbstractDelegatingParameter::setChoices (ParameterValueList* newChoices)
{
    choices = newChoices;
}

//==============================================================================
DelegatingParameter::DelegatingParameter (const juce::String& parameterName, Parameter* target)
    : AbstractDelegatingParameter (parameterName)
{
    // Checked in debug builds only.
    jassert (target != nullptr);
    publishTarget (target);
}

DelegatingParameter::~DelegatingParameter()
{
    // Repeated here although the base destructor does it too: once this body ends, virtual calls
    // such as getTarget no longer reach this class, so no queue may still hold the parameter.
    removeFromQueues();
}

void DelegatingParameter::setTarget (Parameter* newTarget)
{
    // Nothing here informs the listeners of the move itself; they hear of later changes of the new
    // target. The old target stays referenced.
    publishTarget (newTarget);
}

AutomationHandle* DelegatingParameter::createAutomationHandle (juce::AudioProcessor& processor, int position,
                                                               juce::String parameterID,
                                                               AutomationNormalizer* normaliser)
{
    // The normaliser is passed on to the target; without a target it is deleted below, since the
    // caller has given it up.
    if (auto* target = getTarget())
        return target->createAutomationHandle (processor, position, parameterID, normaliser);

    delete normaliser;
    return nullptr;
}

void DelegatingParameter::removeAutomationHandle()
{
    if (auto* target = getTarget())
        target->removeAutomationHandle();
}

AutomationHandle* DelegatingParameter::getAutomationHandle()
{
    return delegate (&Parameter::getAutomationHandle);
}

void DelegatingParameter::parameterChanged (ParameterPtr changed)
{
    // A notice from a former target that arrives after a move fails this comparison and is
    // dropped.
    if (changed != nullptr && changed.get() == getTarget())
        informListeners (0, false);
}

//==============================================================================
Parameter* MultiTargetDelegatingParameter::takeFirst (ParameterArray& targets)
{
    // Static because it runs in the constructor's initialiser list, before the object exists. It
    // leaves the array as it is, since the constructor body still reads it.
    for (auto* target : targets)
        if (target != nullptr)
            return target;

    return nullptr;
}

MultiTargetDelegatingParameter::MultiTargetDelegatingParameter (const juce::String& parameterName,
                                                                ParameterArray& targets)
    : DelegatingParameter (parameterName, takeFirst (targets))
{
    auto* first = getTarget();

    // Nulls and repeats of the first target are left out: { null, A, B, A } gives target A and
    // others { B }.
    for (auto* target : targets)
        if (target != nullptr && target != first)
            others.add (target);

    // Emptied only now, when the first target is held by the base class and the rest by others, so
    // none of them loses its last reference.
    targets.clear();

    // Called whenever this parameter informs, on whatever thread: copies the value onwards.
    addListener (this, true);
}

MultiTargetDelegatingParameter::~MultiTargetDelegatingParameter()
{
    removeFromQueues();
    // The self-registration ends before others is emptied, so no late notice copies into a list
    // being cleared.
    removeListener (this, true);
    others.clear();
}

void MultiTargetDelegatingParameter::parameterChanged (ParameterPtr changed)
{
    // Notices arrive from two senders. With targets A and B, a change of A comes in with A as
    // sender and goes to the base class, which informs this parameter's listeners; this object is
    // one of them, so it is called again with itself as sender and copies A's value to B.
    if (changed.get() == this)
    {
        // Read when the notice runs and not when the change was made, so after several quick
        // changes the newest value is copied.
        auto* source = getTarget() != nullptr ? getTarget()->getValue() : nullptr;

        for (auto* other : others)
            if (auto* value = other->getValue(); value != nullptr && source != nullptr)
                value->setFromValue (source);

        return;
    }

    DelegatingParameter::parameterChanged (changed);
}

//==============================================================================
DynamicForwardingChangeListener::DynamicForwardingChangeListener (Parameter* trigger,
                                                                  DynamicDelegatingParameter* parameter)
    : ForwardingChangeListener (trigger, parameter, false), dynamicParameter (parameter)
{
}

void DynamicForwardingChangeListener::parameterChanged (ParameterPtr)
{
    // On the message thread: the target moves now, then the listeners hear of it once.
    dynamicParameter->getTarget();
    // Sent even if the lookup ended at the same target or at none. The getTarget call above is
    // made for its side effect of moving the target, which by itself informs nobody.
    forwarding->informListeners (0, false);
}

DynamicDelegatingParameter::DynamicDelegatingParameter (const juce::String& parameterName,
                                                        const juce::String& nameOfTarget,
                                                        ControllableProvider* controllableProvider,
                                                        Parameter* trigger)
    : AbstractDelegatingParameter (parameterName), targetName (nameOfTarget), provider (controllableProvider)
{
    if (trigger != nullptr)
        triggerListener = std::make_unique<DynamicForwardingChangeListener> (trigger, this);

    // Nothing else can reach the parameter yet, so the first target is taken on any thread.
    Controllable* controllable = nullptr;

    if (provider != nullptr)
        provider->getValue (nullptr, controllable);

    // Calls resolve directly, because the thread check in getTarget would leave a parameter built
    // off the message thread without its first target.
    resolve (controllable);
}

DynamicDelegatingParameter::~DynamicDelegatingParameter()
{
    removeFromQueues();
    // The listener keeps a plain pointer to this object and calls getTarget on it, so it goes
    // while the object is still whole.
    triggerListener.reset();
}

Parameter* DynamicDelegatingParameter::getTarget()
{
    Controllable* controllable = nullptr;

    if (provider != nullptr)
        provider->getValue (nullptr, controllable);

    // The usual path, free of name lookups. When the provider switches from X to Y, an audio
    // thread fails this test and keeps X's parameter; after the message thread has resolved Y, the
    // audio thread passes the test and gets Y's parameter.
    if (controllable == currentControllable.load (std::memory_order_acquire))
        return getPublishedTarget();

    // Other threads keep the published target until the message thread has moved it.
    if (! mayMoveTarget())
        return getPublishedTarget();

    return resolve (controllable);
}

// A controllable that lacks the named parameter is recorded as null and not as itself. The next
// access on the message thread therefore mismatches and looks again, which finds a parameter added
// in the meantime.
Parameter* DynamicDelegatingParameter::resolve (Controllable* controllable)
{
    auto* target = controllable != nullptr ? controllable->getParameter (targetName) : nullptr;
    publishTarget (target);

    // Published after the target, so a reader that sees this controllable sees its target.
    currentControllable.store (target != nullptr ? controllable : nullptr, std::memory_order_release);
    return target;
}

AutomationHandle* DynamicDelegatingParameter::createAutomationHandle (juce::AudioProcessor&, int, juce::String,
                                                                      AutomationNormalizer* normaliser)
{
    delete normaliser;
    return nullptr;
}

AutomationHandle* DynamicDelegatingParameter::getAutomationHandle()
{
    return delegate (&Parameter::getAutomationHandle);
}

void DynamicDelegatingParameter::parameterChanged (ParameterPtr changed)
{
    // Compares with the published target and not with getTarget, so handling a notice neither
    // calls the provider nor moves the target.
    if (changed != nullptr && changed.get() == getPublishedTarget())
        informListeners (0, false);
}

//==============================================================================
void AbstractForwardingStrategy::createForwardingParameters (const juce::Array<Controllable*>& targets,
                                                            ParameterArray& out)
{
    // Works in two passes. With targets T1 { gain, pan } and T2 { pan, mute }, the first pass
    // collects gain, pan, mute; under forwardToLast the second then binds gain to T1, and pan and
    // mute to T2. Both name arrays share one index.
    juce::StringArray forwardedNames, parameterNames;
    std::set<juce::String> seen;

    for (auto* controllable : targets)
    {
        if (controllable == nullptr)
            continue;

        for (auto* parameter : controllable->getParameters())
        {
            auto forwarded = getForwardedName (parameter, controllable);

            // If getForwardedName maps several own names to one, the first own name is kept and is
            // the one searched for below.
            if (seen.insert (forwarded).second)
            {
                forwardedNames.add (forwarded);
                parameterNames.add (parameter->getName());
            }
        }
    }

    for (int n = 0; n < parameterNames.size(); ++n)
    {
        // Filled in the order of targets, which gives first and last their meaning in
        // selectTarget.
        juce::Array<Controllable*> candidates;

        for (auto* controllable : targets)
            if (controllable != nullptr && controllable->getParameter (parameterNames[n]) != nullptr)
                candidates.add (controllable);

        // A null choice leaves the name out of the result altogether. The parameter is looked up
        // again because an override of selectTarget may return a controllable that lacks it.
        if (auto* chosen = selectTarget (candidates, parameterNames[n], forwardedNames[n]))
            if (auto* parameter = chosen->getParameter (parameterNames[n]))
                out.add (createDelegatingParameter (parameter, chosen));
    }
}

Controllable* AbstractForwardingStrategy::selectTarget (const juce::Array<Controllable*>& candidates,
                                                        const juce::String& parameterName, const juce::String&)
{
    if (candidates.isEmpty())
        return nullptr;

    // Any mode other than the two named ones yields null, so that parameter is not presented.
    switch (getForwardingMode (parameterName))
    {
        case forwardToFirst: return candidates.getFirst();
        case forwardToLast:  return candidates.getLast();
        default:             return nullptr;
    }
}

juce::String AbstractForwardingStrategy::getForwardedName (Parameter* parameter, Controllable*)
{
    return parameter->getName();
}

MultiTargetDelegatingParameter* AbstractForwardingStrategy::createMultiTargetParameter (
    Parameter* parameter, const juce::Array<Controllable*>& controllables)
{
    // Only the first controllable shapes the name; the targets below are matched by the
    // parameter's own name.
    const auto name = getForwardedName (parameter, controllables.isEmpty() ? nullptr : controllables.getFirst());
    ParameterArray targets;

    // The same parameter (by its own name) of every controllable that has it.
    for (auto* controllable : controllables)
        if (controllable != nullptr)
            if (auto* target = controllable->getParameter (parameter->getName()))
                targets.add (target);

    // MultiTargetDelegatingParameter needs at least one target, so null is returned instead.
    if (targets.isEmpty())
        return nullptr;

    return new MultiTargetDelegatingParameter (name, targets);
}

DelegatingParameter* AbstractForwardingStrategy::createDelegatingParameter (Parameter* parameter,
                                                                            Controllable* controllable)
{
    return new DelegatingParameter (getForwardedName (parameter, controllable), parameter);
}

//==============================================================================
DispatchingControllable::DispatchingControllable (ForwardingStrategy* forwardingStrategy)
    : strategy (forwardingStrategy)
{
}

DispatchingControllable::DispatchingControllable (TargetProvider* provider, ForwardingStrategy* forwardingStrategy)
    : strategy (forwardingStrategy), targetProvider (provider)
{
}

DispatchingControllable::~DispatchingControllable()
{
    strategy = nullptr;
}

const ParameterArray& DispatchingControllable::getParameters()
{
    // Equal counts mean that nothing has been forwarded yet. With 3 direct parameters the size is
    // 3 and the strategy runs; once it has appended 5, the size is 8 and later reads skip it. If
    // it appends nothing, or the provider or strategy is not set yet, the counts stay equal and
    // the next read tries again.
    if (directCount == parameters.size() && targetProvider != nullptr && strategy != nullptr)
        strategy->createForwardingParameters (targetProvider->getTarget(), parameters);

    return parameters;
}

ParameterDef* DispatchingControllable::addParameter (ParameterDef* parameter, bool transient)
{
    // Null is not allowed: the pointer is used on the next line, and the assertion exists in debug
    // builds only.
    jassert (parameter != nullptr);
    parameter->setTransient (transient);
    parameters.add (parameter);
    // Must grow together with the array, as getParameters compares the two. A parameter added
    // after the forwarded ones were built lands behind them and triggers no rebuild.
    ++directCount;
    return parameter;
}

void DispatchingControllable::setForwardingStrategy (ForwardingStrategy* newStrategy)
{
    // Takes effect only while no forwarded parameters exist; those already built stay as they are.
    strategy = newStrategy;
}
} // namespace kvoxControllableLib
