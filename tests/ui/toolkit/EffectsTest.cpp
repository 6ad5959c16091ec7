/*
 * Checks the toolkit's effects without a user: an easing curve, the mouse-over animator that uses
 * one, a drop shadow that follows its owner, and a drawable that paints only a path's shadow. Most
 * animator tests run on a clock that is a plain number: a mouse event starts a rise or fall, the
 * test moves the number, and step() brings the value up to date. One test keeps the real clock and
 * pumps messages instead. The shadow tests compare bounds, child order and rendered pixels.
 */
#include "tests/common/TestSupport.h"
#include "tests/ui/toolkit/SnapshotSupport.h"
#include "ui/toolkit/widgets/BlurredPath.h"
#include "ui/toolkit/widgets/DropShadowFX.h"
#include "ui/toolkit/widgets/MouseOverEaseAnimator.h"

#include <gtest/gtest.h>

using quelmar::CubicBezierEasing;
using quelmar::MouseOverEaseAnimator;

TEST (CubicBezierEasing, EaseInCurve)
{
    const CubicBezierEasing easeIn { 0.42f, 0.0f, 1.0f, 1.0f };
    EXPECT_FLOAT_EQ (easeIn (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (easeIn (1.0f), 1.0f);
    // An input left of the curve gives the start value instead of an extrapolated one.
    EXPECT_FLOAT_EQ (easeIn (-1.0f), 0.0f);
    // Reference values of CSS's ease-in (cubic-bezier(0.42, 0, 1, 1)); the curve starts slowly.
    EXPECT_NEAR (easeIn (0.5f), 0.3153f, 1e-3f);
    EXPECT_NEAR (easeIn (0.25f), 0.0935f, 1e-3f);

    // With the control points on the corners, x and y follow the same polynomial, so the output
    // must equal the input; the tolerance leaves room for solving x numerically.
    const CubicBezierEasing linear { 0.0f, 0.0f, 1.0f, 1.0f };
    for (float x : { 0.1f, 0.5f, 0.9f })
        EXPECT_NEAR (linear (x), x, 1e-4f);
}

namespace
{
// The animator made here points at watched and captures the fixture, so a test keeps it in a
// local, which is gone before these members are.
struct AnimatorFixture : ::testing::Test
{
    juce::Component watched;
    double now = 100.0;
    std::vector<float> values;
    // With these times a rise starts at once and lasts 0.4, while a fall waits 1.0 and then lasts
    // 0.4.
    MouseOverEaseAnimator::Options options { 0.0, 0.4, 1.0, 0.4, {} };

    std::unique_ptr<MouseOverEaseAnimator> make()
    {
        auto animator = std::make_unique<MouseOverEaseAnimator> (&watched, [this] (float v) { values.push_back (v); }, options);
        // Replaced before the first event, so that no start time comes from the system clock and
        // gets mixed with now.
        animator->setClock ([this] { return now; });
        return animator;
    }

    juce::MouseEvent event()
    {
        // The event carries default times, so the time that passes in a test comes from now alone.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &watched, &watched, juce::Time(), {}, juce::Time(), 1, false);
    }
};
} // namespace

TEST_F (AnimatorFixture, RisesOverTheShowTimeAndFallsAfterTheHideDelay)
{
    auto animator = make();
    animator->mouseEnter (event());
    EXPECT_FLOAT_EQ (animator->getValue(), 0.0f);
    now += 0.2;
    animator->step();
    EXPECT_NEAR (animator->getValue(), 0.5f, 1e-4f);
    now += 0.2;
    animator->step();
    EXPECT_FLOAT_EQ (animator->getValue(), 1.0f);

    animator->mouseExit (event());
    now += 0.99;
    animator->step();
    EXPECT_FLOAT_EQ (animator->getValue(), 1.0f); // still in the hide delay
    // 0.99 + 0.21 = 1.2 since the exit: 1.0 of delay and 0.2 of the 0.4 fall, so half is left.
    now += 0.21;
    animator->step();
    EXPECT_NEAR (animator->getValue(), 0.5f, 1e-3f);
    now += 0.2;
    animator->step();
    EXPECT_FLOAT_EQ (animator->getValue(), 0.0f);
    ASSERT_FALSE (values.empty());
    EXPECT_FLOAT_EQ (values.back(), 0.0f);
}

TEST_F (AnimatorFixture, FallFollowsARiseInProgressAndWaitsWhileHeld)
{
    auto animator = make();
    animator->mouseEnter (event());
    now += 0.1;
    animator->step();
    animator->mouseExit (event()); // during the rise: the fall follows it
    EXPECT_NEAR (animator->getPosition(), 0.25f, 1e-4f);
    now += 0.35; // past the end of the rise (clear of rounding in the clock sums)
    animator->step();
    EXPECT_FLOAT_EQ (animator->getPosition(), 1.0f);
    // The delay counts from the step that saw the rise end (0.45 after the enter), not from the
    // computed end at 0.4. So 1.2 is 1.0 of delay plus 0.2 of 0.4, which gives 0.5; counted from
    // 0.4 it would be 0.375.
    now += 1.2;
    animator->step();
    EXPECT_NEAR (animator->getPosition(), 0.5f, 1e-3f);

    // A new rise from half-way takes half the show time.
    animator->mouseEnter (event());
    // Half the way is left, so the rise takes 0.2; after 0.1 the position is 0.5 + 0.25.
    now += 0.1;
    animator->step();
    EXPECT_NEAR (animator->getPosition(), 0.75f, 1e-3f);
    now += 0.11;
    animator->step();
    EXPECT_FLOAT_EQ (animator->getPosition(), 1.0f);

    {
        MouseOverEaseAnimator::ScopedHold hold (*animator);
        animator->mouseExit (event());
        // Far more than the 1.4 that delay and fall need together, so only the hold can keep the
        // position up.
        now += 5.0;
        animator->step();
        EXPECT_FLOAT_EQ (animator->getPosition(), 1.0f);
    }
    // The hide delay starts over when the hold ends: the 5.0 spent under it do not count, and 1.2
    // again lands half-way down.
    now += 1.2;
    animator->step();
    EXPECT_NEAR (animator->getPosition(), 0.5f, 1e-3f);
}

TEST_F (AnimatorFixture, RunsOnItsTimerWithTheSystemClock)
{
    options = { 0.0, 0.05, 0.0, 0.05, CubicBezierEasing { 0.42f, 0.0f, 1.0f, 1.0f } };
    // Built directly and not by make(), which would install the fixed clock and leave the timer
    // with no time passing.
    MouseOverEaseAnimator animator (&watched, [this] (float v) { values.push_back (v); }, options);
    animator.mouseEnter (event());
    ASSERT_TRUE (velorin::test::pumpMessagesUntil ([&] { return animator.getValue() == 1.0f; }));
    // Must come before the exit, because the fall adds decreasing values to the same list.
    EXPECT_TRUE (std::is_sorted (values.begin(), values.end()));
    animator.mouseExit (event());
    ASSERT_TRUE (velorin::test::pumpMessagesUntil ([&] { return animator.getValue() == 0.0f; }));
}

TEST (DropShadowFX, CompanionSitsBehindItsOwnerWithMargin)
{
    juce::Component parent, before, owner, after;
    parent.setSize (400, 300);
    for (auto* c : { &before, &owner, &after })
        parent.addAndMakeVisible (c);
    owner.setBounds (100, 80, 50, 40);

    auto fx = std::make_unique<quelmar::DropShadowFX> (juce::DropShadow (juce::Colours::black, 8, {}));
    fx->setOwner (&owner);
    auto* shadow = fx->getShadowComponent();
    ASSERT_NE (shadow, nullptr);
    EXPECT_EQ (shadow->getName(), "Shadow");
    // A margin of 40 on each side: 100 - 40, 80 - 40, 50 + 80, 40 + 80.
    EXPECT_EQ (shadow->getBounds(), juce::Rectangle<int> (60, 40, 130, 120));
    EXPECT_EQ (parent.getIndexOfChildComponent (shadow) + 1, parent.getIndexOfChildComponent (&owner));
    bool clicks = true, childClicks = true;
    shadow->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    owner.setTopLeftPosition (0, 0);
    // The margin is not cut off at the parent's edge, so the position may be negative.
    EXPECT_EQ (shadow->getBounds(), juce::Rectangle<int> (-40, -40, 130, 120));
    owner.toFront (false);
    EXPECT_EQ (parent.getIndexOfChildComponent (shadow) + 1, parent.getIndexOfChildComponent (&owner));
    owner.setVisible (false);
    EXPECT_FALSE (shadow->isVisible());

    // The shadow darkens the margin next to the owner.
    owner.setVisible (true);
    owner.setTopLeftPosition (100, 80);
    const auto image = velorin::test::snapshotOf (parent);
    // Two pixels left of the owner, which paints nothing itself; (20, 20) lies outside the
    // shadow's bounds.
    EXPECT_GT (image.getPixelAt (98, 100).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (20, 20).getAlpha(), 0);

    fx.reset();
    EXPECT_EQ (parent.getNumChildComponents(), 3);
}

TEST (DropShadowFX, DesktopOwnerGetsATemporaryWindowThatIgnoresInput)
{
    juce::Component owner;
    owner.setBounds (200, 200, 60, 30);
    quelmar::DropShadowFX fx (juce::DropShadow (juce::Colours::black, 4, {}));
    fx.setOwner (&owner);
    // The owner becomes a window only after setOwner, so the effect has to notice the change and
    // give its shadow a window too.
    owner.addToDesktop (0);
    owner.setVisible (true);

    auto* shadow = fx.getShadowComponent();
    ASSERT_NE (shadow, nullptr);
    ASSERT_TRUE (shadow->isOnDesktop());
    const auto flags = shadow->getPeer()->getStyleFlags();
    EXPECT_NE (flags & juce::ComponentPeer::windowIsTemporary, 0);
    EXPECT_NE (flags & juce::ComponentPeer::windowIgnoresMouseClicks, 0);
    EXPECT_NE (flags & juce::ComponentPeer::windowIgnoresKeyPresses, 0);
    // The margin is 40 here as well, although the radius is 4 and not 8: it does not depend on the
    // radius.
    EXPECT_EQ (shadow->getScreenBounds(), owner.getScreenBounds().expanded (40));
    owner.setVisible (false);
    EXPECT_FALSE (shadow->isVisible());
    fx.setOwner (nullptr);
    EXPECT_EQ (fx.getShadowComponent(), nullptr);
    owner.removeFromDesktop();
}

TEST (BlurredPath, PaintsOnlyTheShadowOfItsOutline)
{
    juce::Path square;
    square.addRectangle (10.0f, 20.0f, 30.0f, 30.0f);
    const juce::DropShadow shadow (juce::Colours::black, 6, { 2, 2 });
    quelmar::BlurredPath blurred (square, shadow);
    // The shadow path is moved to the origin, while the drawable bounds stay where the outline is.
    EXPECT_EQ (blurred.getShadowPath().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 30.0f, 30.0f));
    EXPECT_EQ (blurred.getDrawableBounds(), square.getBounds());

    auto copy = blurred.createCopy();
    EXPECT_EQ (copy->getOutlineAsPath().getBounds(), square.getBounds());

    // Drawn inside a composite: dark under the square's middle, nothing far away; not filled.
    auto composite = std::make_unique<juce::DrawableComposite>();
    // The composite deletes its children, so this pointer needs no delete.
    auto* shape = new juce::DrawablePath();
    shape->setPath (square);
    // An invisible fill: whatever shows up in the image comes from the shadow.
    shape->setFill (juce::Colours::transparentBlack);
    composite->addAndMakeVisible (shape);
    quelmar::addDropShadowToDrawable (*composite, shadow);
    ASSERT_EQ (composite->getNumChildComponents(), 2);
    EXPECT_NE (dynamic_cast<quelmar::BlurredPath*> (composite->getChildComponent (0)), nullptr);

    juce::Image image (juce::Image::ARGB, 80, 80, true);
    {
        juce::Graphics g (image);
        composite->draw (g, 1.0f);
    }
    // The square's centre (25, 35) moved by the shadow's offset of (2, 2); 15 pixels from each
    // edge, beyond the blur of 6.
    EXPECT_GT (image.getPixelAt (27, 37).getAlpha(), 200);
    EXPECT_EQ (image.getPixelAt (75, 5).getAlpha(), 0);

    // A fully transparent shadow adds no child.
    quelmar::addDropShadowToDrawable (*composite, juce::DropShadow (juce::Colours::transparentBlack, 6, {}));
    EXPECT_EQ (composite->getNumChildComponents(), 2);
}
