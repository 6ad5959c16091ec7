#pragma once

#include "audio/engine/PreparedSample.h"

#include "params/Controllables.h"
#include "params/ParameterHandles.h"
#include "params/ShortcutValues.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class SamplePoolManager;
class SamplePreparationJob;

/**
    Receives the outcome of a job on the preparation thread, once, after the job's work.

    A job whose callback is not a juce::ReferenceCountedObject owns it and deletes it; a
    reference-counted callback is kept alive by the job instead while the job is queued or running.
*/
class SamplePreparationCallback
{
public:
    virtual ~SamplePreparationCallback() = default;

    /** The job's result sample (may be null) and result code (0 success). Preparation thread. */
    virtual void jobFinished (PreparedSample::Ptr sample, int result) = 0;
};

/**
    A piece of slow work on samples that runs on the preparation thread: a due time (milliseconds
    since 1970; the job runs only once that millisecond has passed), a result code, an optional
    callback and the result sample.
*/
class SamplePreparationJob : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SamplePreparationJob>;

    /** Due now, result 0, no sample. The callback may be null. */
    explicit SamplePreparationJob (SamplePreparationCallback* callback);

    /** Deletes a callback that is not reference-counted; drops the result sample. */
    ~SamplePreparationJob() override;

    /** work, then stores the result code and marks the job done; returns the result code. */
    virtual int run (SamplePoolManager* pool);

    /** The job's work on the preparation thread; 0 is success. */
    virtual int work (SamplePoolManager* pool) = 0;

    /** The job's share of the queue progress. */
    virtual int getWeight() = 0;

    /** Whether work may run on one of the thread's workers beside other such jobs: work that
        touches only the job's own objects, the pool (which locks itself) and files. The
        callback still runs on the preparation thread. False by default. */
    virtual bool runsOnWorker() const { return false; }

    juce::int64 getDueTime() const noexcept { return dueTime.load(); }
    void setDueTime (juce::int64 millisecondsSince1970) noexcept { dueTime = millisecondsSince1970; }
    bool isDone() const noexcept { return done.load(); }
    int getResultCode() const noexcept { return resultCode.load(); }
    SamplePreparationCallback* getCallback() const noexcept { return callback; }

    /** A new reference to the result sample, or null. */
    PreparedSample::Ptr getResultSample() const { return resultSample; }

protected:
    /** Replaces the callback (the old one is deleted when the job owned it). */
    void setCallback (SamplePreparationCallback* newCallback);

    PreparedSample::Ptr resultSample;

private:
    friend class SamplePreparationThread;

    std::atomic<juce::int64> dueTime;
    std::atomic<bool> done { false };
    std::atomic<int> resultCode { 0 };
    SamplePreparationCallback* callback = nullptr;
    bool onWorker = false; // under the thread's job lock: work handed to a worker, not yet removed

    // Keeps a reference-counted callback alive while the job is queued or running.
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> callbackHold;

    JUCE_DECLARE_NON_COPYABLE (SamplePreparationJob)
};

