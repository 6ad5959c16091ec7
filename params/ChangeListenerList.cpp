#include "params/ChangeListenerList.h"

namespace kvoxControllableAPI
{
ChangeListenerList::~ChangeListenerList() = default;

void ChangeListenerList::addListener (ParameterChangeListener* listener)
{
    if (listener == nullptr)
        return;

    const juce::ScopedLock sl (lock);

    // Binary search for the insertion point keeps the set ordered by address.
    int low = 0, high = listeners.size();

    while (low < high)
    {
        const auto mid = (low + high) / 2;

        if (listeners.getUnchecked (mid) == listener)
            return;

        if (std::less<ParameterChangeListener*>() (listeners.getUnchecked (mid), listener))
            low = mid + 1;
        else
            high = mid;
    }

    listeners.insert (low, listener);
    listenerCount.store (listeners.size(), std::memory_order_release);
}

void ChangeListenerList::removeListener (ParameterChangeListener* listener)
{
    const juce::ScopedLock sl (lock);

    int low = 0, high = listeners.size();

    while (low < high)
    {
        const auto mid = (low + high) / 2;
        auto* candidate = listeners.getUnchecked (mid);

        if (candidate == listener)
        {
            listeners.remove (mid);
            listenerCount.store (listeners.size(), std::memory_order_release);
            return;
        }

        if (std::less<ParameterChangeListener*>() (candidate, listener))
            low = mid + 1;
        else
            high = mid;
    }
}

int ChangeListenerList::size() const
{
    const juce::ScopedLock sl (lock);
    return listeners.size();
}

bool ChangeListenerList::contains (ParameterChangeListener* listener) const
{
    const juce::ScopedLock sl (lock);
    return listeners.contains (listener);
}

bool ChangeListenerList::isPending() const
{
    return pending.load (std::memory_order_acquire);
}

void ChangeListenerList::postChange (Parameter* parameter)
{
    const juce::ScopedLock sl (lock);

    if (pending.load (std::memory_order_relaxed) || listeners.isEmpty())
        return;

    lastParameter = parameter;
    postMessage (new ParameterChangeMessage (parameter));
    pending.store (true, std::memory_order_release);
}

void ChangeListenerList::callListeners (Parameter* parameter)
{
    // Nothing to call and nothing to clear: stay lock-free (the audio thread's usual case).
    if (isEmpty() && ! pending.load (std::memory_order_acquire))
        return;

    // A listener may drop the last outside reference to the parameter, which owns this list, so
    // the delivery holds one of its own. A parameter still being built has no reference yet: then
    // the count is only borrowed and never brought down to zero here.
    const bool wasReferenced = parameter != nullptr && parameter->getReferenceCount() > 0;

    if (parameter != nullptr)
        parameter->incReferenceCount();

    lock.enter();
    pending.store (false, std::memory_order_release);

    for (auto i = listeners.size() - 1; i >= 0;)
    {
        auto* listener = listeners.getUnchecked (i);
        lock.exit();

        listener->parameterChanged (ParameterPtr (parameter));

        lock.enter();
        i = juce::jmin (i, listeners.size()) - 1;
    }

    lock.exit();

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
    listeners.clear();
    listenerCount.store (0, std::memory_order_release);
}

ParameterChangeListenerList::~ParameterChangeListenerList()
{
    removeAllListeners();
}
} // namespace kvoxControllableAPI
