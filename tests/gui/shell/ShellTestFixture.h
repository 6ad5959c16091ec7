#pragma once

#include "gui/shell/VelorinComponentConnector.h"
#include "gui/shell/VelorinMainComponent.h"
#include "gui/shell/VelorinPlayerInstance.h"
#include "tests/gui/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <memory>

/**
    What the shell tests stand on: a real player instance (engine of the standalone build, library
    front end over a fresh database holding the screen tests' generated bank, preferences in the
    test run's HOME) whose main component the test owns as a window would, and the player's
    component connector. The four preferences the main component follows are put back to their
    defaults afterwards.
*/
namespace velorin::test
{
class ShellTest : public ::testing::Test
{
protected:
    ShellTest();
    ~ShellTest() override;

    /** A new player instance; the caller deletes its main component before releasing it. */
    static VelorinPlayerInstance::Ptr makePlayer();

    VelorinMainComponent& main() { return *mainComponent; }
    VelorinEngine& engine() { return *player->engine; }
    VelorinSettings& settings();

    /** The engine parameter at the path; fails the test when missing. */
    kvoxControllableAPI::Parameter& parameter (const juce::String& path);

    /** Sets the generated bank's first samples on loops 0 … count - 1 and waits until they are
        ready; false when one was not ready in time. */
    bool loadBankLoops (int count);

    /** Walks the main component's tree with the connector, as start-up does. */
    void connect();

    /** Deletes the main component (as the window does) after disconnecting everything. */
    void deleteMainComponent();

    HeadlessTaskRunner runner;
    ScopedTaskRunner scopedRunner { runner };
    RecordingUserInteraction user;
    ScopedUserInteraction scopedUser { user };
    juce::TemporaryFile renderCache;
    VelorinPlayerInstance::Ptr player;
    std::unique_ptr<VelorinMainComponent> mainComponent;
    VelorinComponentConnector::Ptr connector;
};

/** Starts the process-wide parameter types' change timers while it lives (the program does). */
struct ScopedAsyncParameterUpdates
{
    ScopedAsyncParameterUpdates();
    ~ScopedAsyncParameterUpdates();
};
} // namespace velorin::test
