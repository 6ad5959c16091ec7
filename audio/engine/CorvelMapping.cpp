/*
 * Holds a table that gives each of the twelve pitch classes a target pitch and an on/off state,
 * and translates between that table and scales. Changes go through the five-argument setEntry(),
 * which writes under the lock and tells the listeners once the lock is released. applyScale()
 * fills the table from a set of pitches, and getCurrentScale() collects the set again from the
 * enabled targets. The two thread helpers at the end don't use the table.
 */
#include "audio/engine/CorvelMapping.h"

#include <pthread.h>
#include <sched.h>

const std::array<juce::String, 12> noteNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// Pitches are semitones above the root, from 0 to 11. findScaleIndex() returns a row's position,
// so reordering rows changes its results, and of two rows with equal pitches only the first would
// be found.
const std::vector<ScaleEntry> scaleTable {
    { "major", { 0, 2, 4, 5, 7, 9, 11 } },
    { "minor", { 0, 2, 3, 5, 7, 8, 10 } },
    { "penta maj", { 0, 2, 4, 7, 9 } },
    { "penta min", { 0, 3, 5, 7, 10 } },
    { "maj min", { 0, 2, 3, 4, 5, 7, 9, 10, 11 } },
    { "harmonic", { 0, 2, 3, 5, 7, 8, 11 } },
    { "melodic", { 0, 2, 3, 5, 7, 9, 11 } },
    { "dorian", { 0, 2, 3, 5, 7, 9, 10 } },
    { "phrygian", { 0, 1, 3, 5, 7, 8, 10 } },
    { "lydian", { 0, 2, 4, 6, 7, 9, 11 } },
    { "mixolydian", { 0, 2, 4, 5, 7, 9, 10 } },
    { "locrian", { 0, 1, 3, 5, 6, 8, 10 } },
    { "gypsy I", { 0, 2, 3, 6, 7, 8, 11 } },
    { "gypsy II", { 0, 1, 4, 5, 7, 8, 11 } },
    { "japanese", { 0, 1, 5, 7, 8 } },
    { "east asia", { 0, 1, 3, 7, 8 } },
    { "fourth", { 0, 5 } },
    { "fifth", { 0, 7 } },
    { "one note", { 0 } },
};

CorvelMapping::CorvelMapping()
{
    // Each pitch class starts enabled and mapped to itself. That makes a set of twelve pitches,
    // which matches no row of scaleTable.
    for (int i = 0; i < 12; ++i)
        entries.add ({ i, i, true });
}

CorvelMapping::~CorvelMapping()
{
    // Weak references to this mapping become null here, before its members are destroyed.
    masterReference.clear();
    listeners.clear();
}

template <typename Callback>
void CorvelMapping::callListeners (Callback&& callback)
{
    // GCC takes the list's iterator chaining for a dangling pointer; the list unlinks it on return.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
    listeners.call (std::forward<Callback> (callback));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

int CorvelMapping::getNumEntries() const
{
    const juce::ScopedLock guard (lock);
    return entries.size();
}

CorvelMapping::Entry CorvelMapping::getEntry (int index) const
{
    const juce::ScopedLock guard (lock);
    jassert (juce::isPositiveAndBelow (index, entries.size()));
    return entries[index];
}

CorvelMapping::Entry CorvelMapping::findEntryForTarget (int target) const
{
    // The lowest index wins when several entries share a target: with the major scale applied, 0
    // and 1 both map to 0, and entry 0 is returned.
    for (int i = 0; i < getNumEntries(); ++i)
        if (const auto entry = getEntry (i); entry.enabled && entry.target == target)
            return entry;

    // A pitch class of -1 means nothing was found. Check for it before handing the entry to
    // setEntry(), which rejects that index.
    return { -1, target, false };
}

void CorvelMapping::setEntry (int index, int target, bool enabled, int notificationMode, bool force)
{
    Entry oldEntry, newEntry;
    bool changed = false;
    {
        const juce::ScopedLock guard (lock);
        if (! juce::isPositiveAndBelow (index, entries.size()))
        {
            jassertfalse;
            return;
        }

        auto& entry = entries.getReference (index);
        oldEntry = entry;
        changed = entry.target != target || entry.enabled != enabled;
        entry.target = target;
        entry.enabled = enabled;
        newEntry = entry;
    }

    // Listeners get copies and run outside the lock, so a slow one doesn't keep other threads from
    // the table. Silent mode wins over force.
    if (notificationMode != silentNotification && (force || changed))
        callListeners ([&] (Listener& l) { l.entryChanged (newEntry, oldEntry, notificationMode); });
}

void CorvelMapping::setEntry (const Entry& entry)
{
    // The pitch class serves as the index, which works because the constructor stores entry i with
    // pitch class i and setEntry() leaves it alone.
    setEntry (entry.pitchClass, entry.target, entry.enabled, 0, false);
}

void CorvelMapping::setTarget (int index, int target, int notificationMode, bool force)
{
    // Setting a target also enables the entry.
    setEntry (index, target, true, notificationMode, force);
}

void CorvelMapping::setEnabled (int index, bool enabled, int notificationMode)
{
    setEntry (index, getEntry (index).target, enabled, notificationMode, false);
}

void CorvelMapping::applyScale (const Scale& scale)
{
    jassert (! scale.pitchClasses.empty());
    if (scale.pitchClasses.empty())
        return;

    for (int i = 0; i < getNumEntries(); ++i)
    {
        // The largest scale pitch at or below i, else the smallest one.
        auto above = scale.pitchClasses.upper_bound (i);
        // With the pitches 2 and 7, i = 1 has nothing at or below it and gets 2, i = 5 gets 2, and
        // i = 11 gets 7.
        const int target = above == scale.pitchClasses.begin() ? *scale.pitchClasses.begin() : *std::prev (above);
        // Forced, so listeners hear of each entry even if it stays the same. Entries that were off
        // are switched on.
        setEntry (i, target, true, 0, true);
    }
}

CorvelMapping::Scale CorvelMapping::getCurrentScale() const
{
    Scale current;
    // The set merges equal targets, so the twelve entries of an applied major scale shrink back to
    // its seven pitches.
    for (int i = 0; i < getNumEntries(); ++i)
        if (const auto entry = getEntry (i); entry.enabled)
            current.pitchClasses.insert (entry.target);

    if (const auto index = findScaleIndex (current); index >= 0)
        return scaleTable[(size_t) index];

    return current;
}

int CorvelMapping::findScaleIndex (const Scale& scale)
{
    for (size_t i = 0; i < scaleTable.size(); ++i)
        if (scaleTable[i].pitchClasses == scale.pitchClasses)
            return (int) i;

    return -1;
}

void CorvelMapping::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void CorvelMapping::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void CorvelMapping::broadcastFirstValue (int value)
{
    // The value goes straight to the listeners; the table is neither read nor changed.
    callListeners ([value] (Listener& l) { l.firstValueChanged (value); });
}

void CorvelMapping::broadcastSecondValue (int value)
{
    callListeners ([value] (Listener& l) { l.secondValueChanged (value); });
}

bool setThreadPriorityLowest (std::thread::native_handle_type thread)
{
    sched_param parameters {};
    // SCHED_IDLE accepts no static priority other than 0. Such a thread gets processor time only
    // when hardly anything else wants it.
    parameters.sched_priority = 0;
    return pthread_setschedparam (thread, SCHED_IDLE, &parameters) == 0;
}

void joinThread (std::thread& thread)
{
    // Blocks until the thread's function has returned. The thread must be joinable, or join()
    // throws.
    thread.join();
}
