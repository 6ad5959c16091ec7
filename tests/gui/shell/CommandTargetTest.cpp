/*
 * Runs the application's commands through the player's command manager and checks what each one
 * leaves behind: an overlay, a modal window, a file request, a changed setting or an undo entry. A
 * test first builds a MainApplicationCommandTarget on its stack and then calls invoke, which
 * returns only when the command is done. Scoped hooks stand in for the browser and the file
 * chooser, so nothing leaves the process. Commands that block in a modal loop are handled by a
 * step that is queued beforehand and runs inside that loop.
 */
#include "tests/gui/shell/ShellPages.h"
#include "tests/gui/shell/ShellTestFixture.h"

#include "audio/device/VelorinAudioDeviceManager.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/main/MainCommandIds.h"
#include "gui/shell/AboutComponent.h"
#include "gui/shell/DesktopHooks.h"
#include "gui/shell/LicenseAgreementComponent.h"
#include "gui/shell/MainApplicationCommandTarget.h"
#include "gui/shell/SetupDialogComponent.h"
#include "gui/shell/SoundbanksConfigComponent.h"
#include "settings/VelorinDocuments.h"
#include "settings/VelorinSettings.h"
#include "settings/VelorinWebAddresses.h"
#include "tests/common/TestSupport.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace velorin::test
{
namespace
{
class CommandTargetTest : public ShellTest
{
protected:
    // GoogleTest builds a new fixture for each test, so overlays and pages start out in a main
    // component of the same size every time.
    CommandTargetTest() { main().setSize (1176, 785); }

    // The false asks for a synchronous call: when it returns, the effects can be checked at once.
    // For a command with a modal window that means it returns only after the window has closed.
    // The result tells whether the command was carried out.
    bool invoke (int commandId) { return player->commandManager->invokeDirectly (commandId, false); }

    // Returns null while no setup dialog is shown, which is how the tests see that the overlay has
    // gone.
    SetupDialogComponent* shownSetupDialog() { return findDescendant<SetupDialogComponent> (main()); }

    /** Runs the step while the next modal loop runs (once it has started), then ends that loop. */
    static void whileModal (std::function<void (juce::Component&)> step)
    {
        // The message waits in the queue until the command's modal loop starts to deliver
        // messages, so this has to be called before invoke. The step must close the window itself,
        // as invoke does not return while the loop is running. Callers may capture locals by
        // reference because they are still blocked in invoke when the step runs.
        juce::MessageManager::callAsync ([step = std::move (step)] {
            auto* modal = juce::Component::getCurrentlyModalComponent();
            ASSERT_NE (modal, nullptr);
            step (*modal);
        });
    }

    /** Records each value the parameter takes, as it takes it. */
    struct ValueRecorder : kvoxControllableAPI::ParameterChangeListener
    {
        // The value is read at the moment of the notification, so switching off and on again
        // leaves two entries, although the final value alone would look unchanged.
        void parameterChanged (kvoxControllableAPI::ParameterPtr p) override { values.push_back (p->getValue()->getBool()); }
        std::vector<bool> values;
    };
};

// The order is that of the table, not of the numbers: 20015 and 20016 come before 20013, and 20006
// is absent. The 16 entries are counted by hand where the array is used, so both places change
// together.
const int tableOrder[] = { 20001, 20002, 20003, 20004, 20005, 20007, 20008, 20009,
                           20010, 20011, 20012, 20015, 20016, 20013, 20014, 50001 };
} // namespace

TEST_F (CommandTargetTest, CommandsAreListedInTableOrderWithTheirNamesAndQuitOnlyInTheProgram)
{
    MainApplicationCommandTarget target (nullptr, player.get());
    juce::Array<juce::CommandID> ids;
    target.getAllCommands (ids);
    EXPECT_EQ (ids, juce::Array<juce::CommandID> (tableOrder, 16));

    // The name for 20016 depends on a preference: "Hide Tooltips" is right only while tooltips are
    // switched on, as they are expected to be in a fresh fixture.
    const std::pair<int, const char*> names[] = {
        { 20001, "Quit" }, { 20002, "Load Userbank" }, { 20003, "Save Userbank" }, { 20004, "Manage Soundbanks" },
        { 20005, "Setup" }, { 20007, "Audio" }, { 20008, "Preferences" }, { 20009, "Get Demo Soundbanks" },
        { 20010, "Buy Soundbanks Online" }, { 20011, "Online Manual" }, { 20012, "Video Tutorials" },
        { 20015, "Show Intro" }, { 20016, "Hide Tooltips" }, { 20013, "About Velorin" },
        { 20014, "Show License Agreement" }, { 50001, "Hide Overlay" },
    };
    for (const auto& [id, name] : names)
    {
        juce::ApplicationCommandInfo info (id);
        target.getCommandInfo (id, info);
        EXPECT_EQ (info.shortName, juce::String (name)) << id;
        // In JUCE, flags of 0 mean that the command is enabled and not ticked.
        EXPECT_EQ (info.flags, 0) << id;
        EXPECT_TRUE (info.description.isEmpty() && info.categoryName.isEmpty() && info.defaultKeypresses.isEmpty()) << id;
        EXPECT_NE (player->commandManager->getCommandForID (id), nullptr) << "registered: " << id;
    }

    // For an id outside the table the target must leave the info as it was, which the marker text
    // shows, and perform must return false to say that it did not handle the command.
    juce::ApplicationCommandInfo unknown (20006);
    unknown.shortName = "untouched";
    target.getCommandInfo (20006, unknown);
    EXPECT_EQ (unknown.shortName, "untouched");
    EXPECT_FALSE (target.perform (juce::ApplicationCommandTarget::InvocationInfo (20006)));
    EXPECT_FALSE (target.perform (juce::ApplicationCommandTarget::InvocationInfo (50002)));

    // A plug-in's player has no "Quit".
    auto plugIn = VelorinPlayerInstance::Ptr (new VelorinPlayerInstance (false));
    {
        // The block makes the target and the main component go before the player they were built
        // from is released below.
        std::unique_ptr<VelorinMainComponent> plugInMain (plugIn->getVelorinMainComponent());
        MainApplicationCommandTarget plugInTarget (nullptr, plugIn.get());
        juce::Array<juce::CommandID> plugInIds;
        plugInTarget.getAllCommands (plugInIds);
        EXPECT_FALSE (plugInIds.contains (20001));
        EXPECT_EQ (plugInIds.size(), 15);
        EXPECT_EQ (plugIn->commandManager->getCommandForID (20001), nullptr);
    }
    // Gives up this test's reference, then lets messages that are still waiting be handled here
    // rather than in a later test.
    plugIn = nullptr;
    pumpMessagesFor (20);
}

TEST_F (CommandTargetTest, TheTooltipSwitchIsNamedByThePreferenceAndFlipsIt)
{
    MainApplicationCommandTarget target (nullptr, player.get());

    for (const bool before : { true, false })
    {
        // The name says what the command will do, so it is the opposite of the current state: with
        // tooltips on it reads "Hide Tooltips". The loop goes from on to off and then from off to
        // on, which leaves the preference switched on.
        settings().m_bEnableTooltips = before;
        juce::ApplicationCommandInfo info (20016);
        target.getCommandInfo (20016, info);
        EXPECT_EQ (info.shortName, before ? "Hide Tooltips" : "Show Tooltips");

        ASSERT_TRUE (invoke (MainCommandIds::toggleTooltips));
        EXPECT_EQ (settings().m_bEnableTooltips.get(), ! before);
    }
}

TEST_F (CommandTargetTest, SetupCommandsOpenTheOverlayOnTheirPage)
{
    VelorinAudioDeviceManager deviceManager;

    struct Case
    {
        int command;
        bool withDeviceManager;
        const char* tab;
    };

    // Without a device manager the audio command still opens the dialog but lands on "Soundbanks",
    // while "Preferences" is reached either way.
    for (const auto& c : { Case { 20005, true, "Soundbanks" }, Case { 20007, true, "Audio" }, Case { 20008, true, "Preferences" },
                           Case { 20007, false, "Soundbanks" }, Case { 20008, false, "Preferences" } })
    {
        SCOPED_TRACE (juce::String (c.command) + (c.withDeviceManager ? " with" : " without") + " a device manager");
        // The device manager is handed over in the constructor, so each case needs a target of its
        // own.
        MainApplicationCommandTarget target (c.withDeviceManager ? &deviceManager : nullptr, player.get());
        ASSERT_TRUE (invoke (c.command));
        auto* dialog = shownSetupDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getTabbedComponent().getCurrentTabName(), juce::String (c.tab));
        EXPECT_EQ (main().getOverlayFlags(), 2);
        EXPECT_TRUE (main().doesOverlayCoverAll());

        // Closing the overlay after each case ensures that the dialog found in the next one was
        // opened by that case's own command.
        ASSERT_TRUE (invoke (MainCommandIds::hideOverlay));
        EXPECT_EQ (shownSetupDialog(), nullptr);
    }
}

