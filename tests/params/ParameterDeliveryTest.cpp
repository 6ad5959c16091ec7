// How changes reach listeners: synchronous listeners on the writing thread, message-thread
// listeners through one coalesced message, changes made on other threads through the type's queue.

#include "ParamsTestSupport.h"
#include "tests/common/RealTimeProbe.h"

#include <thread>

using namespace kvoxControllableLib;
using velorin::test::makeFloatParameter;
using velorin::test::pumpMessagesFor;
using velorin::test::pumpMessagesUntil;
using velorin::test::RealTimeProbe;
using velorin::test::RecordingListener;
using velorin::test::Registration;
using velorin::test::runOnOtherThread;
using velorin::test::ScopedAsyncUpdates;

namespace
{
// Long enough for several drain ticks and message deliveries to have happened.
constexpr int settleMs = 100;
} // namespace

// One worker write takes two routes: the synchronous listener runs inside setFloat on the worker,
// while the message-thread listener waits for the type's queue to be drained and for a message to
// arrive.
TEST (ParameterDelivery, WorkerThreadWriteReachesSyncListenerAtOnceAndMessageListenerLater)
{
    // Changes queued by other threads are drained only while updates run; without this the
    // asynchronous listener would never be called.
    ScopedAsyncUpdates updates;
    auto p = makeFloatParameter();
    RecordingListener sync, async;
    Registration r1 (p.get(), &sync, true), r2 (p.get(), &async, false);

    bool syncCalledOnWriterBeforeReturn = false;

    runOnOtherThread ([&] {
        p->getValue()->setFloat (0.5);
        // Evaluated on the worker right after setFloat returns, so "this thread" means the writer,
        // and a call that came later would leave the flag false.
        syncCalledOnWriterBeforeReturn = sync.calls == 1 && sync.lastCallWasOnThisThread();
    });

    EXPECT_TRUE (syncCalledOnWriterBeforeReturn);
    // Nothing has pumped messages yet, so the asynchronous listener cannot have been reached.
    EXPECT_EQ (async.calls, 0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return async.calls == 1; }));
    EXPECT_TRUE (async.lastCallWasOnThisThread());
    EXPECT_EQ (async.lastParameter.load(), p.get());

    pumpMessagesFor (settleMs);
    EXPECT_EQ (async.calls, 1);
    EXPECT_EQ (sync.calls, 1);
}

// Writes on the message thread do not need the queue, so this test runs without
// ScopedAsyncUpdates. Three writes give three synchronous calls but one message, which serves both
// asynchronous listeners.
TEST (ParameterDelivery, MessageThreadWritesCoalesceIntoOneMessage)
{
    auto p = makeFloatParameter();
    RecordingListener sync, async, async2;
    Registration r1 (p.get(), &sync, true), r2 (p.get(), &async, false), r3 (p.get(), &async2, false);

    for (auto v : { 0.1, 0.2, 0.3 })
        p->getValue()->setFloat (v);

    EXPECT_EQ (sync.calls, 3);
    EXPECT_TRUE (sync.lastCallWasOnThisThread());
    EXPECT_EQ (async.calls, 0);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return async.calls == 1 && async2.calls == 1; }));
    pumpMessagesFor (settleMs);
    EXPECT_EQ (async.calls, 1);
    EXPECT_EQ (async2.calls, 1);

    // A pending change can be delivered at once; the posted message still delivers again.
    auto* list = &static_cast<AbstractParameter*> (p.get())->getMessageThreadListeners();
    p->getValue()->setFloat (0.4);
    EXPECT_TRUE (list->isPending());
    // Delivers on the spot, taking the count from 1 to 2. The message posted by the write is not
    // withdrawn and brings it to 3.
    list->dispatchPendingChange();
    EXPECT_EQ (async.calls, 2);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return async.calls == 3; }));
}

