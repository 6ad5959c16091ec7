/*
 * Drives the loop editor's XY pages the way a user would and checks what arrives in the engine,
 * what the page paints and, for pitch and volume, what is heard. Each page has a fixture that
 * opens it by its tab and finds it by type, except the notice fixture, whose test opens the tab
 * itself once the loops are prepared. Gestures are given in the loop editor's coordinates, so
 * points of a page or its pad are converted first. Engine values are mostly read straight after a
 * gesture or pick, while what a page shows in reply to a parameter is awaited, because it comes by
 * message. Checks that nothing happens pump messages for a fixed time instead.
 */
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoop.h"
#include "gui/editors/CorvelMaxInstancesOverlay.h"
#include "gui/editors/CorvelTabView.h"
#include "gui/editors/XyModeEditors.h"
#include "settings/VelorinSettings.h"
#include "tests/common/TestAutomatedProcessor.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/editors/CorvelTestSupport.h"
#include "tests/gui/editors/GestureCounter.h"
#include "tests/gui/editors/SliceEditingFixture.h"

#include <cmath>

using namespace velorin::test;

namespace
{
/** The frequency of a sine from its rising zero crossings (interpolated between samples). */
double frequencyOf (const std::vector<float>& signal, double sampleRate)
{
    // Negative means no crossing seen yet; a real crossing position is never below zero.
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (std::size_t i = 1; i < signal.size(); ++i)
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f)
        {
            // Linear interpolation between the two samples: from -0.25 at sample 9 to 0.75 at
            // sample 10 the share is -0.25 / -1 = 0.25, so the crossing lies at 9.25. The divisor
            // cannot be zero, since the earlier sample is below zero and the later one is not.
            const double at = (double) (i - 1) + signal[i - 1] / (double) (signal[i - 1] - signal[i]);

            if (first < 0.0)
                first = at;

            last = at;
            ++crossings;
        }

    // A number of crossings spans one period fewer. Five crossings over 352.8 samples at 44100 Hz
    // give 4 × 44100 / 352.8 = 500 Hz. With fewer than two there is no period to measure and the
    // result is 0.
    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

/**
    The loop editor's own pages over the fixture's selection: loop 3 in edit with loops 1 and 5
    selected beside it (loop 3 holds a 500 Hz sine).
*/
class Pages : public SliceEditingTest
{
protected:
    template <typename Page>
    Page& page()
    {
        // The pages are told apart by their dynamic type and the first match wins, so a test does
        // not depend on the order of the editors.
        for (auto* editor : wavelens().getXyEditors())
            if (auto* found = dynamic_cast<Page*> (editor))
                return *found;

        ADD_FAILURE() << "no such page";
        // ADD_FAILURE records the failure but does not leave the method, and there is no page to
        // return a reference to, so the throw ends the test.
        throw std::runtime_error ("no page");
    }

    /** A point of the editor's pad (0 … 1 across, 0 … 1 upwards), in the loop editor's coordinates. */
    juce::Point<float> padPoint (XyModeEditor& editor, float nx, float ny)
    {
        // The height share is taken off the bottom because y grows downwards on screen. Shares
        // outside 0 … 1 are allowed and give points beyond the pad, as the volume and reverse
        // tests use.
        const auto pad = editor.computePadBounds();
        return wavelens().getLocalPoint (&editor, juce::Point<float> (pad.getX() + nx * pad.getWidth(), pad.getBottom() - ny * pad.getHeight()));
    }

    juce::Point<float> inEditor (juce::Component& c, juce::Point<float> local) { return wavelens().getLocalPoint (&c, local); }

    static juce::String loop (int index, const juce::String& rest) { return "loop" + juce::String (index) + "." + rest; }

    /** Sets the value on loops 1, 3 and 5. */
    void setOnSelected (const juce::String& rest, double value)
    {
        // Writes to each loop's own parameter, so the result does not rest on the page passing an
        // edit on to the linked loops.
        for (const int index : { 1, 3, 5 })
            parameter (loop (index, rest)).getValue()->setFloat (value);
    }

    /** Picks the item with that text in the box, as a user's pick from its menu. */
    static void pick (juce::ComboBox& box, const juce::String& itemText)
    {
        // The synchronous notification runs the box's listeners before this returns, so callers
        // can check the engine at once. A JUCE box sends nothing when the chosen item is already
        // the current one.
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == itemText)
                return box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);

        ADD_FAILURE() << "no item " << itemText;
    }

    // At scale 1 a pixel of the picture has the same coordinates as a point of the component.
    // Taking it also paints the component at once, which some tests need for its own sake.
    juce::Image snapshotOf (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }
};

//==============================================================================
class TimePage : public Pages
{
protected:
    // A click on the tab of a page already on show closes it again, so this relies on the fixture
    // starting without this page open. GoogleTest builds a new fixture for each test.
    TimePage() { clickTab ("TIME"); }

    XyModeEditorTime& time() { return page<XyModeEditorTime>(); }
    // The stored factor without the fine part; the ratio in effect is this times
    // resamplingRatio.fine.
    double factor (int index) { return number (loop (index, "resamplingRatio.xyMode")); }
};

