/*
 * Checks how controllables hold, find, describe and release their parameters. The lookup,
 * description and forwarding tests run on one thread with parameters built on the spot. The
 * release test hands the last reference to a worker thread, and a parameter notes in its
 * destructor whether that thread holds the message manager's lock. Meanwhile the message thread
 * has to keep its loop running, since the lock is granted through it.
 */
#include "ParamsTestSupport.h"

#include "params/Controllables.h"

using namespace kvoxControllableLib;
using velorin::test::makeFloatParameter;
using velorin::test::pumpMessagesUntil;
using velorin::test::RecordingListener;

namespace
{
using ControllablePtr = juce::ReferenceCountedObjectPtr<BasicControllable>;

/** Records whether its destruction ran under the message manager's lock. */
struct LockRecordingParameter : ValueHoldingParameter
{
    // Keeps a reference to the caller's atomic, which therefore has to outlive the parameter.
    LockRecordingParameter (std::atomic<int>& lockState)
        : ValueHoldingParameter ("recorded", sharedFloatType), state (lockState)
    {
    }

    ~LockRecordingParameter() override
    {
        // Done here, in the most derived destructor, while the whole object still exists.
        leaveChangeQueue();
        // Stores 1 with the lock and 0 without it. A value still at -1 means that the destructor
        // never ran.
        state = juce::MessageManager::existsAndIsLockedByCurrentThread() ? 1 : 0;
    }

    std::atomic<int>& state;
};

/** Destroys the controllable on a worker thread while this (message) thread keeps its loop
    running; answers whether the last parameter died under the message manager's lock. */
int destroyOnWorker (ControllablePtr controllable, std::atomic<int>& lockState)
{
    std::atomic<bool> done { false };
    // Moving the reference into the lambda leaves the worker with the last one, so clearing it
    // runs the destructors on that thread. The lambda is mutable because it changes its own
    // capture.
    std::thread worker ([&, last = std::move (controllable)]() mutable {
        last = nullptr;
        done = true;
    });

    // Comes before the join on purpose. The worker may be waiting for the message manager's lock,
    // which it gets only while this thread dispatches messages, so joining first could block both
    // for good.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return done.load(); }));
    worker.join();
    return lockState.load();
}
} // namespace

TEST (Controllable, LookupIsExactAndFindsTheFirst)
{
    ControllablePtr c (new BasicControllable());
    auto first = makeFloatParameter ("gain");
    auto second = makeFloatParameter ("gain");
    auto dotted = makeFloatParameter ("loop3.gain");
    c->addParameter (first.get(), false);
    // A second parameter of the same name is kept, as the size of 3 shows, but lookup by name
    // reaches the first one.
    c->addParameter (second.get(), false);
    c->addParameter (dotted.get(), false);

    EXPECT_EQ (c->getParameter ("gain"), first.get());
    EXPECT_EQ (c->getParameter ("Gain"), nullptr);
    EXPECT_EQ (c->getParameter ("gain "), nullptr);
    // The dot is an ordinary character of the name. Looking up just "loop3" finds nothing.
    EXPECT_EQ (c->getParameter ("loop3.gain"), dotted.get());
    EXPECT_EQ (c->getParameter ("loop3"), nullptr);
    EXPECT_EQ (c->getParameters().size(), 3);
}

TEST (Controllable, DescribesItsParametersWithTheirConvertersText)
{
    ControllablePtr c (new BasicControllable());
    EXPECT_EQ (c->describeParameters(), "controllable defines 0 parameters:\n");

    auto gain = makeFloatParameter ("gain");
    gain->getValue()->setFloat (0.5);
    kvoxControllableAPI::ParameterDefPtr mute (sharedBoolType->createParameter ("mute"));
    c->addParameter (gain.get(), false);
    c->addParameter (mute.get(), false);

    // One line for each parameter in the order of adding, with the text from its converter: 0.5
    // gives "0.5" and an unset bool gives "false".
    EXPECT_EQ (c->describeParameters(), "controllable defines 2 parameters:\ngain=0.5\nmute=false\n");
}

TEST (Controllable, TransientFlagIsSetByBasicAndKeptByReferencing)
{
    juce::ReferenceCountedObjectPtr<BasicControllable> basic (new BasicControllable());
    juce::ReferenceCountedObjectPtr<ReferencingControllable> referencing (new ReferencingControllable());
    auto p = makeFloatParameter();
    auto q = makeFloatParameter ("q");
    // Set before adding, because the referencing controllable takes no flag and must leave this
    // one alone.
    q->setTransient (true);

    EXPECT_EQ (basic->addParameter (p.get(), true), p.get());
    EXPECT_TRUE (p->isTransient());

    referencing->addParameter (q.get());
    referencing->addParameter (p.get());
    EXPECT_TRUE (q->isTransient());
    EXPECT_EQ (referencing->getParameter ("gain"), p.get());

    EXPECT_EQ (referencing->clear(), 0);
    EXPECT_EQ (referencing->getParameters().size(), 0);
    // Only the local handle is left, so clear() has given back the controllable's reference.
    EXPECT_EQ (q->getReferenceCount(), 1);
}

TEST (Controllable, ForwardingControllableFollowsItsTarget)
{
    juce::ReferenceCountedObjectPtr<ForwardingControllable> forwarding (new ForwardingControllable());
    EXPECT_EQ (forwarding->getParameters().size(), 0);
    EXPECT_EQ (forwarding->describeParameters(), "controllable defines 0 parameters:\n");

    ControllablePtr target (new BasicControllable());
    target->addParameter (makeFloatParameter ("a").get(), false);
    forwarding->setTarget (target.get());
    // Added after the target was set. It is still found, so the forwarding controllable asks its
    // target at each call and keeps no copy of the list.
    target->addParameter (makeFloatParameter ("b").get(), false);

    EXPECT_EQ (forwarding->getParameters().size(), 2);
    EXPECT_EQ (forwarding->getParameter ("b"), target->getParameter ("b"));

    // Without a target it behaves like an empty controllable.
    forwarding->setTarget (nullptr);
    EXPECT_EQ (forwarding->getParameter ("a"), nullptr);
}

TEST (Controllable, ReleaseTakesTheMessageManagerLockOnlyWhenParametersHaveListeners)
{
    for (const bool listened : { false, true })
    {
        for (const bool synchronous : { false, true })
        {
            // With no listener there is nothing to be synchronous about, so three combinations
            // remain.
            if (! listened && synchronous)
                continue;

            std::atomic<int> lockState { -1 };
            RecordingListener listener;
            ControllablePtr c (new BasicControllable());
            // The raw pointer holds no reference of its own. The controllable has the only one,
            // and the parameter dies with it on the worker.
            auto* recorded = new LockRecordingParameter (lockState);
            c->addParameter (makeFloatParameter ("plain").get(), false);
            c->addParameter (recorded, false);

            // The listener stays registered while the controllable is destroyed, as this is the
            // condition that calls for the lock. Both kinds of registration count.
            if (listened)
                recorded->addListener (&listener, synchronous);

            EXPECT_EQ (destroyOnWorker (std::move (c), lockState), listened ? 1 : 0)
                << "listened " << listened << ", synchronous " << synchronous;
        }
    }
}
