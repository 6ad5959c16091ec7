/*
 * Drags the markers and the band of the loop editor's ring with synthesised gestures and reads the
 * resulting range back from the engine's parameters. Begin and length are fractions of one turn,
 * and the end is their sum, wrapped at 1. The fixture's helpers pump messages and repaint after a
 * change, because the pointer positions for the next gesture are taken from the painted markers.
 * Later tests run the same drags through automated host parameters and over several linked loops.
 */
#include "audio/engine/VelorinLoop.h"
#include "gui/editors/WavelensLayers.h"
#include "tests/common/TestAutomatedProcessor.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/editors/EditorTestFixture.h"
#include "tests/gui/editors/GestureCounter.h"

using velorin::test::EditorTest;
using velorin::test::pumpMessagesFor;

namespace
{
class LoopRangeDrag : public EditorTest
{
protected:
    LoopRangeDrag()
    {
        snapshot (wavelens()); // the markers take their shapes and grab points when painted
    }

    /** Sets the edit loop's requested range and lets the engine derive its end. */
    void setRange (double begin, double length)
    {
        parameter ("editLoop.nextLoopLength").getValue()->setFloat (length);
        parameter ("editLoop.nextBeginLoop").getValue()->setFloat (begin);
        pumpMessagesFor (20);
        // Without this repaint the next markerPoint() could still return the grab point of the old
        // range.
        snapshot (wavelens());
    }

    void setSnapMode (int mode)
    {
        parameter ("editLoop.loopSnapMode").getValue()->setInt (mode);
        pumpMessagesFor (20);
    }

    juce::Point<float> markerPoint (bool begin)
    {
        auto& marker = begin ? wavelens().getBeginMarker() : wavelens().getEndMarker();
        // The grab point is in the marker's own coordinates, while gesture() expects points of the
        // root component.
        return wavelens().getLocalPoint (&marker, marker.getGrabPoint().toFloat());
    }

    /** Drags the marker's grab point to the fraction (at 0.95 of the ring's radius). */
    void dragMarkerTo (bool begin, double fraction)
    {
        // The pointer's first step lies near the marker (that is when the gesture picks it).
        const auto from = markerPoint (begin), to = ringPoint (fraction, 0.95);
        // Scales the way to the target down to 3 pixels: at a distance of 60 it is a twentieth of
        // the way. The lower limit of 1 avoids a division by zero when the marker is already
        // there.
        const auto step = (to - from) * (3.0f / juce::jmax (1.0f, from.getDistanceFrom (to)));
        gesture (wavelens(), { from, from + step, to });
        pumpMessagesFor (20);
        snapshot (wavelens());
    }

    double begin() { return number ("editLoop.nextBeginLoop"); }
    double length() { return number ("editLoop.nextLoopLength"); }
};
} // namespace

TEST_F (LoopRangeDrag, SnapsToTheNearerSnapTimeOrFollowsThePointer)
{
    struct Case
    {
        int snapMode;
        bool beginMarker;
        double to, expectedBegin, expectedLength;
        double tolerance;
    };
    // The begin marker keeps the end at 0.75, so a free begin of 0.3 leaves a length of 0.45. On
    // the grid of eighths 0.3 is 0.05 from 0.25 and 0.075 from 0.375, so 0.25 wins; 0.55 goes to
    // 0.5 in the same way.
    const Case cases[] = {
        { 1024, true, 0.3, 0.3, 0.45, 1.0 / 1024 },  // "Off": as free as a grid of 1/1024
        { 8, true, 0.3, 0.25, 0.5, 1e-12 },          // 1/8: the nearer grid point
        { 8, true, 0.95, 0.0, 0.75, 1e-12 },         // 1.0 is 0.0
        { 8, false, 0.55, 0.0, 0.5, 1e-12 },         // the end marker moves through the length
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + std::to_string (c.snapMode) + " to " + std::to_string (c.to));
        setSnapMode (c.snapMode);
        setRange (c.beginMarker ? 0.125 : 0.0, c.beginMarker ? 0.625 : 0.25); // ends at 0.75 or 0.25
        dragMarkerTo (c.beginMarker, c.to);
        EXPECT_NEAR (begin(), c.expectedBegin, c.tolerance);
        EXPECT_NEAR (length(), c.expectedLength, c.tolerance);
    }
}