TEST_F (TimePage, ChildrenStandWhereTheIntegerStepsPutThemAndTheCircleTakesPresses)
{
    auto& t = time();
    ASSERT_TRUE (t.isVisible());
    // The expected numbers below hold for this size only. The sliders are 450 = 0.75 × 600 wide
    // and centred at x = 75; the lower three boxes touch (102 + 150 = 252, 252 + 99 = 351) and end
    // at 498, leaving 102 on either side.
    t.setSize (600, 600);

    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] {
        { &t.getSyncButton(), { 225, 283, 150, 33 } }, { &t.getAlgorithmBox(), { 131, 132, 150, 66 } },
        { &t.getTempoBox(), { 356, 132, 112, 66 } },   { &t.getTempoSlider(), { 75, 219, 450, 46 } },
        { &t.getFxSlider(), { 75, 334, 450, 46 } },    { &t.getPlayModeBox(), { 102, 398, 150, 66 } },
        { &t.getFxFactorBox(), { 252, 398, 99, 66 } }, { &t.getSnapModeBox(), { 351, 398, 147, 66 } },
    };

    for (const auto& [child, bounds] : expected)
        EXPECT_EQ (child->getBounds(), bounds) << child->getName();

    // The caption over the top half of a box, the box under it.
    EXPECT_EQ (t.getAlgorithmBox().label.getBounds(), juce::Rectangle<int> (0, 1, 150, 31));
    EXPECT_EQ (t.getAlgorithmBox().comboBox.getBounds(), juce::Rectangle<int> (2, 33, 146, 33));

    // Radius 0.45 × 600 = 270 around (300, 300).
    for (const auto& [x, y, taken] : { std::tuple (569, 300, true), std::tuple (570, 300, false), std::tuple (300, 31, true),
                                       std::tuple (300, 30, false), std::tuple (20, 20, false) })
        EXPECT_EQ (t.hitTest (x, y), taken) << x << ", " << y;

    EXPECT_EQ (t.getPlayModeBox().comboBox.getTextWhenNothingSelected(), "N.A.");
    EXPECT_EQ (t.getTempoBox().comboBox.getTextWhenNoChoicesAvailable(), " (no choices)");
    EXPECT_EQ (t.getFxFactorBox().comboBox.getTextWhenNoChoicesAvailable(), " (no choices)");
    EXPECT_EQ (t.getFxFactorBox().comboBox.getTextWhenNothingSelected(), "-");
    EXPECT_EQ (t.getTempoBox().comboBox.getTooltip(), "set the tempo for the active loop");
    EXPECT_EQ (t.getFxFactorBox().comboBox.getTooltip(), "set the FX factor for the active loop");
    // The button is toggled on while the loop is in free mode, so the orange text belongs to the
    // synchronised state.
    EXPECT_EQ (t.getSyncButton().findColour (juce::TextButton::textColourOffId).getARGB(), 0xffff5c00u);
    EXPECT_EQ (t.getSyncButton().findColour (juce::TextButton::textColourOnId).getARGB(), 0xffbfbbb0u);
}

TEST_F (TimePage, PitchSpeedTakesPlayAndSnapModesAwayAndPlayModeZeroTheSnapMode)
{
    auto& t = time();
    auto& algorithm = t.getAlgorithmBox().comboBox;
    auto& playMode = t.getPlayModeBox().comboBox;
    auto& snapMode = t.getSnapModeBox().comboBox;

    pick (algorithm, "Pitch Speed");
    EXPECT_EQ (text ("loop5.timeStretchType"), "Pitch Speed") << "the pick reaches the selected loops";
    // The algorithm is in the engine already, but the page greys its boxes when the change reaches
    // it by message, hence the wait. "N/A" replaces the item's text while the mode does not apply.
    ASSERT_TRUE (await ([&] { return ! playMode.isEnabled() && playMode.getText() == "N/A"; }));
    EXPECT_FALSE (snapMode.isEnabled());

    // The first item serves as an algorithm other than Pitch Speed, which the play mode box being
    // enabled again confirms.
    pick (algorithm, algorithm.getItemText (0));
    ASSERT_TRUE (await ([&] { return playMode.isEnabled(); }));
    EXPECT_EQ (playMode.getText(), text ("editLoop.timeEffectType")) << "the box shows its item again";
    // The snap mode needs more than the right algorithm: it stays disabled if the play mode the
    // loop already had is 0.
    EXPECT_EQ (snapMode.isEnabled(), parameter ("editLoop.timeEffectType").getValue()->getInt() != 0);

    // Play mode 0 (whatever the algorithm) leaves no snap mode to pick.
    for (int i = 0; i < playMode.getNumItems(); ++i)
    {
        pick (playMode, playMode.getItemText (i));
        // The mode number is read back from the engine because the box gives only the item's text,
        // and the rule depends on the number.
        const int mode = parameter ("editLoop.timeEffectType").getValue()->getInt();
        ASSERT_TRUE (await ([&] { return snapMode.isEnabled() == (mode != 0); })) << "play mode " << mode;
    }
}

