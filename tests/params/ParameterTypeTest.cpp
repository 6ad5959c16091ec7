#include "ParamsTestSupport.h"

#include "params/ChangeStrategies.h"

using namespace kvoxControllableLib;
using velorin::test::makeFloatParameter;
using velorin::test::pumpMessagesFor;
using velorin::test::pumpMessagesUntil;
using velorin::test::RecordingListener;

TEST (ParameterType, QueueHoldsAtMost65535ChangesThenWritesTheOverrunLine)
{
    juce::ReferenceCountedObjectPtr<ParameterTypeImpl> type (new ParameterTypeFloat (false));
    ParameterPtr p (type->createParameter ("p"));

    for (int i = 0; i < LockFreeParameterFifo::size - 1; ++i)
        ASSERT_TRUE (type->enqueueChangedParameter (p.get()));

    testing::internal::CaptureStderr();
    EXPECT_FALSE (type->enqueueChangedParameter (p.get()));
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "overrun in LockFreeParameterFifo, freespace is 0/65536\n");
    EXPECT_EQ (type->getNumQueuedChanges(), 65535);

    // Draining makes room again; the waiting entries of a destroyed parameter are skipped.
    RecordingListener listener;
    p->addListener (&listener, false);
    type->startAsyncUpdates();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return type->getNumQueuedChanges() == 0; }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.calls == 1; }));
    EXPECT_TRUE (type->enqueueChangedParameter (p.get()));
    type->stopAsyncUpdates();
    p->removeListener (&listener, false);
}

TEST (ParameterType, UpdatesAreCountedAndStoppedUpdatesKeepTheQueue)
{
    juce::ReferenceCountedObjectPtr<ParameterTypeImpl> type (new ParameterTypeInt (false));
    EXPECT_FALSE (type->areUpdatesRunning());

    type->startAsyncUpdates();
    type->startAsyncUpdates();
    type->stopAsyncUpdates();
    EXPECT_TRUE (type->areUpdatesRunning());
    type->stopAsyncUpdates();
    EXPECT_FALSE (type->areUpdatesRunning());

    ParameterPtr p (type->createParameter ("p"));
    RecordingListener listener;
    p->addListener (&listener, false);
    type->enqueueChangedParameter (p.get());
    pumpMessagesFor (60);
    EXPECT_EQ (listener.calls, 0);
    EXPECT_EQ (type->getNumQueuedChanges(), 1);

    type->startAsyncUpdates();
    EXPECT_TRUE (type->areUpdatesRunning());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.calls == 1; }));

    // A cleared queue delivers nothing.
    type->enqueueChangedParameter (p.get());
    type->clearQueue();
    pumpMessagesFor (60);
    EXPECT_EQ (listener.calls, 1);
    type->stopAsyncUpdates();
    p->removeListener (&listener, false);
}

TEST (ParameterType, ScopeInformsEachChangedParameterOnceInReverseOrder)
{
    ParameterPtr parameters[] = { makeFloatParameter ("p1"), makeFloatParameter ("p2"),
                                  makeFloatParameter ("p3"), makeFloatParameter ("unchanged") };
    juce::StringArray order;
    RecordingListener listener;
    listener.onChange = [&] (ParameterPtr p) { order.add (p->getName()); };

    auto* originalStrategy = parameters[0]->getChangeStrategy();

    for (auto& p : parameters)
        p->addListener (&listener, true);

    {
        PostponedUpdateScope scope;

        for (auto& p : parameters)
            scope.addParameter (p.get());

        for (int i = 0; i < 3; ++i)
        {
            parameters[i]->getValue()->setFloat (1.0);
            parameters[i]->getValue()->setFloat (2.0);
        }

        EXPECT_TRUE (order.isEmpty());
        EXPECT_NE (parameters[0]->getChangeStrategy(), originalStrategy);
    }

    EXPECT_EQ (order, juce::StringArray ({ "p3", "p2", "p1" }));
    EXPECT_EQ (parameters[0]->getChangeStrategy(), originalStrategy);

    for (auto& p : parameters)
        p->removeListener (&listener, true);
}

TEST (ParameterType, OtherStrategies)
{
    auto p = makeFloatParameter();
    RecordingListener listener;
    p->addListener (&listener, true);

    p->setChangeStrategy (new IgnoreUpdatesStrategy (p.get()));
    p->getValue()->setFloat (1.0);
    EXPECT_EQ (listener.calls, 0);

    // Informs on every tick, changed or not, and not on change.
    p->setChangeStrategy (new TimerUpdateStrategy (p.get(), 100));
    p->getValue()->setFloat (2.0);
    EXPECT_EQ (listener.calls, 0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.calls >= 2; }));

    p->setChangeStrategy (new InformOnChangeStrategy (p.get()));
    const auto ticks = listener.calls.load();
    p->getValue()->setFloat (3.0);
    EXPECT_EQ (listener.calls, ticks + 1);
    p->removeListener (&listener, true);
}

TEST (ParameterType, PollingThreadInformsPendingParameters)
{
    auto* poller = AbstractParameter::AsyncInformThread::getInstance();
    ASSERT_NE (poller, nullptr);
    EXPECT_EQ (AbstractParameter::AsyncInformThread::getInstance(), poller);

    auto p = makeFloatParameter();
    auto* parameter = static_cast<AbstractParameter*> (p.get());
    RecordingListener listener;
    std::atomic<bool> onPoller { false };
    listener.onChange = [&] (ParameterPtr) { onPoller = poller->isThisThread(); };
    p->addListener (&listener, true);

    poller->registerParameter (parameter);
    parameter->setAsyncInformPending();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.calls == 1; }));
    EXPECT_TRUE (onPoller);
    EXPECT_FALSE (poller->informPendingParameters());

    poller->unregisterParameter (parameter);
    p->removeListener (&listener, true);
}
