#include "audio/engine/SamplePreparationThread.h"

#include "audio/engine/SamplePreparationJobs.h"

#if JUCE_LINUX
 #include <sched.h>
#endif

//==============================================================================
SamplePreparationJob::SamplePreparationJob (SamplePreparationCallback* jobCallback)
    : dueTime (juce::Time::currentTimeMillis()), callback (jobCallback)
{
}

SamplePreparationJob::~SamplePreparationJob()
{
    setCallback (nullptr);
}

void SamplePreparationJob::setCallback (SamplePreparationCallback* newCallback)
{
    auto* old = callback;
    callback = newCallback;

    // A job that is its own callback, or a reference-counted callback, is not ours to delete.
    if (old != nullptr && old != newCallback && dynamic_cast<juce::ReferenceCountedObject*> (old) == nullptr)
        delete old;
}

int SamplePreparationJob::run (SamplePoolManager* pool)
{
    resultCode = work (pool);
    done = true;
    return resultCode;
}

//==============================================================================
/** Runs the work of the jobs the preparation thread hands it, one at a time, and gives each
    back to that thread for its callback. */
class SamplePreparationThread::Worker : public juce::Thread
{
public:
    explicit Worker (SamplePreparationThread& ownerThread) : juce::Thread (workerName), owner (ownerThread) {}

    /** Hands over a job; the worker must be idle. Preparation thread. */
    void assign (SamplePreparationJob::Ptr job)
    {
        {
            const juce::ScopedLock sl (lock);
            jassert (assigned == nullptr);
            assigned = std::move (job);
        }

        notify();
    }

    bool isIdle() const
    {
        const juce::ScopedLock sl (lock);
        return assigned == nullptr;
    }

    /** Ends after the job it holds, if any. */
    void stop()
    {
        signalThreadShouldExit();
        notify();
        waitForThreadToExit (-1);
    }

    void run() override
    {
        for (;;)
        {
            SamplePreparationJob::Ptr job;

            {
                const juce::ScopedLock sl (lock);
                job = assigned;
            }

            if (job == nullptr)
            {
                if (threadShouldExit())
                    return;

                wait (-1);
                continue;
            }

            job->run (owner.pool);

            {
                const juce::ScopedLock sl (lock);
                assigned = nullptr;
            }

            // The finished list keeps the job alive: whatever it frees goes on the preparation
            // thread, never here.
            {
                const juce::ScopedLock sl (owner.finishedLock);
                owner.finished.add (job.get());
            }

            job = nullptr;
            owner.notify();
        }
    }

private:
    SamplePreparationThread& owner;
    juce::CriticalSection lock;
    SamplePreparationJob::Ptr assigned;
};

//==============================================================================
SamplePreparationThread::SamplePreparationThread (SamplePoolManager* owningPool, int workerThreads)
    : juce::Thread (threadName), pool (owningPool),
      numWorkers (workerThreads >= 0 ? workerThreads : getNumUsableProcessors())
{
    progress.defaultValue.set (1);
    progress.minimum.set (0);
    progress.maximum.set (1);
    progress.value.set (1);
    addParameter (progress.def, true);

    progressValue.attachTo (progress.def->getValue());
    progressMaximum.attachTo (progress.def->getMaximum());
}

SamplePreparationThread::~SamplePreparationThread()
{
    stop();
    releaseQueuedJobs();
    releaseRetiredSamples();
}

void SamplePreparationThread::releaseQueuedJobs()
{
    juce::ReferenceCountedArray<SamplePreparationJob> released;
    {
        const juce::ScopedLock sl (jobLock);

        for (auto* job : queue)
        {
            job->callbackHold = nullptr;
            job->onWorker = false;
        }

        released.swapWith (queue);
    }
    // The jobs (and what they hold) go outside the lock.
}

void SamplePreparationThread::stop()
{
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
}

void SamplePreparationThread::run()
{
    workers.clear();

    for (int i = 0; i < numWorkers; ++i)
    {
        workers.push_back (std::make_unique<Worker> (*this));
        workers.back()->startThread (juce::Thread::Priority::low);
    }

    while (! threadShouldExit())
    {
        releaseRetiredSamples();
        deliverFinishedJobs();

        Worker* idle = nullptr;

        for (auto& worker : workers)
            if (worker->isIdle())
            {
                idle = worker.get();
                break;
            }

        bool forWorker = false;

        if (auto job = takeStartableJob (idle, forWorker))
        {
            if (forWorker)
                idle->assign (std::move (job));
            else
                runJob (*job);
        }
        else
        {
            // A worker that ends its job wakes this thread, as a new job does.
            wait (idleWaitFor (juce::Time::currentTimeMillis(), idle != nullptr));
        }
    }

    stopWorkers();
    deliverFinishedJobs();
}

void SamplePreparationThread::stopWorkers()
{
    for (auto& worker : workers)
        worker->stop();

    workers.clear();
}

void SamplePreparationThread::deliverFinishedJobs()
{
    juce::ReferenceCountedArray<SamplePreparationJob> done;

    {
        const juce::ScopedLock sl (finishedLock);
        done.swapWith (finished);
    }

    for (auto* job : done)
    {
        if (auto* callback = job->getCallback())
            callback->jobFinished (job->getResultSample(), job->getResultCode());

        removeJob (job);
    }
}

bool SamplePreparationThread::goesToWorker (const SamplePreparationJob& job) const
{
    return numWorkers > 0 && job.runsOnWorker();
}

