#pragma once

#include "audio/sources/AudioEventTimeline.h"

#include <atomic>
#include <limits>
#include <vector>

namespace kvoxControllableAudio
{
/**
    A sample-accurate action of an audio path: it has a time on its queue's timeline and a
    priority (higher first among events at one time), and is a controllable so that its parameters
    can be reached through the chain.

    Threads: time, queue pointer and priority are read lock-free from any thread; setTime may be
    called from any thread and re-sorts the queue.
*/
class AudioEvent : public kvoxControllableLib::BasicControllable
{
public:
    explicit AudioEvent (int newPriority) noexcept : priority (newPriority) {}
    ~AudioEvent() override = default;

    int getPriority() const noexcept { return priority; }
    double getTime() const noexcept { return time.load (std::memory_order_acquire); }

    /** Stores the time and, when the event is in a queue, re-sorts that queue. */
    void setTime (double newTime);

    /** The queue holding the event, or null. */
    AudioEventQueue* getQueue() const noexcept { return queue.load (std::memory_order_acquire); }
    void setQueue (AudioEventQueue* newQueue) noexcept { queue.store (newQueue, std::memory_order_release); }

    /** The timeline of the event's queue, or null. */
    AudioEventTimeline* getTimeline() const noexcept;

    /** A one-line description of the event (its kind and priority, or its time). */
    juce::String describeParameters() override = 0;

    /** Whether the event is to be performed when it is due. */
    virtual bool isActive() = 0;

    /** Called by the chain when the event is due. Rendering thread. */
    virtual void fire() = 0;

    /** The event's action. Rendering thread: no allocation, no waiting. */
    virtual void perform() = 0;

    /** Asks for the memory that isActive and perform read at the given depth, 0 to
        prefetchDepths - 1, to be fetched (0: what the event points to, 1: what that points to,
        and so on): a hint that changes nothing. The queue gives one depth after another for many
        events at once, so that their fetches overlap. Nothing by default. Rendering thread: no
        allocation, no waiting. */
    virtual void prefetch (int depth) noexcept { juce::ignoreUnused (depth); }
    static constexpr int prefetchDepths = 4;

private:
    const int priority;
    std::atomic<AudioEventQueue*> queue { nullptr };
    std::atomic<double> time { 0.0 };

    JUCE_DECLARE_NON_COPYABLE (AudioEvent)
};

/** The base of every concrete event: an active flag, and fire that records the event with its
    queue before performing it. */
class AbstractAudioEvent : public AudioEvent
{
public:
    explicit AbstractAudioEvent (int newPriority) noexcept : AudioEvent (newPriority) {}

    /** The active flag (true at first). */
    bool isActive() override { return active.load (std::memory_order_acquire); }
    void setActive (bool shouldBeActive) noexcept { active.store (shouldBeActive, std::memory_order_release); }

    /** Nothing when in no queue; otherwise marks the event performed with its queue, then
        perform. */
    void fire() override;

private:
    std::atomic<bool> active { true };
};

using AudioEventPtr = juce::ReferenceCountedObjectPtr<AbstractAudioEvent>;

/** Three-way order of events: earlier time first, then higher priority; 0 for equal time and
    priority. */
int compareEvents (const AudioEvent* a, const AudioEvent* b) noexcept;

/** Sorts an array of event pointers by compareEvents in place, without allocating (an insertion
    sort: the lists are short and nearly sorted). Equal events keep no particular order. */
template <typename Iterator>
void sortEventsByTimeAndPriority (Iterator first, Iterator last) noexcept
{
    if (first == last)
        return;

    for (auto i = first + 1; i != last; ++i)
    {
        auto moving = *i;
        auto j = i;

        for (; j != first && compareEvents (moving, *(j - 1)) < 0; --j)
            *j = *(j - 1);

        *j = moving;
    }
}

//==============================================================================
/**
    The events of one chain, kept sorted by time and priority, on a timeline. The chain asks it
    before every piece of a block which event is due next and how many samples away it is.

    Threads and real time: the rendering thread (the one calling getNextDueEvent) scans under the
    queue's lock and never allocates or frees. Other threads add, remove and move events: they
    prepare the new sorted list in a spare array outside the lock (serialised among themselves by
    a lock of their own) and take the queue's lock only to copy the current pointers and to swap
    the lists, so the rendering thread never waits for a sort or an allocation. On the rendering
    thread itself a re-sort happens in place under the lock. No event dies on the rendering
    thread: an event whose last reference the rendering thread would drop is handed back and
    deleted by the next editing call on another thread, or by the queue's destructor.
*/
class AudioEventQueue : public juce::ReferenceCountedObject
{
public:
    /** With a null timeline the queue counts samples on a SampleEventTimeline of its own. */
    explicit AudioEventQueue (AudioEventTimeline* timeline);
    ~AudioEventQueue() override;