TEST_F (TimePage, AFactorPickSetsFactorOverFineOnEverySelectedLoopAndTypingNeedsFreeMode)
{
    auto& t = time();
    auto& box = t.getFxFactorBox().comboBox;
    ASSERT_FALSE (flag ("loop3.freeMode"));

    // With fine at 1 the pick is stored as it is and leaves free mode off; the second half of the
    // test repeats this with a detuned loop.
    pick (box, "2");
    for (const int index : { 1, 3, 5 })
        EXPECT_NEAR (factor (index), 2.0, 1e-6) << index;
    EXPECT_FALSE (flag ("loop1.freeMode"));

    // Detuned by 1.01 on the three loops; free mode off again, so that the pick itself must set it.
    setOnSelected ("resamplingRatio.fine", 1.01);
    ASSERT_TRUE (await ([&] { return flag ("loop3.freeMode"); })) << "a detuned edit loop goes free";
    // Done only after the page has switched free mode on by itself. Cleared any earlier, the flag
    // could be set again by the fine value's late arrival, and the check that the pick sets it
    // would prove nothing.
    for (const int index : { 1, 3, 5 })
        parameter (loop (index, "freeMode")).getValue()->setBool (false);
    // The button going off shows that the page has heard of the cleared flag.
    ASSERT_TRUE (await ([&] { return ! t.getSyncButton().getToggleState(); }));
    EXPECT_FALSE (box.isTextEditable()) << "no typing while rastered";

    // Going through 4 makes the pick of 2 a real change of selection, since the box may still show
    // the 2 picked before and would then send nothing.
    pick (box, "4");
    pick (box, "2");
    for (const int index : { 1, 3, 5 })
    {
        // The factor is divided by fine so that the product is the picked value: 2 / 1.01 =
        // 1.9802, and 1.9802 × 1.01 = 2.
        EXPECT_NEAR (factor (index), 2.0 / 1.01, 1e-5) << index;
        EXPECT_TRUE (flag (loop (index, "freeMode"))) << index;
    }

    // Typing is possible once the page has seen free mode, so the text is entered after both signs
    // of it. The typed 3 is then stored as 3 / 1.01 = 2.9703.
    ASSERT_TRUE (await ([&] { return t.getSyncButton().getToggleState() && box.isTextEditable(); }));
    box.setText ("3", juce::sendNotificationSync);
    for (const int index : { 1, 3, 5 })
        EXPECT_NEAR (factor (index), 3.0 / 1.01, 1e-5) << index;
}

TEST_F (TimePage, OnlyADetuningBeyondFiveThousandthsGoesFreeAndArrivalsTouchOnlyTheEditLoop)
{
    auto& t = time();

    // Fine 1.004 on the edit loop keeps free mode off; 1.006 switches the edit loop's on.
    parameter ("loop3.resamplingRatio.fine").getValue()->setFloat (1.004);
    // Nothing is expected to change, so there is no condition to wait for; messages run for a
    // fixed time to let an unwanted write show itself. 1.004 is 0.004 from 1 and within the 0.005
    // allowed, 1.006 is beyond it.
    pumpMessagesFor (60);
    EXPECT_FALSE (flag ("loop3.freeMode"));
    parameter ("loop3.resamplingRatio.fine").getValue()->setFloat (1.006);
    ASSERT_TRUE (await ([&] { return flag ("loop3.freeMode"); }));
    EXPECT_FALSE (flag ("loop1.freeMode")) << "a change that only arrived stays on the edit loop";
    EXPECT_FALSE (flag ("loop5.freeMode"));

    // Switching the edit loop to a detuned loop (as a click on its slot, keeping 1 and 5 selected
    // for the comparison) frees only that loop.
    parameter ("loop0.resamplingRatio.fine").getValue()->setFloat (1.02);
    // Set before loop 0 becomes the edit loop, so the page meets it already detuned. If the page
    // took its own update of the box for a user's pick, it would store 8 / 1.02 = 7.84 here.
    parameter ("loop0.resamplingRatio.xyMode").getValue()->setFloat (8.0);
    parameter ("editLoopIndex").getValue()->setInt (0);
    ASSERT_TRUE (await ([&] { return flag ("loop0.freeMode"); }));
    // Free mode has arrived on loop 0 by now; the extra time would let a wrong copy to the linked
    // loops show up before they are checked.
    pumpMessagesFor (60);
    EXPECT_FALSE (flag ("loop1.freeMode"));
    EXPECT_FALSE (flag ("loop5.freeMode"));
    EXPECT_EQ (number ("loop0.resamplingRatio.xyMode"), 8.0) << "the echo of 8 × 1.02 (held at 8) writes no factor";
    EXPECT_NEAR (t.getFxFactorParameter()->getValue()->getFloat(), 8.0, 1e-6);
}

TEST_F (TimePage, SlidersOpenAndCloseGesturesOnTempoAndFactor)
{
    auto& t = time();
    TestAutomatedProcessor host;
    auto* edited = engine().getLoops()[editedLoop]->getControllable();
    // The order of adding gives the host's parameter indices, tempo 0 and factor 1, which match
    // the order of the sliders in the loop below and index the counter.
    ASSERT_NE (host.addAutomatedParameter (edited->getParameter ("relativeBpm"), "Tempo", nullptr), nullptr);
    ASSERT_NE (host.addAutomatedParameter (edited->getParameter ("resamplingRatio.xyMode"), "Factor", nullptr), nullptr);
    GestureCounter counter;
    host.addListener (&counter);

    // The page hears the sliders' mouse events after the sliders (as a mouse listener).
    int index = 0;
    for (auto* slider : { &t.getTempoSlider(), &t.getFxSlider() })
    {
        const auto at = slider->getLocalBounds().getCentre().toFloat();
        const auto down = mouseAt (*slider, at, juce::ModifierKeys::leftButtonModifier);
        // The events are handed over directly, first to the slider and then to the page, in the
        // order the real mouse would deliver them. The gesture must be open after the press and
        // closed only by the release.
        slider->mouseDown (down);
        t.mouseDown (down);
        EXPECT_EQ (counter.begun[index], 1) << index;
        EXPECT_EQ (counter.ended[index], 0) << index;
        slider->mouseUp (down);
        t.mouseUp (down);
        EXPECT_EQ (counter.ended[index], 1) << index;
        ++index;
    }

    EXPECT_EQ (counter.begun[0] + counter.begun[1], 2) << "each slider opens only its own";
    // The counter is declared after the host and so destroyed before it; left registered, the host
    // would keep a pointer to a dead listener.
    host.removeListener (&counter);
}