TEST_F (LoopRangeDrag, ExactlyBetweenTwoSnapTimesTheEarlierWinsAndPastAShortListNothingSnaps)
{
    // The entries are replaced directly, because the test needs an uneven list that stops at 0.5.
    auto* times = parameter ("editLoop.loopSnapTimes").getValueList();
    times->clear();

    for (const double t : { 0.0, 0.25, 0.5 })
        times->addFloat (t);

    const auto ring = wavelens().getBeginMarker().getBounds().toFloat();
    // With the centre at (r, r), equal steps right and up point to an eighth of a turn, 0.125. A
    // step straight left is three quarters of a turn, 0.75.
    const float r = ring.getWidth() * 0.5f, a = r * 0.5f;
    EXPECT_EQ (wavelens().fractionAtPoint (r + a, r - a), 0.0) << "0.125 lies exactly between 0 and 0.25";
    EXPECT_EQ (wavelens().fractionAtPoint (r - a, r), 0.75) << "past the list's last entry";
}

TEST_F (LoopRangeDrag, EndAcrossBeginIsTheWholeLoopAndTurningTheRangeStaysInsideOneTurn)
{
    setSnapMode (8);
    setRange (0.25, 0.5);
    // Dropping the end on the begin would give a length of 0, which has to come out as the full
    // turn.
    dragMarkerTo (false, 0.25);
    EXPECT_DOUBLE_EQ (length(), 1.0) << "never an empty range";
    EXPECT_DOUBLE_EQ (begin(), 0.25);

    // Grab the band far from both markers and turn the range by more than a full circle.
    setRange (0.25, 0.25);
    juce::Array<juce::Point<float>> path;

    // Eleven points an eighth of a turn apart run from 0.625 to 1.875, and fmod brings those past
    // 1 back onto the ring. The small margin keeps rounding from losing the last point.
    for (double f = 0.625; f <= 0.625 + 1.25 + 1e-9; f += 0.125)
        path.add (ringPoint (std::fmod (f, 1.0), 0.95));

    gesture (wavelens(), path);
    EXPECT_GE (begin(), 0.0);
    EXPECT_LT (begin(), 1.0);
    // 0.25 + 1.25 = 1.5, which wraps to 0.5.
    EXPECT_NEAR (begin(), 0.5, 1e-12) << "a turn and a quarter from 0.25";
    EXPECT_DOUBLE_EQ (length(), 0.25) << "the range turns as a whole";
}

TEST_F (LoopRangeDrag, ClicksMoveTheNearerMarkerOnlyInTheOuterBand)
{
    setSnapMode (8);
    setRange (0.0, 0.5);

    gesture (wavelens(), { ringPoint (0.625, 0.5) });
    EXPECT_DOUBLE_EQ (begin(), 0.0);
    EXPECT_DOUBLE_EQ (length(), 0.5) << "a click inside the band's inner edge moves nothing";

    // The click at 0.625 is 0.125 from the end marker at 0.5 but 0.375 from the begin marker at 0,
    // measured round the ring.
    gesture (wavelens(), { ringPoint (0.625, 0.95) });
    pumpMessagesFor (20);
    EXPECT_DOUBLE_EQ (begin(), 0.0);
    EXPECT_DOUBLE_EQ (length(), 0.625) << "the end marker (nearer) moved to the click";
}

TEST_F (LoopRangeDrag, APressOnAMarkerActsOnTheRing)
{
    setSnapMode (8);
    setRange (0.25, 0.5);
    const auto grab = markerPoint (true);
    // Confirms that the press lands on the marker component and not on the ring behind it, since
    // gesture() sends its events to whichever is hit.
    EXPECT_EQ (wavelens().getComponentAt (grab.roundToInt()), &wavelens().getBeginMarker());

    dragMarkerTo (true, 0.375);
    EXPECT_DOUBLE_EQ (begin(), 0.375);
    EXPECT_DOUBLE_EQ (length(), 0.375) << "the end stays at 0.75";
}

TEST_F (LoopRangeDrag, DragsAreGesturesOfTheHostsAutomation)
{
    setSnapMode (8);
    setRange (0.25, 0.5);

    velorin::test::TestAutomatedProcessor host;
    auto* loop = engine().getLoops()[editedLoop]->getControllable();
    // The order of these two calls decides the indices used below: begin is 0 and length is 1.
    ASSERT_NE (host.addAutomatedParameter (loop->getParameter ("nextBeginLoop"), "Begin", nullptr), nullptr);
    ASSERT_NE (host.addAutomatedParameter (loop->getParameter ("nextLoopLength"), "Length", nullptr), nullptr);
    velorin::test::GestureCounter counter;
    host.addListener (&counter);

    // Moving the begin marker changes the length as well, since the end stays put, so one drag has
    // to open and close one gesture on both parameters.
    dragMarkerTo (true, 0.375);
    EXPECT_EQ (counter.begun[0], 1);
    EXPECT_EQ (counter.ended[0], 1);
    EXPECT_EQ (counter.begun[1], 1);
    EXPECT_EQ (counter.ended[1], 1);
    EXPECT_GT (counter.changes[0], 0) << "the value went through the host's handle";
    EXPECT_DOUBLE_EQ (begin(), 0.375);

    host.removeListener (&counter);
}

