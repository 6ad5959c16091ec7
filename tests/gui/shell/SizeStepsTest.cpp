/*
 * Checks how the window's size follows the preferred width, the screen and the window's frame. The
 * first tests drive a bounds constrainer directly with made-up screens. The later ones run it on
 * the real main component, where a change of the width preference must reach the window, the look
 * and feel, the menu and the setup page's list. The screen is replaced through findUserArea, so
 * results do not depend on the machine's display. A constrainer is detached from the main
 * component before it is destroyed.
 */
#include "tests/gui/shell/ShellTestFixture.h"

#include "gui/main/MainMenuModel.h"
#include "gui/main/VelorinLookAndFeel.h"
#include "gui/shell/MiscSetupComponent.h"
#include "gui/shell/VelorinBoundsConstrainer.h"
#include "settings/VelorinSettings.h"
#include "tests/common/TestSupport.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

namespace velorin::test
{
namespace
{
/** A constrainer set up as the main component sets it for the preferred width. */
std::unique_ptr<VelorinBoundsConstrainer> constrainerFor (int preferredWidth, juce::Rectangle<int> userArea, bool application)
{
    auto constrainer = std::make_unique<VelorinBoundsConstrainer> (nullptr);
    constrainer->allowedWidths = VelorinBoundsConstrainer::getSizeStepWidths();
    // The preference counts half the window's width, so 588 allows steps up to 1176.
    constrainer->setMaximumWidth (2 * preferredWidth);
    constrainer->setFixedAspectRatio (VelorinBoundsConstrainer::aspectRatio);
    // The area is captured by value, since the constrainer outlives this call.
    constrainer->findUserArea = [userArea] { return userArea; };
    constrainer->isStandaloneProgram = [application] { return application; };
    return constrainer;
}

// Passes the same rectangle as new and previous bounds, with no limits and no edge being dragged,
// so any change comes from the constrainer's own rules.
juce::Rectangle<int> checked (VelorinBoundsConstrainer& constrainer, juce::Rectangle<int> bounds)
{
    constrainer.checkBounds (bounds, bounds, {}, false, false, false, false);
    return bounds;
}
} // namespace

TEST (BoundsConstrainerTest, TakesTheLargestSizeStepThePreferenceAndTheScreenAllow)
{
    struct Case
    {
        int preferredWidth;
        juce::Rectangle<int> area;
        juce::Rectangle<int> expected;
    };

    const juce::Rectangle<int> largeScreen (0, 0, 1920, 1080);
    // The bounds asked for are 300 x 200, so the expected sizes show that the constrainer picks
    // the step itself. On 1400 x 900 the step of 1512 is too wide and 1344 x 897 just fits; 1000
    // is narrower than even the smallest step, 1008.
    const Case cases[] = {
        { 504, largeScreen, { 10, 20, 1008, 673 } },
        { 588, largeScreen, { 10, 20, 1176, 785 } },
        { 672, largeScreen, { 10, 20, 1344, 897 } },
        { 756, largeScreen, { 10, 20, 1512, 1009 } },
        { 756, { 0, 0, 1400, 900 }, { 10, 20, 1344, 897 } }, // the next smaller size that fits
        { 756, { 0, 0, 1000, 600 }, { 10, 20, 300, 200 } },   // nothing fits: unchanged
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.preferredWidth) + " on " + c.area.toString());
        auto constrainer = constrainerFor (c.preferredWidth, c.area, true);
        EXPECT_EQ (checked (*constrainer, { 10, 20, 300, 200 }), c.expected);
    }

    // Without allowed widths nothing changes.
    auto empty = constrainerFor (588, largeScreen, true);
    empty->allowedWidths.clear();
    EXPECT_EQ (checked (*empty, { 10, 20, 300, 200 }), juce::Rectangle<int> (10, 20, 300, 200));
}

TEST (BoundsConstrainerTest, MovesAWindowOutsideTheScreenBackOnlyInTheStandaloneProgram)
{
    const juce::Rectangle<int> area (100, 50, 1920, 1080);

    auto standalone = constrainerFor (588, area, true);
    EXPECT_EQ (checked (*standalone, { -500, 20, 10, 10 }), juce::Rectangle<int> (100, 50, 1176, 785));
    // The window is pushed back until its far corner meets the area's: 2020 - 1176 = 844 across
    // and 1130 - 785 = 345 down.
    EXPECT_EQ (checked (*standalone, { 3000, 2000, 10, 10 }), juce::Rectangle<int> (100 + 1920 - 1176, 50 + 1080 - 785, 1176, 785));
    EXPECT_EQ (checked (*standalone, { 200, 60, 10, 10 }), juce::Rectangle<int> (200, 60, 1176, 785)) << "inside: stays";

    auto plugin = constrainerFor (588, area, false);
    // The size step still applies in a host; just the position is left alone.
    EXPECT_EQ (checked (*plugin, { -500, 20, 10, 10 }), juce::Rectangle<int> (-500, 20, 1176, 785)) << "a host's window keeps its place";
}

using SizeStepsTest = ShellTest;

