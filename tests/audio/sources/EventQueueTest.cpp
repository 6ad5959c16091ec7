/*
 * These tests place events at chosen times, move a timeline and ask its queue for the next due
 * event, then check what comes back along with the scan index and the timeline's change count. The
 * two timelines and the time-to-text converter are also checked without a queue. Every queue is
 * built with nullptr and driven through the timeline it returns itself. The last test depends on
 * call order: prefetching offers nothing until a scan has found events ahead.
 */
#include "SourcesTestSupport.h"

#include "params/ParameterValues.h"

#include <chrono>
#include <future>

using namespace velorin::test;

namespace
{
using EventRef = juce::ReferenceCountedObjectPtr<LoggingEvent>;

/** The next due event and its offset, the reference given back at once. */
std::pair<AbstractAudioEvent*, int> nextDue (AudioEventQueue& queue)
{
    AudioEventPtr event;
    int offset = 0;
    queue.getNextDueEvent (event, offset);
    // The raw pointer is read while the reference is still held. It stays usable after the release
    // only because the callers keep their own reference to each event.
    auto* raw = event.get();
    queue.releaseEvent (event);
    return { raw, offset };
}
} // namespace

TEST (SampleEventTimeline, DueAndDistanceAroundTheCurrentTime)
{
    AudioEventTimelinePtr timeline (new SampleEventTimeline());
    timeline->setCurrentTime (100.0);

    struct Case
    {
        double time;
        bool due;
        int samples;
    };

    // The distance is cut toward zero, not floored: 97.3 - 100 = -2.7 gives -2. So 99.5 has a
    // distance of 0 and yet is not due, which means a distance of 0 alone does not tell whether an
    // event is due.
    for (const auto& c : { Case { 100.0, true, 0 }, Case { 99.5, false, 0 }, Case { 102.7, true, 2 },
                           Case { 97.3, false, -2 } })
    {
        EXPECT_EQ (timeline->isDue (c.time, nullptr), c.due) << c.time;
        EXPECT_EQ (timeline->samplesUntil (c.time), c.samples) << c.time;
    }
}

TEST (SampleEventTimeline, BackwardTimeRestartsTheScanAndEveryChangeCounts)
{
    AudioEventQueuePtr queue (new AudioEventQueue (nullptr));
    auto* timeline = queue->getTimeline();
    EventRef early (new LoggingEvent (0, 10.0)), late (new LoggingEvent (0, 600.0));
    queue->addEvent (early.get());
    queue->addEvent (late.get());

    timeline->setCurrentTime (500.0);
    // At 500 the event at 10 is already past, so the scan steps over it and stops at sorted index
    // 1, although that event still lies 100 samples ahead.
    EXPECT_EQ (nextDue (*queue).first, late.get());
    EXPECT_EQ (queue->getScanIndex(), 1);
    const auto countAt500 = timeline->getChangeCount().load();

    // Set through the parameter, as any other part of the system would.
    timeline->getCurrentTimeParameter()->getValue()->setFloat (200.0);
    EXPECT_EQ (queue->getScanIndex(), -1) << "a backward jump restarts the scan";
    EXPECT_EQ (timeline->getChangeCount().load(), countAt500 + 1);

    // Scanning again from 200 puts the index back on 1. Without this the forward move below would
    // start from -1 and could not show that the index is kept.
    EXPECT_EQ (nextDue (*queue).first, late.get());
    timeline->setCurrentTime (500.0);
    EXPECT_EQ (queue->getScanIndex(), 1) << "a forward move does not restart the scan";
    EXPECT_EQ (timeline->getChangeCount().load(), countAt500 + 2);

    const auto before = timeline->getChangeCount().load();
    timeline->advance (0);
    EXPECT_EQ (timeline->getChangeCount().load(), before) << "advancing by 0 is no change";
}

TEST (SampleEventTimeline, ChangesCountAndReachTheOtherListenersWhetherOrNotTheTimelineListensAlone)
{
    struct CountingListener : kvoxControllableAPI::ParameterChangeListener
    {
        void parameterChanged (ParameterPtr) override { ++calls; }
        int calls = 0;
    };

    // Alone, the timeline takes its changes itself; beside another listener, through the list.
    for (bool otherListener : { false, true })
    {
        // A fresh queue for each pass keeps the scan index and change count of one pass out of the
        // other.
        AudioEventQueuePtr queue (new AudioEventQueue (nullptr));
        auto* timeline = queue->getTimeline();
        CountingListener listener;

        if (otherListener)
            timeline->getCurrentTimeParameter()->addListener (&listener, true);

        EventRef late (new LoggingEvent (0, 600.0));
        queue->addEvent (late.get());
        timeline->setCurrentTime (500.0);
        EXPECT_EQ (nextDue (*queue).first, late.get());
        const auto before = timeline->getChangeCount().load();

        timeline->advance (10);
        timeline->advance (0);
        EXPECT_EQ (timeline->getChangeCount().load(), before + 1) << otherListener;
        EXPECT_EQ (queue->getScanIndex(), 0) << "a forward move does not restart the scan";

        timeline->setCurrentTime (100.0);
        EXPECT_EQ (timeline->getChangeCount().load(), before + 2) << otherListener;
        EXPECT_EQ (queue->getScanIndex(), -1) << "a backward jump restarts the scan";
        // The listener was added before the first move, so it hears 500, 510 and 100. The advance
        // by 0 sends nothing.
        EXPECT_EQ (listener.calls, otherListener ? 3 : 0);

        // The listener lives on the stack and is destroyed before the queue, so it has to leave
        // the parameter's list first.
        if (otherListener)
            timeline->getCurrentTimeParameter()->removeListener (&listener, true);
    }
}

