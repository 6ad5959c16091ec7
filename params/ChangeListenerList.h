#pragma once

#include "params/ControllableAPI.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <vector>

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

    The list's lock guards the set's edits, lastParameter and the pending state; no listener runs
    while it is held, so listeners may add and remove listeners while being called.

    Real time: delivering (callListeners) takes no lock, allocates and frees nothing and never
    waits, so a parameter written on the audio thread informs its synchronous listeners there at
    the cost of the calls themselves. Every edit publishes a new copy of the set with one atomic
    store; a delivery reads whichever copy is published before each call, so a listener removed on
    any thread is not called by a delivery that reaches it afterwards. A copy that was replaced is
    freed by a later edit (or the destructor) once no delivery is running, never by a delivery.
    The emptiness test is lock-free.
*/
class ChangeListenerList : public juce::MessageListener
{
public:
    ChangeListenerList() = default;
    ~ChangeListenerList() override;

    /** Inserts the listener at its place; a null or present listener is not inserted. Any thread
        but a real-time one: it allocates under the lock. */
    void addListener (ParameterChangeListener* listener);

    /** Removes the listener; an absent one changes nothing. Any thread but a real-time one. */
    void removeListener (ParameterChangeListener* listener);

    /** True when the set holds no listener; lock-free. */
    bool isEmpty() const noexcept { return listenerCount.load (std::memory_order_acquire) == 0; }

    int size() const;
    bool contains (ParameterChangeListener* listener) const;

    /** Posts one change message for the parameter unless one is pending or the set is empty. */
    void postChange (Parameter* parameter);

    /** Calls every listener now, on the calling thread, from the highest address to the lowest.
        Lock-free; any thread. */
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
    /** One published state of the set: never changed once published. */
    struct Snapshot
    {
        std::vector<ParameterChangeListener*> listeners;
        Snapshot* nextRetired = nullptr;
    };

    static int sizeOf (const Snapshot* snapshot) noexcept
    {
        return snapshot != nullptr ? (int) snapshot->listeners.size() : 0;
    }

    /** Publishes the set (null: empty) and retires the copy it replaces. Lock held. */
    void publish (Snapshot* replacement);

    /** Frees the retired copies when no delivery is running. Lock held. */
    void freeRetiredCopies() noexcept;

    std::atomic<Snapshot*> listeners { nullptr };
    juce::CriticalSection lock;
    Parameter* lastParameter = nullptr;
    std::atomic<bool> pending { false }; // set under the lock, cleared lock-free by a delivery
    std::atomic<int> listenerCount { 0 };
    std::atomic<int> runningDeliveries { 0 };
    Snapshot* retired = nullptr; // guarded by the lock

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
