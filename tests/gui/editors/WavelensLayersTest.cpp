/*
 * Checks the transparent layers stacked over the waveform: range band, begin marker, shade, snap
 * marks, glass, centre button and playback cursor. Each is rendered alone and probed at points
 * given as loop fraction and share of the radius, or asked for its path or angle. Parameters drive
 * the layers, and messages must be pumped before a change is visible. Where real playback is
 * needed, the tests render audio blocks themselves, so the position stands still between those
 * calls. The cursor's timer callback is also called by hand, to make its redraws happen at a known
 * moment.
 */
#include "gui/editors/WavelensCursor.h"
#include "gui/editors/WavelensLayers.h"
#include "gui/main/LoopSlotComponents.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/editors/EditorTestFixture.h"

#include <cmath>

using velorin::test::EditorTest;
using velorin::test::pumpMessagesFor;

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Offers one polar probe and one way to set the range, so that tests can speak in loop fractions.
// Fraction 0 is at twelve o'clock and 0.25 at three, whatever the layer's size.
class WavelensLayers : public EditorTest
{
protected:
    /** The layer's own picture (on a transparent ground), probed at a loop fraction and a share
        of the ring's radius. */
    juce::Colour layerPixel (juce::Component& layer, double fraction, double radiusShare)
    {
        const auto image = snapshot (layer);
        // For a side of 549 the middle is 274.5. At fraction 0.25 and share 0.95 the x value is
        // 274.5 + 260.8 = 535.3, which gives column 535, and y stays at 274.5, which gives row
        // 274. Rounding could pick row 275 and miss a thin line.
        const double r = layer.getWidth() * 0.5, radius = r * radiusShare, angle = fraction * twoPi;
        // Whole pixels below the point: a 2 px line through an odd side's middle covers them.
        return image.getPixelAt ((int) std::floor (r + radius * std::sin (angle)), (int) std::floor (r - radius * std::cos (angle)));
    }

    void setRange (double begin, double length)
    {
        // These are the requested values, which the band shows at once. The range that really
        // plays takes them over later, so a test of the shade has to run the loop as well.
        parameter ("editLoop.nextLoopLength").getValue()->setFloat (length);
        parameter ("editLoop.nextBeginLoop").getValue()->setFloat (begin);
        pumpMessagesFor (20);
    }
};
} // namespace

TEST_F (WavelensLayers, RangeBandRunsFromBeginToEndAndWrapsThroughTwelve)
{
    auto& range = wavelens().getLoopRange();
    setRange (0.75, 0.5); // 0.75 → 0.25 through twelve o'clock

    // The same geometry as layerPixel but without whole pixels, as a path can be asked about exact
    // points.
    const auto at = [&] (double fraction, double share) {
        const double r = range.getWidth() * 0.5;
        return juce::Point<float> ((float) (r + r * share * std::sin (fraction * twoPi)), (float) (r - r * share * std::cos (fraction * twoPi)));
    };
    // The end is 0.75 + 0.5 = 1.25, which wraps to 0.25. Fractions 0 and 0.8 lie in that span and
    // 0.5 lies opposite; a band drawn from the smaller to the larger fraction would get them the
    // wrong way round.
    EXPECT_TRUE (range.getRangeBand().contains (at (0.0, 0.95)));
    EXPECT_TRUE (range.getRangeBand().contains (at (0.8, 0.95)));
    EXPECT_FALSE (range.getRangeBand().contains (at (0.5, 0.95)));
    EXPECT_FALSE (range.getRangeBand().contains (at (0.0, 0.85))) << "a band at the rim only";
    EXPECT_EQ (layerPixel (range, 0.0, 0.95).getARGB(), 0xff353838u);

    // Begin on end: the whole loop, with the black seam at the begin marker.
    setRange (0.25, 1.0);
    // Here 0.25 + 1.0 wraps back to 0.25, so begin and end share one angle. That must be read as a
    // full circle and not as an empty range, hence one probe on each side of the seam.
    EXPECT_TRUE (range.getRangeBand().contains (at (0.5, 0.95)));
    EXPECT_TRUE (range.getRangeBand().contains (at (0.1, 0.95)));
    auto& marker = wavelens().getBeginMarker();
    const auto image = snapshot (marker);
    const double r = marker.getWidth() * 0.5;
    // Three o'clock is fraction 0.25, where the range begins, and 0.97 of the radius is close to
    // the rim. The next check reads the same radius at twelve, to show that the marker has moved
    // and not merely been added.
    EXPECT_EQ (image.getPixelAt (juce::roundToInt (r + r * 0.97), juce::roundToInt (r)).getARGB(), 0xff000000u) << "the seam";
    EXPECT_EQ (image.getPixelAt (juce::roundToInt (r), juce::roundToInt (r * 0.03)).getAlpha(), 0) << "no marker at twelve";
}