//==============================================================================
class PitchPage : public Pages
{
protected:
    PitchPage() { clickTab ("PITCH"); }

    XyModeEditorPitchFormant& pitch() { return page<XyModeEditorPitchFormant>(); }

    /** Pumps until the three loops are neither adjusting nor rendering. */
    bool awaitRendered()
    {
        // This holds at once if no loop has been marked yet, so it must follow the action that
        // starts the rendering, after that action has set the flags.
        return await ([this] {
            for (const int index : { 1, 3, 5 })
                if (flag (loop (index, "adjusting")) || flag (loop (index, "rendering")))
                    return false;
            return true;
        });
    }
};

TEST_F (PitchPage, FormantSnapsToItsMiddlePitchMovesInWholeChoicesAndReleaseRendersEveryLoop)
{
    auto& p = pitch();
    ASSERT_TRUE (p.isVisible());

    // 0.02 right of the middle: exactly the geometric mean of 0.5 and 2; 0.3 of the way up a
    // −12 … 12 range lies between choices and gives a whole one.
    gesture (wavelens(), { padPoint (p, 0.3f, 0.3f), padPoint (p, 0.52f, 0.31f) });

    for (const int index : { 1, 3, 5 })
    {
        EXPECT_EQ (number (loop (index, "formantFactor.xyMode")), 1.0) << index;
        const double semitones = number (loop (index, "pitchSemitones.xyMode"));
        EXPECT_EQ (semitones, std::round (semitones)) << index;
        // The drag ends at 0.31 of the height: 0.31 × 24 - 12 = -4.56, whose nearest whole choice
        // is -5. The tolerance lets a neighbouring choice pass, while the line above insists on a
        // whole number.
        EXPECT_NEAR (semitones, -5.0, 1.0) << index;
    }

    // Every release marks the three loops adjusting: they render again.
    ASSERT_TRUE (awaitRendered());
    // A press and release without movement. The wait before it has seen the flags of the first
    // drag go out, so any loop found adjusting now was marked by this release.
    gesture (wavelens(), { padPoint (p, 0.52f, 0.31f) });

    for (const int index : { 1, 3, 5 })
        EXPECT_TRUE (flag (loop (index, "adjusting"))) << index;

    EXPECT_FALSE (flag ("loop2.adjusting"));

    ASSERT_TRUE (awaitRendered());

    juce::String x, y;
    for (const auto& [semitones, expected] : { std::pair (3.0f, "+3"), std::pair (0.0f, "0"), std::pair (-2.0f, "-2") })
    {
        parameter ("editLoop.pitchSemitones.xyMode").getValue()->setFloat (semitones);
        // The texts are made from the page's axes, which follow the parameter by message, so the
        // axis has to hold the new value first.
        ASSERT_TRUE (await ([&] { return p.getYAxis().value == semitones; }));
        p.getValueTexts (x, y, 0.0f, 0.0f);
        EXPECT_EQ (y, expected);
    }

    // Left from the last turn of the loop: the formant factor is still the snapped 1.0, which
    // reads as 100%.
    EXPECT_EQ (x, "100%");
    EXPECT_EQ (XyModeEditorPitchFormant::fineText (0.25), "+0.25");
    EXPECT_EQ (XyModeEditorPitchFormant::fineText (-0.5), "-0.50");
}

TEST_F (PitchPage, TheFineSliderTakesOnlyItsOwnPressesAndTheHiddenModeBoxNone)
{
    auto& p = pitch();
    // The picture is thrown away; the page is painted so that the fine slider's bounds are there
    // to be read.
    snapshotOf (p);
    const auto fine = p.getFineSliderBounds();
    ASSERT_FALSE (fine.isEmpty());
    const double pitchBefore = number ("loop3.pitchSemitones.xyMode");

    // A drag from the fine knob's track to its top: the fine maximum on every selected loop, the
    // pitch untouched.
    gesture (wavelens(), { inEditor (p, fine.getCentre()), inEditor (p, { fine.getCentreX(), fine.getY() - 20.0f }) });
    // The drag goes 20 pixels past the top of the track and the value is held at its maximum of
    // 0.5.
    for (const int index : { 1, 3, 5 })
        EXPECT_EQ (number (loop (index, "pitchSemitones.fine")), 0.5) << index;
    EXPECT_EQ (number ("loop3.pitchSemitones.xyMode"), pitchBefore);
    EXPECT_FALSE (p.isFineDragging());

    // Near the middle, the fine value snaps to its centre (0.03).
    gesture (wavelens(), { inEditor (p, fine.getCentre()), inEditor (p, fine.getCentre() + juce::Point<float> (0.0f, 1.0f)) });
    EXPECT_EQ (number ("loop5.pitchSemitones.fine"), 0.0);

    // The engine-mode box is hidden: a press on its place is not the page's.
    auto& box = p.getProcModeBox();
    EXPECT_FALSE (box.isVisible());
    const auto boxCentre = box.getBounds().getCentre();
    // The page declines the point itself, so the press below is not delivered to it and cannot
    // move the pad's handle, although the box is not visible to catch it.
    EXPECT_FALSE (p.hitTest (boxCentre.x, boxCentre.y));
    gesture (wavelens(), { inEditor (p, boxCentre.toFloat()), inEditor (p, boxCentre.toFloat() + juce::Point<float> (3.0f, -3.0f)) });
    EXPECT_EQ (number ("loop3.pitchSemitones.xyMode"), pitchBefore) << "the press did not reach the pad";

    // RESET PAR: fine and engine mode back on the three loops.
    setOnSelected ("pitchSemitones.fine", 0.3);
    parameter ("editLoop.ductaraProcMode").getValue()->setFromValue (parameter ("editLoop.ductaraProcMode").getChoices()->getValue (4).get());
    // Setting the parameter in code reaches the edit loop alone; this copies it to the linked
    // loops, so that the reset has something to undo on each of them.
    wavelens().applyParameterToLinkedLoops (&parameter ("editLoop.ductaraProcMode"));
    const auto defaultMode = parameter ("editLoop.ductaraProcMode").getDefaultValue()->getString();
    // Guards the reset check: were the fifth choice the default, the mode would match afterwards
    // even if the reset did nothing.
    ASSERT_NE (text ("loop1.ductaraProcMode"), defaultMode);
    clickTab ("RESET PAR");

    for (const int index : { 1, 3, 5 })
    {
        EXPECT_EQ (number (loop (index, "pitchSemitones.fine")), 0.0) << index;
        EXPECT_EQ (text (loop (index, "ductaraProcMode")), defaultMode) << index;
    }
}