TEST (ParameterDelivery, ManyWorkerWritesFillTheQueueButDeliverOnce)
{
    auto p = makeFloatParameter();
    RecordingListener async;
    Registration r (p.get(), &async, false);

    // The queue belongs to the shared type and not to this parameter, so the tests compare against
    // a starting count instead of assuming zero.
    const auto queuedBefore = sharedFloatType->getNumQueuedChanges();

    runOnOtherThread ([&] {
        for (int i = 1; i <= 1000; ++i)
            p->getValue()->setFloat (i);
    });

    // Updates are stopped: the changes wait in the queue, one entry per change.
    EXPECT_EQ (sharedFloatType->getNumQueuedChanges() - queuedBefore, 1000);
    pumpMessagesFor (settleMs);
    EXPECT_EQ (async.calls, 0);

    // Starting the updates drains the 1000 waiting entries. They collapse into one callback, by
    // which time the parameter already holds the last value, 1000.
    ScopedAsyncUpdates updates;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return async.calls == 1; }));
    pumpMessagesFor (settleMs);
    EXPECT_EQ (async.calls, 1);
    EXPECT_EQ (p->getValue()->getFloat(), 1000.0);
}

// With nobody to tell, a write from a worker must not take up queue space, and one from the
// message thread must not mark a message as pending.
TEST (ParameterDelivery, ParameterWithoutListenersQueuesAndPostsNothing)
{
    auto p = makeFloatParameter();
    const auto queuedBefore = sharedFloatType->getNumQueuedChanges();

    runOnOtherThread ([&] { p->getValue()->setFloat (0.75); });
    p->getValue()->setFloat (0.25);

    EXPECT_EQ (sharedFloatType->getNumQueuedChanges(), queuedBefore);
    EXPECT_FALSE (static_cast<AbstractParameter*> (p.get())->getMessageThreadListeners().isPending());
}

// The queue exists for message-thread listeners. With a synchronous listener alone, 100 worker
// writes give 100 direct calls and no queue entries.
TEST (ParameterDelivery, OnlySynchronousListenersQueueNothing)
{
    auto p = makeFloatParameter();
    RecordingListener sync;
    Registration r (p.get(), &sync, true);
    const auto queuedBefore = sharedFloatType->getNumQueuedChanges();

    runOnOtherThread ([&] {
        for (int i = 1; i <= 100; ++i)
            p->getValue()->setFloat (i);
    });

    EXPECT_EQ (sync.calls, 100);
    EXPECT_EQ (sharedFloatType->getNumQueuedChanges(), queuedBefore);
}

// Registration is keyed by listener and flag together. Adding the same pair twice has no further
// effect, and removal needs the flag that was used to add.
TEST (ParameterDelivery, ListenerSetsHoldEachListenerOncePerFlag)
{
    auto p = makeFloatParameter();
    RecordingListener listener;

    p->addListener (&listener, true);
    p->addListener (&listener, true);
    p->getValue()->setFloat (1.0);
    EXPECT_EQ (listener.calls, 1);

    p->removeListener (&listener, false); // the other flag: still registered
    p->getValue()->setFloat (2.0);
    EXPECT_EQ (listener.calls, 2);
    EXPECT_TRUE (p->hasListeners());

    p->removeListener (&listener, true);
    p->getValue()->setFloat (3.0);
    EXPECT_EQ (listener.calls, 2);
    EXPECT_FALSE (p->hasListeners());
}

// The set may change while it is being walked. A listener removed before its turn must not be
// called, and one that stays must not be skipped because entries around it moved.
TEST (ParameterDelivery, ListenersMayRemoveListenersDuringDelivery)
{
    auto p = makeFloatParameter();
    RecordingListener listeners[3]; // called from the highest address down: [2], [1], [0]

    for (auto& l : listeners)
        p->addListener (&l, true);

    // Runs first because delivery goes from high to low addresses and array elements lie in rising
    // order. It removes itself and [0], which has not had its turn yet; [1] in between must still
    // be called.
    listeners[2].onChange = [&] (ParameterPtr) {
        p->removeListener (&listeners[2], true);
        p->removeListener (&listeners[0], true);
    };

    p->getValue()->setFloat (1.0);
    EXPECT_EQ (listeners[2].calls, 1);
    EXPECT_EQ (listeners[1].calls, 1);
    EXPECT_EQ (listeners[0].calls, 0);

    p->getValue()->setFloat (2.0);
    EXPECT_EQ (listeners[2].calls, 1);
    EXPECT_EQ (listeners[1].calls, 2);
    p->removeListener (&listeners[1], true);
}

