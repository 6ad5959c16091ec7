#pragma once

#include "params/ControllableAPI.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace kvoxControllableAPI
{
/** The message that carries one coalesced change of a parameter to a listener list. */
class ParameterChangeMessage : public juce::Message
{
public:
    explicit ParameterChangeMessage (Parameter* changedParameter) : parameter (changedParameter) {}

    Parameter* const parameter;
};

//==============================================================================
/**
    A set of change listeners kept in address order without duplicates, with coalesced delivery on
    the message thread: while one posted message is pending, further changes post nothing.

    The list's lock guards the set and the pending state; it is released around every listener
    call, so listeners may add and remove listeners while being called. No listener runs while the
    lock is held. The emptiness test is lock-free.
*/
class ChangeListenerList : public juce::MessageListener
{
public:
    ChangeListenerList() = default;
    ~ChangeListenerList() override;

    /** Inserts the listener at its place; a null or present listener is not inserted. Any thread. */
    void addListener (ParameterChangeListener* listener);

    /** Removes the listener; an absent one changes nothing. Any thread. */
    void removeListener (ParameterChangeListener* listener);

    /** True when the set holds no listener; lock-free. */
    bool isEmpty() const noexcept { return listenerCount.load (std::memory_order_acquire) == 0; }

    int size() const;
    bool contains (ParameterChangeListener* listener) const;

    /** Posts one change message for the parameter unless one is pending or the set is empty. */
    void postChange (Parameter* parameter);

    /** Calls every listener now, on the calling thread, from the highest address to the lowest. */
    void callListeners (Parameter* parameter);

    /** Delivers a pending change at once (the posted message still delivers again later). */
    void dispatchPendingChange();

    /** True from the posting of a change message until its delivery begins. */
    bool isPending() const;

    void handleMessage (const juce::Message& message) override;

protected:
    /** Empties the set under the lock; derived destructors call it before their parameter goes. */
    void removeAllListeners();

private:
    juce::Array<ParameterChangeListener*> listeners;
    juce::CriticalSection lock;
    Parameter* lastParameter = nullptr;
    std::atomic<bool> pending { false }; // written under the lock, read lock-free by the fast path
    std::atomic<int> listenerCount { 0 };

    JUCE_DECLARE_NON_COPYABLE (ChangeListenerList)
};

//==============================================================================
/** A listener list bound to the parameter it belongs to. */
class ParameterChangeListenerList : public ChangeListenerList
{
public:
    explicit ParameterChangeListenerList (Parameter& owner) : parameter (owner) {}

    /** Empties the set; a message still waiting for this list is then discarded by the loop. */
    ~ParameterChangeListenerList() override;

    using ChangeListenerList::callListeners;
    using ChangeListenerList::postChange;

    void postChange() { ChangeListenerList::postChange (&parameter); }
    void callListeners() { ChangeListenerList::callListeners (&parameter); }

    Parameter& getParameter() const noexcept { return parameter; }

private:
    Parameter& parameter;
};
} // namespace kvoxControllableAPI
