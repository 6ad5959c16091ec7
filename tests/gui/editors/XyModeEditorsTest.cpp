/*
 * Drives the XY pad pages of the loop editor with simulated mouse gestures and checks loop
 * parameters, host notifications and painted pixels. Gestures go in at the loop editor's
 * coordinates, so the tests also cover which component gets the pointer. Results are read from the
 * parameters of the single loops, or from the page's axes, which follow a change with a delay and
 * so are awaited. Loops 1, 3 and 5 must change together while loop 2 stays as it was. The filter
 * tests build on the same fixture but swap its page for the built-in cutoff page.
 */
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoop.h"
#include "gui/main/LoopActions.h"
#include "gui/editors/XyModeEditors.h"
#include "settings/LegibleText.h"
#include "tests/common/TestAutomatedProcessor.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/editors/CorvelTestSupport.h"
#include "tests/gui/editors/GestureCounter.h"
#include "tests/gui/editors/SliceEditingFixture.h"

#include <cmath>
#include <thread>

using namespace velorin::test;

namespace
{
/** Two controls that overlap in the middle of the page: a wide bar (x) and a tall bar (y). */
struct TwoBarsPage : SeparateXyModeEditor
{
    TwoBarsPage() : SeparateXyModeEditor ("editLoop.balance.xyMode", "editLoop.gain.xyMode", "Panorama", "Volume") {}

    void resized() override
    {
        // The base class lays itself out first; the shapes are then emptied, so a second resize
        // does not pile new bars on the old ones.
        SeparateXyModeEditor::resized();
        xControlShape.clear();
        yControlShape.clear();
        // On a page 400 pixels square this bar covers 40 … 360 across and 180 … 220 down, and the
        // next one the same turned by 90 degrees. They share the square 180 … 220 both ways.
        xControlShape.addRectangle (getLocalBounds().toFloat().withSizeKeepingCentre ((float) getWidth() * 0.8f, 40.0f));
        yControlShape.addRectangle (getLocalBounds().toFloat().withSizeKeepingCentre (40.0f, (float) getHeight() * 0.8f));
    }

    void mouseDrag (const juce::MouseEvent& event) override
    {
        // The base class sees the event first, so the choice between the two bars is made before
        // any value is set.
        SeparateXyModeEditor::mouseDrag (event);
        const auto area = getLocalBounds().toFloat();
        // The whole page is the range of both sliders, and both positions are handed over
        // whichever bar is held. At (300, 100) on 400 pixels that is 0.75 and 0.75, so panorama
        // 0.5 and volume 1.5.
        setFromSliders ((float) event.x / area.getWidth(), 1.0f - (float) event.y / area.getHeight());
    }
};

/**
    Loop 3 in edit with loops 1 and 5 selected beside it, and a test page on the edit loop's
    panorama (x) and volume (y) placed over the middle of the loop editor, 400 pixels square: its
    pad is 204 pixels from 98 to 302 in its own coordinates.
*/
class XyPage : public SliceEditingTest
{
protected:
    XyPage()
    {
        wavelens().addAndMakeVisible (page);
        // The page gets its size before it is connected, and the message loop then runs briefly so
        // that first updates are delivered before a test body starts.
        page.setBounds (wavelens().getLocalBounds().withSizeKeepingCentre (pageSide, pageSide));
        page.connectParameters (*connector, *player);
        pumpMessagesFor (20);
    }

    ~XyPage() override
    {
        // The page is a member of this class and goes before the base fixture's members do, so it
        // leaves its parent here. A test that has already destroyed the screen leaves the pointer
        // null, and the loop editor must not be touched then.
        if (screen != nullptr)
            wavelens().removeChildComponent (&page);
    }

    /** A point of the page's pad (0 … 1 across, 0 … 1 upwards; beyond reaches past it), in the
        loop editor's coordinates. */
    juce::Point<float> padPoint (XyModeEditor& editor, float nx, float ny)
    {
        const auto pad = editor.computePadBounds();
        // Component rows grow downwards while ny grows upwards, so y is measured from the pad's
        // bottom. For (0.25, 0.75) on the 204 pixel pad this gives x = 98 + 51 = 149 and y = 302 -
        // 153 = 149.
        const juce::Point<float> local (pad.getX() + nx * pad.getWidth(), pad.getBottom() - ny * pad.getHeight());
        return wavelens().getLocalPoint (&editor, local);
    }

    static juce::String loop (int index, const juce::String& rest) { return "loop" + juce::String (index) + "." + rest; }

    // The area is clipped to the component and the scale is 1, so image pixels and component
    // coordinates are the same numbers.
    juce::Image snapshotOf (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }

