/*
 * Covers four widgets: a list of image frames, a tab manager, a button with several states and an
 * overlay that dims its target. Most checks concern ownership and timing, such as who deletes a
 * page or a button and whether a change happens in the call or later. JUCE's triggerClick only
 * posts a message, so the tests run the message loop before they look at the result. The animated
 * button is driven by calling its mouse and timer callbacks directly.
 */
#include "tests/common/TestSupport.h"
#include "tests/ui/toolkit/SnapshotSupport.h"
#include "ui/toolkit/layout/OverlayManager.h"
#include "ui/toolkit/widgets/ColoredBox.h"
#include "ui/toolkit/widgets/ImageFrames.h"
#include "ui/toolkit/widgets/MultiStateButton.h"
#include "ui/toolkit/widgets/TabManager.h"

#include <gtest/gtest.h>

using quelmar::OverlayManager;
using velorin::test::pixelIs;
using velorin::test::pumpMessagesUntil;

TEST (ImageFrames, BoundsCoverTheFramesThatAreNotEmpty)
{
    quelmar::ImageFrames frames;
    // An empty image still counts as a frame but adds nothing to the bounds.
    frames.addFrame ({});
    frames.addFrame (juce::Image (juce::Image::ARGB, 20, 10, true));
    EXPECT_EQ (frames.getBounds(), juce::Rectangle<int> (0, 0, 20, 10));
    frames.addFrame (juce::Image (juce::Image::ARGB, 10, 30, true));
    // The bounds are the union, 20 from the first image and 30 from the second, and thus larger
    // than either of them.
    EXPECT_EQ (frames.getBounds(), juce::Rectangle<int> (0, 0, 20, 30));
    EXPECT_EQ (frames.getNumFrames(), 3);

    quelmar::ImageFrames empties;
    empties.addFrame ({});
    empties.addFrame ({});
    empties.setCurrentIndex (1);
    // Assignment replaces everything: three frames become two, the 20 x 30 bounds become empty and
    // the current index comes along.
    frames = empties;
    EXPECT_EQ (frames.getNumFrames(), 2);
    EXPECT_EQ (frames.getBounds(), juce::Rectangle<int> ());
    EXPECT_EQ (frames.getCurrentIndex(), 1);
}

TEST (TabManager, FirstTabIsShownClicksSwapPagesAndPagesAreNeverOwned)
{
    // The parent and the two pages live outside the block, so they outlast the manager. The third
    // page is on the heap, because it has to die while the manager still exists.
    juce::Component buttonsParent, first, second;
    auto third = std::make_unique<juce::Component>();
    juce::WeakReference<juce::Component> firstButton;
    {
        quelmar::TabManager tabs;
        auto* content = tabs.getContentComponent();
        // The size is set before a tab is added, so the first page gets its 100 x 50 as soon as it
        // is shown.
        content->setSize (100, 50);
        tabs.addTab (&first);
        tabs.addTab (&second);
        tabs.addTab (third.get());
        // The buttons are shown in a parent of the test's choice but still belong to the manager.
        // They share one parent because JUCE applies a radio group only among siblings.
        for (int i = 0; i < tabs.getNumTabs(); ++i)
            buttonsParent.addAndMakeVisible (tabs.getTabButton (i));
        firstButton = tabs.getTabButton (0);

        EXPECT_EQ (tabs.getTabButton (0)->getRadioGroupId(), 123);
        EXPECT_TRUE (tabs.getTabButton (0)->getToggleState());
        EXPECT_FALSE (tabs.getTabButton (1)->getToggleState());
        EXPECT_EQ (tabs.getSelectedIndex(), 0);
        // isParentOf also accepts deeper descendants, which matters because a page need not be a
        // direct child of the content component.
        EXPECT_TRUE (content->isParentOf (&first));
        EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 100, 50));
        // Valid indices are 0 to 2; on either side of them the answer is null.
        EXPECT_EQ (tabs.getTabButton (-1), nullptr);
        EXPECT_EQ (tabs.getTabButton (3), nullptr);

        tabs.getTabButton (1)->triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return tabs.getSelectedIndex() == 1; }));
        EXPECT_TRUE (tabs.getTabButton (1)->getToggleState());
        EXPECT_FALSE (tabs.getTabButton (0)->getToggleState());
        EXPECT_TRUE (content->isParentOf (&second));
        EXPECT_EQ (first.getParentComponent(), nullptr);

        // Selecting out of range is ignored and leaves tab 1 selected.
        tabs.selectTab (3);
        tabs.selectTab (-1);
        EXPECT_EQ (tabs.getSelectedIndex(), 1);

        // A page deleted first is never shown again.
        third.reset();
        tabs.selectTab (2);
        // The index still moves to the dead page's tab, and the old page is taken away, so the
        // content area ends up empty.
        EXPECT_EQ (tabs.getSelectedIndex(), 2);
        EXPECT_EQ (content->getNumChildComponents(), 1); // only the layout component
        EXPECT_FALSE (content->isParentOf (&second));
    }
    EXPECT_EQ (firstButton.get(), nullptr); // buttons die with the manager, pages do not
    EXPECT_EQ (buttonsParent.getNumChildComponents(), 0);
}