TEST_F (CommandTargetTest, HideOverlayCyclesInspireOnlyWhenItIsOn)
{
    MainApplicationCommandTarget target (nullptr, player.get());
    auto* inspire = engine().getDispatcher()->getParameter ("InspireSelectionOnOff");
    ASSERT_NE (inspire, nullptr);
    ValueRecorder recorder;
    inspire->addListener (&recorder, true);

    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        inspire->getValue()->setBool (on);
        // Setting the starting value can itself notify the recorder, so the list is emptied
        // afterwards and holds only what the commands cause.
        recorder.values.clear();
        ASSERT_TRUE (invoke (MainCommandIds::about));
        ASSERT_NE (findDescendant<AboutComponent> (main()), nullptr);

        ASSERT_TRUE (invoke (MainCommandIds::hideOverlay));
        EXPECT_EQ (findDescendant<AboutComponent> (main()), nullptr);
        // With the parameter on, hiding the overlay switches it off and on again; with it off,
        // nothing may be sent. The value ends up as it began in both cases, so only the recorder
        // can tell them apart.
        const std::vector<bool> expected = on ? std::vector<bool> { false, true } : std::vector<bool>();
        EXPECT_EQ (recorder.values, expected);
        EXPECT_EQ (inspire->getValue()->getBool(), on);
    }

    // The recorder is a local that the parameter must not call later, so it is removed before it
    // goes out of scope. The last pass leaves the parameter on, hence the reset.
    inspire->removeListener (&recorder, true);
    inspire->getValue()->setBool (false);
}

