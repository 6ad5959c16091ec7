#include "audio/sources/AudioEvents.h"

#include <algorithm>
#include <array>

namespace kvoxControllableAudio
{
namespace
{
    // Room kept free behind the events for additions made on the rendering thread, and the first
    // size of the performed list.
    constexpr size_t reserveMargin = 32;
    constexpr size_t initialPerformedCapacity = 64;

    template <typename List, typename Item>
    bool listContains (const List& list, Item item) noexcept
    {
        return std::find (list.begin(), list.end(), item) != list.end();
    }
} // namespace

//==============================================================================
void AudioEvent::setTime (double newTime)
{
    time.store (newTime, std::memory_order_release);

    if (auto* q = getQueue())
        q->sortEvents();
}

AudioEventTimeline* AudioEvent::getTimeline() const noexcept
{
    auto* q = getQueue();
    return q != nullptr ? q->getTimeline() : nullptr;
}

void AbstractAudioEvent::fire()
{
    auto* q = getQueue();

    if (q == nullptr)
        return;

    q->markPerformed (this);
    perform();
}

int compareEvents (const AudioEvent* a, const AudioEvent* b) noexcept
{
    const double ta = a->getTime(), tb = b->getTime();

    if (ta < tb)
        return -1;

    if (tb < ta)
        return 1;

    const int pa = a->getPriority(), pb = b->getPriority();
    return pa > pb ? -1 : (pa < pb ? 1 : 0);
}

//==============================================================================
AudioEventQueue::AudioEventQueue (AudioEventTimeline* newTimeline)
    : timeline (newTimeline != nullptr ? newTimeline : new SampleEventTimeline())
{
    timeline->setQueue (this);
    events.reserve (reserveMargin);
    spare.reserve (reserveMargin);
    performed.reserve (initialPerformedCapacity);
    graveyard.resize ((size_t) graveyardSize, nullptr);
}

AudioEventQueue::~AudioEventQueue()
{
    for (auto* e : events)
    {
        if (e->getQueue() == this)
            e->setQueue (nullptr);

        e->decReferenceCount();
    }

    events.clear();
    collectGarbage();

    if (timeline->getQueue() == this)
        timeline->setQueue (nullptr);
}

bool AudioEventQueue::isRenderThread() const noexcept
{
    const auto renderer = renderThread.load (std::memory_order_acquire);
    return renderer != nullptr && renderer == juce::Thread::getCurrentThreadId();
}

void AudioEventQueue::addEvent (AbstractAudioEvent* event)
{
    if (event == nullptr)
        return;

    if (isRenderThread())
        editInPlace (Edit::add, event);
    else
        editOffRenderThread (Edit::add, event);
}

void AudioEventQueue::removeEvent (AbstractAudioEvent* event)
{
    if (isRenderThread())
        editInPlace (Edit::remove, event);
    else
        editOffRenderThread (Edit::remove, event);
}

void AudioEventQueue::sortEvents()
{
    if (isRenderThread())
        editInPlace (Edit::sort, nullptr);
    else
        editOffRenderThread (Edit::sort, nullptr);
}

void AudioEventQueue::restartScanAtFirstEvent() noexcept
{
    // Under the lock so that a scan running meanwhile cannot store its index over the restart.
    const juce::ScopedLock sl (lock);
    restartScan();
}

void AudioEventQueue::editInPlace (Edit edit, AbstractAudioEvent* event)
{
    AbstractAudioEvent* removed = nullptr;

    {
        const juce::ScopedLock sl (lock);

        if (edit == Edit::add && ! listContains (events, event))
        {
            // Within the reserved room this does not allocate; beyond it, correctness wins.
            event->incReferenceCount();
            event->setQueue (this);
            events.push_back (event);
        }
        else if (edit == Edit::remove)
        {
            auto found = std::find (events.begin(), events.end(), event);

            if (found != events.end())
            {
                removed = *found;
                events.erase (found);
            }
        }

        sortEventsByTimeAndPriority (events.begin(), events.end());
        ++listVersion;
        restartScan();
    }

    if (edit == Edit::remove && event != nullptr && event->getQueue() == this)
        event->setQueue (nullptr);

    if (removed != nullptr)
        dropReference (removed);
}

void AudioEventQueue::editOffRenderThread (Edit edit, AbstractAudioEvent* event)
{
    const juce::ScopedLock editing (editLock);
    collectGarbage();

    bool added = false;
    AbstractAudioEvent* removed = nullptr;
    size_t newSize = 0;

    for (;;)
    {
        size_t currentSize;

        {
            const juce::ScopedLock sl (lock);
            currentSize = events.size();
        }

        spare.reserve (currentSize + 1 + reserveMargin);
        juce::uint32 version;

        {
            const juce::ScopedLock sl (lock);

            if (events.size() + 1 > spare.capacity())
                continue;

            // Within the reserved capacity: copies pointers, allocates nothing.
            spare.assign (events.begin(), events.end());
            version = listVersion;
        }

        added = false;
        removed = nullptr;

        if (edit == Edit::add && ! listContains (spare, event))
        {
            spare.push_back (event);
            added = true;
        }
        else if (edit == Edit::remove)
        {
            auto found = std::find (spare.begin(), spare.end(), event);

            if (found != spare.end())
            {
                removed = *found;
                spare.erase (found);
            }
        }

        sortEventsByTimeAndPriority (spare.begin(), spare.end());

        {
            const juce::ScopedLock sl (lock);

            // The rendering thread re-sorted or edited meanwhile: start again from its list.
            if (version != listVersion)
                continue;

            if (added)
            {
                event->incReferenceCount();
                event->setQueue (this);
            }

            events.swap (spare);
            ++listVersion;
            restartScan();
            newSize = events.size();
        }

        break;
    }

    if (edit == Edit::remove && event != nullptr && event->getQueue() == this)
        event->setQueue (nullptr);

    if (removed != nullptr)
        removed->decReferenceCount();

    reservePerformedList (newSize);
}

void AudioEventQueue::reservePerformedList (size_t needed)
{
    {
        const juce::ScopedLock sl (lock);

        if (performed.capacity() >= needed)
            return;
    }

    // The bigger list is made here and only swapped in under the lock; the old one dies here.
    std::vector<AudioEvent*> bigger;
    bigger.reserve (needed * 2);

    {
        const juce::ScopedLock sl (lock);

        if (performed.capacity() >= needed)
            return;

        bigger.assign (performed.begin(), performed.end());
        performed.swap (bigger);
    }
}

void AudioEventQueue::dropReference (AbstractAudioEvent* event) noexcept
{
    if (! isRenderThread())
    {
        event->decReferenceCount();
        return;
    }

    if (! event->decReferenceCountWithoutDeleting())
        return;

    // The last reference went here: hand the event to another thread for deletion.
    const auto scope = graveyardFifo.write (1);

    if (scope.blockSize1 > 0)
        graveyard[(size_t) scope.startIndex1] = event;
    else
        jassertfalse; // more dead events than room before anyone collected them: this one leaks
}

void AudioEventQueue::collectGarbage()
{
    const juce::ScopedLock editing (editLock);

    for (;;)
    {
        const auto scope = graveyardFifo.read (1);

        if (scope.blockSize1 <= 0)
            break;

        auto*& slot = graveyard[(size_t) scope.startIndex1];
        delete slot;
        slot = nullptr;
    }
}

void AudioEventQueue::claimRenderThread() noexcept
{
    const auto me = juce::Thread::getCurrentThreadId();

    if (renderThread.load (std::memory_order_relaxed) != me)
        renderThread.store (me, std::memory_order_release);
}

void AudioEventQueue::getNextDueEvent (AudioEventPtr& event, int& offset, int horizon)
{
    jassert (event == nullptr);
    claimRenderThread();

    offset = -1;
    const juce::ScopedLock sl (lock);
    const auto n = (int) events.size();
    samplesToScannedEvent.store (-1, std::memory_order_relaxed);

    if (n == 0)
        return;

    auto* clock = timeline.get();
    const auto changeCount = clock->getChangeCount().load (std::memory_order_acquire);

    // Time has moved since the last event fired: every event may fire again.
    if (changeCount != recordedChangeCount)
        performed.clear();

    // Position n looks at the first event once more (a timeline that wraps around).
    for (int p = juce::jmax (0, scanIndex.load (std::memory_order_acquire)); p <= n; ++p)
    {
        const int index = p % n;
        auto* e = events[(size_t) index];
        const double time = e->getTime();

        if (! clock->isDue (time, e))
            continue;

        const int distance = clock->samplesUntil (time);

        // The list is in time order: every later event is at least as far away. The scan goes
        // on from here next time, since everything before it is now behind or has been asked.
        if (distance >= horizon)
        {
            if (p < n)
                scanIndex.store (index, std::memory_order_release);

            samplesToScannedEvent.store (horizon < std::numeric_limits<int>::max() ? distance - horizon : -1,
                                         std::memory_order_relaxed);
            return;
        }

        if (distance == 0 && listContains (performed, static_cast<AudioEvent*> (e)))
            continue;

        if (e->isActive())
        {
            event = AudioEventPtr (e);
            offset = distance;
            scanIndex.store (index, std::memory_order_release);
            return;
        }
    }
}

void AudioEventQueue::prefetchDueEvents (const AudioEventQueue* const* queues, int numQueues, int numSamples) noexcept
{
    for (int i = 0; i < numQueues; ++i)
    {
        __builtin_prefetch (queues[i]);
        __builtin_prefetch (&queues[i]->events);
    }

    // A batch of queues is enough to keep the memory busy and holds few locks at a time.
    constexpr int batchSize = 16;
    std::array<const AudioEventQueue*, batchSize> held {};

    for (int next = 0; next < numQueues;)
    {
        int numHeld = 0;

        for (; next < numQueues && numHeld < batchSize; ++next)
            if (queues[next]->tryHoldForPrefetch (numSamples))
                held[(size_t) numHeld++] = queues[next];

        for (int link = 0; link < 2 + AbstractAudioEvent::prefetchDepths; ++link)
            for (int i = 0; i < numHeld; ++i)
                held[(size_t) i]->prefetchLink (link);

        for (int i = 0; i < numHeld; ++i)
            held[(size_t) i]->lock.exit();
    }
}

bool AudioEventQueue::tryHoldForPrefetch (int numSamples) const noexcept
{
    // Where the last scan stopped: most blocks perform no event and leave before the lock.
    const int due = samplesToScannedEvent.load (std::memory_order_relaxed);

    if (due < 0 || due >= numSamples || ! lock.tryEnter())
        return false;

    if (events.empty())
    {
        lock.exit();
        return false;
    }

    return true;
}

void AudioEventQueue::prefetchLink (int link) const noexcept
{
    // At most this many events from the scan position: the events of one moment of a loop.
    constexpr int maxEvents = 8;

    const int n = (int) events.size();
    const int first = juce::jmax (0, scanIndex.load (std::memory_order_acquire)) % n;
    const int count = juce::jmin (n, maxEvents);

    if (link == 0)
    {
        __builtin_prefetch (events.data() + first);
        __builtin_prefetch (events.data() + juce::jmin (n - 1, first + count - 1));
        __builtin_prefetch (timeline.get());
        return;
    }

    for (int i = 0; i < count; ++i)
    {
        auto* e = events[(size_t) ((first + i) % n)];

        if (link == 1)
            __builtin_prefetch (e);
        else
            e->prefetch (link - 2);
    }
}

void AudioEventQueue::releaseEvent (AudioEventPtr& event) noexcept
{
    auto* e = event.get();

    if (e == nullptr)
        return;

    // Keep a count of our own so that resetting the pointer can never delete here.
    e->incReferenceCount();
    event.reset();
    dropReference (e);
}

void AudioEventQueue::markPerformed (AudioEvent* event)
{
    const juce::ScopedLock sl (lock);
    recordedChangeCount = timeline->getChangeCount().load (std::memory_order_acquire);

    // Each event once; the list has room for every event of the queue.
    if (! listContains (performed, event) && performed.size() < performed.capacity())
        performed.push_back (event);
}

void AudioEventQueue::setTimeline (AudioEventTimeline* newTimeline)
{
    jassert (newTimeline != nullptr);

    if (newTimeline == nullptr)
        return;

    if (timeline->getQueue() == this)
        timeline->setQueue (nullptr);

    timeline = newTimeline;
    timeline->setQueue (this);
}

int AudioEventQueue::getNumEvents() const
{
    const juce::ScopedLock sl (lock);
    return (int) events.size();
}

AudioEventPtr AudioEventQueue::getEvent (int index) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (index, (int) events.size()) ? AudioEventPtr (events[(size_t) index]) : AudioEventPtr();
}
} // namespace kvoxControllableAudio