//==============================================================================
class LinkedLoops : public LoopRangeDrag
{
};

TEST_F (LinkedLoops, AMarkerDragGoesToEverySelectedLoop)
{
    setSnapMode (8);
    setRange (0.0, 0.5);
    // Loop 2 is loaded like the others but never selected, which makes it the control for the drag
    // and for the reset.
    const double untouched = number ("loop2.nextLoopLength");
    // This leaves loop 1 as the sole selection; the two Ctrl-clicks then append 5 and 3 in that
    // order.
    editLoop (1);
    ctrlClick (5);
    ctrlClick (3); // the last Ctrl-click puts its loop in edit
    ASSERT_EQ (view.getSelection(), juce::Array<int> ({ 1, 5, 3 }));
    ASSERT_EQ (parameter ("editLoopIndex").getValue()->getInt(), editedLoop);

    dragMarkerTo (false, 0.375);

    for (const int loop : { 1, 3, 5 })
        EXPECT_DOUBLE_EQ (number ("loop" + juce::String (loop) + ".nextLoopLength"), 0.375) << loop;

    EXPECT_DOUBLE_EQ (number ("loop2.nextLoopLength"), untouched);

    // RESET ALL: the whole loop everywhere, and the linked loops are rendered again.
    for (const int loop : { 1, 2, 3, 5 })
        ASSERT_TRUE (awaitLoopReady (loop));

    // The loops were awaited just before, so an adjusting flag seen after this call comes from the
    // reset and not from the drag.
    wavelens().resetAllParameterEditors();

    // Rendering starts on the message thread after a quiet time: right after the call the flags
    // still say what it asked.
    for (const int loop : { 1, 3, 5 })
        EXPECT_TRUE (flag ("loop" + juce::String (loop) + ".adjusting")) << loop;

    EXPECT_FALSE (flag ("loop2.adjusting"));

    for (const int loop : { 1, 3, 5 })
    {
        const auto prefix = "loop" + juce::String (loop) + ".";
        EXPECT_DOUBLE_EQ (number (prefix + "nextBeginLoop"), 0.0) << loop;
        EXPECT_DOUBLE_EQ (number (prefix + "nextLoopLength"), 1.0) << loop;
    }
}

TEST_F (LinkedLoops, WithoutASelectionOnlyTheEditLoopChanges)
{
    setSnapMode (8);
    setRange (0.0, 0.5);
    // The edit loop leaves the selection too but stays in edit, so the drag must still reach it.
    view.clearSelection();
    const double others = number ("loop1.nextLoopLength");

    dragMarkerTo (false, 0.375);
    EXPECT_DOUBLE_EQ (number ("loop3.nextLoopLength"), 0.375);
    EXPECT_DOUBLE_EQ (number ("loop1.nextLoopLength"), others);
    EXPECT_DOUBLE_EQ (number ("loop5.nextLoopLength"), others);
}

TEST_F (LinkedLoops, ResetParOnTheWaveformRestoresTheWholeLoopOnEveryLinkedLoop)
{
    setSnapMode (8);
    // Loop 3 is already selected by the fixture, so this links 1 and 3 and puts 1 in edit. The
    // reset must therefore reach loop 3 through the link.
    ctrlClick (1);

    for (const int loop : { 1, 3 })
    {
        parameter ("loop" + juce::String (loop) + ".nextLoopLength").getValue()->setFloat (0.25);
        parameter ("loop" + juce::String (loop) + ".nextBeginLoop").getValue()->setFloat (0.5);
    }

    // No marker has been touched in this test, so the loop range has to be the active parameter
    // without a drag before it.
    wavelens().resetActiveParameter();
    pumpMessagesFor (20);

    for (const int loop : { 1, 3 })
    {
        const auto prefix = "loop" + juce::String (loop) + ".";
        EXPECT_DOUBLE_EQ (number (prefix + "nextBeginLoop"), 0.0) << loop;
        EXPECT_DOUBLE_EQ (number (prefix + "nextLoopLength"), 1.0) << loop;
        EXPECT_DOUBLE_EQ (number (prefix + "nextEndLoop"), 0.0) << "0 + 1 wraps to the start: the whole loop";
    }
}
