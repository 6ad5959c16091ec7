/*
 * Checks the table that sends each of the twelve pitch classes to a target pitch, and the scale
 * rows it can be filled from. Applying a scale rewrites all entries, and the current scale is then
 * worked out backwards from the targets of the enabled ones, so the tests go round in both
 * directions. A recording listener shows which edits are announced, with which old and new entry
 * and mode. The last test covers two thread helpers that are independent of the mapping.
 */
#include "audio/engine/CorvelMapping.h"

#include <gtest/gtest.h>

namespace
{
struct RecordingListener : CorvelMapping::Listener
{
    // Each tuple holds the new entry, then the old one, then the mode, in the order of the
    // callback's arguments.
    std::vector<std::tuple<CorvelMapping::Entry, CorvelMapping::Entry, int>> changes;
    std::vector<int> firstValues, secondValues;

    void entryChanged (const CorvelMapping::Entry& newEntry, const CorvelMapping::Entry& oldEntry, int mode) override
    {
        changes.emplace_back (newEntry, oldEntry, mode);
    }
    void firstValueChanged (int value) override { firstValues.push_back (value); }
    void secondValueChanged (int value) override { secondValues.push_back (value); }
};

std::vector<int> targets (const CorvelMapping& map)
{
    std::vector<int> result;
    for (int i = 0; i < map.getNumEntries(); ++i)
        result.push_back (map.getEntry (i).target);
    return result;
}

// Returns a reference into the shared table. An unknown name throws, so a misspelt scale fails the
// test instead of quietly applying another one.
const ScaleEntry& scaleNamed (const juce::String& name)
{
    for (const auto& scale : scaleTable)
        if (scale.name == name)
            return scale;
    throw std::logic_error ("no such scale");
}
} // namespace

TEST (CorvelMapping, TablesHoldTheNamesAndTheNineteenScales)
{
    EXPECT_EQ (noteNames[0], "C");
    EXPECT_EQ (noteNames[1], "C#");
    EXPECT_EQ (noteNames[11], "B");
    ASSERT_EQ (scaleTable.size(), 19u);
    EXPECT_EQ (scaleTable.front().name, "major");
    EXPECT_EQ (scaleTable[12].name, "gypsy I");
    EXPECT_EQ (scaleTable.back().name, "one note");

    for (size_t i = 0; i < scaleTable.size(); ++i)
    {
        EXPECT_EQ (scaleTable[i].pitchClasses.count (0), 1u) << scaleTable[i].name;
        // The lookup is by set, so getting back i for row i shows that no other row has the same
        // pitch classes.
        EXPECT_EQ (CorvelMapping::findScaleIndex (scaleTable[i]), (int) i) << "no two rows share a set";
    }

    // Names are not compared, only the sets.
    EXPECT_EQ (CorvelMapping::findScaleIndex ({ "whatever", { 0, 7 } }), 17);
    // The set { 0, 6 } is no row, and the name "fifth" doesn't rescue it: the result is -1.
    EXPECT_EQ (CorvelMapping::findScaleIndex ({ "fifth", { 0, 6 } }), -1);
}

TEST (CorvelMapping, TablesListEveryNameAndScaleInOrder)
{
    const std::vector<juce::String> names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    EXPECT_EQ (std::vector<juce::String> (noteNames.begin(), noteNames.end()), names);

    // Written out independently of the table's source: the scale index is what the combo boxes
    // store (id = index + 1) and what saved sets are matched against.
    const std::vector<std::pair<juce::String, std::set<int>>> rows {
        { "major", { 0, 2, 4, 5, 7, 9, 11 } },       { "minor", { 0, 2, 3, 5, 7, 8, 10 } },
        { "penta maj", { 0, 2, 4, 7, 9 } },          { "penta min", { 0, 3, 5, 7, 10 } },
        { "maj min", { 0, 2, 3, 4, 5, 7, 9, 10, 11 } }, { "harmonic", { 0, 2, 3, 5, 7, 8, 11 } },
        { "melodic", { 0, 2, 3, 5, 7, 9, 11 } },     { "dorian", { 0, 2, 3, 5, 7, 9, 10 } },
        { "phrygian", { 0, 1, 3, 5, 7, 8, 10 } },    { "lydian", { 0, 2, 4, 6, 7, 9, 11 } },
        { "mixolydian", { 0, 2, 4, 5, 7, 9, 10 } },  { "locrian", { 0, 1, 3, 5, 6, 8, 10 } },
        { "gypsy I", { 0, 2, 3, 6, 7, 8, 11 } },     { "gypsy II", { 0, 1, 4, 5, 7, 8, 11 } },
        { "japanese", { 0, 1, 5, 7, 8 } },           { "east asia", { 0, 1, 3, 7, 8 } },
        { "fourth", { 0, 5 } },                      { "fifth", { 0, 7 } },
        { "one note", { 0 } },
    };
    ASSERT_EQ (scaleTable.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (scaleTable[i].name, rows[i].first) << i;
        EXPECT_EQ (scaleTable[i].pitchClasses, rows[i].second) << rows[i].first;
    }

    // The name of the entry looked up plays no part, only its set.
    EXPECT_EQ (CorvelMapping::findScaleIndex ({ "major", { 0, 7 } }), 17);
}

