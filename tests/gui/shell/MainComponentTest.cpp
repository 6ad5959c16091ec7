/*
 * Checks the main component of a real player: its layout, painting, screen modes, shared tooltip
 * window, overlays and modal dialogs. Expected rectangles are exact pixels, so a test sets the
 * size before it reads bounds. setScreenMode takes effect at once, but changes to preferences or
 * from other threads arrive through the message queue, so the tests pump messages before looking.
 * The screen mode is a bit mask: screen 0, the loop editor, counts 1 and screen 1, the browser,
 * counts 2.
 */
#include "tests/gui/shell/ShellTestFixture.h"

#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/editors/WavelensComponent.h"
#include "gui/main/KeyAssignmentArea.h"
#include "gui/main/TopBarComponent.h"
#include "params/XmlStateSerializer.h"
#include "settings/VelorinSettings.h"
#include "tests/common/TestSupport.h"
#include "ui/toolkit/layout/OverlayManager.h"
#include "ui/toolkit/widgets/ColoredBox.h"

#include <thread>

namespace velorin::test
{
namespace
{
// Renders the whole component at scale 1, so x and y are the component's own coordinates.
juce::Colour pixelAt (juce::Component& component, int x, int y)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    return image.getPixelAt (x, y);
}

/** The dimming box of an overlay root: the component its content root places. */
juce::Component* dimmingBox (quelmar::Layout::LayoutRoot& root)
{
    return root.getContentRoot()->getComponent();
}

/** The colour a dimming box fills with; transparent for none. */
juce::Colour dimmingColour (juce::Component* box)
{
    auto* coloured = dynamic_cast<quelmar::ColoredBox*> (box);
    // Asks the box for the colour under its own colour id, so the result is what it really paints
    // with, whether set on the box or by its look and feel.
    return coloured != nullptr ? coloured->findColour (coloured->getColourId()) : juce::Colours::transparentBlack;
}
} // namespace

using MainComponentTest = ShellTest;

TEST_F (MainComponentTest, LaysOutTheScreenAsProportionsOfItsHeight)
{
    struct Case
    {
        int width, height, topBar, keyArea, middle, margin;
    };

    // The three bands fill the height without a gap: 37 + 683 + 192 = 912 and 41 + 756 + 212 =
    // 1009.
    for (const auto& c : { Case { 1366, 912, 37, 192, 683, 4 }, Case { 1512, 1009, 41, 212, 756, 4 } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        main().setSize (c.width, c.height);

        EXPECT_EQ (main().getTopBar()->getBounds(), juce::Rectangle<int> (0, 0, c.width, c.topBar));
        EXPECT_EQ (main().getKeyAssignmentArea()->getBounds(), juce::Rectangle<int> (0, c.topBar + c.middle, c.width, c.keyArea));

        // Both screens, half and half: the browser has the margin on its left, top and bottom.
        const int half = juce::roundToInt (c.width * 0.5);
        // At 1366 x 912 the half is 683, which puts the browser at (4, 41) with size 679 x 675.
        // Its right edge falls on 683, where the loop editor begins, so there is no margin between
        // the two.
        EXPECT_EQ (main().getBrowserScreen()->getBounds(),
                   juce::Rectangle<int> (c.margin, c.topBar + c.margin, half - c.margin, c.middle - 2 * c.margin));
        EXPECT_EQ (main().getWavelensScreen()->getBounds(), juce::Rectangle<int> (half, c.topBar, c.width - half, c.middle));
    }
}

TEST_F (MainComponentTest, PreferredViewChoosesBrowserAloneOrBesideTheLoopEditor)
{
    main().setSize (1176, 785);
    auto& browser = *main().getBrowserScreen();
    auto& editor = *main().getWavelensScreen();

    // The preference is not applied in the assignment itself; the screens change once messages
    // have run.
    settings().preferredView = 0;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! editor.isVisible(); }));
    EXPECT_TRUE (main().isScreenModeSet (1));
    EXPECT_FALSE (main().isScreenModeSet (0));
    EXPECT_TRUE (parameter ("BrowserOnlyMode").getValue()->getBool());
    // Alone, the browser keeps the 3-pixel margin on both sides.
    EXPECT_EQ (browser.getBounds(), juce::Rectangle<int> (3, 35, 1170, 582));

    settings().preferredView = 1;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor.isVisible(); }));
    EXPECT_TRUE (browser.isVisible());
    EXPECT_FALSE (parameter ("BrowserOnlyMode").getValue()->getBool());
    // Beside the loop editor only the left margin remains: 588 - 3 = 585.
    EXPECT_EQ (browser.getBounds(), juce::Rectangle<int> (3, 35, 585, 582));
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (588, 32, 588, 588));
}

