/*
 * Implements the shared behaviour of parameters: telling listeners about changes, making
 * forwarding or copied parameters, and holding the values and lists of one parameter. A change
 * reaches informListeners, which calls synchronous listeners on the writing thread and then either
 * posts to the message-thread listeners or queues the parameter with its type, whose timer informs
 * them later. A polling thread offers a second path: it picks up parameters marked as pending and
 * runs informListeners for them. Parameters therefore leave both the type's queue and the polling
 * thread's list while they are being destroyed.
 */
#include "params/Parameters.h"

#include "params/AutomationHandleFactory.h"
#include "params/ChangeStrategies.h"
#include "params/ForwardingValues.h"

namespace kvoxControllableLib
{
namespace
{
    std::atomic<int> liveParameterCount { 0 };

    // The target is exchanged for a new forwarding value, not written to, so later reads and
    // writes go through to the source. If either side is null nothing is allocated and the target
    // stays as it was.
    template <typename ForwardingValue>
    void forwardValue (ParameterValue* target, Parameter& newOwner, ParameterValue* source)
    {
        if (target != nullptr && source != nullptr)
            target->replaceWith (new ForwardingValue (&newOwner, source));
    }

    // Covers the four single values; the choices and the value list of the new parameter stay its
    // own.
    template <typename ForwardingValue>
    void forwardValues (Parameter& newParameter, Parameter& source)
    {
        forwardValue<ForwardingValue> (newParameter.getValue(), newParameter, source.getValue());
        forwardValue<ForwardingValue> (newParameter.getMinimum(), newParameter, source.getMinimum());
        forwardValue<ForwardingValue> (newParameter.getMaximum(), newParameter, source.getMaximum());
        forwardValue<ForwardingValue> (newParameter.getDefaultValue(), newParameter, source.getDefaultValue());
    }

    void copyList (ParameterValueList* from, ParameterValueList* to)
    {
        if (from == nullptr || to == nullptr)
            return;

        to->clear();

        // The destination list makes its own entries and each is filled from the source, so the
        // two lists share no value objects. An entry the destination can't create is left out.
        for (auto* entry : from->getValues())
            if (auto* added = to->addDefaultValue())
                added->setFromValue (entry);
    }

