/*
 * Builds and takes down the player, main component and connector that the shell tests share.
 * Construction first clears the settings, library and export folder left by an earlier test, then
 * makes the player and imports the generated bank. Destruction runs the other way: components are
 * disconnected and deleted before the connector and the player go. Messages are pumped between
 * stages so that pending updates are delivered while their targets are in a known state.
 */
#include "tests/gui/shell/ShellTestFixture.h"

#include "library/frontend/VelorinLibraryDatabase.h"
#include "params/ParameterTypes.h"
#include "settings/VelorinSettings.h"
#include "tests/common/TestSupport.h"
#include "tools/engine-player/EnginePlayer.h"

namespace velorin::test
{
ScopedAsyncParameterUpdates::ScopedAsyncParameterUpdates()
{
    for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
        kvoxControllableLib::SharedParameterType (i)->startAsyncUpdates();
}

ScopedAsyncParameterUpdates::~ScopedAsyncParameterUpdates()
{
    for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
        kvoxControllableLib::SharedParameterType (i)->stopAsyncUpdates();
}

namespace
{
// Runs both before and after each test, so a test may change these preferences freely without
// affecting the next one.
void resetFollowedPreferences()
{
    auto* preferences = VelorinSettings::getInstance();
    preferences->guiWidthOnStartup = 588;
    preferences->preferredView = 1;
    preferences->tooltipDelayMs = 1000;
    preferences->m_bEnableTooltips = true;
}
} // namespace

ShellTest::ShellTest()
{
    static ScopedAsyncParameterUpdates updates; // for the whole run, as in the program

    resetFollowedPreferences();
    // Must happen before the player is made, so that its library starts from an empty database.
    VelorinLibraryDatabase::getDatabaseFile().getParentDirectory().deleteRecursively();
    getExportFolder().deleteRecursively();
    VelorinSettings::getInstance()->renderCacheDirectoryName.set (renderCache.getFile().getFullPathName());
    pumpMessagesFor (10);

    player = makePlayer();
    // The test takes ownership here, so the main component must be deleted before the player is
    // released.
    mainComponent.reset (player->getVelorinMainComponent());

    const auto result = player->libraryDatabase->addSoundbankWithProgress (TestBank::archive().getFullPathName());
    EXPECT_NE (std::get_if<juce::int64> (&result), nullptr) << "the generated bank imports";

    connector = new VelorinComponentConnector (player.get());
}

ShellTest::~ShellTest()
{
    deleteMainComponent();
    connector = nullptr;
    player = nullptr;
    pumpMessagesFor (20); // what the engine let go of off the message thread
    resetFollowedPreferences();
    pumpMessagesFor (10);
    renderCache.getFile().deleteRecursively();
}

VelorinPlayerInstance::Ptr ShellTest::makePlayer()
{
    return new VelorinPlayerInstance (true);
}

VelorinSettings& ShellTest::settings()
{
    return *VelorinSettings::getInstance();
}

kvoxControllableAPI::Parameter& ShellTest::parameter (const juce::String& path)
{
    auto* found = engine().getControllable()->getParameter (path);
    EXPECT_NE (found, nullptr) << path;

    // EXPECT_NE records the failure but carries on, and a reference cannot be null, so the throw
    // ends the test.
    if (found == nullptr)
        throw std::runtime_error (("no parameter " + path).toStdString());

    return *found;
}

bool ShellTest::loadBankLoops (int count)
{
    juce::Array<int> loops;

    for (int i = 0; i < count; ++i)
    {
        parameter ("loop" + juce::String (i) + ".fileName").getValue()->setString (TestBank::url (i));
        loops.add (i);
    }

    return awaitLoopsReady (engine(), loops);
}

void ShellTest::connect()
{
    connector->connectComponentTree (engine().getControllable(), mainComponent.get());
    pumpMessagesFor (20);
}

void ShellTest::deleteMainComponent()
{
    // The connector must let go of the components while they still exist.
    if (connector != nullptr)
        connector->disconnectAll();

    mainComponent = nullptr;
}
} // namespace velorin::test