TEST (CorvelMapping, TheCurrentScaleComesFromTheEnabledTargetsOnly)
{
    CorvelMapping map;
    map.applyScale (scaleNamed ("one note"));
    // Entry 3 is disabled before the next scale to show that applying one switches it on again.
    map.setEnabled (3, false, 0);
    map.applyScale (scaleNamed ("major"));
    // Pitch classes outside the scale drop to the next one below: 1 goes to 0, 3 to 2, 6 to 5, 8
    // to 7 and 10 to 9.
    EXPECT_EQ (targets (map), (std::vector<int> { 0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11 }));
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE (map.getEntry (i).enabled) << "applying a scale enables entry " << i;
    EXPECT_EQ (map.getCurrentScale().name, "major");

    // Without the 11 the set {0, 2, 4, 5, 7, 9} is no row: no name, the set kept.
    map.setEnabled (11, false, 0);
    const auto custom = map.getCurrentScale();
    EXPECT_EQ (custom.name, "");
    EXPECT_EQ (custom.pitchClasses, (std::set<int> { 0, 2, 4, 5, 7, 9 }));
    EXPECT_EQ (CorvelMapping::findScaleIndex (custom), -1);

    // Five rows of "penta maj" move: 1 to 0, 3 to 2, 5 and 6 to 4, 8 to 7, and 10 and 11 to 9.
    // "fourth" has just two targets, split at 5.
    for (const auto& [name, expected] : std::vector<std::pair<juce::String, std::vector<int>>> {
             { "penta maj", { 0, 0, 2, 2, 4, 4, 4, 7, 7, 9, 9, 9 } },
             { "fourth", { 0, 0, 0, 0, 0, 5, 5, 5, 5, 5, 5, 5 } } })
    {
        map.applyScale (scaleNamed (name));
        EXPECT_EQ (targets (map), expected) << name;
        EXPECT_EQ (map.getCurrentScale().name, name) << "applying a row gives it back";
    }
}

TEST (CorvelMapping, EditNotificationsAreTheFirstAndSecondValues)
{
    CorvelMapping map;
    RecordingListener listener;
    map.addListener (&listener);
    map.notifyEditBegan (4);
    map.notifyEditEnded (4);
    // An end without a matching begin is passed on as well; the map doesn't pair them up.
    map.notifyEditEnded (7);
    EXPECT_EQ (listener.firstValues, std::vector<int> { 4 });
    EXPECT_EQ (listener.secondValues, (std::vector<int> { 4, 7 }));
    EXPECT_TRUE (listener.changes.empty());
}