TEST_F (CommandTargetTest, IntroAndAboutShowOverTheScreen)
{
    MainApplicationCommandTarget target (nullptr, player.get());

    ASSERT_TRUE (invoke (MainCommandIds::showIntro));
    EXPECT_NE (main().getTutorialOverlay(), nullptr);
    // The intro is taken down first, so that the checks below concern the About page alone.
    main().showIntro (false);

    ASSERT_TRUE (invoke (MainCommandIds::about));
    auto* about = findDescendant<AboutComponent> (main());
    ASSERT_NE (about, nullptr);
    EXPECT_TRUE (about->isVisible());
    // The page sits in the overlay manager's layout component and not directly in the main
    // component, although a search from the main component finds it.
    EXPECT_EQ (about->getParentComponent(), &main().getOverlayManager().getLayoutComponent());
    EXPECT_EQ (main().getOverlayFlags(), 2);
    EXPECT_TRUE (main().doesOverlayCoverAll());
}

TEST_F (CommandTargetTest, WebPagesOpenThroughTheDesktopAndAFailureShowsTheAddress)
{
    MainApplicationCommandTarget target (nullptr, player.get());
    juce::StringArray opened;
    bool browserWorks = true;
    // While this object lives, addresses go to the lambda instead of a browser. It captures by
    // reference, so changing browserWorks later makes the same opener report a failure.
    DesktopHooks::ScopedUrlOpener opener ([&] (const juce::URL& url) {
        opened.add (url.toString (true));
        return browserWorks;
    });

    // The commands run in the same order as the addresses listed below; the comparison is
    // sensitive to it.
    for (const int id : { 20009, 20010, 20011, 20012 })
        ASSERT_TRUE (invoke (id));

    EXPECT_EQ (opened, juce::StringArray ({ VelorinWebAddresses::demoSoundbanks, VelorinWebAddresses::shop,
                                            VelorinWebAddresses::onlineManual, VelorinWebAddresses::videoTutorials }));
    for (const auto& address : opened)
        EXPECT_TRUE (address.startsWith ("https://")) << address;
    EXPECT_TRUE (user.warnings.empty());

    browserWorks = false;
    ASSERT_TRUE (invoke (MainCommandIds::onlineManual));
    ASSERT_EQ (user.warnings.size(), 1u);
    EXPECT_EQ (user.warnings[0].title, "Failed to open default web browser");
    EXPECT_EQ (user.warnings[0].message,
               juce::String ("Please copy&paste the following URL to your browser: ") + VelorinWebAddresses::onlineManual);
}