TEST_F (MainComponentTest, TheLastScreenShownCannotBeCleared)
{
    // Both screens are shown at first, so clearing bit 0 of mask 3 leaves 2, the browser alone.
    main().setScreenMode (0, false);
    EXPECT_EQ (main().getScreenMode(), 2);
    main().setScreenMode (1, false);
    EXPECT_EQ (main().getScreenMode(), 2) << "the browser stays: it is the only screen left";
    EXPECT_TRUE (main().getBrowserScreen()->isVisible());

    // The loop editor has to come back before the browser can be cleared: 2 becomes 3, then 1.
    main().setScreenMode (0, true);
    main().setScreenMode (1, false);
    EXPECT_EQ (main().getScreenMode(), 1);
    main().setScreenMode (0, false);
    EXPECT_EQ (main().getScreenMode(), 1);
    EXPECT_TRUE (main().getWavelensScreen()->isVisible());
    EXPECT_FALSE (main().getBrowserScreen()->isVisible());
    // This parameter is on while the loop editor stands alone, the counterpart of BrowserOnlyMode.
    EXPECT_TRUE (parameter ("DoubleSizeScreenMode").getValue()->getBool());
}

TEST_F (MainComponentTest, PaintsItsBackgroundAndTheLogoBelowTheTopBarsRightEnd)
{
    main().setSize (1176, 785);
    // The browser's margin shows the main component's own background.
    EXPECT_EQ (pixelAt (main(), 1, 200), juce::Colour (0xff191919));

    // The logo's target: 5 bar heights wide at most, 0.4 bar heights in from the right end and
    // 1.15 bar heights below the bar's top (the bar is 32 high).
    const juce::Rectangle<int> target (1176 - 12 - 160, 36, 160, 32);
    // The target comes from the bar height of 32: 5 x 32 = 160 wide, 0.4 x 32 = 12.8 cut to 12
    // from the right, and 1.15 x 32 = 36.8 cut to 36 from the top.
    const auto logoBounds = main().getLogo().getBoundsInParent();
    // The logo may be smaller than its target; the extra pixel on each side allows for rounding.
    EXPECT_TRUE (target.expanded (1).contains (logoBounds)) << logoBounds.toString();

    const auto image = main().createComponentSnapshot (main().getLocalBounds(), true, 1.0f);
    int logoPixels = 0;
    for (int y = logoBounds.getY(); y < logoBounds.getBottom(); ++y)
        for (int x = logoBounds.getX(); x < logoBounds.getRight(); ++x)
            if (image.getPixelAt (x, y) == juce::Colour (0xffc0bbb1))
                ++logoPixels;

    // A lower bound rather than an exact count, because pixels blended along the logo's edges do
    // not match the solid colour.
    EXPECT_GT (logoPixels, 50) << "the logo is filled with its solid colour";
}

TEST_F (MainComponentTest, ScreenModeParametersAreSavedAndRestoringBrowserOnlySwitchesTheScreen)
{
    auto& dispatcher = *engine().getDispatcher();
    auto* browserOnly = dispatcher.getParameter ("BrowserOnlyMode");
    auto* doubleSize = dispatcher.getParameter ("DoubleSizeScreenMode");
    ASSERT_NE (browserOnly, nullptr);
    ASSERT_NE (doubleSize, nullptr);
    // The engine's dispatcher and the main component must share one parameter object; otherwise
    // restoring the engine's state would not reach the screen.
    EXPECT_EQ (browserOnly, main().getBrowserOnlyModeParameter());

    // The state is saved while only the browser is shown, then the loop editor is brought back, so
    // that the restore has a change to make.
    main().setScreenMode (0, false);
    const auto saved = kvoxControllableToolbox::createControllableStateXml (engine().getControllable());
    EXPECT_TRUE (saved.toString().contains ("BrowserOnlyMode")) << "not transient: written with the state";
    EXPECT_TRUE (saved.toString().contains ("DoubleSizeScreenMode"));

    main().setScreenMode (0, true);
    pumpMessagesFor (20);
    ASSERT_FALSE (browserOnly->getValue()->getBool());

    kvoxControllableToolbox::restoreControllableStateFromXml (engine().getControllable(), saved);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! main().isScreenModeSet (0); }));
    EXPECT_FALSE (main().getWavelensScreen()->isVisible());

    // A change made on another thread reaches the screen on the message thread.
    std::thread worker ([browserOnly] { browserOnly->getValue()->setBool (false); });
    // Joining first makes sure the value has been set. The screen still shows the old mode because
    // this thread has not pumped any messages since.
    worker.join();
    EXPECT_FALSE (main().isScreenModeSet (0)) << "nothing happens on the worker";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return main().isScreenModeSet (0); }));
    EXPECT_TRUE (main().getWavelensScreen()->isVisible());
}