TEST_F (PitchPage, HandlesDimWhileTheLoopRendersAndGlowAfterwards)
{
    auto& p = pitch();
    ASSERT_TRUE (awaitRendered());
    const auto handleAt = [&] {
        const auto pad = p.computePadBounds();
        const auto centre = juce::Point<float> (pad.getX() + p.getXAxis().getPosition() * pad.getWidth(),
                                                pad.getBottom() - p.getYAxis().getPosition() * pad.getHeight());
        // On the ring (outer radius 0.74 r, inner 0.68 of it), right of the centre.
        const float r = XyModeEditor::handleProportion * pad.getWidth();
        // The ring reaches from 0.68 × 0.74 = 0.503 to 0.74 of r, so 0.62 is the middle of its
        // band, away from the blended pixels at both edges.
        return juce::Point<int> (juce::roundToInt (centre.x + 0.62f * r), juce::roundToInt (centre.y));
    };

    auto image = snapshotOf (p);
    EXPECT_EQ (image.getPixelAt (handleAt().x, handleAt().y).getARGB(), XyModeEditor::handleColour);

    // The loop is marked as adjusting (it renders again): dimmed until it is done.
    parameter ("editLoop.adjusting").getValue()->setBool (true);
    // Checked without pumping messages in between, because the rendering could finish meanwhile
    // and clear the flag.
    EXPECT_EQ (p.getHandleColour().getARGB(), XyModeEditorPitchFormant::dimmedHandleColour);
    image = snapshotOf (p);
    EXPECT_EQ (image.getPixelAt (handleAt().x, handleAt().y).getARGB(), XyModeEditorPitchFormant::dimmedHandleColour);

    ASSERT_TRUE (awaitRendered());
    EXPECT_EQ (p.getHandleColour().getARGB(), XyModeEditor::handleColour);
    image = snapshotOf (p);
    EXPECT_EQ (image.getPixelAt (handleAt().x, handleAt().y).getARGB(), XyModeEditor::handleColour);
}

// Heard: +7 semitones on the pad renders loop 3's 500 Hz sine at 500 × 2^(7/12) = 749.2 Hz.
TEST_F (PitchPage, APitchDragOfSevenSemitonesIsHeardAFifthHigher)
{
    auto& p = pitch();
    ASSERT_TRUE (awaitRendered());
    const double source = TestBank::samples()[(std::size_t) editedLoop].frequencyHz;
    // The worked frequency above depends on this source, so another test sample stops the test
    // here instead of giving a puzzling pitch.
    ASSERT_EQ (source, 500.0);

    // From the middle, 0 semitones, up to 19/24 of the height: 19/24 × 24 - 12 = 7.
    gesture (wavelens(), { padPoint (p, 0.5f, 0.5f), padPoint (p, 0.5f, 19.0f / 24.0f) });
    ASSERT_EQ (number ("loop3.pitchSemitones.xyMode"), 7.0);
    ASSERT_TRUE (awaitRendered());
    ASSERT_TRUE (awaitLoopReady (editedLoop));

    trigger (editedLoop, true);
    renderBlocks (20); // past the attack
    const auto signal = renderBlocks (40);
    trigger (editedLoop, false);

    // Near silence has no pitch to measure, so a missing voice fails here and not as a wrong
    // frequency.
    ASSERT_GT (rmsLevel (signal, 0), 0.05);
    const double expected = source * std::pow (2.0, 7.0 / 12.0);
    const double heard = frequencyOf (signal, 44100.0);
    RecordProperty ("heardHz", juce::String (heard, 2).toStdString());
    // One percent is about 7.5 Hz. The neighbouring semitones lie at 707 and 794 Hz, well outside
    // it, so a render one semitone off fails.
    EXPECT_NEAR (heard, expected, expected * 0.01);
}

//==============================================================================
class VolumePage : public Pages
{
protected:
    VolumePage() { clickTab ("VOLUME"); }

    XyModeEditorVolumePan& volume() { return page<XyModeEditorVolumePan>(); }
};