TEST_F (CommandTargetTest, UserbanksLoadUndoablyAndSaveThroughTheChooser)
{
    MainApplicationCommandTarget target (nullptr, player.get());
    // The random part of the name keeps one run's files away from those of another.
    const auto folder = testHomeFolder().getChildFile ("command-target-userbanks-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory());

    juce::Array<DesktopHooks::FileRequest> requests;
    juce::File answer;
    // Stands in for the file dialog: it records what was asked and returns the current answer. An
    // empty file counts as a cancelled dialog and gives an empty list.
    DesktopHooks::ScopedFileChooser chooser ([&] (const DesktopHooks::FileRequest& request) {
        requests.add (request);
        return answer == juce::File() ? juce::Array<juce::File>() : juce::Array<juce::File> { answer };
    });

    // The values trace the round trip: 0.25 is saved, the parameter is moved to 0.75, loading
    // brings back 0.25, and undoing the load returns to 0.75.
    parameter ("loop3.gain").getValue()->setFloat (0.25);
    answer = folder.getChildFile ("My Bank");
    ASSERT_TRUE (invoke (MainCommandIds::saveUserbank));
    ASSERT_TRUE (folder.getChildFile ("My Bank.xml").existsAsFile()) << "\".xml\" appended";
    EXPECT_FALSE (player->getUndoManager().canUndo()) << "saving adds nothing to the history";
    // The chosen folder is remembered, and the load request further down is expected to start
    // there.
    EXPECT_EQ (getUserbankFolder(), folder);

    parameter ("loop3.gain").getValue()->setFloat (0.75);
    answer = folder.getChildFile ("My Bank.xml");
    ASSERT_TRUE (invoke (MainCommandIds::loadUserbank));
    EXPECT_NEAR (parameter ("loop3.gain").getValue()->getFloat(), 0.25, 1e-6);
    EXPECT_EQ (player->getUndoManager().getUndoDescription(), "Load Userbank 'My Bank'");
    ASSERT_TRUE (player->getUndoManager().undo());
    EXPECT_NEAR (parameter ("loop3.gain").getValue()->getFloat(), 0.75, 1e-6);

    answer = juce::File();
    ASSERT_TRUE (invoke (MainCommandIds::loadUserbank));
    // The undo above used up the only entry, so anything that could be undone now would have come
    // from the cancelled load.
    EXPECT_FALSE (player->getUndoManager().canUndo()) << "a cancelled choice loads nothing";

    // One save and two loads: the cancelled load asked for a file as well.
    ASSERT_EQ (requests.size(), 3);
    EXPECT_EQ (requests[0].title, "Save userbank to XML file");
    EXPECT_EQ (requests[0].kind, DesktopHooks::FileRequest::Kind::saveFile);
    EXPECT_EQ (requests[1].title, "Load userbank from XML file");
    EXPECT_EQ (requests[1].kind, DesktopHooks::FileRequest::Kind::openFiles);
    EXPECT_FALSE (requests[1].allowMultiple);
    EXPECT_EQ (requests[1].startLocation, folder);
    for (const auto& request : requests)
        EXPECT_EQ (request.wildcard, "*.xml");

    folder.deleteRecursively();
}

TEST_F (CommandTargetTest, ManageSoundbanksRunsThePageInAModalWindowThatEscapeCloses)
{
    MainApplicationCommandTarget target (nullptr, player.get());
    // Set at the end of the step. A failed ASSERT inside the lambda leaves only the lambda, so
    // this shows that the step ran through to its end.
    bool checked = false;

    whileModal ([&] (juce::Component& modal) {
        auto* window = dynamic_cast<juce::DialogWindow*> (&modal);
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "Manage Soundbanks");
        EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xff0d0d0du));
        EXPECT_NE (findDescendant<juce::ResizableCornerComponent> (*window), nullptr) << "a corner resizer";
        auto* page = dynamic_cast<SoundbanksConfigComponent*> (window->getContentComponent());
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page->getWidth(), 650);
        EXPECT_EQ (page->getHeight(), 300);
        EXPECT_EQ (page->getDatabase(), player->libraryDatabase.get());
        checked = true;
        // The call goes through Component, where keyPressed is public; as it is virtual, the
        // window's own handling of Escape still runs. This is also what ends the modal loop and
        // lets invoke return.
        static_cast<juce::Component*> (window)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    });

    ASSERT_TRUE (invoke (MainCommandIds::manageSoundbanks));
    EXPECT_TRUE (checked);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (findDescendant<SoundbanksConfigComponent> (main()), nullptr);
}

