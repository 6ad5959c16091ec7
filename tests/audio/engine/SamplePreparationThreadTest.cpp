#include "audio/engine/SamplePreparationJobs.h"
#include "audio/engine/SamplePreparationThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace
{
/** A job that records where and how often it ran and what its callback heard. */
class RecordingJob : public SamplePreparationJob, public SamplePreparationCallback
{
public:
    explicit RecordingJob (int jobWeight = 20) : SamplePreparationJob (nullptr), weight (jobWeight) { setCallback (this); }
    ~RecordingJob() override { setCallback (nullptr); }

    int work (SamplePoolManager*) override
    {
        runs++;
        workThread = juce::Thread::getCurrentThread() != nullptr ? juce::Thread::getCurrentThread()->getThreadName() : "";
        return 7;
    }

    int getWeight() override { return weight; }

    void jobFinished (PreparedSample::Ptr, int result) override
    {
        finishedResult = result;
        finished.signal();
    }

    std::atomic<int> runs { 0 };
    juce::String workThread;
    std::atomic<int> finishedResult { -1 };
    juce::WaitableEvent finished;
    const int weight;
};

juce::int64 past() { return juce::Time::currentTimeMillis() - 1; }
} // namespace

TEST (SamplePreparationThread, ProgressCountsWeightsSinceTheQueueWasLastEmpty)
{
    SamplePreparationThread thread (nullptr); // not started: the test runs the jobs itself
    auto progress = thread.getJobQueueProgressParameter();
    auto value = [&] { return progress->getValue()->getInt(); };
    auto maximum = [&] { return progress->getMaximum()->getInt(); };

    EXPECT_EQ (progress->getName(), "jobQueueProgress");
    EXPECT_TRUE (progress->isTransient());
    EXPECT_EQ (value(), 1);
    EXPECT_EQ (maximum(), 1);

    // Two loads.
    EXPECT_EQ (LoadFromFileJob (nullptr, {}, nullptr).getWeight(), 20);
    SamplePreparationJob::Ptr first (new RecordingJob (20));
    SamplePreparationJob::Ptr second (new RecordingJob (20));
    thread.addJob (first.get(), false);
    thread.addJob (second.get(), false);
    EXPECT_EQ (maximum(), 41);
    EXPECT_EQ (value(), 1);

    // Queuing a queued job again changes nothing.
    thread.addJob (first.get(), true);
    EXPECT_EQ (thread.getNumQueuedJobs(), 2);
    EXPECT_EQ (maximum(), 41);

    first->setDueTime (past());
    second->setDueTime (past());
    auto next = thread.getNextJob();
    ASSERT_EQ (next, first);
    EXPECT_EQ (next->run (nullptr), 7);
    EXPECT_TRUE (next->isDone());
    thread.removeJob (next.get());
    EXPECT_EQ (value(), 21);
    EXPECT_EQ (maximum(), 41);

    thread.removeJob (second.get());
    EXPECT_EQ (value(), 1);
    EXPECT_EQ (maximum(), 1);
}

TEST (SamplePreparationThread, AJobWaitsForItsDueTimeAndFrontJobsComeFirst)
{
    SamplePreparationThread thread (nullptr);
    SamplePreparationJob::Ptr later (new RecordingJob()), due (new RecordingJob()), urgent (new RecordingJob (1));

    later->setDueTime (juce::Time::currentTimeMillis() + 3000);
    due->setDueTime (past());
    urgent->setDueTime (past());

    thread.addJob (later.get(), false);
    thread.addJob (due.get(), false);
    EXPECT_EQ (thread.getNextJob(), due); // the early job lets the later one pass

    thread.addJob (urgent.get(), true);
    EXPECT_EQ (thread.getNextJob(), urgent);

    thread.removeJob (urgent.get());
    thread.removeJob (due.get());
    EXPECT_EQ (thread.getNextJob(), nullptr); // only the job due in three seconds is left

    later->setDueTime (past());
    EXPECT_EQ (thread.getNextJob(), later);
}