TEST_F (WavelensLayers, ShadesWhatDoesNotPlay)
{
    auto& range = wavelens().getLoopRange();
    EXPECT_TRUE (range.getOutsideShade().isEmpty()) << "the whole loop plays";

    // The range that plays follows the requested one at the loop's next pass.
    setRange (0.0, 0.5);
    trigger (editedLoop, true);
    renderBlocks (1);
    // Blocks are rendered inside the condition because the loop advances only while audio is
    // processed, and the new end is taken over at the next pass. Comparing with == is fine here,
    // as 0.5 has an exact floating point form.
    ASSERT_TRUE (await ([&] {
        renderBlocks (8);
        return number ("editLoop.endLoopFraction") == 0.5;
    }));
    trigger (editedLoop, false);
    // The stop needs rendered blocks to take effect in the engine, and the layer then needs
    // messages to redraw.
    renderBlocks (2);
    pumpMessagesFor (30);

    // With 0 to 0.5 playing, nine o'clock is outside and gets half transparent black, while three
    // o'clock stays clear.
    EXPECT_EQ (layerPixel (range, 0.75, 0.5).getARGB(), 0x80000000u);
    EXPECT_EQ (layerPixel (range, 0.25, 0.5).getAlpha(), 0);
}

TEST_F (WavelensLayers, SnapMarksShowTheGridAndNothingWhenOff)
{
    auto& marks = wavelens().getSnapMarks();
    parameter ("editLoop.loopSnapMode").getValue()->setInt (4);
    pumpMessagesFor (20);
    // Mode 4 yields 0, 0.25, 0.5, 0.75 and 1.0, five entries for four steps. The first and last
    // meet at twelve, both with even indices, so they agree on the long tick. The count is checked
    // first because tick length depends on the index.
    ASSERT_EQ (parameter ("editLoop.loopSnapTimes").getValueList()->size(), 5);

    // Long light ticks at even entries (0, 0.5, 1.0), short dark ones at odd entries.
    EXPECT_EQ (layerPixel (marks, 0.0, 0.88).getARGB(), 0xff838484u);
    EXPECT_EQ (layerPixel (marks, 0.5, 0.88).getARGB(), 0xff838484u);
    EXPECT_EQ (layerPixel (marks, 0.25, 0.93).getARGB(), 0xff5d5e5eu);
    EXPECT_EQ (layerPixel (marks, 0.25, 0.88).getAlpha(), 0) << "the odd ticks are shorter";
    // An eighth would carry a tick on a finer grid, so this probe shows that nothing is drawn
    // between the entries.
    EXPECT_EQ (layerPixel (marks, 0.125, 0.93).getAlpha(), 0);

    parameter ("editLoop.loopSnapMode").getValue()->setInt (1024);
    pumpMessagesFor (20);
    // Switching off must also remove the tick at twelve, although fraction 0 belongs to any grid.
    EXPECT_EQ (layerPixel (marks, 0.0, 0.93).getAlpha(), 0);
    EXPECT_EQ (layerPixel (marks, 0.5, 0.93).getAlpha(), 0);
}

TEST_F (WavelensLayers, GlassDimsAndTheCentreButtonSwitchesLooping)
{
    auto& glass = wavelens().getLookingGlass();
    glass.setVisible (true);
    EXPECT_EQ (layerPixel (glass, 0.0, 0.0).getARGB(), 0xde191919u);
    EXPECT_EQ (layerPixel (glass, 0.0, 0.95).getAlpha(), 0) << "a disc of 0.9 of the ring";

    auto& button = wavelens().getTriggerSwitch();
    const bool before = flag ("loop3.loopingEnabled");
    const auto centre = wavelens().getLocalBounds().getCentre().toFloat();
    // The glass is visible and lies above the button in the child order, so this holds only if the
    // glass lets the mouse through. Without it the click below would test some other component.
    ASSERT_EQ (wavelens().getComponentAt (centre.roundToInt()), &button);

    gesture (wavelens(), { centre });
    EXPECT_EQ (flag ("loop3.loopingEnabled"), ! before);
    EXPECT_EQ (flag ("loop2.loopingEnabled"), before) << "the edit loop only";
    pumpMessagesFor (20);

    const auto disc = snapshot (button).getPixelAt (button.getWidth() / 2, button.getHeight() / 2);
    // The colour follows the new state: orange when looping is on, black when it is off. Deriving
    // it from the earlier value keeps the test independent of the initial setting.
    EXPECT_EQ (disc.getARGB(), ! before ? 0xffff5c00u : 0xff000000u);
    EXPECT_EQ (snapshot (button).getPixelAt (button.getWidth() / 2, 1).getARGB(), 0xffffffffu) << "the white ring";
}

