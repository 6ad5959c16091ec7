#include "tests/gui/shell/ShellTestFixture.h"

#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/SamplePreparationThread.h"
#include "gui/editors/FrequencyResponsePanel.h"
#include "gui/main/ExportDragSource.h"
#include "gui/main/JobQueueProgressBar.h"
#include "gui/main/KeyAssignmentArea.h"
#include "gui/main/KeyContextMenu.h"
#include "gui/main/LoopInfoComponent.h"
#include "gui/main/LoopsViewComponent.h"
#include "params/Parameters.h"
#include "settings/VelorinSettings.h"
#include "tests/common/TestSupport.h"

#include <thread>

namespace velorin::test
{
namespace
{
template <typename ComponentType>
ComponentType* findFirst (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<ComponentType*> (child))
            return found;

        if (auto* inner = findFirst<ComponentType> (*child))
            return inner;
    }

    return nullptr;
}
} // namespace

using ComponentConnectorTest = ShellTest;

TEST_F (ComponentConnectorTest, WiresThePlayersComponentsWhereTheyLand)
{
    parameter ("loop0.fileName").getValue()->setString (TestBank::url (2));
    main().setSize (1176, 785);
    connect();

    // The line under the keys shows the edit loop's sample right after connecting.
    auto& loopInfo = main().getLoopsView()->getLoopInfo();
    EXPECT_EQ (loopInfo.getText(), TestBank::url (2));

    // The loops view's commands are the command manager's, with the view as their target.
    auto& commands = *player->commandManager;
    ASSERT_NE (commands.getCommandForID (KeyCommandIds::clearAll), nullptr);
    EXPECT_EQ (commands.getFirstCommandTarget (KeyCommandIds::clearAll), nullptr) << "no focus: found through the view";
    EXPECT_EQ (main().getLoopsView()->getCurrentSlots().size(), VelorinEngine::numLoops) << "keys made";

    // A drag source gets a bounce task on the engine, and keeps it when the tree is walked again.
    ExportDragSource dragSource;
    main().getKeyAssignmentArea()->addChildComponent (dragSource);
    connect();
    auto* task = dragSource.getTask();
    ASSERT_NE (task, nullptr);
    EXPECT_STREQ (ExportTask::title, "bouncing current loop...");
    connect();
    EXPECT_EQ (dragSource.getTask(), task);
    main().getKeyAssignmentArea()->removeChildComponent (&dragSource);

    // The filter's diagnostic panel is placed by no screen; wherever it is, the walk binds it.
    FrequencyResponsePanel panel;
    main().getKeyAssignmentArea()->addChildComponent (panel);
    connect();
    EXPECT_TRUE (panel.isConnected());
    EXPECT_TRUE (panel.getText().startsWith ("freq=")) << panel.getText();
    main().getKeyAssignmentArea()->removeChildComponent (&panel);
}

TEST_F (ComponentConnectorTest, JobQueueBarFollowsProgressUntilDisconnected)
{
    auto* bar = findFirst<JobQueueProgressBar> (main());
    ASSERT_NE (bar, nullptr);
    auto progress = engine().getSampleManager()->getPreparationThread()->getJobQueueProgressParameter();
    auto* listeners = dynamic_cast<kvoxControllableLib::AbstractParameter*> (progress.get());
    ASSERT_NE (listeners, nullptr);
    EXPECT_FALSE (listeners->getMessageThreadListeners().contains (bar));

    connect();
    EXPECT_TRUE (listeners->getMessageThreadListeners().contains (bar));

    // It draws what the preparation thread reports: 4 of 10 jobs done.
    progress->getMaximum()->setInt (10);
    progress->getValue()->setInt (4);
    bar->setSize (100, 4);
    juce::ignoreUnused (bar->createComponentSnapshot (bar->getLocalBounds(), true, 1.0f));
    EXPECT_FLOAT_EQ (bar->getShownFraction(), 0.4f);
    progress->getValue()->setInt (10);

    connector->disconnectAll();
    EXPECT_FALSE (listeners->getMessageThreadListeners().contains (bar)) << "the recorded connection is undone";
}

TEST_F (ComponentConnectorTest, AnUnlistedComponentNamedByAPathIsBoundByName)
{
    juce::ToggleButton toggle;
    toggle.setName ("BrowserOnlyMode");
    main().addChildComponent (toggle);
    connect();

    main().setScreenMode (0, false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return toggle.getToggleState(); }));

    toggle.setToggleState (false, juce::sendNotificationSync);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return main().isScreenModeSet (0); }));

    connector->disconnectAll();
    main().removeChildComponent (&toggle);
}

TEST_F (ComponentConnectorTest, NothingFreedIsTouchedWhenParametersChangeAfterTheScreenIsGone)
{
    parameter ("loop0.fileName").getValue()->setString (TestBank::url (0));
    main().setSize (1176, 785);
    connect();
    connect(); // a second walk adds listeners again

    // Every parameter a component could have been wired to: the engine's and the preferences.
    kvoxControllableAPI::ParameterArray wired;
    wired.addArray (engine().getControllable()->getParameters());
    wired.addArray (settings().getParameters());
    if (auto progress = engine().getSampleManager()->getPreparationThread()->getJobQueueProgressParameter())
        wired.add (progress);
    ASSERT_GT (wired.size(), 100);

    deleteMainComponent();

    // Tell every listener left, on the message thread and from a worker (through the change queues).
    for (auto* parameter : wired)
        parameter->informListeners (0, true);

    std::thread worker ([&wired] {
        for (auto* parameter : wired)
            parameter->informListeners (0, true);
    });
    worker.join();
    pumpMessagesFor (100);

    settings().preferredView = 0;
    settings().guiWidthOnStartup = 672;
    settings().m_bEnableTooltips = false;
    pumpMessagesFor (40);
    SUCCEED();
}
} // namespace velorin::test
