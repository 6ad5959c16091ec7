/*
 * Checks a player instance from building to release, together with the undo history it holds and
 * the default look-and-feel that instances share. The tests work on the player and main component
 * of the fixture, except the look-and-feel test, which drops them and makes two players of its
 * own. A main component has to go before its player; the opposite order is reported through a
 * static hook. Where a test keeps an extra engine reference, it drops it last and then pumps
 * messages, so that queued work runs before the fixture ends.
 */
#include "tests/gui/shell/ShellTestFixture.h"

#include "library/frontend/VelorinLibraryDatabase.h"
#include "tests/common/TestSupport.h"

namespace velorin::test
{
namespace
{
/** An undoable step of a fixed size in units. */
struct SizedAction : juce::UndoableAction
{
    // Performing and undoing succeed without doing anything, so the declared size alone decides
    // what the undo manager keeps.
    explicit SizedAction (int unitsToUse) : units (unitsToUse) {}
    bool perform() override { return true; }
    bool undo() override { return true; }
    int getSizeInUnits() override { return units; }
    int units;
};

/** Counts the releases of an instance whose main component still exists. */
struct ScopedReleaseCheck
{
    ScopedReleaseCheck() : previous (VelorinPlayerInstance::releasedWhileShown)
    {
        // The handler captures this object, so it must not stay installed longer than the check
        // lives; the destructor puts the saved one back.
        VelorinPlayerInstance::releasedWhileShown = [this] { ++count; };
    }

    ~ScopedReleaseCheck() { VelorinPlayerInstance::releasedWhileShown = previous; }

    std::function<void()> previous;
    int count = 0;
};
} // namespace

using PlayerInstanceTest = ShellTest;

TEST_F (PlayerInstanceTest, BuildsTheWholePlayerAndDetachesTheDatabaseWhenReleased)
{
    ASSERT_NE (player->engine, nullptr);
    ASSERT_NE (player->gui, nullptr);
    EXPECT_EQ (player->gui->mainComponent, static_cast<VelorinMainComponentBase*> (&main()));
    EXPECT_EQ (&main().getPlayerInstance(), player.get());
    EXPECT_EQ (player->getMainComponent(), static_cast<VelorinMainComponentBase*> (&main()));
    EXPECT_EQ (main().getEngine(), player->engine.get());
    EXPECT_EQ (main().getLibraryDatabase(), player->libraryDatabase.get());
    EXPECT_TRUE (engine().isStandaloneBuild());
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(),
               static_cast<juce::LookAndFeel*> (&player->defaultLookAndFeel->getLookAndFeel()));

    // The engine may outlive its instance (a reference elsewhere): it no longer reaches the database.
    VelorinEnginePtr keptEngine = player->engine;
    deleteMainComponent();
    EXPECT_EQ (player->getMainComponent(), nullptr);
    player = nullptr;
    EXPECT_EQ (keptEngine->getDatabase(), nullptr);
    keptEngine = nullptr;
    pumpMessagesFor (20);
}

TEST_F (PlayerInstanceTest, ReleasingWhileTheMainComponentExistsIsReported)
{
    ScopedReleaseCheck check;
    VelorinEnginePtr keptEngine = player->engine;
    connector->disconnectAll();

    player = nullptr;
    EXPECT_EQ (check.count, 1);

    // The engine was kept alive here, so the late deletion is still safe.
    mainComponent = nullptr;
    keptEngine = nullptr;
    pumpMessagesFor (20);
}

TEST_F (PlayerInstanceTest, UndoHistoryDropsOldestStepsButKeepsThirty)
{
    auto& undo = *player->undoManager;

    // 40 steps of 1000 units each pass the limit of 30000 units.
    for (int i = 0; i < 40; ++i)
    {
        // Each action gets its own transaction, so one undo() call takes back one step; without
        // this all 40 would form a single step and the count would be 1.
        undo.beginNewTransaction();
        undo.perform (new SizedAction (1000));
    }

    int kept = 0;
    while (undo.undo())
        ++kept;

    EXPECT_GE (kept, VelorinPlayerInstanceBase::undoTransactions);
    EXPECT_LT (kept, 40);

    // Huge steps: the last 30 stay however large.
    undo.clearUndoHistory();
    // One step of 100000 units already passes the limit, so only the minimum count protects
    // anything: of 35 steps 5 are dropped and 30 remain.
    for (int i = 0; i < 35; ++i)
    {
        undo.beginNewTransaction();
        undo.perform (new SizedAction (100000));
    }

    kept = 0;
    while (undo.undo())
        ++kept;

    EXPECT_EQ (kept, VelorinPlayerInstanceBase::undoTransactions);
}

TEST_F (PlayerInstanceTest, InstancesShareOneDefaultLookAndFeelAndTheLastRestoresThePrevious)
{
    // Release the fixture's player so the test sees the look-and-feel from its start.
    deleteMainComponent();
    player = nullptr;
    pumpMessagesFor (20);

    juce::LookAndFeel_V2 previous;
    juce::LookAndFeel::setDefaultLookAndFeel (&previous);
    EXPECT_EQ (ScopedDefaultLookAndFeel<VelorinLookAndFeel>::getInstanceWithoutCreating(), nullptr);

    auto first = makePlayer();
    // The test owns this main component. Declared after its player, it is also destroyed before it
    // if the test ends early.
    std::unique_ptr<VelorinMainComponent> firstMain (first->getVelorinMainComponent());
    auto second = makePlayer();
    std::unique_ptr<VelorinMainComponent> secondMain (second->getVelorinMainComponent());

    EXPECT_EQ (first->defaultLookAndFeel, second->defaultLookAndFeel);
    auto* shared = &first->defaultLookAndFeel->getLookAndFeel();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), static_cast<juce::LookAndFeel*> (shared));

    // The second player still holds the shared look-and-feel, so losing the first must not change
    // the default.
    firstMain = nullptr;
    first = nullptr;
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), static_cast<juce::LookAndFeel*> (shared));

    secondMain = nullptr;
    second = nullptr;
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), static_cast<juce::LookAndFeel*> (&previous));
    EXPECT_EQ (ScopedDefaultLookAndFeel<VelorinLookAndFeel>::getInstanceWithoutCreating(), nullptr);

    // The local `previous` is the default at this point, so the default is reset before that
    // object goes out of scope.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    pumpMessagesFor (20);
}
} // namespace velorin::test