    static constexpr int pageSide = 400;
    XyModeEditor page { "editLoop.balance.xyMode", "editLoop.gain.xyMode", "Panorama", "Volume" };
};

//==============================================================================
TEST_F (XyPage, PadFontsAndColoursStandWhereTheyBelong)
{
    ASSERT_TRUE (page.isConnected());
    EXPECT_EQ (page.computePadBounds(), juce::Rectangle<float> (98.0f, 98.0f, 204.0f, 204.0f));
    // A 26th of the side, raised to legible capitals.
    EXPECT_FLOAT_EQ (page.getValueFont().getHeight(), juce::jmax (pageSide / 26.0f, legibleHeightOfFont (page.getValueFont())));
    // The plain size is 400 / 26 = 15.4 pixels; the legible height wins where it is larger.
    EXPECT_FLOAT_EQ (page.getLabelFont().getHeight(), juce::jmax (pageSide / 26.0f, legibleHeightOfFont (page.getLabelFont())));
    EXPECT_EQ (page.getXAxis().label, "PANORAMA");

    // Panorama 0 and volume 1 put the handle in the middle of the pad, at (200, 200).
    parameter ("editLoop.balance.xyMode").getValue()->setFloat (0.0);
    parameter ("editLoop.gain.xyMode").getValue()->setFloat (1.0);
    // The page takes over parameter changes through the message loop, so a snapshot taken without
    // this wait could still show the old handle.
    ASSERT_TRUE (await ([&] { return page.getYAxis().value == 1.0f && page.getXAxis().value == 0.0f; }));

    const auto image = snapshotOf (page);
    EXPECT_EQ (page.getPadBounds(), page.computePadBounds());
    EXPECT_EQ (image.getPixelAt (150, 98).getARGB(), XyModeEditor::frameColour) << "the frame's top edge";
    EXPECT_EQ (image.getPixelAt (97, 150).getARGB(), XyModeEditor::axisColour) << "the y axis, left of the pad (4 px thick)";
    EXPECT_EQ (image.getPixelAt (150, 302).getARGB(), XyModeEditor::axisColour) << "the x axis, below the pad";
    // The middle of this pixel lies 8.5 pixels right of the handle's centre, between the ring's
    // two radii, so it is fully covered and not blended at an edge.
    EXPECT_EQ (image.getPixelAt (208, 200).getARGB(), XyModeEditor::handleColour) << "the handle's ring (radii 6.8 … 10)";

    const auto shade = image.getPixelAt (150, 250);
    EXPECT_EQ (shade.getAlpha(), 0x1a) << "the shade between the axes and the handle";
    // A bound stands here instead of an exact value because pixels are stored premultiplied: at
    // alpha 26 one stored step is worth about 10 of 255 once it is converted back.
    EXPECT_GE (shade.getRed(), 0xf0);
    EXPECT_EQ (image.getPixelAt (250, 150).getAlpha(), 0) << "nothing above and right of the handle";
    EXPECT_EQ (image.getPixelAt (230, 215).getAlpha(), 0) << "the shade is cut diagonally below the handle";

    // The strongest ink of the x value's box ("50%", right of the handle's vertical, above the x
    // axis) is the value colour.
    const float fh = page.getValueFont().getHeight();
    // With a font height of 15.4 the box starts at row 286 - 3 = 283 and is 15 rows high, so it
    // ends above the pad's bottom at 302.
    const juce::Rectangle<int> xTextBox (204, (int) (302 - fh) - 3, 60, juce::roundToInt (fh)); // left of the frame
    // A default colour is fully transparent, so the first pixel with any ink replaces it. Glyph
    // edges are blended, which is why the most opaque pixel is the one to compare.
    juce::Colour strongest;

    for (int y = xTextBox.getY(); y < xTextBox.getBottom(); ++y)
        for (int x = xTextBox.getX(); x < xTextBox.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                strongest = image.getPixelAt (x, y);

    EXPECT_EQ (strongest.getAlpha(), 0xff);
    EXPECT_EQ (strongest.getRed(), 0xdf);
    EXPECT_EQ (strongest.getBlue(), 0xdf);
    EXPECT_TRUE (anyInkIn (image, { 20, 190, 78, 20 })) << "the y label left of the pad";
    EXPECT_TRUE (anyInkIn (image, { 120, 310, 160, 20 })) << "the x label below the pad";

    juce::String xText, yText;
    // The two numbers are positions on the pad, not parameter values: 0.254 across reads as 25%,
    // just as panorama 0 stands in the middle and reads as 50%.
    page.getValueTexts (xText, yText, 0.254f, 1.0f);
    EXPECT_EQ (xText, "25%");
    EXPECT_EQ (yText, "100%");
}

TEST_F (XyPage, DragsReachEverySelectedLoopAndPinTheHandleToTheEdges)
{
    // Loop 2 is not selected; its values are kept to show at the end that no drag reached it.
    const double loop2Balance = number ("loop2.balance.xyMode"), loop2Gain = number ("loop2.gain.xyMode");

    // Past the top right corner: exactly the maxima; past the bottom left: exactly the minima.
    for (const auto& [nx, ny, balance, gain] : { std::tuple (1.4f, 1.3f, 1.0, 2.0), std::tuple (-0.5f, -0.2f, -1.0, 0.0),
                                                  std::tuple (0.25f, 0.75f, -0.5, 1.5) })
    {
        // The press is in the middle, the second point makes it a drag and the last one decides
        // the values. The third case gives -1 + 0.25 * 2 = -0.5 and 0.75 * 2 = 1.5.
        gesture (wavelens(), { padPoint (page, 0.5f, 0.5f), padPoint (page, 0.6f, 0.4f), padPoint (page, nx, ny) });

        for (const int index : { 1, 3, 5 })
        {
            // Both ranges span 2 over 204 pixels, so one pixel is worth 0.0098; the tolerance
            // allows for a pointer rounded to whole pixels.
            EXPECT_NEAR (number (loop (index, "balance.xyMode")), balance, 0.011) << index;
            EXPECT_NEAR (number (loop (index, "gain.xyMode")), gain, 0.011) << index;
            EXPECT_EQ (number (loop (index, "gain.xyMode")), number ("loop3.gain.xyMode")) << "the same value on every loop";
        }

        // Picks the two cases beyond the pad: their distances from the middle are 0.9 and 1.0,
        // against 0.25 for the point inside. Pinned values must match without a tolerance.
        if (std::abs (nx - 0.5f) > 0.5f)
        {
            EXPECT_EQ (number ("loop3.balance.xyMode"), balance) << "exactly the bound";
            EXPECT_EQ (number ("loop3.gain.xyMode"), gain) << "exactly the bound";
        }
    }

    EXPECT_EQ (number ("loop2.balance.xyMode"), loop2Balance);
    EXPECT_EQ (number ("loop2.gain.xyMode"), loop2Gain);
}

TEST_F (XyPage, AClickChangesNothingAndAPressInTheMarginJumpsTheHandle)
{
    const double balance = number ("loop3.balance.xyMode"), gain = number ("loop3.gain.xyMode");
    // One point is a press and a release without a move. If the press moved the handle, the values
    // would become 0.8 and 0.2.
    gesture (wavelens(), { padPoint (page, 0.9f, 0.1f) });
    EXPECT_EQ (number ("loop3.balance.xyMode"), balance);
    EXPECT_EQ (number ("loop3.gain.xyMode"), gain);

    // The margin is 0.0665 of the pad's side (13.6 px): 10 px left of the pad is still the page's.
    const float margin = 10.0f / 204.0f;
    const auto start = padPoint (page, -margin, 0.5f);
    EXPECT_EQ (wavelens().getComponentAt (start.roundToInt()), &page);
    // The drag ends 8 pixels left of the pad, still outside it, so the panorama stays at its
    // minimum although the pointer moved to the right.
    gesture (wavelens(), { start, start + juce::Point<float> (2.0f, 0.0f) });
    EXPECT_EQ (number ("loop3.balance.xyMode"), -1.0) << "the handle jumped to the pointer, pinned at the left edge";
    EXPECT_NEAR (number ("loop3.gain.xyMode"), 1.0, 0.011);

    // The hit area's edges, in the page's coordinates: 98 - 13.566 … 302 + 13.566.
    for (const auto& [x, y, taken] : { std::tuple (85, 200, true), std::tuple (84, 200, false), std::tuple (315, 200, true),
                                       std::tuple (316, 200, false), std::tuple (200, 85, true), std::tuple (200, 84, false),
                                       std::tuple (200, 315, true), std::tuple (200, 316, false) })
        EXPECT_EQ (page.hitTest (x, y), taken) << x << ", " << y;

    // This point is inside the page's bounds but 38 pixels left of the pad, beyond the margin, so
    // the pointer must find another component there.
    const auto outside = wavelens().getLocalPoint (&page, juce::Point<float> (60.0f, 200.0f));
    EXPECT_NE (wavelens().getComponentAt (outside.roundToInt()), &page);
}

TEST_F (XyPage, PressAndReleaseAreGesturesOnBothAxes)
{
    TestAutomatedProcessor host;
    auto* edited = engine().getLoops()[editedLoop]->getControllable();
    // The order of these two calls sets the indices used below: 0 is the panorama and 1 the
    // volume.
    ASSERT_NE (host.addAutomatedParameter (edited->getParameter ("balance.xyMode"), "Pan", nullptr), nullptr);
    ASSERT_NE (host.addAutomatedParameter (edited->getParameter ("gain.xyMode"), "Volume", nullptr), nullptr);
    GestureCounter counter;
    host.addListener (&counter);

    // The handlers are called directly, in the page's own coordinates, so that the counts can be
    // checked between press and release.
    const auto down = page.getLocalPoint (&wavelens(), padPoint (page, 0.5f, 0.5f));
    const int left = juce::ModifierKeys::leftButtonModifier;
    page.mouseDown (mouseEventAt (page, down, down, left, false));
    EXPECT_EQ (counter.begun[0], 1);
    EXPECT_EQ (counter.begun[1], 1);
    EXPECT_EQ (counter.ended[0] + counter.ended[1], 0) << "open until the release";
    page.mouseUp (mouseEventAt (page, down, down, left, false));
    EXPECT_EQ (counter.ended[0], 1);
    EXPECT_EQ (counter.ended[1], 1);
    EXPECT_EQ (counter.changes[0] + counter.changes[1], 0) << "a press alone writes nothing";

    gesture (wavelens(), { wavelens().getLocalPoint (&page, down), padPoint (page, 0.8f, 0.3f) });
    // The counters are never reset, so this second press brings each total to 2.
    EXPECT_EQ (counter.begun[0], 2);
    EXPECT_EQ (counter.ended[0], 2);
    EXPECT_EQ (counter.ended[1], 2);
    EXPECT_GT (counter.changes[0], 0) << "the drag went through the host's handle";
    EXPECT_GT (counter.changes[1], 0);
    // The counter is declared after the host and is destroyed before it, so it has to leave the
    // listener list first.
    host.removeListener (&counter);
}

TEST_F (XyPage, ShownValuesFollowEveryChangeAndAnEqualOneRepaintsNothing)
{
    const int connections = connector->getNumConnections();
    // The fixture has already connected this page; a second connection would deliver each change
    // twice.
    page.connectParameters (*connector, *player);
    EXPECT_EQ (connector->getNumConnections(), connections) << "a page connects once";

    auto* counter = new RepaintCounter (page);
    // The page takes ownership of the counter, so the raw pointer is valid only until another
    // cached image is set.
    page.setCachedComponentImage (counter);
    counter->count = 0;

    // Host automation.
    TestAutomatedProcessor host;
    ASSERT_NE (host.addAutomatedParameter (engine().getLoops()[editedLoop]->getControllable()->getParameter ("balance.xyMode"), "Pan",
                                           nullptr),
               nullptr);
    // Hosts speak in 0 … 1: 0.75 on the range -1 … 1 is -1 + 0.75 * 2 = 0.5.
    host.getParameters()[0]->setValue (0.75f);
    ASSERT_TRUE (await ([&] { return page.getXAxis().value == 0.5f; }));
    EXPECT_GT (counter->count.load(), 0);

    // The same values again.
    counter->count = 0;
    // Listeners are told of a change although the value is the same, and the next line writes the
    // volume's present value. The page has to notice that nothing differs.
    parameter ("editLoop.balance.xyMode").informListeners (0, false);
    parameter ("editLoop.gain.xyMode").getValue()->setFloat (number ("editLoop.gain.xyMode"));
    // Repaints may come late through the message loop, so the count is read only after they have
    // had time to arrive.
    pumpMessagesFor (60);
    EXPECT_EQ (counter->count.load(), 0);

    // Undo: a loop action's snapshot holds volume 0.5; a later 1.75 is undone back to it.
    parameter ("loop3.gain.xyMode").getValue()->setFloat (0.5);
    auto& undo = player->getUndoManager();
    // A new transaction keeps this action apart from earlier ones, so the single undo below takes
    // back just this step.
    undo.beginNewTransaction();
    // The undo manager owns the action. The volume has to be 0.5 before this call, because undoing
    // brings back the state from before the action.
    ASSERT_TRUE (undo.perform (new ChromaticMapAction (engine(), editedLoop, editedLoop, 2)));
    parameter ("loop3.gain.xyMode").getValue()->setFloat (1.75);
    ASSERT_TRUE (await ([&] { return page.getYAxis().value == 1.75f; }));
    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (await ([&] { return page.getYAxis().value == 0.5f; }));

    // The reset tab, with the volume page shown.
    clickTab ("VOLUME");
    // The reset acts on the page that is shown, so the test goes no further unless the volume page
    // really is in front.
    ASSERT_EQ (wavelens().getCurrentXyEditor(), wavelens().getDefaultXyEditor());
    parameter ("editLoop.gain.xyMode").getValue()->setFloat (0.25);
    clickTab ("RESET PAR");
    const double defaultGain = parameter ("editLoop.gain.xyMode").getDefaultValue()->getFloat();
    // The panorama still stands at 0.5 from the host's change, so waiting for both values shows
    // that the reset covers both axes.
    ASSERT_TRUE (await ([&] { return page.getYAxis().value == (float) defaultGain && page.getXAxis().value == 0.0f; }));
    EXPECT_EQ (number ("loop1.gain.xyMode"), defaultGain);

    // Deletes the counter while the page is still whole; the pointer must not be used after this.
    page.setCachedComponentImage (nullptr);
}

TEST_F (XyPage, APathNamingNoParameterLeavesItsAxisUnbound)
{
    XyModeEditor broken ("editLoop.noSuchParameter", "editLoop.gain.xyMode", "None", "Volume");
    // Added after the fixture's page and given the same bounds, so it lies on top and takes the
    // pointer.
    wavelens().addAndMakeVisible (broken);
    broken.setBounds (page.getBounds());
    broken.connectParameters (*connector, *player);
    EXPECT_EQ (broken.getXParameter(), nullptr);
    ASSERT_NE (broken.getYParameter(), nullptr);

    // The volume ends at 0.25 * 2 = 0.5 while the move across has no parameter to write to.
    gesture (wavelens(), { padPoint (broken, 0.5f, 0.5f), padPoint (broken, 0.3f, 0.25f) });
    EXPECT_NEAR (number ("loop3.gain.xyMode"), 0.5, 0.011);
    EXPECT_NEAR (number ("loop5.gain.xyMode"), 0.5, 0.011);
    // Painting has to cope with the axis that has no parameter as well.
    EXPECT_FALSE (snapshotOf (broken).isNull());
    wavelens().removeChildComponent (&broken);
}

TEST_F (XyPage, ADragOnTwoSeparateControlsMovesTheOneItsDirectionPicks)
{
    TwoBarsPage bars;
    wavelens().addAndMakeVisible (bars);
    bars.setBounds (page.getBounds());
    bars.connectParameters (*connector, *player);
    // Turns a point of the bars' page into the loop editor's coordinates, which is what the
    // gestures expect.
    const auto at = [&] (float x, float y) { return wavelens().getLocalPoint (&bars, juce::Point<float> (x, y)); };

    // Both bars hold the middle: a more horizontal drag takes x, an exactly diagonal one y.
    parameter ("editLoop.balance.xyMode").getValue()->setFloat (0.0);
    parameter ("editLoop.gain.xyMode").getValue()->setFloat (1.0);
    // The first move, 30 across and 10 up, settles the choice for the whole drag. The next one is
    // steeper, 70 across and 90 up, yet the volume must stay at 1.
    gesture (wavelens(), { at (200, 200), at (230, 190), at (300, 100) });
    EXPECT_NEAR (number ("loop3.balance.xyMode"), 0.5, 0.001);
    EXPECT_EQ (number ("loop3.gain.xyMode"), 1.0);
    EXPECT_NEAR (number ("loop1.balance.xyMode"), 0.5, 0.001);
    EXPECT_FALSE (bars.isXGrabbed() || bars.isYGrabbed()) << "the release lets go";

    // The first move is 20 across and 20 up, and a tie goes to y. The panorama keeps 0.5 from the
    // drag before.
    gesture (wavelens(), { at (200, 200), at (220, 180), at (300, 100) });
    EXPECT_NEAR (number ("loop3.balance.xyMode"), 0.5, 0.001);
    EXPECT_NEAR (number ("loop3.gain.xyMode"), 1.5, 0.001);

    // On the x bar alone (left of the y bar) only x moves, whatever the direction.
    gesture (wavelens(), { at (100, 200), at (100, 100), at (120, 50) });
    // The drag ends at x = 120, which is 0.3 of the page and so -1 + 0.3 * 2 = -0.4. Its long way
    // up would have set the volume to 1.75 had y been held.
    EXPECT_NEAR (number ("loop3.balance.xyMode"), -0.4, 0.001);
    EXPECT_NEAR (number ("loop3.gain.xyMode"), 1.5, 0.001);
    wavelens().removeChildComponent (&bars);
}

TEST_F (XyPage, ListenersGoWithTheEditorsEvenBeforeTheConnectorLetsGo)
{
    // The page belongs to the fixture and outlives the screen, so it is taken out before its
    // parent is destroyed.
    wavelens().removeChildComponent (&page);
    host().removeChildComponent (screen.get());
    screen.reset(); // the connector still holds its rows

    // Parameters may change on a thread other than the message thread, so the notifications start
    // from a worker here, after the editors have gone.
    std::thread worker ([this] {
        for (const auto* path : { "loop3.balance.xyMode", "loop3.gain.xyMode", "loop3.filterFrequency.xyMode", "loop3.filterQ.xyMode" })
            engine().getControllable()->getParameter (path)->getValue()->setFloat (0.5);

        engine().getControllable()->getParameter ("loop3.filterType")->getValue()->setString ("Low");
    });
    worker.join();
    // Updates queued by the worker are delivered now; one aimed at a destroyed editor would show
    // up as a crash. Reaching the end is the whole check.
    pumpMessagesFor (60);
    connector->disconnectAll();
    SUCCEED();
}

//==============================================================================
/** The CUTOFF page shown, over the fixture's selection. */
class FilterPage : public XyPage
{
protected:
    FilterPage()
    {
        // The plain test page would cover the middle of the loop editor and take the gestures
        // meant for the cutoff page.
        wavelens().removeChildComponent (&page);

        for (auto* editor : wavelens().getXyEditors())
            if (auto* found = dynamic_cast<XyModeEditorCutoffResonance*> (editor))
                filter = found;

        clickTab ("CUTOFF");
    }

    /** Picks the item with that text in the box, as a user's pick from its menu. */
    static void pick (juce::ComboBox& box, const juce::String& text)
    {
        // The item is found by its text and selected by its id, since ids need not match
        // positions. The synchronous notification means listeners have run before the call
        // returns.
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
                return box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);

        ADD_FAILURE() << "no item " << text;
    }

    /** Sets the edit loop's filter and waits for the page to show it. */
    void setFilter (const juce::String& type, float cutoff, float q)
    {
        parameter ("editLoop.filterType").getValue()->setString (type);
        parameter ("editLoop.filterFrequency.xyMode").getValue()->setFloat (cutoff);
        parameter ("editLoop.filterQ.xyMode").getValue()->setFloat (q);
        // A fatal assertion leaves only this helper, so after a timeout the calling test still
        // runs on.
        ASSERT_TRUE (await ([&] { return filter->getXAxis().value == cutoff && filter->getYAxis().value == q; }));
    }

    /** The pad's point nearest to the position, on whole pixels (what a pointer gives), in the
        page's coordinates. */
    juce::Point<int> padPixel (float nx, float ny)
    {
        const auto pad = filter->computePadBounds();
        // Rounding here lets a test work out its expected value from the very pixel that the
        // gesture uses.
        return { juce::roundToInt (pad.getX() + nx * pad.getWidth()), juce::roundToInt (pad.getBottom() - ny * pad.getHeight()) };
    }

    juce::Point<float> inEditor (juce::Point<int> local) { return wavelens().getLocalPoint (filter, local.toFloat()); }

    // Points at one of the loop editor's own pages and does not own it; it stays null if no such
    // page is found.
    XyModeEditorCutoffResonance* filter = nullptr;
};

TEST_F (FilterPage, ACutoffDragGivesEverySelectedLoopTheSameValuesOnTheirCurves)
{
    ASSERT_NE (filter, nullptr);
    ASSERT_TRUE (filter->isVisible());
    // The pad ignores the mouse while the type is "Off", so a filter is picked before the drag.
    pick (filter->getFilterTypeBox(), "Low");
    const double loop2Frequency = number ("loop2.filterFrequency.xyMode");

    const auto target = padPixel (0.5f, 0.5f);
    gesture (wavelens(), { inEditor (padPixel (0.2f, 0.2f)), inEditor (target) });

    // Across: square root, 20 Hz … 20 kHz; upwards: logarithmic, Q 0.1 … 3.
    const auto pad = filter->computePadBounds();
    const double nx = (target.x - pad.getX()) / pad.getWidth(), ny = 1.0 - (target.y - pad.getY()) / pad.getHeight();
    // In the middle this gives 20 + 0.25 * 19980 = 5015 Hz and Q 0.1 * √30 = 0.55. One pixel there
    // is worth about 100 Hz on a pad 200 pixels wide, far above the tolerance, so nx and ny come
    // from the rounded pixel.
    const double frequency = 20.0 + nx * nx * 19980.0, q = 0.1 * std::pow (30.0, ny);

    for (const int index : { 1, 3, 5 })
    {
        EXPECT_NEAR (number (loop (index, "filterFrequency.xyMode")), frequency, frequency * 1e-4) << index;
        EXPECT_NEAR (number (loop (index, "filterQ.xyMode")), q, q * 1e-4) << index;
        EXPECT_EQ (number (loop (index, "filterFrequency.xyMode")), number ("loop3.filterFrequency.xyMode"));
    }

    EXPECT_EQ (number ("loop2.filterFrequency.xyMode"), loop2Frequency);

    // Picking "off" in the box: a press and a drag on the pad change nothing on any loop.
    pick (filter->getFilterTypeBox(), "Off");
    gesture (wavelens(), { inEditor (padPixel (0.9f, 0.1f)), inEditor (padPixel (0.8f, 0.2f)) });

    // The type has changed, but cutoff and Q must still hold what the earlier drag wrote.
    for (const int index : { 1, 3, 5 })
    {
        EXPECT_EQ (text (loop (index, "filterType")), "Off") << index;
        EXPECT_NEAR (number (loop (index, "filterFrequency.xyMode")), frequency, frequency * 1e-4) << index;
        EXPECT_NEAR (number (loop (index, "filterQ.xyMode")), q, q * 1e-4) << index;
    }

    // Whole hertz are cut, not rounded, so 1000.9 reads as 1000 Hz; at 1500 the text has already
    // changed to kHz with two decimals.
    for (const auto& [hertz, text] : { std::pair (1000.0f, "1000 Hz"), std::pair (1000.9f, "1000 Hz"), std::pair (1500.0f, "1.50 kHz"),
                                       std::pair (20000.0f, "20.00 kHz"), std::pair (20.0f, "20 Hz") })
        EXPECT_EQ (XyModeEditorCutoffResonance::frequencyText (hertz), text) << hertz;

    setFilter ("Low", 1500.0f, 0.7f);
    juce::String xText, yText;
    // Unlike the plain page's texts, these come from the axes' present values, so the zeros passed
    // in have no effect.
    filter->getValueTexts (xText, yText, 0.0f, 0.0f);
    EXPECT_EQ (xText, "1.50 kHz");
    EXPECT_EQ (yText, "Q 0.70");
}

TEST_F (FilterPage, OffDarkensThePadAndIgnoresItWhileTheBoxesStillPick)
{
    setFilter ("Off", 1000.0f, 1.0f);
    gesture (wavelens(), { inEditor (padPixel (0.5f, 0.5f)), inEditor (padPixel (0.9f, 0.9f)) });
    // A press without a move is tried as well as a drag.
    gesture (wavelens(), { inEditor (padPixel (0.2f, 0.7f)) });
    EXPECT_EQ (number ("loop3.filterFrequency.xyMode"), 1000.0f);
    EXPECT_EQ (number ("loop3.filterQ.xyMode"), 1.0f);

    // Above the pass-band line the pad holds only the cover; no value text anywhere.
    auto image = snapshotOf (*filter);
    // At 0.85 of the height the point is well above the pass-band line, which runs at half height,
    // so neither curve nor shade reaches it.
    const auto empty = padPixel (0.8f, 0.85f);
    EXPECT_EQ (image.getPixelAt (empty.x, empty.y).getARGB(), XyModeEditorCutoffResonance::offCoverColour);
    bool valueInk = false;
    const auto pad = filter->computePadBounds().toNearestInt();

    // The mask drops the low four bits of red, green and blue but keeps the whole alpha, so a
    // slightly different shade of the text colour counts as text too.
    for (int y = pad.getY(); y < pad.getBottom(); ++y)
        for (int x = pad.getX(); x < pad.getRight(); ++x)
            valueInk = valueInk || (image.getPixelAt (x, y).getARGB() & 0xfff0f0f0) == (XyModeEditor::valueTextColour & 0xfff0f0f0);

    EXPECT_FALSE (valueInk);

    // The boxes take presses and reach every selected loop.
    auto& typeBox = filter->getFilterTypeBox();
    auto& slopeBox = filter->getFilterSlopeBox();
    auto* pressed = wavelens().getComponentAt (wavelens().getLocalPoint (filter, typeBox.getBounds().getCentre()));
    // A combo box holds child components, so the one under the pointer may be a child of the box
    // instead of the box itself.
    EXPECT_TRUE (pressed == &typeBox || typeBox.isParentOf (pressed));
    EXPECT_TRUE (filter->hitTest (slopeBox.getX() + 2, slopeBox.getY() + 2));
    // The qualified call asks the base class alone, which shows that it is the cutoff page's own
    // test that lets the boxes in.
    EXPECT_FALSE (filter->XyModeEditor::hitTest (slopeBox.getX() + 2, slopeBox.getY() + 2)) << "the boxes lie outside the pad";
    pick (typeBox, "Band");
    pick (slopeBox, "48dB");

    for (const int index : { 1, 3, 5 })
    {
        EXPECT_EQ (text (loop (index, "filterType")), "Band") << index;
        EXPECT_EQ (text (loop (index, "filterSlope")), "48dB") << index;
    }

    EXPECT_EQ (text ("loop2.filterType"), "Off");
    EXPECT_EQ (text ("loop2.filterSlope"), "24dB");

    gesture (wavelens(), { inEditor (padPixel (0.5f, 0.5f)), inEditor (padPixel (0.6f, 0.5f)) });
    // The drag ends at 0.6 across, about 20 + 0.36 * 19980 = 7213 Hz, well above the 1000 Hz set
    // at the start.
    EXPECT_GT (number ("loop3.filterFrequency.xyMode"), 1000.0f) << "with a filter the pad takes the drag";
    image = snapshotOf (*filter);
    EXPECT_NE (image.getPixelAt (empty.x, empty.y).getARGB(), XyModeEditorCutoffResonance::offCoverColour);
}

TEST_F (FilterPage, ResetParPutsTypeSlopeAndBothAxesBackOnEverySelectedLoop)
{
    pick (filter->getFilterTypeBox(), "Notch");
    pick (filter->getFilterSlopeBox(), "72dB");
    gesture (wavelens(), { inEditor (padPixel (0.5f, 0.5f)), inEditor (padPixel (0.1f, 0.9f)) });
    // Makes sure that the selected loops really left their defaults, or the reset below would
    // prove nothing.
    ASSERT_EQ (text ("loop5.filterType"), "Notch");

    clickTab ("RESET PAR");

    for (const int index : { 1, 3, 5 })
    {
        EXPECT_EQ (text (loop (index, "filterType")), "Off") << index;
        EXPECT_EQ (text (loop (index, "filterSlope")), "24dB") << index;
        EXPECT_EQ (number (loop (index, "filterFrequency.xyMode")), 5000.0) << index;
        EXPECT_EQ (number (loop (index, "filterQ.xyMode")), 0.5) << index;
    }

    // The box follows the parameter through the message loop, so its text is awaited while the
    // loops' values are read at once.
    EXPECT_TRUE (await ([&] { return filter->getFilterTypeBox().getText() == "Off"; }));
}

// The low-pass sketch at a cutoff of 2 kHz: the curve's highest pixel near the cutoff's column
// stands above the pass-band line only when Q is above 1, and below the Q = 1 curve when under it.
TEST_F (FilterPage, TheLowCurveRisesAboveThePassBandOnlyForAQAboveOne)
{
    const auto pad = filter->computePadBounds();
    const float passBand = pad.getY() + 0.5f * pad.getHeight();
    // The inverse of the square-root scale: √(1980 / 19980) = 0.315, so 2 kHz lies a little under
    // a third of the way across.
    const int cutoffColumn = juce::roundToInt (pad.getX() + std::sqrt ((2000.0f - 20.0f) / 19980.0f) * pad.getWidth());
    std::map<float, float> highest; // the curve's highest pixel row around the cutoff, by Q

    for (const float q : { 0.5f, 1.0f, 2.0f })
    {
        setFilter ("Low", 2000.0f, q);
        const auto image = snapshotOf (*filter);
        // Starts at the pad's bottom, the lowest result possible, and stays there if no pixel of
        // the curve is found. The scan keeps 2 pixels off the pad's top and bottom because the
        // axes share the curve's colour.
        float top = pad.getBottom();

        // The curve's own pixels: its colour at full alpha (the area under it is translucent).
        for (int x = cutoffColumn - 12; x <= cutoffColumn + 12; ++x)
            for (int y = (int) pad.getY() + 2; y < (int) pad.getBottom() - 2; ++y)
                if (image.getPixelAt (x, y).getARGB() == XyModeEditor::axisColour)
                {
                    // Rows grow downwards, so the smallest row is the highest point. Each column
                    // stops at its first hit from above, and the minimum is taken over 25 columns.
                    top = juce::jmin (top, (float) y);
                    break;
                }

        highest[q] = top;
    }

    EXPECT_GE (highest[1.0f], passBand - 2.0f) << "no bump: the line is 3 px thick";
    EXPECT_LT (highest[2.0f], passBand - 5.0f) << "a bump";
    // A larger row lies lower on the screen, so a Q of 0.5 must give a greater number than a Q of
    // 1.
    EXPECT_GT (highest[0.5f], highest[1.0f] + 1.0f) << "a dip";
}
} // namespace