    void copyValue (ParameterValue* from, ParameterValue* to)
    {
        if (from != nullptr && to != nullptr)
            to->setFromValue (from);
    }
} // namespace

AbstractParameter::AbstractParameter (const juce::String& parameterName)
    : name (parameterName), changeStrategy (new InformOnChangeStrategy (this))
{
    ++liveParameterCount;
}

AbstractParameter::~AbstractParameter()
{
    --liveParameterCount;

    // Uses the getter that doesn't create, so destroying a parameter never starts the thread.
    // Unregistering waits for the lock that a polling pass holds throughout.
    if (auto* poller = AsyncInformThread::getInstanceWithoutCreating())
        poller->unregisterParameter (this);
}

void AbstractParameter::addListener (ParameterChangeListener* listener, bool synchronous)
{
    (synchronous ? synchronousListeners : messageThreadListeners).addListener (listener);
}

void AbstractParameter::removeListener (ParameterChangeListener* listener, bool synchronous)
{
    (synchronous ? synchronousListeners : messageThreadListeners).removeListener (listener);
}

bool AbstractParameter::hasListeners()
{
    return ! synchronousListeners.isEmpty() || ! messageThreadListeners.isEmpty();
}

bool AbstractParameter::isMessageThread()
{
    // Unlike isThisTheMessageThread this takes no lock, so writers on the audio thread don't
    // either. A thread holding the message manager's lock posts like the message thread does.
    // Never creates the message manager: that would allocate on whatever thread asked.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->currentThreadHasLockedMessageManager();
}

// For example, a write on the audio thread with one listener of each sort calls the synchronous
// one right here, then queues the parameter for the other. The int argument is ignored.
void AbstractParameter::informListeners (int, bool skipSynchronous)
{
    // Without listeners nothing is called, queued or posted, on any thread.
    if (! hasListeners())
        return;

    const bool onMessageThread = isMessageThread();

    if (! skipSynchronous)
        synchronousListeners.callListeners();

    if (! onMessageThread)
    {
        // The type's timer later informs the message-thread listeners from the message thread.
        // Without any, nothing is queued: a parameter with only synchronous listeners written on
        // the audio thread (a timeline's time, every block) would otherwise fill the queue.
        if (! messageThreadListeners.isEmpty())
            if (auto* type = getType())
                type->enqueueChangedParameter (this);

        return;
    }

    messageThreadListeners.postChange();
}

void AbstractParameter::setChangeStrategy (ChangeListenerStrategy* strategy)
{
    changeStrategy = strategy;
}

AutomationHandle* AbstractParameter::createAutomationHandle (juce::AudioProcessor& processor, int,
                                                             juce::String parameterID,
                                                             AutomationNormalizer* normaliser)
{
    auto* handle = makeAutomationHandle (processor, parameterID, *this, normaliser);

    // A failed creation keeps the handle that was there before.
    if (handle != nullptr)
        automationHandle = handle;

    return handle;
}

void AbstractParameter::removeAutomationHandle()
{
    automationHandle = nullptr;
}

Parameter* AbstractParameter::createForwardingParameter (const juce::String& newName, ParameterType* type)
{
    // A null type means this parameter's own type; if that is null too, there is nothing to create
    // from and the result is null.
    if (type == nullptr)
        type = getType();

    if (type == nullptr)
        return nullptr;

    auto* forwarding = type->createParameter (newName);

    // The forwarding class follows the new parameter's type, not this parameter's, so a string
    // type given for a float parameter yields string values that forward to the float ones. A type
    // of none of the four kinds leaves the new parameter with its own values.
    if (type->isFloat())
        forwardValues<ForwardingFloatParameterValue> (*forwarding, *this);
    else if (type->isString())
        forwardValues<ForwardingStringParameterValue> (*forwarding, *this);
    else if (type->isInt())
        forwardValues<ForwardingIntParameterValue> (*forwarding, *this);
    else if (type->isBool())
        forwardValues<ForwardingBoolParameterValue> (*forwarding, *this);

    return forwarding;
}

Parameter* AbstractParameter::createCopy (const juce::String& newName, ParameterType*)
{
    auto* type = getType();

    if (type == nullptr)
        return nullptr;

    auto* copy = type->createParameter (newName);

    // Choices go before the values, so that a copied value can find its matching choice index as
    // it is set. Unlike a forwarding parameter, the copy doesn't follow later changes. Listeners,
    // change strategy and automation handle are not carried over.
    copyList (getChoices(), copy->getChoices());
    copyList (getValueList(), copy->getValueList());

    // The current value goes first, while the copy's bounds are still open.
    copyValue (getValue(), copy->getValue());
    copyValue (getMinimum(), copy->getMinimum());
    copyValue (getMaximum(), copy->getMaximum());
    copyValue (getDefaultValue(), copy->getDefaultValue());
    return copy;
}

int AbstractParameter::getLiveInstanceCount() noexcept
{
    return liveParameterCount.load();
}

juce::StringArray& AbstractParameter::getInstanceNames()
{
    static juce::StringArray names;
    return names;
}

void AbstractParameter::logInstanceNames()
{
    // Two parallel arrays: counts[i] belongs to distinct[i]. The names gain, pan, gain give
    // distinct gain, pan and counts 2, 1, in order of first appearance.
    juce::StringArray distinct;
    juce::Array<int> counts;

    for (const auto& instanceName : getInstanceNames())
    {
        int index = 0;

        while (index < distinct.size() && distinct[index].compare (instanceName) != 0)
            ++index;

        if (index == distinct.size())
        {
            distinct.add (instanceName);
            counts.add (0);
        }

        counts.getReference (index)++;
    }

    juce::Logger::writeToLog ("currently used parameter instances:");

    for (int i = 0; i < distinct.size(); ++i)
        juce::Logger::writeToLog (distinct[i] + "\t" + juce::String (counts[i]));
}

//==============================================================================
namespace
{
    std::atomic<AbstractParameter::AsyncInformThread*> asyncInformInstance { nullptr };
    // Read and written only under the creation lock. That lock can be taken again by the thread
    // that holds it, so this flag is what turns away a nested call made during construction.
    bool asyncInformBeingMade = false;

    juce::CriticalSection& asyncInformCreationLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }
} // namespace

AbstractParameter::AsyncInformThread::AsyncInformThread() : juce::Thread ("AsyncInformThread") {}

AbstractParameter::AsyncInformThread::~AsyncInformThread()
{
    // Stops the loop before the instance pointer is cleared, waiting up to one second for a
    // running pass to end.
    stopThread (1000);
    asyncInformInstance.store (nullptr);
}

// Can return null: a caller that arrives while another thread is creating the instance is turned
// away instead of blocked, so callers must check the result.
AbstractParameter::AsyncInformThread* AbstractParameter::AsyncInformThread::getInstance()
{
    if (auto* existing = asyncInformInstance.load())
        return existing;

    const juce::ScopedTryLock sl (asyncInformCreationLock());

    if (! sl.isLocked() || asyncInformBeingMade)
        return nullptr;

    // Another thread may have finished creating the instance between the first check and taking
    // the lock.
    if (auto* existing = asyncInformInstance.load())
        return existing;

    asyncInformBeingMade = true;
    auto* thread = new AsyncInformThread();
    asyncInformInstance.store (thread);
    asyncInformBeingMade = false;

    thread->startThread();
    return thread;
}