TEST_F (VolumePage, TextsReadDecibelsAndSidesAndTheBalanceSnapsToTheMiddle)
{
    auto& v = volume();

    // Gain is shown as 20 × log10: 2 gives +6.02 dB and 0.001 gives -60.00 dB. 0.0005 would be
    // -66.02 dB and reads -inf, so the shown floor lies between those two.
    for (const auto& [balance, gain, xText, yText] :
         { std::tuple (-0.5f, 0.0005f, "L50%", "-inf dB"), std::tuple (0.0f, 1.0f, "0%", "+0.00 dB"),
           std::tuple (0.2f, 2.0f, "R20%", "+6.02 dB"), std::tuple (0.0f, 0.001f, "0%", "-60.00 dB") })
    {
        parameter ("editLoop.balance.xyMode").getValue()->setFloat (balance);
        parameter ("editLoop.gain.xyMode").getValue()->setFloat (gain);
        ASSERT_TRUE (await ([&] { return v.getXAxis().value == balance && v.getYAxis().value == gain; }));
        juce::String x, y;
        v.getValueTexts (x, y, 0.0f, 0.0f);
        EXPECT_EQ (x, xText);
        EXPECT_EQ (y, yText);
    }

    // 0.02 off the middle: exactly 0 across; upwards no snap.
    gesture (wavelens(), { padPoint (v, 0.2f, 0.2f), padPoint (v, 0.52f, 0.52f) });
    for (const int index : { 1, 3, 5 })
    {
        EXPECT_EQ (number (loop (index, "balance.xyMode")), 0.0) << index;
        EXPECT_GT (number (loop (index, "gain.xyMode")), 1.0) << index;
    }
}

// Heard: the handle pulled below the pad silences loop 3.
TEST_F (VolumePage, VolumeAtTheBottomIsSilence)
{
    auto& v = volume();
    ASSERT_TRUE (awaitLoopReady (editedLoop));
    trigger (editedLoop, true);
    renderBlocks (20);
    // Without this, a loop that never sounded would pass the silence check below.
    ASSERT_GT (rmsLevel (renderBlocks (10), 0), 0.05) << "heard before";

    gesture (wavelens(), { padPoint (v, 0.5f, 0.5f), padPoint (v, 0.5f, -0.3f) });
    // The end point lies 0.3 of a pad height below the pad; the value is held at the bottom, which
    // is exactly 0 and not merely a small gain.
    ASSERT_EQ (number ("loop3.gain.xyMode"), 0.0);
    renderBlocks (20); // the gain's smoothing
    EXPECT_LT (rmsLevel (renderBlocks (20), 0), 1.0e-4);
    trigger (editedLoop, false);
}

//==============================================================================
class EnvelopePage : public Pages
{
protected:
    EnvelopePage() { clickTab ("ENVELOPE"); }

    XyModeEditorEnvelope& envelope() { return page<XyModeEditorEnvelope>(); }
};

TEST_F (EnvelopePage, ADragFromTheAttackHandleStopsAtTheMiddleAndLeavesTheRelease)
{
    auto& e = envelope();
    ASSERT_TRUE (e.isVisible());
    // Envelope times are stored in samples: at 44100 Hz, 4410 are 100 ms and 441 are 10 ms, the
    // texts expected below.
    setOnSelected ("envelopeAttack", 4410.0);
    setOnSelected ("envelopeRelease", 441.0);
    ASSERT_TRUE (await ([&] { return e.getXAxis().value == 4410.0f && e.getYAxis().value == 441.0f; }));
    snapshotOf (e); // the grab areas exist after a paint

    juce::String x, y;
    e.getValueTexts (x, y, 0.0f, 0.0f);
    EXPECT_EQ (x, "100ms");
    EXPECT_EQ (y, "10ms");

    const auto attack = e.getAttackShape().getBounds().getCentre();
    const auto pad = e.computePadBounds();
    // The press on the handle decides that the attack is dragged, and that holds to the end. The
    // last point, 0.8 across, is past the middle on the release's side, yet the attack stops at
    // its maximum and the release keeps its 441 samples.
    gesture (wavelens(), { inEditor (e, attack), inEditor (e, attack + juce::Point<float> (8.0f, 0.0f)),
                           inEditor (e, { pad.getX() + 0.8f * pad.getWidth(), attack.y }) });

    const double maximum = parameter ("editLoop.envelopeAttack").getMaximum()->getFloat();
    for (const int index : { 1, 3, 5 })
    {
        EXPECT_EQ (number (loop (index, "envelopeAttack")), maximum) << index;
        EXPECT_EQ (number (loop (index, "envelopeRelease")), 441.0) << index;
    }

    for (const auto& [samples, expected] : { std::pair (0.0, "0ms"), std::pair (44100.0, "1000ms") })
    {
        parameter ("editLoop.envelopeAttack").getValue()->setFloat (samples);
        ASSERT_TRUE (await ([&] { return e.getXAxis().value == (float) samples; }));
        e.getValueTexts (x, y, 0.0f, 0.0f);
        EXPECT_EQ (x, expected);
    }
}