TEST_F (CommandTargetTest, TheLicenseAgreementRunsAsAViewerInItsModalDialogAndGoesAfterwards)
{
    MainApplicationCommandTarget target (nullptr, player.get());
    // A SafePointer turns null when its component is deleted, so the test can still ask about the
    // viewer after the dialog has gone. A plain pointer would keep its old address.
    juce::Component::SafePointer<LicenseAgreementComponent> shownViewer;

    whileModal ([&] (juce::Component& modal) {
        auto* window = dynamic_cast<quelmar::DialogWindow*> (&modal);
        ASSERT_NE (window, nullptr);
        auto* viewer = findDescendant<LicenseAgreementComponent> (*window);
        ASSERT_NE (viewer, nullptr);
        shownViewer = viewer;
        EXPECT_NE (findDescendant<juce::Label> (*window, [] (juce::Label& l) { return l.getText() == "LICENSE AGREEMENT"; }),
                   nullptr);
        EXPECT_EQ (viewer->getEditor().getText(), getLicenseAgreementText());
        EXPECT_TRUE (viewer->getHeadline().getText().isEmpty());
        EXPECT_FALSE (viewer->getCancelButton().isVisible()) << "viewer mode";
        EXPECT_EQ (main().getOverlayFlags(), 36) << "no overlay was involved";
        // triggerClick only posts the click, so the step finishes while the viewer still exists,
        // and the dialog closes when the message is delivered afterwards.
        viewer->getOkButton().triggerClick();
    });

    ASSERT_TRUE (invoke (MainCommandIds::showLicenseAgreement));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (shownViewer.getComponent(), nullptr) << "destroyed when the modal loop ended";
}
} // namespace velorin::test