SamplePreparationJob::Ptr SamplePreparationThread::takeStartableJob (Worker* idle, bool& forWorker)
{
    const juce::ScopedLock sl (jobLock);
    const auto now = juce::Time::currentTimeMillis();
    forWorker = false;

    for (auto* job : queue)
    {
        if (job->onWorker || job->getDueTime() >= now)
            continue;

        if (! goesToWorker (*job))
            return job;

        // A due job for the workers lets the jobs behind it pass while every worker is busy.
        if (idle != nullptr)
        {
            job->onWorker = true;
            forWorker = true;
            return job;
        }
    }

    return nullptr;
}

void SamplePreparationThread::runJob (SamplePreparationJob& job)
{
    job.run (pool);

    if (auto* callback = job.getCallback())
        callback->jobFinished (job.getResultSample(), job.getResultCode());

    removeJob (&job);
}

SamplePreparationJob::Ptr SamplePreparationThread::getNextJob()
{
    const juce::ScopedLock sl (jobLock);
    const auto now = juce::Time::currentTimeMillis();

    for (auto* job : queue)
        if (! job->onWorker && job->getDueTime() < now)
            return job;

    return nullptr;
}

int SamplePreparationThread::getIdleWaitMs (juce::int64 nowMs) const
{
    return idleWaitFor (nowMs, true);
}

int SamplePreparationThread::idleWaitFor (juce::int64 nowMs, bool workerFree) const
{
    const juce::ScopedLock sl (jobLock);
    juce::int64 wait = idleWaitMs;

    // A job runs once its due time lies strictly before the current millisecond. Jobs at work,
    // and jobs for the workers while none is free, wait for a worker's wake-up instead.
    for (auto* job : queue)
        if (! job->onWorker && (workerFree || ! goesToWorker (*job)))
            wait = juce::jmin (wait, job->getDueTime() + 1 - nowMs);

    return (int) juce::jmax ((juce::int64) 1, wait);
}

int SamplePreparationThread::getNumUsableProcessors()
{
   #if JUCE_LINUX
    cpu_set_t usable;
    CPU_ZERO (&usable);

    if (sched_getaffinity (0, sizeof (usable), &usable) == 0)
        return juce::jmax (1, CPU_COUNT (&usable));
   #endif

    return juce::jmax (1, juce::SystemStats::getNumCpus());
}

void SamplePreparationThread::addJob (SamplePreparationJob* job, bool atFront)
{
    if (job == nullptr)
        return;

    {
        const juce::ScopedLock sl (jobLock);

        if (queue.contains (job))
            return;

        queue.insert (atFront ? 0 : -1, job);

        if (auto* counted = dynamic_cast<juce::ReferenceCountedObject*> (job->getCallback()))
            if (counted != job)
                job->callbackHold = counted;

        progressMaximum.set (progressMaximum.get() + job->getWeight());
        updateProgress();
    }

    notify();
}

void SamplePreparationThread::removeJob (SamplePreparationJob* job)
{
    // The callback (a loop's sample source, say) may go with the hold: release it outside the lock.
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> hold;
    SamplePreparationJob::Ptr keep (job);

    const juce::ScopedLock sl (jobLock);

    const int index = queue.indexOf (job);

    if (index < 0)
        return;

    hold = std::move (job->callbackHold);
    job->onWorker = false;
    queue.remove (index);

    if (queue.isEmpty())
    {
        progressMaximum.set (1);
        progressValue.set (1);
    }
    else
    {
        updateProgress();
    }
}

void SamplePreparationThread::updateProgress()
{
    int pending = 0;

    for (auto* job : queue)
        pending += job->getWeight();

    progressValue.set (progressMaximum.get() - pending);
}

int SamplePreparationThread::getNumQueuedJobs() const
{
    const juce::ScopedLock sl (jobLock);
    return queue.size();
}

kvoxControllableAPI::ParameterPtr SamplePreparationThread::getJobQueueProgressParameter()
{
    return kvoxControllableAPI::ParameterPtr (progress.def);
}

bool SamplePreparationThread::retireSample (PreparedSample::Ptr& sample) noexcept
{
    if (sample == nullptr)
        return true;

    // A delivery on this thread lets go of the sample it replaces here and now.
    if (juce::Thread::getCurrentThreadId() == getThreadId())
    {
        ReleaseSampleJob::releaseSample (pool, std::move (sample));
        sample = nullptr;
        return true;
    }

    // Swaps on the audio thread and deliveries on other threads may retire at the same moment;
    // the fifo is safe for one writer, so a second one backs off instead of waiting.
    if (retireWriting.exchange (true, std::memory_order_acquire))
        return false;

    bool written = false;

    {
        const auto scope = retireFifo.write (1); // committed when it goes out of scope
        written = scope.blockSize1 + scope.blockSize2 >= 1;

        if (written)
        {
            // The queue takes over the reference the pointer held.
            auto* raw = sample.get();
            raw->incReferenceCount();
            retired[scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2] = raw;
        }
    }

    retireWriting.store (false, std::memory_order_release);

    if (written)
        sample = nullptr; // not the last reference: the queue holds one

    return written;
}

void SamplePreparationThread::releaseRetiredSamples()
{
    for (;;)
    {
        PreparedSample* raw = nullptr;

        {
            const auto scope = retireFifo.read (1);

            if (scope.blockSize1 + scope.blockSize2 < 1)
                return;

            raw = retired[scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2];
        }

        PreparedSample::Ptr sample (raw);
        raw->decReferenceCount(); // the queue's reference, now held by sample (never the last)
        ReleaseSampleJob::releaseSample (pool, std::move (sample));
    }
}