TEST_F (EnvelopePage, SingleAndLoopFollowTheSwitchAndEitherFlipsItOnEverySelectedLoop)
{
    auto& e = envelope();
    auto& single = e.getSingleButton();
    auto& looping = e.getLoopButton();
    EXPECT_LT (single.getX(), looping.getX());
    EXPECT_GT (single.getY(), e.getHeight() / 2);

    // On, off and on again, so that the switch is seen to change both ways whatever state the loop
    // started in.
    for (const bool on : { true, false, true })
    {
        parameter ("editLoop.loopingEnabled").getValue()->setBool (on);
        ASSERT_TRUE (await ([&] { return looping.getToggleState() == on && single.getToggleState() == ! on; })) << on;
    }

    // An attack change leaves the lit button alone.
    parameter ("editLoop.envelopeAttack").getValue()->setFloat (100.0);
    // A fixed time again, since the button is expected to stay as it is.
    pumpMessagesFor (40);
    EXPECT_TRUE (looping.getToggleState());

    // Loop 5 differs first; either button, lit or not, flips the edit loop's state on all three.
    parameter ("loop5.loopingEnabled").getValue()->setBool (false);
    // triggerClick only posts the click, hence the wait after it. Loop 5 is off while the edit
    // loop is on: all three must end off, so the edit loop's new state is written to each loop.
    // Flipping each loop separately would turn loop 5 on.
    looping.triggerClick();
    ASSERT_TRUE (await ([&] { return ! looping.getToggleState(); }));
    for (const int index : { 1, 3, 5 })
        EXPECT_FALSE (flag (loop (index, "loopingEnabled"))) << index;

    // SINGLE is the lit button now, and pressing it still flips the switch back to looping.
    single.triggerClick();
    ASSERT_TRUE (await ([&] { return looping.getToggleState(); }));
    for (const int index : { 1, 3, 5 })
        EXPECT_TRUE (flag (loop (index, "loopingEnabled"))) << index;

    // The buttons' look: lit face, orange lamp and text when on; dark face and black lamp when off
    // (once the click's pressed look has gone).
    ASSERT_TRUE (await ([&] { return ! single.isDown() && ! looping.isDown(); }));
    const auto lit = snapshotOf (looping), dark = snapshotOf (single);
    const int w = looping.getWidth(), h = looping.getHeight();
    // The lamp is a square set in by 0.1 of the width and 0.15 of the height. For a 100 × 40
    // button the side is min(28, 80) = 28, which puts the centre at (10 + 14, 6 + 14) = (24, 20).
    const float s = juce::jmin (h - 0.3f * h, w - 0.2f * w);
    const auto lampCentre = juce::Point<int> (juce::roundToInt (0.1f * w + s / 2.0f), juce::roundToInt (0.15f * h + s / 2.0f));
    EXPECT_EQ (lit.getPixelAt (1, 1).getARGB(), XyModeEditorEnvelope::Style::onFaceColour);
    EXPECT_EQ (dark.getPixelAt (1, 1).getARGB(), XyModeEditorEnvelope::Style::offFaceColour);
    EXPECT_EQ (lit.getPixelAt (lampCentre.x, lampCentre.y).getARGB(), XyModeEditorEnvelope::Style::lampOnColour);
    EXPECT_EQ (dark.getPixelAt (lampCentre.x, lampCentre.y).getARGB(), XyModeEditorEnvelope::Style::lampOffColour);

    // Finds the text colour as the brightest pixel to the right of the lamp. Edge pixels are
    // blends of face and text, so only fully covered ones reach the pure colour. This works
    // because the text is brighter than the face in both states; with no text the face colour
    // comes back.
    const auto strongestTextInk = [&] (const juce::Image& image) {
        const auto face = image.getPixelAt (1, 1);
        juce::Colour best = face;
        for (int y = (int) (0.15f * h); y < (int) (0.85f * h); ++y)
            for (int x = (int) (0.2f * w + s); x < w - 2; ++x)
                if (image.getPixelAt (x, y).getBrightness() > best.getBrightness())
                    best = image.getPixelAt (x, y);
        return best.getARGB();
    };
    EXPECT_EQ (strongestTextInk (lit), XyModeEditorEnvelope::Style::onTextColour);
    EXPECT_EQ (strongestTextInk (dark), XyModeEditorEnvelope::Style::offTextColour);
}

TEST_F (EnvelopePage, TheButtonStyleIsSharedAndGoesWithTheLastPage)
{
    // A weak reference does not keep the style alive and turns null when it is deleted, so it can
    // show the moment of release.
    juce::WeakReference<juce::LookAndFeel> shared;
    {
        XyModeEditorEnvelope second;
        EXPECT_EQ (&second.getStyle(), &envelope().getStyle()) << "one style for every envelope page";
        shared = &second.getStyle();
    }
    EXPECT_NE (shared.get(), nullptr) << "the page in the loop editor still uses it";

    // The loop editor and its pages go.
    connector->disconnectAll();
    // The screen is taken out of its parent before it is destroyed. With it goes the last page
    // using the style, the second page having gone at the end of its block.
    host().removeChildComponent (screen.get());
    screen.reset();
    EXPECT_EQ (shared.get(), nullptr) << "released with the last page, not at process exit";
}

//==============================================================================
class ReversePage : public Pages
{
protected:
    ReversePage() { clickTab ("REVERSE"); }

    XyModeEditorReverse& reverse() { return page<XyModeEditorReverse>(); }
};