// A real-time thread may write parameters, so synchronous delivery has to work without blocking or
// touching the heap.
TEST (ParameterDelivery, SynchronousDeliveryOnAWritingThreadTakesNoLockAndAllocatesNothing)
{
    auto p = makeFloatParameter();
    RecordingListener listeners[3];

    for (auto& l : listeners)
        p->addListener (&l, true);

    // Starting at -1 makes the checks for 0 fail if the worker never stored its results.
    int allocations = -1, locks = -1;

    runOnOtherThread ([&] {
        // Created on the writing thread right before the loop, so registering the listeners and
        // starting the thread stay outside the measurement.
        RealTimeProbe probe;

        // The values rise from 1 to 64, so each write differs from the one before and counts as a
        // change.
        for (int block = 0; block < 64; ++block)
            p->getValue()->setFloat ((double) block + 1.0);

        allocations = probe.getAllocations();
        locks = probe.getLocks();
    });

    for (auto& l : listeners)
    {
        EXPECT_EQ (l.calls, 64);
        p->removeListener (&l, true);
    }

    // The call counts above are checked in every build; the measured numbers mean something only
    // where the probe can measure.
    if (RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (locks, 0);
    }
}

// One thread keeps adding and removing listeners while another delivers. The permanent listener
// must be called exactly once per write, neither missed nor repeated when its position in the set
// shifts.
TEST (ParameterDelivery, AListenerThatStaysHearsEveryChangeWhileOthersComeAndGoOnAnotherThread)
{
    auto p = makeFloatParameter();
    RecordingListener listeners[9]; // the one that stays in the middle: others below and above it
    auto& stays = listeners[4];
    p->addListener (&stays, true);

    constexpr int writes = 20000;
    std::atomic<bool> writing { true };

    std::thread editor ([&] {
        constexpr int others[] = { 0, 3, 5, 8 }; // two below, two above

        for (int round = 0; writing.load(); ++round)
        {
            // Cycles through 0, 3, 5 and 8, so the set changes alternately below and above the
            // permanent listener at 4.
            auto& other = listeners[others[round % 4]];
            p->addListener (&other, true);
            p->removeListener (&other, true);
        }
    });

    runOnOtherThread ([&] {
        for (int i = 0; i < writes; ++i)
            p->getValue()->setFloat ((double) i + 1.0);
    });

    // The editor loops until this flag drops, so it must be cleared before join or the join would
    // never return. The join in turn has to come before the counts are compared.
    writing.store (false);
    editor.join();

    // Every change reached it once, although the set changed around it during the deliveries.
    EXPECT_EQ (stays.calls, writes);

    // Once removed, nobody is called any more.
    int before[9];

    // How often the other listeners were called depends on thread timing, so their counts are
    // recorded instead of predicted.
    for (int i = 0; i < 9; ++i)
        before[i] = listeners[i].calls;

    p->removeListener (&stays, true);
    // Differs from every earlier value, so this is a real change that a remaining listener would
    // hear.
    p->getValue()->setFloat (-1.0);

    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (listeners[i].calls, before[i]) << "listener " << i;

    EXPECT_FALSE (p->hasListeners());
}

// The second write happens inside the callback for the first. It must post a new message and not
// be swallowed by the one being delivered.
TEST (ParameterDelivery, ChangeMadeDuringDeliveryIsDeliveredAgain)
{
    auto p = makeFloatParameter();
    RecordingListener async;
    Registration r (p.get(), &async, false);
    async.onChange = [&] (ParameterPtr changed) {
        // Limited to the first call: a write on each delivery could keep causing another one.
        if (async.calls == 1)
            changed->getValue()->setFloat (2.0);
    };

    p->getValue()->setFloat (1.0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return async.calls == 2; }));
    pumpMessagesFor (settleMs);
    EXPECT_EQ (async.calls, 2);
}