//==============================================================================
TEST_F (WavelensLayers, CursorFollowsThePositionAndTrailsWhilePlaying)
{
    auto& cursor = wavelens().getCursor();
    EXPECT_EQ (cursor.getCurrentTimeParameter(), &parameter ("editLoop.currentTime"));
    EXPECT_EQ (cursor.getPlayingParameter(), &parameter ("editLoop.playing"));

    trigger (editedLoop, true);
    renderBlocks (1);
    // Waiting for a position beyond 0.1 takes the hand clearly away from twelve, the angle it also
    // has before any movement.
    ASSERT_TRUE (await ([&] {
        renderBlocks (4);
        return flag ("loop3.playing") && number ("loop3.currentTime") > 0.1;
    }));
    pumpMessagesFor (40);
    EXPECT_NEAR (cursor.getAngle(), number ("loop3.currentTime") * twoPi, 1e-4);

    // The angle follows the position, but the outline is rebuilt in the timer callback, so it is
    // called before the hand's shape is measured.
    cursor.timerCallback();
    const auto hand = cursor.getHand().getBounds().getCentre();
    const float c = cursor.getWidth() * 0.5f;
    // With x first and the upward distance second, atan2 gives the clockwise angle from twelve,
    // but negative on the left half. At nine o'clock it returns -pi / 2, and adding a full turn
    // makes that 3 pi / 2, comparable with getAngle.
    EXPECT_NEAR (std::atan2 (hand.x - c, c - hand.y) + (hand.x < c ? twoPi : 0.0), cursor.getAngle(), 0.01);

    // The trail fades by a fifth of full alpha per copy.
    const juce::uint8 alphas[] = { 0xcc, 0x99, 0x66, 0x33, 0x00 };

    // Copy k has alpha 255 × (1 - k / 5): 204, 153, 102, 51 and 0, so the fifth is invisible. The
    // table needs one entry for every copy, so it has to grow with numTrailCopies.
    for (int k = 1; k <= WavelensCursor::numTrailCopies; ++k)
    {
        EXPECT_EQ (WavelensCursor::getTrailColour (k).getAlpha(), alphas[k - 1]) << k;
        EXPECT_EQ (WavelensCursor::getTrailColour (k).withAlpha ((juce::uint8) 0xff).getARGB(), 0xffb9b9a3u);
    }

    // Behind the hand (anticlockwise) the trail shows only while the loop plays.
    const auto behind = [&] {
        // The angle is read anew on each call, so the probe stays behind the hand after it has
        // moved on. At nine tenths of the radius, 0.03 rad is roughly 7 px, past the hand itself
        // but within the trail.
        const auto image = snapshot (cursor);
        const double a = cursor.getAngle() - 0.03, r = c * 0.9;
        return image.getPixelAt (juce::roundToInt (c + r * std::sin (a)), juce::roundToInt (c - r * std::cos (a)));
    };
    EXPECT_GT (behind().getAlpha(), 0);

    trigger (editedLoop, false);
    ASSERT_TRUE (await ([&] {
        renderBlocks (4);
        return ! flag ("loop3.playing");
    }));
    EXPECT_EQ (behind().getAlpha(), 0);
}

TEST_F (WavelensLayers, HiddenCursorDoesNoWorkAndCatchesUpWhenShown)
{
    auto& cursor = wavelens().getCursor();
    // Uses up any pending redraw first, so the count that follows is a steady baseline.
    cursor.timerCallback();
    const int builds = cursor.getNumOutlineBuilds();

    screen->setVisible (false);
    parameter ("loop3.currentTime").getValue()->setFloat (0.25);
    pumpMessagesFor (20);
    cursor.timerCallback();
    EXPECT_EQ (cursor.getNumOutlineBuilds(), builds);

    screen->setVisible (true);
    cursor.timerCallback();
    // Exactly one build, however much happened while hidden: the cursor catches up with the latest
    // position and does not replay the changes.
    EXPECT_EQ (cursor.getNumOutlineBuilds(), builds + 1);
    EXPECT_NEAR (cursor.getAngle(), 0.25 * twoPi, 1e-6);

    // Another edit loop: the hand re-reads the position of the new one.
    parameter ("loop4.currentTime").getValue()->setFloat (0.5);
    // Loop 4's position was set before the switch, so no later change announces it. The hand gets
    // to six o'clock only if switching loops reads the value.
    editLoop (4);
    EXPECT_TRUE (await ([&] { return std::abs (cursor.getAngle() - 0.5 * twoPi) < 1e-6; }));

    // A resize puts the hand at twelve until the position moves again.
    cursor.setSize (cursor.getWidth() - 2, cursor.getHeight() - 2);
    EXPECT_EQ (cursor.getAngle(), 0.0f);
}