namespace
{
// A state whose animation the test controls by hand. A frame rate of 0 stands for a state that
// does not animate.
struct AnimatedState : quelmar::MultiStateButton::State
{
    explicit AnimatedState (int rate) : frameRate (rate) {}
    void paint (juce::Graphics& g, juce::Rectangle<float> area, bool, bool) override
    {
        g.setColour (juce::Colours::red);
        g.fillRect (area);
    }
    int getFrameRate() override { return frameRate; }
    float getAnimationPosition() override { return position; }
    // Only counts the request. The position stays where it is, so the test decides when the
    // animation has ended.
    void finishAnimation() override { ++finishCalls; }
    int frameRate;
    float position = 0.0f;
    int finishCalls = 0;
};

struct ClickCounter : quelmar::MultiStateButton::Listener
{
    void multiStateButtonClicked (quelmar::MultiStateButton*) override { ++clicks; }
    void multiStateButtonStateChanged (quelmar::MultiStateButton*) override { ++changes; }
    int clicks = 0, changes = 0;
};
} // namespace

TEST (MultiStateButton, AnimatedStatesDelayTheSwitchAndClicksWaitForIt)
{
    quelmar::MultiStateButton button;
    // The test keeps plain pointers to the states and never deletes them; it needs them later to
    // move the position and read the counter.
    auto* still = new AnimatedState (0);
    auto* animated = new AnimatedState (25);
    EXPECT_EQ (button.addState (still), 0);
    EXPECT_EQ (button.addState (animated), 1);
    ClickCounter counter;
    // The counter is declared after the button and so dies before it, which is why it is removed
    // at the end of the test.
    button.addListener (&counter);
    button.setCycleOnClick (true);
    button.setSize (10, 10);

    // Rate 0: switches at once; the animated state runs its timer at 1000 / 25 = 40 ms.
    button.setCurrentState (1, true);
    EXPECT_EQ (button.getCurrentStateIndex(), 1);
    EXPECT_EQ (button.getTimerIntervalMs(), 40);
    EXPECT_EQ (counter.changes, 1);

    // A click asks the animated state to finish first; a click meanwhile does nothing.
    const auto up = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0, 0, &button,
                                      &button, juce::Time(), {}, juce::Time(), 1, false);
    button.mouseUp (up);
    // The click is reported at once, although the switch it asks for is still waiting.
    EXPECT_EQ (counter.clicks, 1);
    EXPECT_TRUE (button.isTransitionPending());
    EXPECT_EQ (animated->finishCalls, 1);
    button.mouseUp (up);
    EXPECT_EQ (counter.clicks, 1);

    // The position is still 0, so this tick must not switch. At 1.0 the next tick does, to (1 + 1)
    // mod 2 = 0, and the timer stops because that state has rate 0.
    button.timerCallback();
    EXPECT_EQ (button.getCurrentStateIndex(), 1);
    animated->position = 1.0f;
    button.timerCallback();
    EXPECT_EQ (button.getCurrentStateIndex(), 0);
    EXPECT_EQ (button.getTimerIntervalMs(), 0);

    EXPECT_TRUE (pixelIs (velorin::test::snapshotOf (button), 5, 5, juce::Colours::red));
    button.removeListener (&counter);
}

TEST (OverlayManager, ResetDimmingAndHideButton)
{
    auto overlay = OverlayManager::create();
    OverlayManager::reset (*overlay);
    auto* content = overlay->getContentRoot();
    EXPECT_EQ (content->getNumChildren(), 1);
    EXPECT_EQ (content->getChildren()[0]->getName(), "Content");
    // The root's component is the dimming box. Its alpha 0xB2 is 178 of 255, about 70 % black.
    auto* box = dynamic_cast<quelmar::ColoredBox*> (content->getComponent());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->findColour (quelmar::ColoredBox::colourIdOfBox), juce::Colour (0xB2000000));
    EXPECT_EQ (overlay->getLayoutComponent().getNumChildComponents(), 1);

    // A plain component paints nothing itself, so the snapshot shows the box's colour unmixed.
    juce::Component target;
    target.setSize (200, 100);
    OverlayManager::show (*overlay, &target, false);
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (0, 0, 200, 100));
    EXPECT_TRUE (pixelIs (velorin::test::snapshotOf (target), 10, 10, juce::Colour (0xB2000000)));

    OverlayManager::setBackgroundColour (*overlay, juce::Colours::transparentBlack);
    // A fully transparent background removes the box instead of keeping an invisible one.
    EXPECT_EQ (content->getComponent(), nullptr);

    // A hide button without reset keeps the content for the next show.
    auto* widget = OverlayManager::getContent (*overlay)->setComponent (std::make_unique<juce::Component>());
    OverlayManager::HideButton keep (*overlay, "hide");
    keep.setResetOnHide (false);
    keep.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return overlay->getLayoutComponent().getParentComponent() == nullptr; }));
    // The same pointer as before the hide: the widget was neither replaced nor removed.
    EXPECT_EQ (OverlayManager::getContent (*overlay)->getComponent(), widget);

    // A hide button inside its own overlay survives its click until the loop deletes it.
    OverlayManager::show (*overlay, &target, true);
    // The overlay owns this button, and the weak reference tells when it is gone. Its reset on
    // hide was not switched off, so the click also deletes the content it sits in.
    juce::WeakReference<juce::Component> inside (
        OverlayManager::getContent (*overlay)->setComponent (std::make_unique<OverlayManager::HideButton> (*overlay, "x")));
    dynamic_cast<juce::Button*> (inside.get())->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return inside.get() == nullptr; }));
    EXPECT_EQ (overlay->getLayoutComponent().getParentComponent(), nullptr);

    OverlayManager::show (*overlay, &target, false);
    // Shown on a target first, so that the check means something: with no desktop component at
    // index 1000, the call must still take the overlay off the old target.
    OverlayManager::showOnDesktopComponent (*overlay, 1000, false);
    EXPECT_EQ (overlay->getLayoutComponent().getParentComponent(), nullptr);
}
