// The standalone window around a real player: look, place, closing and files dragged out.

#include "app/standalone/QuitRequest.h"
#include "app/standalone/VelorinStandaloneWindow.h"
#include "gui/shell/VelorinBoundsConstrainer.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/shell/ShellTestFixture.h"

namespace
{
// Puts the window around the player and main component that the base fixture has built. The main
// component changes owner on the way, so the tests reach it through the player or the window.
class StandaloneWindow : public velorin::test::ShellTest
{
protected:
    StandaloneWindow()
    {
        connect();
        mainComponent.release(); // the window owns it from here
        window = std::make_unique<VelorinStandaloneWindow> ("Velorin 3 Standalone", player.get(), nullptr);
    }

    // The connections are cut before the window goes, because the window takes the main component
    // with it. This body runs before the base class is destroyed, so the player is still there at
    // that point.
    ~StandaloneWindow() override
    {
        connector->disconnectAll();
        window = nullptr;
    }

    std::unique_ptr<VelorinStandaloneWindow> window;
};
} // namespace

TEST_F (StandaloneWindow, ShowsTheMainComponentAtItsSizeStepCentredUnderTheNativeTitleBar)
{
    EXPECT_EQ (window->getName(), "Velorin 3 Standalone");
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xFF0D0D0D));
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_FALSE (window->isResizable());
    EXPECT_EQ (window->getTitleBarHeight(), 0);
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_FALSE (window->isVisible()) << "start-up shows it";
    EXPECT_EQ (window->getContentComponent(), player->getVelorinMainComponent());
    ASSERT_NE (window->boundsConstrainer, nullptr);
    EXPECT_EQ (window->getConstrainer(), window->boundsConstrainer.get());

    // Both halves are rounded down separately. In an area 1920 wide starting at 0, a window 1001
    // wide belongs at 960 - 500 = 460, while halving the difference would give 459.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const auto content = window->getContentComponent()->getBounds();
    EXPECT_TRUE (VelorinBoundsConstrainer::getSizeStepWidths().contains ((float) content.getWidth())) << content.toString();
    EXPECT_EQ (window->getX(), area.getX() + area.getWidth() / 2 - window->getWidth() / 2);
    EXPECT_EQ (window->getY(), area.getY() + area.getHeight() / 2 - window->getHeight() / 2);

    // Dragging an edge is no way to resize it: no resize border, no corner.
    window->setVisible (true);
    EXPECT_EQ (window->getNumChildComponents(), 1) << "only the content, no resizer";
}

TEST_F (StandaloneWindow, ClosingItAsksTheProgramToQuit)
{
    int quits = 0;
    // Takes the quit request in place of the program, so the test process carries on and can count
    // it.
    const ScopedQuitRequest quit ([&] { ++quits; });

    window->closeButtonPressed();

    EXPECT_EQ (quits, 1);
}

TEST_F (StandaloneWindow, ADragOutOffersThePendingBounceOnlyWhileItsFileExistsAndTakesItEitherWay)
{
    parameter ("loop0.fileName").getValue()->setString (velorin::test::TestBank::url (0));
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    // The loop loads in the background, and a bounce needs its content.
    velorin::test::pumpMessagesUntil ([&] { return engine().loopHasContent (0); }, 30000);

    // Each call renders loop 0 to a file and leaves that file pending for the next drag.
    const auto bounce = [&] { return juce::File (engine().renderLoopToFile (*engine().getLoops()[0], folder.getFile())); };
    const auto dragOut = [&] (juce::StringArray& files, bool& canMove) {
        // The details carry no description and no source component, so the files offered can only
        // come from the pending bounce.
        const juce::DragAndDropTarget::SourceDetails details ({}, nullptr, {});
        return window->shouldDropFilesWhenDraggedExternally (details, files, canMove);
    };

    const auto file = bounce();
    ASSERT_TRUE (file.existsAsFile());

    juce::StringArray files;
    bool canMove = false;
    EXPECT_TRUE (dragOut (files, canMove));
    EXPECT_EQ (files, juce::StringArray (file.getFullPathName()));
    EXPECT_TRUE (canMove);

    // Emptied so that the check below speaks for the second drag alone.
    files.clear();
    EXPECT_FALSE (dragOut (files, canMove)) << "the pending bounce was taken";
    EXPECT_TRUE (files.isEmpty());

    const auto gone = bounce();
    ASSERT_TRUE (gone.existsAsFile());
    ASSERT_TRUE (gone.deleteFile());
    EXPECT_FALSE (dragOut (files, canMove));
    // Puts a file back at the same path. Had the failed drag left the bounce pending, this one
    // would offer it.
    ASSERT_TRUE (gone.replaceWithText ("back again"));
    EXPECT_FALSE (dragOut (files, canMove)) << "a missing file's bounce was cleared as well";
    EXPECT_TRUE (files.isEmpty());
}