TEST (ContinuosSecondsTimeline, RoundsToWholeSamplesAndCountsEveryAdvance)
{
    juce::ReferenceCountedObjectPtr<ContinuosSecondsTimeline> timeline (new ContinuosSecondsTimeline());

    EXPECT_EQ (timeline->timeToSamples (0.5), 22050);
    EXPECT_DOUBLE_EQ (timeline->getTimePerSample(), 1.0 / 44100.0);

    // At 44100 samples per second this is 0.441 of a sample, which rounds to sample 0.
    timeline->setCurrentTime (0.00001);
    EXPECT_EQ (timeline->getCurrentTime(), 0.0) << "stored as the time of sample 0";

    timeline->setCurrentTime (1.0);
    // Half a sample before 1.0 is position 44099.5, which rounds to 44100 and is due. One and a
    // half halves before it is 44099.25, which rounds to 44099 and is not.
    const double halfSample = 1.0 / 88200.0;
    EXPECT_TRUE (timeline->isDue (1.0 - halfSample, nullptr));
    EXPECT_FALSE (timeline->isDue (1.0 - 1.5 * halfSample, nullptr));

    const auto before = timeline->getChangeCount().load();
    timeline->advance (0);
    // Unlike the sample timeline, this one counts an advance by 0 as a change.
    EXPECT_EQ (timeline->getChangeCount().load(), before + 1);

    timeline->advance (22050);
    EXPECT_EQ (timeline->getCurrentTime(), 1.5);
    EXPECT_EQ (timeline->samplesUntil (1.51), 441);
    EXPECT_EQ (timeline->getCurrentTimeParameter()->getValue()->getString(), "  0:01.50");
    EXPECT_FALSE (timeline->getSampleRateParameter()->isTransient());
}

TEST (DefaultTimeConverter, MinutesSecondsAndHundredths)
{
    // Minutes are padded with spaces to three places and grow beyond that when needed, as 60000
    // seconds are 1000 minutes. Negative times are shown as zero.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "  0:00.00" }, { 65.25, "  1:05.25" }, { 600.5, " 10:00.50" }, { 6000.0, "100:00.00" },
        { 60000.0, "1000:00.00" }, { -3.0, "  0:00.00" },
    };

    DefaultTimeConverter converter;

    for (const auto& [seconds, text] : cases)
    {
        juce::String out;
        EXPECT_EQ (converter.doubleToString (seconds, out), 0);
        EXPECT_EQ (out, text) << seconds;
    }
}

TEST (AudioEventQueue, SortsByTimeThenHigherPriority)
{
    AudioEventQueuePtr queue (new AudioEventQueue (nullptr));
    EventRef a (new LoggingEvent (0, 100.0)), b (new LoggingEvent (5, 100.0)), c (new LoggingEvent (0, 50.0));

    for (auto* e : { a.get(), b.get(), c.get() })
        queue->addEvent (e);

    ASSERT_EQ (queue->getNumEvents(), 3);
    EXPECT_EQ (queue->getEvent (0).get(), c.get());
    EXPECT_EQ (queue->getEvent (1).get(), b.get());
    EXPECT_EQ (queue->getEvent (2).get(), a.get());
    EXPECT_EQ (compareEvents (b.get(), a.get()), -1);
    EXPECT_EQ (compareEvents (a.get(), a.get()), 0);

    // Moving an event re-sorts and restarts the scan.
    nextDue (*queue);
    // The scan just above moved the index off -1, so finding -1 again shows the effect of the new
    // time. The order is now b, a, c.
    c->setTime (200.0);
    EXPECT_EQ (queue->getScanIndex(), -1);
    EXPECT_EQ (queue->getEvent (2).get(), c.get());
}

