#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <set>
#include <thread>
#include <vector>

/** One named scale: the pitch classes it keeps, as semitones above its root (every row holds 0). */
struct ScaleEntry
{
    juce::String name;
    std::set<int> pitchClasses;
};

/** The twelve note names by pitch class, sharps only ("C" … "B"). */
extern const std::array<juce::String, 12> noteNames;

/** The nineteen built-in scales, "major" first. Built during static initialisation and never
    changed, so any thread may read them. */
extern const std::vector<ScaleEntry> scaleTable;

/**
    The pitch-correction map: for each incoming pitch class (0 = C … 11 = B) the pitch class it
    is moved to and whether it is corrected at all.

    The entries are guarded by the map's lock; listeners are called on the calling thread after
    the lock is released. The listener list itself belongs to the message thread.
*/
class CorvelMapping
{
public:
    struct Entry
    {
        int pitchClass = 0;
        int target = 0;
        bool enabled = true;

        bool operator== (const Entry& other) const
        {
            return pitchClass == other.pitchClass && target == other.target && enabled == other.enabled;
        }
    };

    using Scale = ScaleEntry;

    /** Notification mode that changes an entry without telling anybody. */
    static constexpr int silentNotification = 2;

    /** Notification mode of a user's change. */
    static constexpr int userChange = 0;
    /** Notification mode of a change taken over from a parameter. */
    static constexpr int changeFromParameter = 1;

    /** Hears the map. Called on the thread that changed the map, after its lock is released. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Editing of the pitch class begins (notifyEditBegan). */
        virtual void firstValueChanged (int) {}
        virtual void entryChanged (const Entry& newEntry, const Entry& oldEntry, int notificationMode) = 0;
        /** Editing of the pitch class ends (notifyEditEnded). */
        virtual void secondValueChanged (int) {}
    };

    /** Twelve entries mapping every pitch class to itself, all enabled. */
    CorvelMapping();
    ~CorvelMapping();

    int getNumEntries() const;
    /** A copy of entry index (0 to 11). */
    Entry getEntry (int index) const;
    /** The first enabled entry, in pitch-class order, that targets target; {−1, target, false}
        when there is none. */
    Entry findEntryForTarget (int target) const;

    /** Stores target and flag; listeners hear of it (new, old, mode) when something changed or
        force is set, unless mode is silentNotification. */
    void setEntry (int index, int target, bool enabled, int notificationMode, bool force);
    void setEntry (const Entry& entry);
    void setTarget (int index, int target, int notificationMode, bool force);
    void setEnabled (int index, bool enabled, int notificationMode);

    /** Moves every pitch class to the largest scale pitch at or below it (the smallest scale
        pitch when none is), announcing every entry. The scale must not be empty. */
    void applyScale (const Scale& scale);
    /** The table scale the enabled targets form, or an unnamed scale holding that set. */
    Scale getCurrentScale() const;
    /** The index of the table scale with the same pitch-class set (names are ignored), or −1. */
    static int findScaleIndex (const Scale& scale);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    void broadcastFirstValue (int value);
    void broadcastSecondValue (int value);

    /** Tells the listeners that the user starts editing the pitch class (firstValueChanged). */
    void notifyEditBegan (int pitchClass) { broadcastFirstValue (pitchClass); }
    /** Tells the listeners that the user's edit of the pitch class ends (secondValueChanged). */
    void notifyEditEnded (int pitchClass) { broadcastSecondValue (pitchClass); }

private:
    template <typename Callback>
    void callListeners (Callback&& callback);

    mutable juce::CriticalSection lock;
    juce::Array<Entry> entries;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CorvelMapping)
    JUCE_DECLARE_NON_COPYABLE (CorvelMapping)
};

/** Lowers a worker thread to the scheduler's idle class (SCHED_IDLE): it runs only when nothing
    else wants the processor. Returns false when the system refused. */
bool setThreadPriorityLowest (std::thread::native_handle_type thread);

/** Waits for a worker thread to end. Throws std::system_error when the thread is not joinable or
    is the calling thread. */
void joinThread (std::thread& thread);
