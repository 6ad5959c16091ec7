#include "params/ParameterTypes.h"

#include "params/DefaultValueConverter.h"
#include "params/ParameterValues.h"

#include <cstdio>

namespace kvoxControllableLib
{
LockFreeParameterFifo::LockFreeParameterFifo()
    : slots (new std::atomic<std::uintptr_t>[size])
{
    for (int i = 0; i < size; ++i)
        slots[(size_t) i].store (0, std::memory_order_relaxed);
}

bool LockFreeParameterFifo::push (Parameter* parameter) noexcept
{
    auto write = writeIndex.load (std::memory_order_relaxed);

    for (;;)
    {
        const auto waiting = write - readIndex.load (std::memory_order_acquire);

        if (waiting >= (std::uint32_t) (size - 1))
        {
            std::fprintf (stderr, "overrun in LockFreeParameterFifo, freespace is %d/%d\n",
                          size - 1 - (int) waiting, size);
            return false;
        }

        // Reserve the position; the slot was emptied by the consumer before it moved past it.
        if (writeIndex.compare_exchange_weak (write, write + 1, std::memory_order_acq_rel,
                                              std::memory_order_relaxed))
            break;
    }

    slots[write & mask].store (reinterpret_cast<std::uintptr_t> (parameter), std::memory_order_release);
    return true;
}

bool LockFreeParameterFifo::pop (Parameter*& parameter) noexcept
{
    const auto read = readIndex.load (std::memory_order_relaxed);

    if (read == writeIndex.load (std::memory_order_acquire))
        return false;

    auto& slot = slots[read & mask];
    const auto entry = slot.load (std::memory_order_acquire);

    if (entry == 0)
        return false; // reserved by a producer that has not written it yet

    slot.store (0, std::memory_order_relaxed);
    readIndex.store (read + 1, std::memory_order_release);

    parameter = entry == removedEntry ? nullptr : reinterpret_cast<Parameter*> (entry);
    return true;
}

bool LockFreeParameterFifo::remove (Parameter* parameter)
{
    const juce::ScopedLock sl (consumerLock);

    const auto target = reinterpret_cast<std::uintptr_t> (parameter);
    const auto end = writeIndex.load (std::memory_order_acquire);
    bool found = false;

    for (auto i = readIndex.load (std::memory_order_relaxed); i != end; ++i)
    {
        auto expected = target;

        if (slots[i & mask].compare_exchange_strong (expected, removedEntry, std::memory_order_acq_rel))
            found = true;
    }

    return found;
}

void LockFreeParameterFifo::clear()
{
    const juce::ScopedLock sl (consumerLock);

    const auto end = writeIndex.load (std::memory_order_acquire);

    for (auto i = readIndex.load (std::memory_order_relaxed); i != end; ++i)
    {
        auto& slot = slots[i & mask];
        auto entry = slot.load (std::memory_order_acquire);

        // Slots a producer has reserved but not yet written are left to it.
        while (entry != 0 && entry != removedEntry
               && ! slot.compare_exchange_weak (entry, removedEntry, std::memory_order_acq_rel))
        {
        }
    }
}

int LockFreeParameterFifo::getNumWaiting() const noexcept
{
    const auto read = readIndex.load (std::memory_order_acquire);
    return (int) (writeIndex.load (std::memory_order_acquire) - read);
}

//==============================================================================
AsyncUpdateTimer::AsyncUpdateTimer (ParameterTypeImpl& typeToDrain) : owner (typeToDrain)
{
    startTimer (intervalMs);
}

void AsyncUpdateTimer::timerCallback()
{
    owner.processQueuedParameters();
}

//==============================================================================
ParameterTypeImpl::ParameterTypeImpl (bool usesIndirectAccess)
    : indirectAccess (usesIndirectAccess), defaultConverter (new DefaultValueConverter())
{
}

ParameterTypeImpl::~ParameterTypeImpl()
{
    // A type still updating at process exit may outlive the framework's timer thread; its timer
    // is then left to the operating system.
    if (timer != nullptr && juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        timer.release();
}

ValueHoldingParameter* ParameterTypeImpl::createParameter (juce::String name)
{
    return new ValueHoldingParameter (name, this);
}

ParameterValueList* ParameterTypeImpl::createValueList (Parameter* owner, int role)
{
    return new ParameterValueListImpl (owner, role);
}

ValueConverter* ParameterTypeImpl::getValueConverter()
{
    return defaultConverter.get();
}

ParameterValue* ParameterTypeImpl::createInitialValue (Parameter* owner, int role)
{
    auto* value = createValue (owner, role);

    // Written through the setter, which clears the null flag.
    if (floatKind)
        value->setFloat (0.0);
    else if (stringKind)
        value->setString ({});
    else if (intKind)
        value->setInt (0);
    else if (boolKind)
        value->setBool (false);

    return value;
}

bool ParameterTypeImpl::enqueueChangedParameter (Parameter* parameter)
{
    return changeQueue.push (parameter);
}

void ParameterTypeImpl::removeQueuedParameter (Parameter* parameter)
{
    changeQueue.remove (parameter);
}

void ParameterTypeImpl::clearQueue()
{
    changeQueue.clear();
}

void ParameterTypeImpl::startAsyncUpdates()
{
    if (updateUsers.fetch_add (1) == 0)
    {
        auto previous = std::move (timer);
        timer = std::make_unique<AsyncUpdateTimer> (*this);
    }
}

void ParameterTypeImpl::stopAsyncUpdates()
{
    if (updateUsers.fetch_sub (1) == 1 && timer != nullptr)
    {
        timer->stopTimer();
        timer.reset();
    }
}

bool ParameterTypeImpl::areUpdatesRunning() const
{
    return timer != nullptr && timer->isTimerRunning();
}

void ParameterTypeImpl::processQueuedParameters()
{
    for (;;)
    {
        // Held from reading the entry until its delivery returns: a parameter being destroyed
        // meanwhile waits in removeQueuedParameter instead of leaving us a dangling pointer.
        const juce::ScopedLock sl (changeQueue.getConsumerLock());

        if (! areUpdatesRunning())
            return;

        Parameter* parameter = nullptr;

        if (! changeQueue.pop (parameter))
            return;

        // The synchronous listeners ran when the change was made; on the message thread this
        // only posts the coalesced message, so no listener runs inside the drain.
        if (parameter != nullptr)
            parameter->informListeners (0, true);
    }
}

//==============================================================================
ParameterTypeFloat::ParameterTypeFloat (bool usesIndirectAccess) : ParameterTypeImpl (usesIndirectAccess)
{
    floatKind = true;
}

ParameterValue* ParameterTypeFloat::createValue (Parameter* owner, int role)
{
    return new FloatParameterValue (owner, role);
}

ParameterTypeString::ParameterTypeString (bool usesIndirectAccess) : ParameterTypeImpl (usesIndirectAccess)
{
    stringKind = true;
}

ParameterValue* ParameterTypeString::createValue (Parameter* owner, int role)
{
    return new StringParameterValue (owner, role);
}

ParameterTypeInt::ParameterTypeInt (bool usesIndirectAccess) : ParameterTypeImpl (usesIndirectAccess)
{
    intKind = true;
}

ParameterValue* ParameterTypeInt::createValue (Parameter* owner, int role)
{
    return new IntParameterValue (owner, role);
}

ParameterTypeBool::ParameterTypeBool (bool usesIndirectAccess) : ParameterTypeImpl (usesIndirectAccess)
{
    boolKind = true;
}

ValueHoldingParameter* ParameterTypeBool::createParameter (juce::String name)
{
    auto* parameter = ParameterTypeImpl::createParameter (name);
    parameter->getChoices()->addBool (false);
    parameter->getChoices()->addBool (true);
    parameter->getMinimum()->setBool (false);
    parameter->getMaximum()->setBool (true);
    return parameter;
}

ParameterValue* ParameterTypeBool::createValue (Parameter* owner, int role)
{
    return new BoolParameterValue (owner, role);
}

//==============================================================================
namespace
{
    struct SharedTypeTable
    {
        SharedTypeTable()
        {
            types[0] = new ParameterTypeFloat (false);
            types[1] = new ParameterTypeString (false);
            types[2] = new ParameterTypeInt (false);
            types[3] = new ParameterTypeBool (false);
            types[4] = new ParameterTypeFloat (true);
            types[5] = new ParameterTypeString (true);
            types[6] = new ParameterTypeInt (true);
            types[7] = new ParameterTypeBool (true);
        }

        juce::ReferenceCountedObjectPtr<ParameterTypeImpl> types[SharedParameterType::numTypes];
    };

    SharedTypeTable& getSharedTypeTable()
    {
        static SharedTypeTable table;
        return table;
    }

    // Makes the types during static initialisation even when nothing uses them before main.
    [[maybe_unused]] const SharedTypeTable& sharedTypesAtStartup = getSharedTypeTable();
} // namespace

ParameterTypeImpl* SharedParameterType::get() const
{
    return getSharedTypeTable().types[index].get();
}
} // namespace kvoxControllableLib
