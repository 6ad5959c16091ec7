#include "params/ChangeListenerList.h"

#include <algorithm>
#include <utility>

namespace kvoxControllableAPI
{
ChangeListenerList::~ChangeListenerList()
{
    // No delivery can be running while the list goes: its owner is held by every delivery.
    delete listeners.exchange (nullptr, std::memory_order_acq_rel);

    while (retired != nullptr)
        delete std::exchange (retired, retired->nextRetired);
}

void ChangeListenerList::publish (Snapshot* replacement)
{
    auto* previous = listeners.exchange (replacement, std::memory_order_seq_cst);
    listenerCount.store (sizeOf (replacement), std::memory_order_release);

    if (previous != nullptr)
    {
        previous->nextRetired = retired;
        retired = previous;
    }

    freeRetiredCopies();
}

void ChangeListenerList::freeRetiredCopies() noexcept
{
    // A delivery counts itself before it reads the published copy; so once none is counted after
    // the copy was replaced, every later delivery reads a newer one (both sides sequentially
    // consistent). While deliveries run, the copies wait for the next edit or the destructor.
    if (retired == nullptr || runningDeliveries.load (std::memory_order_seq_cst) != 0)
        return;

    while (retired != nullptr)
        delete std::exchange (retired, retired->nextRetired);
}

void ChangeListenerList::addListener (ParameterChangeListener* listener)
{
    if (listener == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    const auto* current = listeners.load (std::memory_order_relaxed);
    const auto less = std::less<ParameterChangeListener*>();

    std::vector<ParameterChangeListener*> set;

    if (current != nullptr)
    {
        const auto place = std::lower_bound (current->listeners.begin(), current->listeners.end(), listener, less);

        if (place != current->listeners.end() && *place == listener)
            return;

        set.reserve (current->listeners.size() + 1);
        set.assign (current->listeners.begin(), place);
        set.push_back (listener);
        set.insert (set.end(), place, current->listeners.end());
    }
    else
    {
        set.push_back (listener);
    }

    publish (new Snapshot { std::move (set) });
}

void ChangeListenerList::removeListener (ParameterChangeListener* listener)
{
    const juce::ScopedLock sl (lock);
    const auto* current = listeners.load (std::memory_order_relaxed);

    if (current == nullptr)
        return;

    const auto& set = current->listeners;
    const auto place = std::lower_bound (set.begin(), set.end(), listener, std::less<ParameterChangeListener*>());

    if (place == set.end() || *place != listener)
        return;

    if (set.size() == 1)
    {
        publish (nullptr);
        return;
    }

    std::vector<ParameterChangeListener*> rest;
    rest.reserve (set.size() - 1);
    rest.assign (set.begin(), place);
    rest.insert (rest.end(), place + 1, set.end());
    publish (new Snapshot { std::move (rest) });
}

int ChangeListenerList::size() const
{
    return listenerCount.load (std::memory_order_acquire);
}

bool ChangeListenerList::contains (ParameterChangeListener* listener) const
{
    const juce::ScopedLock sl (lock);
    const auto* current = listeners.load (std::memory_order_relaxed);
    return current != nullptr && std::binary_search (current->listeners.begin(), current->listeners.end(), listener,
                                                     std::less<ParameterChangeListener*>());
}

bool ChangeListenerList::isPending() const
{
    return pending.load (std::memory_order_acquire);
}

void ChangeListenerList::postChange (Parameter* parameter)
{
    const juce::ScopedLock sl (lock);

    if (pending.load (std::memory_order_relaxed) || isEmpty())
        return;

    lastParameter = parameter;
    postMessage (new ParameterChangeMessage (parameter));
    pending.store (true, std::memory_order_release);
}

void ChangeListenerList::callListeners (Parameter* parameter)
{
    // Nothing to call and nothing to clear: the audio thread's usual case.
    if (isEmpty() && ! pending.load (std::memory_order_acquire))
        return;

    // A listener may drop the last outside reference to the parameter, which owns this list, so
    // the delivery holds one of its own. A parameter still being built has no reference yet: then
    // the count is only borrowed and never brought down to zero here.
    const bool wasReferenced = parameter != nullptr && parameter->getReferenceCount() > 0;

    if (parameter != nullptr)
        parameter->incReferenceCount();

    // Cleared before the calls, so that a change a listener makes posts a new message.
    if (pending.load (std::memory_order_relaxed))
        pending.store (false, std::memory_order_release);

    runningDeliveries.fetch_add (1, std::memory_order_seq_cst);

    // Before each call the published set is read again: a listener removed meanwhile (by a
    // listener, or on another thread) is not called; one added may or may not be reached. The
    // next one is the highest below the last called, so an edit elsewhere in the set makes no
    // listener that stays miss the change or hear it twice.
    const auto* set = listeners.load (std::memory_order_seq_cst);

    for (auto i = sizeOf (set) - 1; i >= 0;)
    {
        auto* called = set->listeners[(size_t) i];
        called->parameterChanged (ParameterPtr (parameter));

        const auto* now = listeners.load (std::memory_order_seq_cst);

        if (now != set)
        {
            set = now;
            i = set != nullptr ? (int) (std::lower_bound (set->listeners.begin(), set->listeners.end(), called,
                                                          std::less<ParameterChangeListener*>())
                                        - set->listeners.begin())
                               : 0;
        }

        --i;
    }

    runningDeliveries.fetch_sub (1, std::memory_order_seq_cst);

    // Last statement: the parameter, and this list with it, may go here.
    if (parameter != nullptr)
    {
        if (wasReferenced)
            parameter->decReferenceCount();
        else
            parameter->decReferenceCountWithoutDeleting();
    }
}

void ChangeListenerList::dispatchPendingChange()
{
    Parameter* parameter = nullptr;

    {
        const juce::ScopedLock sl (lock);

        if (! pending.load (std::memory_order_relaxed))
            return;

        parameter = lastParameter;
    }

    callListeners (parameter);
}

void ChangeListenerList::handleMessage (const juce::Message& message)
{
    if (auto* change = dynamic_cast<const ParameterChangeMessage*> (&message))
        callListeners (change->parameter);
}

void ChangeListenerList::removeAllListeners()
{
    const juce::ScopedLock sl (lock);

    if (listeners.load (std::memory_order_relaxed) != nullptr)
        publish (nullptr);
}

ParameterChangeListenerList::~ParameterChangeListenerList()
{
    removeAllListeners();
}
} // namespace kvoxControllableAPI