TEST (CorvelMapping, ScalesMapEachPitchClassDownToTheNearestScalePitch)
{
    CorvelMapping map;
    EXPECT_EQ (map.getNumEntries(), 12);
    // In a new map each entry targets itself and is enabled. That gives all twelve pitch classes,
    // which is no row of the table, hence the empty name.
    const auto identity = map.getCurrentScale();
    EXPECT_EQ (identity.name, "");
    EXPECT_EQ (identity.pitchClasses.size(), 12u);

    const std::vector<std::pair<juce::String, std::vector<int>>> cases {
        { "major", { 0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11 } },
        { "minor", { 0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 10, 10 } },
        { "fifth", { 0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7 } },
        { "one note", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
    };
    for (const auto& [name, expected] : cases)
    {
        map.applyScale (scaleNamed (name));
        EXPECT_EQ (targets (map), expected) << name;
        EXPECT_EQ (map.getCurrentScale().name, name);
    }

    // A scale without a root below some pitch classes sends those to its smallest pitch.
    map.applyScale ({ "", { 4, 9 } });
    // Entries 0 to 3 have no scale pitch at or below them, so they go up to 4; 4 to 8 drop to 4,
    // and 9 to 11 to 9.
    EXPECT_EQ (targets (map), (std::vector<int> { 4, 4, 4, 4, 4, 4, 4, 4, 4, 9, 9, 9 }));

    // Disabling every entry that targets 7 in "fifth" leaves "one note".
    map.applyScale (scaleNamed ("fifth"));
    // In "fifth" entries 0 to 6 target 0 and 7 to 11 target 7, so the enabled ones that remain
    // yield the set { 0 }.
    for (int i = 7; i < 12; ++i)
        map.setEnabled (i, false, 0);
    EXPECT_EQ (map.getCurrentScale().name, "one note");
    EXPECT_EQ (map.getEntry (9).target, 7) << "disabling keeps the target";
}

TEST (CorvelMapping, ListenersHearChangesForcedAnnouncementsAndNothingSilent)
{
    CorvelMapping map;
    RecordingListener listener, second;
    // Adding the same listener again or adding null must have no effect.
    map.addListener (&listener);
    map.addListener (&listener);
    map.addListener (nullptr);
    map.addListener (&second);

    // Entry 3 already targets 3 and is enabled, so this call changes nothing and is announced only
    // when the last argument forces it.
    map.setEntry (3, 3, true, 0, false);
    EXPECT_TRUE (listener.changes.empty()) << "no change, not forced";

    map.setEntry (3, 3, true, 0, true);
    ASSERT_EQ (listener.changes.size(), 1u) << "added twice, called once";
    EXPECT_EQ (second.changes.size(), 1u);

    // The silent mode holds back the announcement and not the edit: the target still moves to 5.
    map.setEntry (3, 5, true, CorvelMapping::silentNotification, true);
    EXPECT_EQ (listener.changes.size(), 1u) << "mode 2 is silent, even forced";
    EXPECT_EQ (map.getEntry (3).target, 5);

    map.setTarget (4, 2, 7, false);
    ASSERT_EQ (listener.changes.size(), 2u);
    // These names refer into the recorded list, so they must not be used after it is cleared
    // below.
    const auto& [newEntry, oldEntry, mode] = listener.changes.back();
    EXPECT_EQ (newEntry, (CorvelMapping::Entry { 4, 2, true }));
    EXPECT_EQ (oldEntry, (CorvelMapping::Entry { 4, 4, true }));
    EXPECT_EQ (mode, 7);

    listener.changes.clear();
    map.applyScale (scaleNamed ("major"));
    EXPECT_EQ (listener.changes.size(), 12u) << "every entry is announced, changed or not";

    map.broadcastFirstValue (1);
    map.broadcastSecondValue (2);
    EXPECT_EQ (listener.firstValues, std::vector<int> { 1 });
    EXPECT_EQ (listener.secondValues, std::vector<int> { 2 });

    map.removeListener (&second);
    map.setEntry (0, 1, true, 0, false);
    // One forced announcement, one from setTarget and 12 from the scale make 14. The real change
    // to entry 0 comes after the removal and isn't counted.
    EXPECT_EQ (second.changes.size(), 14u);
}

TEST (CorvelMapping, FindEntryForTargetTakesTheFirstEnabledEntry)
{
    CorvelMapping map;
    // Entries 5 and 6 both target 5 now, and the lower index wins until it is disabled.
    map.setTarget (6, 5, 0, false);
    EXPECT_EQ (map.findEntryForTarget (5), (CorvelMapping::Entry { 5, 5, true }));

    map.setEnabled (5, false, 0);
    EXPECT_EQ (map.findEntryForTarget (5), (CorvelMapping::Entry { 6, 5, true }));

    map.setEnabled (6, false, 0);
    // With no enabled entry left the result carries index -1, the target that was asked for, and a
    // cleared enabled flag.
    EXPECT_EQ (map.findEntryForTarget (5), (CorvelMapping::Entry { -1, 5, false }));
}

TEST (CorvelMapping, WorkerThreadHelpers)
{
    // The worker waits until its priority was set: a thread that has already ended has none.
    std::atomic<bool> ran { false }, lowered { false };
    std::thread worker ([&] { while (! lowered) std::this_thread::yield(); ran = true; });
    EXPECT_TRUE (setThreadPriorityLowest (worker.native_handle()));
    lowered = true;
    joinThread (worker);
    EXPECT_TRUE (ran);
    // The worker was already joined above, and a second join must throw instead of returning
    // quietly.
    EXPECT_THROW (joinThread (worker), std::system_error) << "no longer joinable";

    // Joining itself fails (and so does joining a thread not yet assigned): it throws either way.
    std::thread self;
    std::atomic<bool> threw { false };
    // The exception is caught inside the thread, since one that escaped would end the whole
    // program. The failed self-join leaves the thread joinable, so the join after it is still
    // needed and valid.
    self = std::thread ([&] { try { joinThread (self); } catch (const std::system_error&) { threw = true; } });
    self.join();
    EXPECT_TRUE (threw);
}