/**
    The thread "VelorinSamplePreparer" that runs the engine's sample jobs, oldest due job first, and
    publishes the queue's progress as "jobQueueProgress" (value of maximum: the share done since the
    queue was last empty).

    Jobs whose work can run beside others (runsOnWorker: loads, cache lookups, renders) are handed
    to a pool of worker threads "VelorinSampleWorker", one per processor the program may run on;
    the others run on this thread. Jobs start in queue order as far as a worker (or this thread)
    is free for them; every callback runs on this thread, one at a time, after its job's work,
    in the order the works end; a job stays queued (and counted in the progress) until its
    callback has run.

    addJob may be called from any thread except the audio thread (it takes the job lock and informs
    the progress listeners). The audio thread hands samples it must let go of to retireSample,
    which is lock- and allocation-free; the thread releases them (writing rendered ones to the disk
    cache when it drops their last reference).

    Stopping: stop() sets the exit flag, wakes the thread and waits for the jobs in progress (on
    this thread and on the workers) to end and call back; the thread is never killed.
*/
class SamplePreparationThread : public juce::Thread, public kvoxControllableLib::BasicControllable
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SamplePreparationThread>;

    /** Makes the progress parameter; does not start the thread. workers: threads for the jobs
        that run on workers (0: all on this thread; -1: one per processor the program may use).
        They are started and stopped by run. */
    explicit SamplePreparationThread (SamplePoolManager* pool, int workers = -1);

    /** Stops the thread, then releases the queued jobs and the retired samples. */
    ~SamplePreparationThread() override;

    void run() override;

    /** The first queued job that is due (due time strictly before now) and not at work on a
        worker, left in the queue. */
    virtual SamplePreparationJob::Ptr getNextJob();

    /** How long the thread sleeps when no job is due at nowMs: until the first queued job falls
        due (a job made this millisecond runs in the next), at most idleWaitMs. So a job that a
        running job queues (a load after a cache lookup, a render after a load) runs a millisecond
        later, not a whole idle period later. New jobs also wake the thread. */
    int getIdleWaitMs (juce::int64 nowMs) const;

    /** Queues the job at the front or the back; nothing happens when it is already queued. */
    virtual void addJob (SamplePreparationJob* job, bool atFront);

    /** Takes the job out of the queue and updates the progress. */
    virtual void removeJob (SamplePreparationJob* job);

    /** Asks the thread to exit, wakes it and waits until it has ended. */
    void stop();

    /** Lets go of the jobs still queued (and what their callbacks hold, such as a loop's sample
        source) without running them. After stop, so that owners can be released in order. */
    void releaseQueuedJobs();

    /** Moves the reference out of sample into the retire queue; false (sample untouched) when the
        queue is full or another thread is writing to it this moment. Lock- and allocation-free,
        never waits: the audio thread's way to let go of a sample. Any thread may call it; on the
        preparation thread itself the sample is released at once. */
    bool retireSample (PreparedSample::Ptr& sample) noexcept;

    /** Jobs in the queue, the running one included. */
    int getNumQueuedJobs() const;

    /** A new reference to "jobQueueProgress". */
    kvoxControllableAPI::ParameterPtr getJobQueueProgressParameter();

    /** The worker threads run starts. */
    int getNumWorkers() const noexcept { return numWorkers; }

    /** The processors this program may run on (its affinity where the system tells it). */
    static int getNumUsableProcessors();

    static constexpr const char* threadName = "VelorinSamplePreparer";
    static constexpr const char* workerName = "VelorinSampleWorker";

private:
    class Worker;

    void updateProgress();
    void runJob (SamplePreparationJob& job);
    void releaseRetiredSamples();

    /** The first due job that can start now: one for this thread, or (with idle a free worker)
        one for a worker (forWorker), which is then marked as at work. */
    SamplePreparationJob::Ptr takeStartableJob (Worker* idle, bool& forWorker);

    /** Whether the job's work goes to a worker. */
    bool goesToWorker (const SamplePreparationJob& job) const;

    /** getIdleWaitMs, leaving out the jobs for the workers when none is free. */
    int idleWaitFor (juce::int64 nowMs, bool workerFree) const;

    /** Calls the callbacks of the jobs the workers finished and takes those jobs out. */
    void deliverFinishedJobs();

    /** Stops the workers after their jobs (run's end). */
    void stopWorkers();

    static constexpr int retireCapacity = 1024;

public:
    static constexpr int idleWaitMs = 100;

private:

    SamplePoolManager* const pool;
    const int numWorkers;
    juce::CriticalSection jobLock;

    std::vector<std::unique_ptr<Worker>> workers; // this thread's own (made and ended by run)
    juce::CriticalSection finishedLock;
    juce::ReferenceCountedArray<SamplePreparationJob> finished; // works ended, callbacks due
    juce::ReferenceCountedArray<SamplePreparationJob> queue;

    kvoxControllableHandle::IntParamDefHandle progress { "jobQueueProgress" };
    kvoxControllableLib::IntShortcutValue progressValue, progressMaximum;

    juce::AbstractFifo retireFifo { retireCapacity };
    PreparedSample* retired[retireCapacity] {};
    std::atomic<bool> retireWriting { false }; // the fifo takes one writer at a time

    JUCE_DECLARE_NON_COPYABLE (SamplePreparationThread)
};