    /** Adds the event (taking a reference) and re-sorts; an event already here is only re-sorted.
        Meant for threads other than the rendering one; there it works in place while the room
        reserved by earlier additions lasts. */
    void addEvent (AbstractAudioEvent* event);

    /** Removes the event when present and clears its queue pointer before dropping the queue's
        reference; restarts the scan in every case. */
    void removeEvent (AbstractAudioEvent* event);

    /** Re-sorts the events and restarts the scan at the first event. Any thread. */
    void sortEvents();

    /** Restarts the scan at the first event, for a timeline whose time was set: events the scan
        has passed may be due again. Nothing is re-sorted, since the order depends only on the
        events' times and priorities and every change of an event's time re-sorts already; so the
        events' memory is left untouched, which matters when many queues jump back in one block.
        Any thread; takes the queue's lock for the moment of the reset, never allocates. */
    void restartScanAtFirstEvent() noexcept;

    /**
        The next event to perform and its distance in samples (negative for a due event slightly
        in the past); no event and -1 when none is due closer than horizon samples. The scan stops
        at the first event that far away, so events beyond the block being rendered are neither
        asked whether they are active nor passed over: one switched on later still fires on its
        sample. Rendering thread; event must be empty on entry and given back through releaseEvent.
    */
    void getNextDueEvent (AudioEventPtr& event, int& offset, int horizon = std::numeric_limits<int>::max());

    /** Fetch hints that change nothing, for a renderer of many chains before it renders them:
        for the queues whose last scan found events in the next numSamples samples, asks for the
        memory those events read, one link of the pointer chains (the list, the events, then the
        events' prefetch at each depth) for all those queues before the next link, so that the
        fetches overlap. A queue takes part under one try of its lock; a busy one is left out.
        Rendering thread; no allocation, no waiting. */
    static void prefetchDueEvents (const AudioEventQueue* const* queues, int numQueues, int numSamples) noexcept;

    /** Makes the calling thread the rendering one, so that edits it makes before its first scan
        (a start applied at the top of a block) already work in place. Rendering thread; no lock,
        no allocation. */
    void claimRenderThread() noexcept;

    /** Drops the reference getNextDueEvent gave, never deleting the event on this thread. */
    void releaseEvent (AudioEventPtr& event) noexcept;

    /** Records the timeline's change count and notes the event as performed at this position.
        Rendering thread. */
    void markPerformed (AudioEvent* event);

    AudioEventTimeline* getTimeline() const noexcept { return timeline.get(); }

    /** Replaces the timeline (not null). Only while the queue is not rendered. */
    void setTimeline (AudioEventTimeline* newTimeline);

    /** The number of events, and the event at an index of the sorted list (null outside). */
    int getNumEvents() const;
    AudioEventPtr getEvent (int index) const;

    /** The index the next scan starts at (-1: the first event). */
    int getScanIndex() const noexcept { return scanIndex.load (std::memory_order_acquire); }

    /** Deletes the events whose last reference the rendering thread dropped. Not on the
        rendering thread. */
    void collectGarbage();

private:
    using EventList = std::vector<AbstractAudioEvent*>;
    enum class Edit { add, remove, sort };

    bool isRenderThread() const noexcept;
    void editOffRenderThread (Edit edit, AbstractAudioEvent* event);
    void editInPlace (Edit edit, AbstractAudioEvent* event);
    void restartScan() noexcept { scanIndex.store (-1, std::memory_order_release); }
    void dropReference (AbstractAudioEvent* event) noexcept;
    void reservePerformedList (size_t needed);

    // prefetchDueEvents' parts: takes the lock when the last scan found events within numSamples;
    // then, lock held, one link (0 the list, 1 the events, 2 on the events' depths).
    bool tryHoldForPrefetch (int numSamples) const noexcept;
    void prefetchLink (int link) const noexcept;

    mutable juce::CriticalSection lock;
    juce::CriticalSection editLock;
    AudioEventTimelinePtr timeline;
    std::atomic<int> scanIndex { -1 };
    std::atomic<juce::Thread::ThreadID> renderThread { nullptr };

    // Guarded by lock. Every entry of events holds one reference.
    EventList events;
    juce::uint32 listVersion = 0;
    juce::int64 recordedChangeCount = 0;
    std::vector<AudioEvent*> performed;

    // Where the last scan stopped: the samples from the end of the block it scanned to the event
    // at the scan position (-1: none). A hint for prefetchDueEvents; rendering thread only.
    std::atomic<int> samplesToScannedEvent { -1 };

    // Only touched by editing threads, under editLock.
    EventList spare;

    // Events whose last reference went on the rendering thread, waiting to be deleted elsewhere.
    static constexpr int graveyardSize = 256;
    juce::AbstractFifo graveyardFifo { graveyardSize };
    std::vector<AbstractAudioEvent*> graveyard;

    JUCE_DECLARE_NON_COPYABLE (AudioEventQueue)
};

using AudioEventQueuePtr = juce::ReferenceCountedObjectPtr<AudioEventQueue>;
} // namespace kvoxControllableAudio
