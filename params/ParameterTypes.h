#pragma once

#include "params/Parameters.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace kvoxControllableLib
{
class DefaultValueConverter;
class ParameterTypeImpl;

/**
    The change queue of one parameter type: a ring of 65,536 plain parameter pointers (no
    references) of which at most 65,535 wait at once. No de-duplication: a parameter changed n
    times occupies n entries.

    push is lock-free and allocation-free, so the audio thread may queue changes. There is one
    consumer (the message thread's drain). The consumer lock serialises the drain with remove and
    clear: the drain holds it from reading an entry until that entry's delivery returns, so once
    remove has returned no drain can still reach the removed parameter.
*/
class LockFreeParameterFifo
{
public:
    static constexpr int size = 65536;

    LockFreeParameterFifo();

    /** Queues the parameter; when full writes the overrun line to standard error and returns false. */
    bool push (Parameter* parameter) noexcept;

    /** Reads one entry (null for a removed one); false when none is ready. Consumer only, with the
        consumer lock held. */
    bool pop (Parameter*& parameter) noexcept;

    /** Makes every waiting entry of the parameter a null entry; true when one was found. */
    bool remove (Parameter* parameter);

    /** Makes every waiting entry a null entry; the indices stay. */
    void clear();

    /** Entries waiting (null entries included). */
    int getNumWaiting() const noexcept;

    /** size minus waiting entries minus one. */
    int getFreeSpace() const noexcept { return size - 1 - getNumWaiting(); }

    juce::CriticalSection& getConsumerLock() noexcept { return consumerLock; }

private:
    static constexpr std::uint32_t mask = size - 1;

    // A slot holds 0 while free or not yet written, removedEntry for a removed entry, otherwise
    // the parameter's address.
    static constexpr std::uintptr_t removedEntry = 1;

    std::unique_ptr<std::atomic<std::uintptr_t>[]> slots;
    std::atomic<std::uint32_t> writeIndex { 0 };
    std::atomic<std::uint32_t> readIndex { 0 };
    juce::CriticalSection consumerLock;

    JUCE_DECLARE_NON_COPYABLE (LockFreeParameterFifo)
};

//==============================================================================
/** The 20 ms message-thread timer that drains a type's change queue while its updates run. */
class AsyncUpdateTimer : public juce::Timer
{
public:
    static constexpr int intervalMs = 20;

    /** Starts itself with the interval. */
    explicit AsyncUpdateTimer (ParameterTypeImpl& owner);
    ~AsyncUpdateTimer() override { stopTimer(); }

    void timerCallback() override;

private:
    ParameterTypeImpl& owner;
};

//==============================================================================
/**
    The base of the four parameter types. The queue and timer operations are thread-safe as
    follows: enqueueChangedParameter from any thread; removeQueuedParameter and clearQueue from any
    thread (they wait for a running drain entry); startAsyncUpdates and stopAsyncUpdates on the
    message thread (the timer is made and deleted there).
*/
class ParameterTypeImpl : public ParameterType
{
public:
    ~ParameterTypeImpl() override;

    bool isString() override { return stringKind; }
    bool isFloat() override { return floatKind; }
    bool isInt() override { return intKind; }
    bool isBool() override { return boolKind; }
    bool usesIndirectAccess() override { return indirectAccess; }

    ValueHoldingParameter* createParameter (juce::String name) override;
    ParameterValueList* createValueList (Parameter* owner, int role) override;
    ValueConverter* getValueConverter() override;
    ValueModifier* getValueModifier() override { return nullptr; }

    /** createValue, then the kind's zero (0.0, "", 0, false) written through the setter. */
    ParameterValue* createInitialValue (Parameter* owner, int role) override;

    bool enqueueChangedParameter (Parameter* parameter) override;
    void removeQueuedParameter (Parameter* parameter) override;
    void clearQueue() override;
    void startAsyncUpdates() override;
    void stopAsyncUpdates() override;

    /** The timer's work: delivers the waiting entries in order while the updates run; null
        entries are skipped. Message thread. */
    virtual void processQueuedParameters();

    /** True while the type's drain timer exists and runs. */
    bool areUpdatesRunning() const;

    /** Entries waiting in the change queue. */
    int getNumQueuedChanges() const noexcept { return changeQueue.getNumWaiting(); }

protected:
    explicit ParameterTypeImpl (bool usesIndirectAccess);

    std::unique_ptr<AsyncUpdateTimer> timer;
    bool stringKind = false, floatKind = false, intKind = false, boolKind = false;
    const bool indirectAccess;
    LockFreeParameterFifo changeQueue;
    juce::ReferenceCountedObjectPtr<DefaultValueConverter> defaultConverter;
    std::atomic<int> updateUsers { 0 };
};

/** Makes double parameters. */
class ParameterTypeFloat : public ParameterTypeImpl
{
public:
    explicit ParameterTypeFloat (bool usesIndirectAccess);
    ParameterValue* createValue (Parameter* owner, int role) override;
};

/** Makes text parameters. */
class ParameterTypeString : public ParameterTypeImpl
{
public:
    explicit ParameterTypeString (bool usesIndirectAccess);
    ParameterValue* createValue (Parameter* owner, int role) override;
};

/** Makes 32-bit int parameters. */
class ParameterTypeInt : public ParameterTypeImpl
{
public:
    explicit ParameterTypeInt (bool usesIndirectAccess);
    ParameterValue* createValue (Parameter* owner, int role) override;
};

/** Makes bool parameters, with the choices false and true, minimum false and maximum true. */
class ParameterTypeBool : public ParameterTypeImpl
{
public:
    explicit ParameterTypeBool (bool usesIndirectAccess);
    ValueHoldingParameter* createParameter (juce::String name) override;
    ParameterValue* createValue (Parameter* owner, int role) override;
};

//==============================================================================
/**
    Names one of the eight process-wide parameter types. The types are made during static
    initialisation (or on first use, whichever comes first, so other static objects may use them)
    and released at process exit; parameters keep their type alive with their own reference.
*/
class SharedParameterType
{
public:
    constexpr explicit SharedParameterType (int typeIndex) noexcept : index (typeIndex) {}

    ParameterTypeImpl* get() const;
    ParameterTypeImpl* operator->() const { return get(); }
    ParameterTypeImpl& operator*() const { return *get(); }
    operator ParameterTypeImpl*() const { return get(); }

    /** The eight shared types in their order of creation. */
    static constexpr int numTypes = 8;

private:
    int index;
};

inline constexpr SharedParameterType sharedFloatType { 0 };
inline constexpr SharedParameterType sharedStringType { 1 };
inline constexpr SharedParameterType sharedIntType { 2 };
inline constexpr SharedParameterType sharedBoolType { 3 };

/** Types for parameters whose current value object is replaced later: definition handles keep no
    pointer to the stored datum for them. */
inline constexpr SharedParameterType sharedIndirectFloatType { 4 };
inline constexpr SharedParameterType sharedIndirectStringType { 5 };
inline constexpr SharedParameterType sharedIndirectIntType { 6 };
inline constexpr SharedParameterType sharedIndirectBoolType { 7 };
} // namespace kvoxControllableLib