TEST_F (SizeStepsTest, ThePreferredWidthResizesTheWindowAtOnceAndScalesTheLookAndFeel)
{
    // The window: a document window showing the main component as its content, as the program's.
    juce::DocumentWindow window ("Velorin", juce::Colours::black, juce::DocumentWindow::closeButton, false);
    window.setUsingNativeTitleBar (true);
    // Without a title bar height the window is as wide and high as its content, so both can be
    // compared with the same step.
    window.setTitleBarHeight (0);
    window.setResizable (false, false);
    // Non-owned, because the fixture owns the main component and deletes it itself.
    window.setContentNonOwned (&main(), true);

    settings().guiWidthOnStartup = 756;
    auto constrainer = makeWindowBoundsConstrainer (main(), {});
    // Set before updateBoundsConstrainer, which would otherwise measure the real screen.
    constrainer->findUserArea = [] { return juce::Rectangle<int> (0, 0, 1920, 1080); };
    main().updateBoundsConstrainer();
    EXPECT_EQ (window.getWidth(), 1512);
    EXPECT_EQ (main().getBounds().getWidth(), 1512);
    EXPECT_EQ (main().getHeight(), 1009);

    settings().guiWidthOnStartup = 504;
    // No update is called for this time: the change of preference has to reach the main component
    // through messages.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window.getWidth() == 1008; }));
    EXPECT_EQ (main().getWidth(), 1008);
    EXPECT_EQ (main().getHeight(), 673);

    auto* lookAndFeel = dynamic_cast<VelorinLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    ASSERT_NE (lookAndFeel, nullptr);
    // The menu font follows the main component's height: 673 gives about 13.4.
    EXPECT_FLOAT_EQ (lookAndFeel->menuFontHeight, (float) (673 * 0.019908117));

    // preferredView 0 made by the constrainer's maker: the browser alone.
    main().setBoundsConstrainer (nullptr);
    settings().preferredView = 0;
    auto browserOnly = makeWindowBoundsConstrainer (main(), { 1, 2, 3, 4 });
    EXPECT_EQ (main().getScreenMode(), 2);
    EXPECT_EQ (browserOnly->frameBorder, juce::BorderSize<int> (1, 2, 3, 4));

    // The constrainer and the window are locals, while the main component lives on in the fixture,
    // so both ties are cut before they go out of scope.
    main().setBoundsConstrainer (nullptr);
    window.clearContentComponent();
}
TEST_F (SizeStepsTest, AStepThatDoesNotFitTheScreenWithTheWindowsFrameIsNeitherTakenNorOffered)
{
    settings().guiWidthOnStartup = 756;
    auto constrainer = makeWindowBoundsConstrainer (main(), {});
    main().updateBoundsConstrainer();
    // Replaced after the first update, so the checks below run under the standalone program's
    // rules whatever the test process is.
    constrainer->isStandaloneProgram = [] { return true; };
    // A 1080-pixel screen less a 40-pixel panel.
    constrainer->findUserArea = [] { return juce::Rectangle<int> (0, 0, 1920, 1040); };

    MainMenuModel menu;
    menu.setPlayerInstance (player.get());

    // The setup page's list, connected as the setup dialog connects it.
    kvoxControllableToolbox::ControllableComponentConnector::Ptr pageConnector (new kvoxControllableToolbox::ControllableComponentConnector());
    MiscSetupComponent page (true);
    page.connectToSettings (*pageConnector, player.get());
    auto& pageSizes = *page.findWidget<juce::ComboBox> ("*/GlobalSettingsWindowSize/Content/ComboBox");
    // Reopening the popup matters: the constrainer's frame changes between cases, and the box
    // would otherwise still hold the list for the previous one.
    const auto listed = [&pageSizes] {
        pageSizes.showPopup(); // what a click on the box does: the list is made again as it opens
        pageSizes.hidePopup();
        juce::StringArray texts;
        for (int i = 0; i < pageSizes.getNumItems(); ++i)
            texts.add (pageSizes.getItemText (i));
        return texts;
    };
    // The menu is built anew on each call, so it reflects the frame set just before.
    const auto offered = [&menu] {
        juce::StringArray texts;
        const auto sizes = menu.getMenuForIndex (0, "UISize");
        for (juce::PopupMenu::MenuItemIterator it (sizes); it.next();)
            texts.add (it.getItem().text);
        return texts;
    };

    struct Case
    {
        // The border is added to the content's size before it is compared with the screen.
        juce::BorderSize<int> frame;
        int width;
        juce::StringArray sizes;
    };

    // With a frame of 38 in height, the step 897 high needs 935 of the 1040 and is taken. With
    // 300, the smallest needs 973 and fits, but the next, 785 high, needs 1085.
    const Case cases[] = {
        { {}, 1512, { "Small", "Medium", "Large", "Extra Large" } },                 // 1009 high: fits
        { { 37, 1, 1, 1 }, 1344, { "Small", "Medium", "Large" } },                  // with a title bar 1047: not
        { { 300, 0, 0, 0 }, 1008, { "Small" } },                                     // only the smallest fits
    };

    for (const auto& c : cases)
    {
        // Changed on the constrainer already attached to the main component, so the bounds, the
        // menu and the page's list must all work from the same frame.
        constrainer->frameBorder = c.frame;
        juce::Rectangle<int> bounds (10, 20, 300, 200);
        constrainer->checkBounds (bounds, bounds, {}, false, false, false, false);
        EXPECT_EQ (bounds.getWidth(), c.width) << c.frame.getTop();
        EXPECT_EQ (offered(), c.sizes) << c.frame.getTop();
        EXPECT_EQ (listed(), c.sizes) << c.frame.getTop();
    }

    // A step picked from the shortened list sets its own width.
    pageSizes.setSelectedId (pageSizes.getItemId (0), juce::sendNotificationSync);
    // The last case left "Small" alone in the list, and its stored width is half of 1008.
    EXPECT_EQ (settings().guiWidthOnStartup.get(), 504);
    // Done while the page and the player's settings both still exist.
    pageConnector->disconnectAll();

    main().setBoundsConstrainer (nullptr);
}
} // namespace velorin::test