TEST (AudioEventQueue, SameSampleEventsFireOnceEachInPriorityOrder)
{
    AudioEventQueuePtr queue (new AudioEventQueue (nullptr));
    // The inactive event has the highest priority, so it would come first if the scan did not skip
    // it.
    EventRef low (new LoggingEvent (1, 0.0)), high (new LoggingEvent (2, 0.0)), inactive (new LoggingEvent (9, 0.0));
    inactive->setActive (false);

    for (auto* e : { low.get(), high.get(), inactive.get() })
        queue->addEvent (e);

    auto first = nextDue (*queue);
    EXPECT_EQ (first.first, high.get()) << "the inactive event is skipped";
    EXPECT_EQ (first.second, 0);
    first.first->fire();

    auto second = nextDue (*queue);
    EXPECT_EQ (second.first, low.get());
    second.first->fire();

    EXPECT_EQ (nextDue (*queue).first, nullptr) << "each fires once at one position";

    queue->getTimeline()->advance (1);
    // Time ends at the position where both events already fired. What lets them fire again is that
    // it changed in between, not that its value differs.
    queue->getTimeline()->setCurrentTime (0.0);
    EXPECT_EQ (nextDue (*queue).first, high.get()) << "after time moved they may fire again";
}

TEST (AudioEventQueue, EmptyAndRemovedEventsAndTheReferenceItHolds)
{
    AudioEventQueuePtr queue (new AudioEventQueue (nullptr));
    // The helper starts its offset at 0, so the -1 comes from the queue.
    EXPECT_EQ (nextDue (*queue), std::make_pair ((AbstractAudioEvent*) nullptr, -1));

    EventRef event (new LoggingEvent (0, 4.0));
    queue->addEvent (event.get());
    queue->addEvent (event.get());
    EXPECT_EQ (queue->getNumEvents(), 1) << "an event is held once";
    // One reference is the test's own and one is the queue's; the second add took no further one.
    EXPECT_EQ (event->getReferenceCount(), 2);
    EXPECT_EQ (event->getQueue(), queue.get());

    queue->removeEvent (event.get());
    EXPECT_EQ (event->getQueue(), nullptr);
    EXPECT_EQ (event->getReferenceCount(), 1);

    event->fire();
    EXPECT_EQ (event->performCount, 0) << "an event in no queue does nothing when fired";

    // Removing an event held by another queue leaves it there.
    AudioEventQueuePtr other (new AudioEventQueue (nullptr));
    other->addEvent (event.get());
    queue->removeEvent (event.get());
    EXPECT_EQ (event->getQueue(), other.get());
}

TEST (AudioEventQueue, PrefetchIsOfferedForTheBlockHoldingTheNextEventAndGivesTheLockBack)
{
    struct DepthEvent : LoggingEvent
    {
        using LoggingEvent::LoggingEvent;
        void prefetch (int depth) noexcept override { depths.push_back (depth); }
        std::vector<int> depths;
    };

    AudioEventQueuePtr queue (new AudioEventQueue (nullptr));
    juce::ReferenceCountedObjectPtr<DepthEvent> first (new DepthEvent (0, 200.0)), second (new DepthEvent (0, 210.0));
    // Room is reserved up front so that recording a few depths in the noexcept override needs no
    // allocation, which could throw and end the program.
    first->depths.reserve (16);
    second->depths.reserve (16);
    queue->addEvent (first.get());
    queue->addEvent (second.get());

    const AudioEventQueue* queues[] = { queue.get() };
    const auto prefetch = [&] (int numSamples) { AudioEventQueue::prefetchDueEvents (queues, 1, numSamples); };

    prefetch (128);
    EXPECT_TRUE (first->depths.empty()) << "no scan yet";

    // A block of 128 samples from 0: the events lie 72 and 82 samples into the next one.
    AudioEventPtr event;
    int offset = 0;
    // The block ends at 128, before both events, so none is returned. The call is still needed, as
    // this scan is what the prefetch below works from.
    queue->getNextDueEvent (event, offset, 128);
    EXPECT_EQ (event, nullptr);
    // The next block starts at 128, and 64 samples from there reach only 192, short of the event
    // at 200.
    prefetch (64);
    EXPECT_TRUE (first->depths.empty()) << "not within a block of 64";

    prefetch (128);
    // A single call offers each event the depths 0 to 3, in rising order.
    EXPECT_EQ (first->depths, (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ (second->depths, first->depths);

    // The lock is free again for the other threads.
    auto edit = std::async (std::launch::async, [&] { return queue->getNumEvents(); });
    ASSERT_EQ (edit.wait_for (std::chrono::seconds (5)), std::future_status::ready);
    EXPECT_EQ (edit.get(), 2);

    // Past every event the scan finds nothing ahead, and nothing is offered.
    queue->getTimeline()->advance (300);
    queue->getNextDueEvent (event, offset, 128);
    EXPECT_EQ (event, nullptr);
    // Dropping the depths recorded earlier makes the last check speak only for the final call.
    first->depths.clear();
    prefetch (128);
    EXPECT_TRUE (first->depths.empty());
}