TEST_F (ReversePage, APressAnywhereFlipsEverySelectedLoopOnceAndTheBoxesShowTheDirection)
{
    auto& r = reverse();
    ASSERT_TRUE (r.isVisible());
    parameter ("loop1.globalReverse").getValue()->setBool (true); // differs from the edit loop
    const auto pad = r.computePadBounds();

    // A long press with movement, in the pad's margin: one flip.
    gesture (wavelens(), { padPoint (r, -0.05f, 0.9f), padPoint (r, 0.5f, 0.5f), padPoint (r, 0.9f, 0.1f), padPoint (r, 0.2f, 0.2f) });
    // Loop 1 was reversed beforehand and the edit loop was not. All three being reversed shows
    // that the edit loop's new state is copied; a flip of each loop would have left loop 1
    // forward. The later points of the drag must not flip again.
    for (const int index : { 1, 3, 5 })
        EXPECT_TRUE (flag (loop (index, "globalReverse"))) << index;
    EXPECT_FALSE (flag ("loop2.globalReverse"));
    ASSERT_TRUE (await ([&] { return r.getXAxis().value == 1.0f; }));

    // Reads the face two pixels in from the box's corner, clear of the text, and the text as the
    // brightest pixel in the box. It paints afresh on each call, so the page must have received
    // the direction first, which is what the waits on the x axis ensure.
    const auto probe = [&] (juce::Rectangle<float> box) {
        const auto image = snapshotOf (r);
        const auto face = image.getPixelAt ((int) box.getX() + 2, (int) box.getY() + 2).getARGB();
        juce::Colour text = juce::Colour (face);
        for (int y = (int) box.getY(); y < (int) box.getBottom(); ++y)
            for (int x = (int) box.getX(); x < (int) box.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > text.getBrightness())
                    text = image.getPixelAt (x, y);
        return std::pair (face, text.getARGB());
    };

    const auto reverseBox = XyModeEditorReverse::getReverseBox (pad.getWidth(), pad.getX());
    const auto forwardBox = XyModeEditorReverse::getForwardBox (pad.getWidth(), pad.getX());
    EXPECT_LT (forwardBox.getY(), reverseBox.getY()) << "FORWARD on top";
    EXPECT_EQ (probe (reverseBox), std::pair (XyModeEditorReverse::litBoxColour, XyModeEditorReverse::litTextColour));
    EXPECT_EQ (probe (forwardBox), std::pair (XyModeEditorReverse::darkBoxColour, XyModeEditorReverse::darkTextColour));

    gesture (wavelens(), { padPoint (r, 0.5f, 0.9f) });
    for (const int index : { 1, 3, 5 })
        EXPECT_FALSE (flag (loop (index, "globalReverse"))) << index;
    ASSERT_TRUE (await ([&] { return r.getXAxis().value == 0.0f; }));
    EXPECT_EQ (probe (reverseBox), std::pair (XyModeEditorReverse::darkBoxColour, XyModeEditorReverse::darkTextColour));
    EXPECT_EQ (probe (forwardBox), std::pair (XyModeEditorReverse::litBoxColour, XyModeEditorReverse::litTextColour));
}

//==============================================================================
class CorvelLimitNotice : public Pages
{
protected:
    CorvelLimitNotice()
    {
        // Takes the settings the engine itself uses, if it has any, because a limit set elsewhere
        // would not reach it.
        settings = engine().getSettings() != nullptr ? engine().getSettings() : VelorinSettings::getInstance();
        settings->maxCorvelInstanceCount.set (4);
    }

    // Runs even when an ASSERT leaves the test early, so a limit raised to 6 does not carry over
    // into later tests through shared settings.
    ~CorvelLimitNotice() override { settings->maxCorvelInstanceCount.set (4); }

    XyModeEditorCorvel& corvel() { return page<XyModeEditorCorvel>(); }

    void correct (int index, bool on) { parameter (loop (index, "corvel.isEnabled")).getValue()->setBool (on); }

    VelorinSettings* settings = nullptr;
};

TEST_F (CorvelLimitNotice, TheNoticeShowsExactlyWhileAnotherCorrectedLoopWouldPassTheLimit)
{
    // Four corrected loops fill the limit of 4 exactly, so loop 3 would be the fifth.
    for (const int index : { 0, 1, 2, 4 })
        correct (index, true);

    // Loop 3 (uncorrected) in edit: the notice, over the whole page.
    clickTab ("CORVEL");
    auto& c = corvel();
    ASSERT_TRUE (c.isVisible());
    ASSERT_TRUE (await ([&] { return c.isShowingOverlay(); }));
    EXPECT_EQ (c.getOverlay().getBounds(), c.getLocalBounds());

    // ON is refused by the engine while four loops are corrected.
    c.getTabView().getOnButton().triggerClick();
    // Lets the posted click be handled and gives the engine time to answer, as the flag is
    // expected to stay off.
    pumpMessagesFor (40);
    EXPECT_FALSE (flag ("loop3.corvel.isEnabled"));

    // With a limit of 6 a fifth corrected loop fits, so the notice has no reason to stay. The page
    // reacts to the setting itself, without being shown again.
    settings->maxCorvelInstanceCount.set (6);
    ASSERT_TRUE (await ([&] { return ! c.isShowingOverlay(); })) << "a raised limit removes it at once";
    settings->maxCorvelInstanceCount.set (4);
    ASSERT_TRUE (await ([&] { return c.isShowingOverlay(); }));

    // One of the four switched off: gone at the next show.
    correct (0, false);
    pumpMessagesFor (40);
    // Going to another page and back makes the page show again, which is when it counts the
    // corrected loops anew. A second click on CORVEL alone would close it.
    clickTab ("TIME");
    clickTab ("CORVEL");
    EXPECT_FALSE (c.isShowingOverlay());

    // A corrected loop's page has none.
    correct (0, true);
    parameter ("editLoopIndex").getValue()->setInt (1);
    // The count is back at four, but loop 1 is one of them and needs no further place. The
    // editLoop parameters follow the index by message, so the switch is awaited before the notice
    // is checked.
    ASSERT_TRUE (await ([&] { return flag ("editLoop.corvel.isEnabled"); }));
    pumpMessagesFor (40);
    EXPECT_FALSE (c.isShowingOverlay());

    // The edit loop changing to the uncorrected loop 3 brings it back.
    parameter ("editLoopIndex").getValue()->setInt (editedLoop);
    EXPECT_TRUE (await ([&] { return c.isShowingOverlay(); }));
}
} // namespace