TEST (ParameterDelivery, MessageOfADestroyedParameterIsDiscarded)
{
    // Declared before the parameter and never unregistered, so it is still alive if a message were
    // wrongly delivered after the release.
    RecordingListener async;
    auto p = makeFloatParameter();
    p->addListener (&async, false);
    p->getValue()->setFloat (1.0);
    // Drops the last reference while the message is still posted and undelivered.
    p = nullptr;

    pumpMessagesFor (settleMs);
    EXPECT_EQ (async.calls, 0);
}

TEST (ParameterDelivery, QueuedEntriesOfADestroyedParameterAreSkipped)
{
    RecordingListener async, otherListener;
    auto p = makeFloatParameter();
    auto other = makeFloatParameter ("other");
    p->addListener (&async, false);
    Registration r (other.get(), &otherListener, false);

    // Places the live parameter's entry between two entries of the one about to be destroyed, so
    // the drain has to skip on both sides of it.
    runOnOtherThread ([&] {
        p->getValue()->setFloat (1.0);
        other->getValue()->setFloat (1.0);
        p->getValue()->setFloat (2.0);
    });

    // Released before updates start, so the drain meets entries whose parameter is already gone.
    p = nullptr;

    ScopedAsyncUpdates updates;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return otherListener.calls == 1; }));
    pumpMessagesFor (settleMs);
    EXPECT_EQ (async.calls, 0);
}

namespace
{
/** Runs a hook when the drain reaches it. */
struct DrainProbeParameter : ValueHoldingParameter
{
    using ValueHoldingParameter::ValueHoldingParameter;

    // As every subclass with a destructor must: the drain may still be inside informListeners.
    ~DrainProbeParameter() override { leaveChangeQueue(); }

    void informListeners (int unused, bool skipSynchronous) override
    {
        // The drain calls with skipSynchronous set, since synchronous listeners were served by the
        // writer. The exchange empties the hook before running it, so it fires for the first of
        // the queued entries only, and it runs before the base class delivers, while the drain is
        // inside this object.
        if (skipSynchronous && duringDrain)
            std::exchange (duringDrain, nullptr)();

        ValueHoldingParameter::informListeners (unused, skipSynchronous);
    }

    std::function<void()> duringDrain;
};
} // namespace

// Destruction and drain run on different threads here. The destructor has to wait in
// leaveChangeQueue until the drain has left the object.
TEST (ParameterDelivery, ParameterReleasedOnAnotherThreadDuringTheDrainWaitsForIt)
{
    // A parameter whose listener went away after its changes were queued may be released on any
    // thread, even while the drain is delivering one of its entries.
    auto* probe = new DrainProbeParameter ("probe", sharedFloatType);
    ParameterPtr p (probe);
    RecordingListener async;
    // Needed while the worker writes, because a parameter without listeners queues nothing. It is
    // removed afterwards, so the queued entries outlive the registration.
    p->addListener (&async, false);

    runOnOtherThread ([&] {
        p->getValue()->setFloat (1.0);
        p->getValue()->setFloat (2.0);
    });

    p->removeListener (&async, false);

    // Manual reset: once signalled it stays signalled, so the repeated wait (0) polls below cannot
    // miss it.
    juce::WaitableEvent released (true);
    std::thread releaser;
    // Starts as true so that the final check fails if the hook never runs.
    bool releasedDuringDelivery = true;

    probe->duringDrain = [&] {
        // Moves the test's reference into the thread, so clearing it there runs the destructor on
        // that thread. The lambda is mutable because it resets its own capture.
        releaser = std::thread ([&, last = std::move (p)]() mutable {
            last = nullptr;
            released.signal();
        });

        // The releaser must wait until this delivery has returned.
        releasedDuringDelivery = released.wait (200);
    };

    ScopedAsyncUpdates updates;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return released.wait (0); }));
    // The signal proves the hook has assigned the thread, so it can be joined; destroying a
    // std::thread that is still joinable ends the program.
    releaser.join();
    EXPECT_FALSE (releasedDuringDelivery);
    EXPECT_EQ (async.calls, 0);
}