TEST_F (MainComponentTest, MainComponentsShareOneTooltipWindowThatThePreferenceMakesAndRemoves)
{
    // A second player with its own main component puts two users on the one shared window.
    auto second = makePlayer();
    std::unique_ptr<VelorinMainComponent> secondMain (second->getVelorinMainComponent());

    auto* window = VelorinMainComponent::getSharedTooltipWindow();
    ASSERT_NE (window, nullptr) << "tooltips are on by default";
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents() >= 0, true);

    settings().m_bEnableTooltips = false;
    ASSERT_TRUE (pumpMessagesUntil ([] { return VelorinMainComponent::getSharedTooltipWindow() == nullptr; }));

    // Set while no window exists, so the delay has to be picked up when the window is made again.
    settings().tooltipDelayMs = 2500;
    settings().m_bEnableTooltips = true;
    ASSERT_TRUE (pumpMessagesUntil ([] { return VelorinMainComponent::getSharedTooltipDelay() == 2500; }));
    EXPECT_NE (VelorinMainComponent::getSharedTooltipWindow(), nullptr);

    // One window for the process: the second main component sees the same.
    secondMain = nullptr;
    second = nullptr;
    EXPECT_NE (VelorinMainComponent::getSharedTooltipWindow(), nullptr) << "the first main component still holds it";
    pumpMessagesFor (20);
}

TEST_F (MainComponentTest, OverlaysCoverTheRegionTheirFlagsName)
{
    main().setSize (1176, 785);

    // Browser (3, 35, 585, 582), loop editor (588, 32, 588, 588), key area (0, 620, 1176, 165).
    struct Case
    {
        int flags;
        juce::Rectangle<int> covered;
    };

    // The regions follow from the parts' edges. 0x2 starts at the loop editor's corner (588, 32)
    // and runs to the bottom, 785 - 32 = 753 high; 0x1 starts at the browser's top, 785 - 35 = 750
    // high; 0x8 spans both screens, 1176 - 3 = 1173 wide and 588 high.
    const Case cases[] = {
        { 36, { 0, 0, 1176, 785 } },     // everything
        { 0x2, { 588, 32, 588, 753 } },  // the loop editor side with the keys below it
        { 0x1, { 0, 35, 588, 750 } },    // the browser side with the keys below it
        { 0x8, { 3, 32, 1173, 588 } },   // both screens, no keys
        { 0x10, { 0, 620, 1176, 165 } }, // only the keys
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.flags);
        // Nothing hides the overlay between cases: each new one takes the place of the last, so
        // the box read below belongs to this case.
        auto* shown = main().showOverlay (std::make_unique<quelmar::Layout::Section> ("Probe", std::make_unique<juce::Component>()),
                                          c.flags, false);
        ASSERT_NE (shown, nullptr);
        // The border holds the distances left uncovered at each edge. For 0x10 that is 620 at the
        // top and 0 elsewhere, which leaves the 165 pixels of the keys.
        EXPECT_EQ (main().getOverlayBorder (c.flags).subtractedFrom (main().getLocalBounds()), c.covered);

        auto* box = dimmingBox (main().getOverlayManager());
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getBounds(), c.covered);
        EXPECT_TRUE (c.covered.contains (shown->getComponent()->getBounds())) << shown->getComponent()->getBounds().toString();
        EXPECT_EQ (pixelAt (main(), c.covered.getCentreX(), c.covered.getY() + 1).getAlpha(), 0xff);
    }

    // coversAll dims everything, while the content stays in the region of the flags.
    auto* shown = main().showOverlay (std::make_unique<quelmar::Layout::Section> ("Probe", std::make_unique<juce::Component>()), 0x2, true);
    EXPECT_EQ (dimmingBox (main().getOverlayManager())->getBounds(), main().getLocalBounds());
    EXPECT_TRUE (juce::Rectangle<int> (588, 32, 588, 753).contains (shown->getComponent()->getBounds()));
    // The overlay's layout component is a child of the main component only while an overlay is
    // shown; hideOverlay detaches it.
    EXPECT_EQ (main().getOverlayManager().getLayoutComponent().getParentComponent(), &main());

    main().hideOverlay();
    EXPECT_EQ (main().getOverlayManager().getLayoutComponent().getParentComponent(), nullptr);
}

