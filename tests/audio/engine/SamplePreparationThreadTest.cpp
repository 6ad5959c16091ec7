#include "audio/engine/SamplePreparationJobs.h"
#include "audio/engine/SamplePreparationThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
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

namespace
{
/** A job for the workers that can be held inside its work until the test lets it go, and that
    records the threads of its work and its callback and the order of the callbacks. */
class WorkerJob : public SamplePreparationJob, public SamplePreparationCallback
{
public:
    WorkerJob (int jobId, std::vector<int>& order, juce::CriticalSection& orderLock, bool onWorkers = true)
        : SamplePreparationJob (nullptr), id (jobId), callbackOrder (order), lock (orderLock), forWorkers (onWorkers)
    {
        setCallback (this);
        release.signal(); // free to finish unless the test holds it
    }

    ~WorkerJob() override { setCallback (nullptr); }

    int work (SamplePoolManager*) override
    {
        workThread = currentThreadName();
        started.signal();
        release.wait (10000);
        ++runs;
        return id;
    }

    int getWeight() override { return 20; }
    bool runsOnWorker() const override { return forWorkers; }

    void jobFinished (PreparedSample::Ptr, int result) override
    {
        callbackThread = currentThreadName();
        finishedResult = result;
        {
            const juce::ScopedLock sl (lock);
            callbackOrder.push_back (id);
        }
        finished.signal();
    }

    /** Holds the next work until let go. */
    void hold() { release.reset(); }
    void letGo() { release.signal(); }

    static juce::String currentThreadName()
    {
        auto* thread = juce::Thread::getCurrentThread();
        return thread != nullptr ? thread->getThreadName() : juce::String();
    }

    const int id;
    std::atomic<int> runs { 0 };
    std::atomic<int> finishedResult { -1 };
    juce::String workThread, callbackThread;
    juce::WaitableEvent started, finished, release { true };

private:
    std::vector<int>& callbackOrder;
    juce::CriticalSection& lock;
    const bool forWorkers;
};

using WorkerJobPtr = juce::ReferenceCountedObjectPtr<WorkerJob>;
} // namespace

TEST (SamplePreparationThread, WorkerJobsRunAtTheSameTimeAndCallBackOnThePreparationThread)
{
    constexpr int workers = 3;
    std::vector<int> order;
    juce::CriticalSection orderLock;
    SamplePreparationThread thread (nullptr, workers);
    EXPECT_EQ (thread.getNumWorkers(), workers);
    EXPECT_GE (SamplePreparationThread::getNumUsableProcessors(), 1);

    std::vector<WorkerJobPtr> jobs;

    for (int i = 0; i < workers; ++i)
    {
        jobs.push_back (new WorkerJob (i + 1, order, orderLock));
        jobs.back()->hold();
        thread.addJob (jobs.back().get(), false);
    }

    thread.startThread (juce::Thread::Priority::low);

    // All three are inside their work at once: none is let go before every one has started.
    for (auto& job : jobs)
        ASSERT_TRUE (job->started.wait (5000));

    auto progress = thread.getJobQueueProgressParameter();
    EXPECT_EQ (thread.getNumQueuedJobs(), workers); // at work, still queued and counted
    EXPECT_EQ (progress->getValue()->getInt(), 1);

    // A job at work is not queued again.
    thread.addJob (jobs[0].get(), true);
    EXPECT_EQ (thread.getNumQueuedJobs(), workers);
    EXPECT_EQ (thread.getNextJob(), nullptr);

    // Let them go in reverse: the callbacks follow the order the works end.
    for (int i = workers - 1; i >= 0; --i)
    {
        jobs[(size_t) i]->letGo();
        ASSERT_TRUE (jobs[(size_t) i]->finished.wait (5000));
    }

    thread.stop();

    for (auto& job : jobs)
    {
        EXPECT_EQ (job->runs.load(), 1);
        EXPECT_EQ (job->finishedResult.load(), job->id);
        EXPECT_EQ (job->workThread, SamplePreparationThread::workerName);
        EXPECT_EQ (job->callbackThread, SamplePreparationThread::threadName);
        EXPECT_EQ (job->getReferenceCount(), 1); // the queue let go of it
    }

    EXPECT_EQ (order, (std::vector<int> { 3, 2, 1 }));
    EXPECT_EQ (thread.getNumQueuedJobs(), 0);
    EXPECT_EQ (progress->getValue()->getInt(), 1);
    EXPECT_EQ (progress->getMaximum()->getInt(), 1);
}

TEST (SamplePreparationThread, WhileEveryWorkerIsBusyLaterJobsForThisThreadRunAndWorkerJobsWaitInOrder)
{
    std::vector<int> order;
    juce::CriticalSection orderLock;
    SamplePreparationThread thread (nullptr, 1);

    WorkerJobPtr busy (new WorkerJob (1, order, orderLock));
    WorkerJobPtr nextForWorker (new WorkerJob (2, order, orderLock));
    WorkerJobPtr lastForWorker (new WorkerJob (3, order, orderLock));
    WorkerJobPtr ownThread (new WorkerJob (4, order, orderLock, false));
    WorkerJobPtr front (new WorkerJob (5, order, orderLock, false));
    busy->hold();

    for (auto* job : { busy.get(), nextForWorker.get(), lastForWorker.get(), ownThread.get() })
        thread.addJob (job, false);

    thread.startThread (juce::Thread::Priority::low);
    ASSERT_TRUE (busy->started.wait (5000));

    // The worker is busy: the job for the preparation thread passes the two waiting for it, and
    // so does one queued at the front meanwhile.
    ASSERT_TRUE (ownThread->finished.wait (5000));
    thread.addJob (front.get(), true);
    ASSERT_TRUE (front->finished.wait (5000));
    EXPECT_EQ (nextForWorker->runs.load(), 0);

    busy->letGo();
    ASSERT_TRUE (lastForWorker->finished.wait (5000));
    thread.stop();

    EXPECT_EQ (order, (std::vector<int> { 4, 5, 1, 2, 3 }));
    EXPECT_EQ (ownThread->workThread, SamplePreparationThread::threadName);
    EXPECT_EQ (nextForWorker->workThread, SamplePreparationThread::workerName);
}

TEST (SamplePreparationThread, StoppingWaitsForTheWorkersJobsAndCallsThemBackButStartsNoMore)
{
    std::vector<int> order;
    juce::CriticalSection orderLock;
    WorkerJobPtr running (new WorkerJob (1, order, orderLock));
    WorkerJobPtr waiting (new WorkerJob (2, order, orderLock));

    {
        SamplePreparationThread thread (nullptr, 1);
        running->hold();
        thread.addJob (running.get(), false);
        thread.addJob (waiting.get(), false);
        thread.startThread (juce::Thread::Priority::low);
        ASSERT_TRUE (running->started.wait (5000));

        // Let the work go only once the stop is under way: stop must wait for it.
        thread.signalThreadShouldExit();
        std::thread letGo ([&] {
            juce::Thread::sleep (100);
            running->letGo();
        });
        thread.stop();
        letGo.join();

        EXPECT_EQ (running->runs.load(), 1);
        EXPECT_EQ (running->finishedResult.load(), 1); // called back before the thread ended
        EXPECT_EQ (waiting->runs.load(), 0);
        EXPECT_EQ (thread.getNumQueuedJobs(), 1);
    }

    // Destroying the thread let go of the job it never started.
    EXPECT_EQ (waiting->getReferenceCount(), 1);
    EXPECT_EQ (running->getReferenceCount(), 1);
    EXPECT_EQ (order, (std::vector<int> { 1 }));
}