TEST (SamplePreparationThread, WithNoJobDueItSleepsOnlyUntilTheNextOneFallsDue)
{
    // A job queued by a running job is made in the millisecond the thread looks again: it must
    // run a millisecond later, not after the whole idle period.
    const juce::int64 now = 1'000'000;
    const struct
    {
        std::vector<juce::int64> dueTimes;
        int expectedMs;
    } cases[] = {
        { {}, SamplePreparationThread::idleWaitMs },
        { { now }, 1 },
        { { now + 40 }, 41 },
        { { now + 3000 }, SamplePreparationThread::idleWaitMs },
        { { now + 3000, now + 5 }, 6 },
        { { now - 10 }, 1 },
    };

    for (const auto& c : cases)
    {
        SamplePreparationThread thread (nullptr);
        juce::ReferenceCountedArray<SamplePreparationJob> jobs;

        for (const auto due : c.dueTimes)
        {
            auto* job = jobs.add (new RecordingJob());
            job->setDueTime (due);
            thread.addJob (job, false);
        }

        EXPECT_EQ (thread.getIdleWaitMs (now), c.expectedMs) << c.dueTimes.size() << " jobs";
    }
}

TEST (SamplePreparationThread, RunsEachJobOnceOnItsOwnThreadAndCallsBackThere)
{
    SamplePreparationThread thread (nullptr);
    thread.startThread (juce::Thread::Priority::low);

    juce::ReferenceCountedObjectPtr<RecordingJob> job (new RecordingJob());
    thread.addJob (job.get(), false);
    ASSERT_TRUE (job->finished.wait (5000));

    thread.stop();
    EXPECT_EQ (job->runs.load(), 1);
    EXPECT_EQ (job->finishedResult.load(), 7);
    EXPECT_EQ (job->workThread, "VelorinSamplePreparer");
    EXPECT_EQ (thread.getNumQueuedJobs(), 0);
    EXPECT_EQ (job->getReferenceCount(), 1); // the queue let go of it
}

TEST (SamplePreparationThread, DestroyingTheThreadReleasesJobsNotYetRun)
{
    juce::ReferenceCountedObjectPtr<RecordingJob> job (new RecordingJob());

    {
        SamplePreparationThread thread (nullptr);
        thread.startThread (juce::Thread::Priority::low);
        job->setDueTime (juce::Time::currentTimeMillis() + 60000);
        thread.addJob (job.get(), false);
        EXPECT_EQ (job->getReferenceCount(), 2);
    }

    EXPECT_EQ (job->runs.load(), 0);
    EXPECT_EQ (job->getReferenceCount(), 1);
}

TEST (SamplePreparationThread, JobsKeepCountedCallbacksAliveWhileQueued)
{
    struct CountedCallback : public juce::ReferenceCountedObject, public SamplePreparationCallback
    {
        void jobFinished (PreparedSample::Ptr, int) override {}
    };

    struct PlainCallback : public SamplePreparationCallback
    {
        explicit PlainCallback (bool& flag) : deleted (flag) {}
        ~PlainCallback() override { deleted = true; }
        void jobFinished (PreparedSample::Ptr, int) override {}
        bool& deleted;
    };

    SamplePreparationThread thread (nullptr);
    juce::ReferenceCountedObjectPtr<CountedCallback> counted (new CountedCallback());
    SamplePreparationJob::Ptr job (new LoadFromFileJob (counted.get(), {}, nullptr));

    thread.addJob (job.get(), false);
    EXPECT_EQ (counted->getReferenceCount(), 2);
    thread.removeJob (job.get());
    EXPECT_EQ (counted->getReferenceCount(), 1);
    job = nullptr;
    EXPECT_EQ (counted->getReferenceCount(), 1); // a counted callback is never deleted by its job

    bool deleted = false;
    job = new LoadFromFileJob (new PlainCallback (deleted), {}, nullptr);
    EXPECT_FALSE (deleted);
    job = nullptr;
    EXPECT_TRUE (deleted); // a plain callback belongs to its job
}