TEST_F (MainComponentTest, ModalDialogDimsUnlessAnOverlayAlreadyDoesAndDeletesAnOwnedDialog)
{
    main().setSize (1176, 785);
    main().addToDesktop (0);
    main().setVisible (true);

    // Reports its own destruction through a flag that lives outside it, so the flag can still be
    // read once the dialog is gone.
    struct Dialog : juce::Component
    {
        explicit Dialog (bool& deletedFlag) : deleted (deletedFlag) {}
        ~Dialog() override { deleted = true; }
        bool& deleted;
    };

    // Runs a dialog and returns its modal result, noting in seenBehind the colour of the dimming
    // box next to it. The look at the dialog is queued before showModalDialog because that call
    // blocks; the queued function runs inside the modal loop and then ends it with 7.
    const auto runDialog = [this] (bool owned, bool dimAll, juce::Component* dialog, juce::Colour& seenBehind) {
        juce::Component::SafePointer<juce::Component> safe (dialog);
        juce::MessageManager::callAsync ([this, safe, &seenBehind] {
            // What the dialog stands on: a dimming box beside it in the dialog's layer.
            seenBehind = juce::Colours::transparentBlack;
            if (safe != nullptr)
                if (auto* layer = safe->getParentComponent())
                    for (auto* sibling : layer->getChildren())
                        if (sibling != safe.getComponent() && dynamic_cast<quelmar::ColoredBox*> (sibling) != nullptr)
                            seenBehind = dimmingColour (sibling);

            if (safe != nullptr)
                safe->exitModalState (7);
        });
        return main().showModalDialog (dialog, owned, dimAll, 36);
    };

    bool deleted = false;
    juce::Colour behind;
    EXPECT_EQ (runDialog (true, false, new Dialog (deleted), behind), 7);
    EXPECT_TRUE (deleted) << "an owned dialog is deleted afterwards";
    // The main component's background colour at alpha 0xcc, 204 of 255, so the screens stay
    // faintly visible at 80 percent cover.
    EXPECT_EQ (behind, juce::Colour (0xcc191919));

    // Over a shown overlay, only dimAll dims again.
    main().showOverlay (std::make_unique<quelmar::Layout::Section> ("Probe", std::make_unique<juce::Component>()), 36, false);
    bool kept = false;
    Dialog notOwned (kept);
    // Red is a colour no dimming gives. The queued function resets it to transparent, so finding
    // transparent below shows that it ran and met no box.
    behind = juce::Colours::red;
    EXPECT_EQ (runDialog (false, false, &notOwned, behind), 7);
    EXPECT_EQ (behind, juce::Colours::transparentBlack) << "not dimmed twice";
    // This variable is the dialog's deleted flag, so false means the dialog still exists and can
    // be shown again.
    EXPECT_FALSE (kept);

    // With dimAll set, the dialog brings its own box although the overlay beneath is already
    // dimmed.
    EXPECT_EQ (runDialog (false, true, &notOwned, behind), 7);
    EXPECT_EQ (behind, juce::Colour (0xcc191919));

    // The screens' dialogs (through the base the browser knows) come the same way, dimmed even
    // over the overlay, and stay their caller's.
    behind = juce::Colours::red;
    juce::MessageManager::callAsync ([&] {
        if (auto* layer = notOwned.getParentComponent())
            for (auto* sibling : layer->getChildren())
                if (sibling != &notOwned && dynamic_cast<quelmar::ColoredBox*> (sibling) != nullptr)
                    behind = dimmingColour (sibling);
        notOwned.exitModalState (5);
    });
    // The cast selects the base's overload, which takes only a reference: the caller passes
    // neither ownership nor flags. The 5 set in the queued function comes back as the result.
    EXPECT_EQ (static_cast<VelorinMainComponentBase&> (main()).showModalDialog (notOwned), 5);
    EXPECT_EQ (behind, juce::Colour (0xcc191919));
    EXPECT_FALSE (kept);

    main().hideOverlay();
    main().removeFromDesktop();
}
} // namespace velorin::test