AbstractParameter::AsyncInformThread* AbstractParameter::AsyncInformThread::getInstanceWithoutCreating() noexcept
{
    return asyncInformInstance.load();
}

void AbstractParameter::AsyncInformThread::registerParameter (AbstractParameter* parameter)
{
    const juce::ScopedLock sl (lock);
    parameters.addIfNotAlreadyThere (parameter);
}

void AbstractParameter::AsyncInformThread::unregisterParameter (AbstractParameter* parameter)
{
    const juce::ScopedLock sl (lock);
    parameters.removeAllInstancesOf (parameter);
}

// Returns whether at least one parameter was informed. The lock is held while listeners run, so a
// slow listener delays registering and unregistering on other threads.
bool AbstractParameter::AsyncInformThread::informPendingParameters()
{
    const juce::ScopedLock sl (lock);
    bool informed = false;

    // A listener may unregister parameters from within this loop, as the lock is re-entrant, so
    // the size is read afresh each round. If entry 0 goes while i is 1, the old entry 2 moves to 1
    // and is passed over; its flag stays set for the next pass.
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters.getUnchecked (i);

        // The flag is cleared before informing, so a change made meanwhile sets it again and is
        // reported by the next pass. Several changes between two passes are reported once.
        if (parameter->asyncInformPending.exchange (false))
        {
            parameter->informListeners (0, false);
            informed = true;
        }
    }

    return informed;
}

bool AbstractParameter::AsyncInformThread::isThisThread() const noexcept
{
    return juce::Thread::getCurrentThread() == this;
}

void AbstractParameter::AsyncInformThread::run()
{
    constexpr int pollIntervalMs = 5;

    while (! threadShouldExit())
    {
        informPendingParameters();
        // Stopping the thread wakes this wait early, so shutdown doesn't depend on the interval.
        wait (pollIntervalMs);
    }
}

//==============================================================================
ValueHoldingParameter::ValueHoldingParameter (const juce::String& parameterName, ParameterType* parameterType)
    : AbstractParameter (parameterName),
      type (parameterType),
      converter (parameterType->getValueConverter()),
      modifier (parameterType->getValueModifier())
{
    using namespace kvoxControllableAPI;

    // The type must not be null, as the initialisers above already use it. Bounds and choices are
    // created before the current value is set, because setting a value consults the owner's limits
    // and choices.
    minimum = type->createValue (this, minimumRole);
    maximum = type->createValue (this, maximumRole);
    choices = type->createValueList (this, choiceRole);
    defaultValue = type->createInitialValue (this, defaultValueRole);
    current = type->createValue (this, currentValueRole);
    // Copies the content, so the current and default values remain separate objects.
    current->setFromValue (defaultValue.get());
    valueList = type->createValueList (this, valueListRole);
}

ValueHoldingParameter::~ValueHoldingParameter()
{
    // Before anything else goes: no drain may reach this parameter once this returns.
    leaveChangeQueue();
}

void ValueHoldingParameter::leaveChangeQueue()
{
    if (type != nullptr)
        type->removeQueuedParameter (this);
}

void ValueHoldingParameter::replaceValue (ParameterValue* oldValue, ParameterValue* replacement)
{
    // Without this check a null old value would match the first empty member and fill it.
    if (oldValue != nullptr)
    {
        if (current.get() == oldValue)
            current = replacement;
        else if (minimum.get() == oldValue)
            minimum = replacement;
        else if (maximum.get() == oldValue)
            maximum = replacement;
        else if (defaultValue.get() == oldValue)
            defaultValue = replacement;
    }

    // Listeners are informed even when no member matched, and directly, without going through the
    // change strategy.
    informListeners (0, false);
}

void ValueHoldingParameter::replaceValueList (ParameterValueList* oldList, ParameterValueList* replacement)
{
    if (oldList != nullptr && oldList == valueList.get())
    {
        valueList = replacement;
    }
    else if (oldList != nullptr && oldList == choices.get())
    {
        choices = replacement;

        // A choice index is a position in the choice list, so an index of 2 may mean another
        // choice, or none, after the exchange. The indices are matched again once the new list is
        // in place, for the current value and the value list's entries, but not for the bounds or
        // the default.
        if (current != nullptr)
            current->updateChoiceIndex();

        if (valueList != nullptr)
            for (auto* entry : valueList->getValues())
                entry->updateChoiceIndex();
    }

    informListeners (0, false);
}

void ValueHoldingParameter::setValueConverter (ValueConverter* newConverter)
{
    // Stored values are not rewritten and listeners are not informed.
    converter = newConverter;
}

void ValueHoldingParameter::setValueModifier (ValueModifier* newModifier)
{
    // The modifier stands between stored and shown data, so the same stored datum may read
    // differently from here on, without a change being reported.
    modifier = newModifier;
}
} // namespace kvoxControllableLib