TEST_F (WavelensLayers, AMovingHandRepaintsOnlyWhereItWasAndIs)
{
    // Stands in for the cursor's cached image, which the framework tells of every repaint the
    // cursor asks for: a part of it, or all of it.
    struct RepaintRecorder final : public juce::CachedComponentImage
    {
        RepaintRecorder (juce::Rectangle<int>& areaToRecord, bool& wholeToRecord) : area (areaToRecord), whole (wholeToRecord) {}
        void paint (juce::Graphics&) override {}
        // Returning true lets the repaint go on to the parent as usual, so the recorder observes
        // without altering what is drawn.
        bool invalidateAll() override { whole = true; return true; }
        bool invalidate (const juce::Rectangle<int>& part) override { area = area.getUnion (part); return true; }
        void releaseResources() override {}

        juce::Rectangle<int>& area;
        bool& whole;
    };

    auto& cursor = wavelens().getCursor();
    juce::Rectangle<int> area;
    bool whole = false;
    // The cursor takes ownership of the recorder, which keeps references to the two locals above.
    // Installing it also asks for a full repaint, one reason why both records are cleared again
    // before each measured step.
    cursor.setCachedComponentImage (new RepaintRecorder (area, whole));

    const auto moveTo = [&] (float position) {
        parameter ("loop3.currentTime").getValue()->setFloat (position);
        pumpMessagesFor (20);
        cursor.timerCallback();
        return cursor.getHand().getBounds().getSmallestIntegerContainer();
    };

    // A small step in each quarter of the circle: the repainted area holds the hand before and
    // after, and the circle's other quarters are left alone.
    for (const float position : { 0.05f, 0.3f, 0.55f, 0.8f })
    {
        // The first move jumps in from elsewhere and may repaint a large area, so its record is
        // thrown away. Only the step of 0.01, such as 0.05 to 0.06, is measured.
        const auto before = moveTo (position);
        area = {};
        whole = false;
        const auto after = moveTo (position + 0.01f);
        EXPECT_FALSE (whole) << position;
        EXPECT_TRUE (area.contains (before)) << position;
        EXPECT_TRUE (area.contains (after)) << position;
        // Half the side is one quarter's extent, and the 4 px allow for line width and rounding. A
        // union that crossed the centre by more, or a full repaint, would exceed it.
        EXPECT_LE (area.getWidth(), cursor.getWidth() / 2 + 4) << position;
        EXPECT_LE (area.getHeight(), cursor.getHeight() / 2 + 4) << position;
    }

    // Deletes the recorder while the locals it refers to still exist, as the cursor outlives this
    // test body.
    cursor.setCachedComponentImage (nullptr);
}

TEST_F (WavelensLayers, PadsShowCursorsOfTheirOwnLoops)
{
    WavelensCursor five (5);
    // A cursor given a loop index follows that loop and not the edit loop, and it finds its
    // parameters even without a connector.
    five.connect (nullptr, engine());
    EXPECT_EQ (five.getCurrentTimeParameter(), &parameter ("loop5.currentTime"));
    EXPECT_EQ (five.getPlayingParameter(), &parameter ("loop5.playing"));

    // The main component's factory makes the pads' cursors: one per pad, following its loop.
    host().loopCursorFactory = [this] (int loopIndex) {
        // The cursor is connected while its own type is still known, since the factory hands it
        // over as a plain component. The factory has to be in place before createKeyComponents
        // runs.
        auto cursor = std::make_unique<WavelensCursor> (loopIndex);
        cursor->connect (connector.get(), engine());
        return std::unique_ptr<juce::Component> (std::move (cursor));
    };
    LoopsViewComponent pads;
    host().addAndMakeVisible (pads);
    pads.connectToEngine (*player);
    pads.createKeyComponents();

    // The cast checks that the pad really holds what the factory made, as its backmost child. Pad
    // index 2 pairs with loop2, without an offset.
    auto* padCursor = dynamic_cast<WavelensCursor*> (pads.getPads()[2]->getChildComponent (0));
    ASSERT_NE (padCursor, nullptr);
    EXPECT_EQ (padCursor->getCurrentTimeParameter(), &parameter ("loop2.currentTime"));

    parameter ("loop2.currentTime").getValue()->setFloat (0.75);
    // The timer is not called by hand here, so this also shows that a pad's cursor follows its
    // loop by itself.
    EXPECT_TRUE (await ([&] { return std::abs (padCursor->getAngle() - 0.75 * twoPi) < 1e-6; }));
    // The host does not own the pads, which live on this function's stack, so they are taken out
    // before they go.
    host().removeChildComponent (&pads);
}
