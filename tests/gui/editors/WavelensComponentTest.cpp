/*
 * Drives the round waveform editor inside a live screen, engine and player, and checks its layout,
 * mouse routing, drawing, snap mode routing, teardown and undo. Tests act through parameters,
 * simulated gestures or undo actions, then read back parameter values, component state or single
 * pixels of the waveform image. Much of the work behind a change is asynchronous, so a test pumps
 * messages or polls a condition with await before judging the result. Loop 3 is the loop being
 * edited until a test selects another slot, which is why paths under editLoop and loop3 are
 * expected to agree.
 */
#include "audio/engine/VelorinEngine.h"
#include "gui/editors/SliceModeEditors.h"
#include "gui/editors/WavelensCursor.h"
#include "gui/editors/WavelensLayers.h"
#include "gui/editors/WavelensTabs.h"
#include "gui/editors/XyModeEditors.h"
#include "gui/main/LoopActions.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/editors/EditorTestFixture.h"

#include <cmath>
#include <thread>

using velorin::test::EditorTest;
using velorin::test::pumpMessagesFor;

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// Adds shorthands to the shared fixture. The snap helpers go through the text of the active snap
// mode parameter, as a combo box does, while intOf reads the number stored at a path. "1/16" in
// the one corresponds to 16 in the other, and "Off" to 1024.
class Wavelens : public EditorTest
{
protected:
    juce::String activeSnapText() { return wavelens().getActiveSnapModeParameter()->getValue()->getString(); }
    void pickSnapMode (const juce::String& textShown) { wavelens().getActiveSnapModeParameter()->getValue()->setString (textShown); }
    int intOf (const juce::String& path) { return parameter (path).getValue()->getInt(); }

    /** The waveform image's pixel at the share of the waveform radius (0.4 d) and loop fraction. */
    juce::Colour waveformPixel (double radiusShare, double fraction)
    {
        // Fraction 0 is twelve o'clock and fractions grow clockwise, because the cosine is
        // subtracted from y. On a 654 px square, share 0.45 gives a radius of 654 × 0.4 × 0.45 ≈
        // 118, so fraction 0.25 reads the pixel at (445, 327). A null image or a point outside it
        // reads as transparent, so a check for alpha 0 says little unless another check finds
        // colour in the same image.
        const auto& image = wavelens().getWaveformImage();
        const int w = wavelens().getWidth(), h = wavelens().getHeight();
        const double radius = juce::jmin (w, h) * 0.4 * radiusShare, angle = fraction * 2.0 * pi;
        return image.getPixelAt (juce::roundToInt (w / 2 + radius * std::sin (angle)), juce::roundToInt (h / 2 - radius * std::cos (angle)));
    }
};
} // namespace

TEST_F (Wavelens, LaysOutRingTabsAndCentreButtonAndStacksItsChildren)
{
    // The screen centres a square of int(0.935 × the smaller side).
    EXPECT_EQ (screen->getWidth(), 800);
    // The smaller side is the height: 0.935 × 700 = 654.5, cut to 654. That leaves margins of 73
    // px at the sides and 23 px above and below.
    EXPECT_EQ (wavelens().getBounds(), juce::Rectangle<int> ((800 - 654) / 2, (700 - 654) / 2, 654, 654));

    const int d = 654, c = d / 2;
    // Position and size are rounded separately from the half side. For the ring, 654 × 0.42 =
    // 274.68 gives a corner at 52.32 → 52 and a side of 549.36 → 549, so a layout that rounded the
    // right edge instead could differ by a pixel.
    const auto square = [c] (double half) {
        return juce::Rectangle<int> (juce::roundToInt (c - half), juce::roundToInt (c - half), juce::roundToInt (2 * half),
                                     juce::roundToInt (2 * half));
    };
    const auto ring = square (d * 0.42);

    // The list takes samples from the fixed layers, the XY editors and the slice editors. They
    // must share one rectangle, since a fraction and radius share can then be turned into the same
    // point in each of them.
    for (juce::Component* layer : { (juce::Component*) &wavelens().getCursor(), (juce::Component*) &wavelens().getLoopRange(),
                                    (juce::Component*) &wavelens().getBeginMarker(), (juce::Component*) &wavelens().getSnapMarks(),
                                    (juce::Component*) &wavelens().getLookingGlass(), (juce::Component*) wavelens().getXyEditors()[0],
                                    (juce::Component*) wavelens().getSliceEditors()[7] })
        EXPECT_EQ (layer->getBounds(), ring);

    EXPECT_EQ (wavelens().getTabs()[0]->getBounds(), square (d * 0.48));
    EXPECT_EQ (wavelens().getTriggerSwitch().getBounds(), square (d * 0.021));

    // What kind each tab is: a parameter tab or one of the five action tabs.
    const auto kindOf = [] (WavelensTab* tab) -> juce::String {
        // The first match wins, and a tab that matches no class falls through to the plain
        // "WavelensTab", which is the answer expected for the ten parameter rows.
        if (dynamic_cast<ResetActiveParamTab*> (tab) != nullptr)
            return "ResetActiveParamTab";
        if (dynamic_cast<SequenceTab*> (tab) != nullptr)
            return "SequenceTab";
        if (dynamic_cast<BackToWaveformTab*> (tab) != nullptr)
            return "BackToWaveformTab";
        if (dynamic_cast<EditTab*> (tab) != nullptr)
            return "EditTab";
        if (dynamic_cast<ResetAllParamsTab*> (tab) != nullptr)
            return "ResetAllParamsTab";
        return dynamic_cast<ParameterEditorTab*> (tab) != nullptr ? "ParameterEditorTab" : "WavelensTab";
    };

    struct Tab
    {
        const char* label;
        double angleOverPi;
        const char* kind;
        bool flipped;
        const char* tooltip;
    };
    // The order is part of the contract, because other tests address tabs by index: 4 is VOLUME,
    // 11 SEQUENCE and 12 WAVELENS. Angles step by an eighth of pi and run on past 2 pi without
    // wrapping. Between the two groups, from 2.5625 to 2.75, the step is one and a half times as
    // wide.
    const Tab expected[] = {
        { "CORVEL", 1.4375, "WavelensTab", false, "" },
        { "TIME", 1.5625, "WavelensTab", false, "" },
        { "PITCH", 1.6875, "WavelensTab", false, "" },
        { "FORMANT", 1.8125, "WavelensTab", false, "" },
        { "VOLUME", 1.9375, "WavelensTab", false, "" },
        { "PANORAMA", 2.0625, "WavelensTab", false, "" },
        { "CUTOFF", 2.1875, "WavelensTab", false, "" },
        { "RESONANCE", 2.3125, "WavelensTab", false, "" },
        { "REVERSE", 2.4375, "WavelensTab", false, "" },
        { "ENVELOPE", 2.5625, "WavelensTab", false, "" },
        { "RESET PAR", 2.75, "ResetActiveParamTab", true, "Reset settings of selected parameter" },
        { "SEQUENCE", 2.875, "SequenceTab", true, "Edit selected sample on a per-slice basis" },
        { "WAVELENS", 3.0, "BackToWaveformTab", true, "View waveform of selected sample" },
        { "EDIT", 3.125, "EditTab", true, "Edit selected sample" },
        { "RESET ALL", 3.25, "ResetAllParamsTab", true, "Reset all changes and restore original loop" },
    };
    // A fatal check, as the loop below would otherwise dereference tabs that do not exist when the
    // array is shorter than the table.
    ASSERT_EQ (wavelens().getTabs().size(), (int) std::size (expected));

    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        auto* tab = wavelens().getTabs()[i];
        EXPECT_EQ (tab->getText(), expected[i].label);
        EXPECT_NEAR (tab->getAngle(), expected[i].angleOverPi * pi, 1.0e-5) << expected[i].label;
        EXPECT_EQ (kindOf (tab), expected[i].kind) << expected[i].label;
        EXPECT_EQ (tab->isFlipped(), expected[i].flipped) << expected[i].label;
        EXPECT_EQ (tab->getTooltip(), expected[i].tooltip) << expected[i].label;
    }

    EXPECT_EQ (wavelens().getXyEditors().size(), 7);
    EXPECT_EQ (wavelens().getSliceEditors().size(), 8);
    // Compares pointers, so two equal but separate editors would fail. Sharing pages is how ten
    // parameter tabs get by with seven XY editors.
    EXPECT_EQ (wavelens().getTabs()[4]->getXyEditor(), wavelens().getTabs()[5]->getXyEditor()) << "VOLUME and PANORAMA share a page";
    EXPECT_EQ (wavelens().getDefaultXyEditor(), wavelens().getTabs()[4]->getXyEditor());
    EXPECT_EQ (wavelens().getDefaultSliceEditor()->getParameterPath(), "editLoop.gain");
    EXPECT_EQ (wavelens().getTriggerSwitch().getTooltip(), "Switch between loop and single mode");

    // Layers, then tabs, then XY editors, then slice editors, each above the one before.
    const auto z = [this] (juce::Component* child) { return wavelens().getIndexOfChildComponent (child); };
    // A higher child index is nearer the front. Between the groups just the borders are compared,
    // the last tab with the first XY editor and so on, which relies on each group having been
    // added in one run.
    EXPECT_LT (z (&wavelens().getLoopRange()), z (&wavelens().getEndMarker()));
    EXPECT_LT (z (&wavelens().getEndMarker()), z (&wavelens().getBeginMarker()));
    EXPECT_LT (z (&wavelens().getBeginMarker()), z (&wavelens().getSnapMarks()));
    EXPECT_LT (z (&wavelens().getSnapMarks()), z (&wavelens().getCursor()));
    EXPECT_LT (z (&wavelens().getCursor()), z (&wavelens().getTriggerSwitch()));
    EXPECT_LT (z (&wavelens().getTriggerSwitch()), z (&wavelens().getLookingGlass()));
    EXPECT_LT (z (&wavelens().getLookingGlass()), z (wavelens().getTabs().getFirst()));
    EXPECT_LT (z (wavelens().getTabs().getLast()), z (wavelens().getXyEditors().getFirst()));
    EXPECT_LT (z (wavelens().getXyEditors().getLast()), z (wavelens().getSliceEditors().getFirst()));
}

TEST_F (Wavelens, PressesOutsideTheCircleReachTheScreenWhereADragSwitchesTheBrowserOn)
{
    const int d = wavelens().getWidth();
    const auto centre = wavelens().getBounds().getCentre().toFloat();
    // Both points lie inside the component's square, so its shape has to decide. With d = 654 the
    // circle's radius is about 320.5. The first point is 318.5 px below the centre; the second is
    // 226.6 px along each axis, which rounds to 227 and a distance of 321, just beyond the rim.
    const auto inside = centre + juce::Point<float> (0.0f, (float) (d * 0.49 - 2.0));
    const auto outside = centre + juce::Point<float> ((float) (d * 0.49 * 0.7072), (float) (d * 0.49 * 0.7072)); // a corner

    EXPECT_NE (screen->getComponentAt (inside.roundToInt()), screen.get());
    EXPECT_EQ (screen->getComponentAt (outside.roundToInt()), screen.get());

    // This drag is about 32 px long and still must switch nothing, so its 30 px downwards may not
    // count towards the threshold. The next drag is far shorter but moves 11 px sideways, and that
    // is enough.
    gesture (*screen, { outside, outside + juce::Point<float> (10.0f, 30.0f) });
    EXPECT_TRUE (host().screenModes.empty()) << "10 px is not enough";

    gesture (*screen, { outside, outside + juce::Point<float> (-11.0f, 0.0f) });
    // Fatal, because the lines below index the first entry. The exact count also shows that one
    // drag sends one request, not one for each mouse move past the threshold.
    ASSERT_EQ (host().screenModes.size(), 1u);
    EXPECT_EQ (host().screenModes[0].bit, 1);
    EXPECT_TRUE (host().screenModes[0].on);
}

TEST_F (Wavelens, SecondConnectionChangesNothing)
{
    // The fixture has already connected the editor. A repeated call that added rows would have
    // each change delivered twice, so the row count must stay as it was.
    const int rows = connector->getNumConnections();
    wavelens().connectToEngine (*connector, *player);
    EXPECT_EQ (connector->getNumConnections(), rows);
}

TEST_F (Wavelens, DrawsTheLoopsWaveformBandOncePreparedAndMirrorsReversedLoops)
{
    // The bank's sines at level 0.5: the band lies between 0.9 × (±0.5 + 1) / 2 of the radius.
    ASSERT_TRUE (wavelens().getWaveformImage().isValid());

    // The formula above puts the band between 0.225 and 0.675 of the radius. The shares 0.45, 0.1
    // and 0.8 fall in its middle, inside its inner edge and beyond its outer edge, each with room
    // to spare for antialiasing. Two fractions in opposite halves show that the band goes round.
    for (const double fraction : { 0.1, 0.6 })
    {
        EXPECT_EQ (waveformPixel (0.45, fraction).getARGB(), 0xffff5c00u) << "inside the band at " << fraction;
        EXPECT_EQ (waveformPixel (0.1, fraction).getAlpha(), 0) << "inside the inner outline";
        EXPECT_EQ (waveformPixel (0.8, fraction).getAlpha(), 0) << "outside the outer outline";
    }

    // An empty slot draws nothing; loading a sample draws it once its rendering has ended.
    editLoop (10);
    EXPECT_TRUE (await ([&] { return waveformPixel (0.45, 0.1).getAlpha() == 0; }));

    // Half silence, then a loud half: forwards the loud half is at 6 to 12 o'clock.
    const auto file = velorin::test::testHomeFolder().getChildFile ("half-silent-" + juce::String (juce::Random().nextInt64()) + ".wav");
    {
        // The block ends the writer's life before the path is handed to the engine. Its destructor
        // completes the WAV header and closes the stream, so without the scope the loader could
        // meet an unfinished file.
        juce::AudioBuffer<float> buffer (2, 44100);
        buffer.clear();

        // Frames 22050 to 44099 are the second half, fractions 0.5 to 1. At level 0.9 the band
        // there reaches from 0.045 to 0.855 of the radius, while silence collapses to 0.45. A
        // probe at 0.6 therefore tells the halves apart.
        for (int i = 22050; i < 44100; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, (float) (0.9 * std::sin (2.0 * pi * 300.0 * i / 44100.0)));

        juce::WavAudioFormat wav;
        // The stream is released into the writer, which owns and closes it from then on.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 44100.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    parameter ("loop10.fileName").getValue()->setString (file.getFullPathName());
    ASSERT_TRUE (awaitLoopReady (10));
    // The loop being ready does not mean that the picture has been redrawn, hence the second wait.
    // Once the loud half has appeared, the silent half can be read without waiting, as both belong
    // to the same image.
    EXPECT_TRUE (await ([&] { return waveformPixel (0.6, 0.75).getARGB() == 0xffff5c00u; })) << "redrawn when rendering ends";
    EXPECT_EQ (waveformPixel (0.6, 0.25).getAlpha(), 0) << "the silent half is a thin line at mid radius";

    // Reversal maps fraction f to 1 - f, so the loud material at 0.75 moves to 0.25. The file is
    // not loaded again; the change of this parameter alone has to cause the redraw.
    parameter ("loop10.globalReverse").getValue()->setBool (true);
    EXPECT_TRUE (await ([&] { return waveformPixel (0.6, 0.25).getARGB() == 0xffff5c00u; })) << "reversed: the loud half first";
    EXPECT_EQ (waveformPixel (0.6, 0.75).getAlpha(), 0);
    file.deleteFile();
}

TEST_F (Wavelens, SnapModePickedInTheComboBoxesGoesWhereItApplies)
{
    ASSERT_EQ (activeSnapText(), "1/16");

    // A slice editor whose slices were changed keeps its grid.
    auto& touched = *wavelens().getSliceEditors()[2]; // formant
    auto* touchedSlices = touched.getSlicesParameter()->getValueList();
    ASSERT_GT (touchedSlices->size(), 0);
    // Writing one slice value is what marks the editor as touched. The check below also guards
    // this setup: with a default of 0 the product would be 0 again and the slices would still
    // count as default.
    touchedSlices->getValue (0)->setFloat (touched.getSlicesParameter()->getDefaultValue()->getFloat() * 1.5);
    ASSERT_FALSE (touched.hasDefaultSlices());

    pickSnapMode ("Off");
    // The pick is read through the edit loop's alias and through its real slot, to show that both
    // paths lead to one value.
    EXPECT_EQ (intOf ("editLoop.loopSnapMode"), 1024);
    EXPECT_EQ (intOf ("loop3.loopSnapMode"), 1024);

    for (auto* editor : wavelens().getSliceEditors())
        EXPECT_EQ (editor->getSnapModeParameter()->getValue()->getInt(), 16) << "Off leaves " << editor->getParameterPath();

    pickSnapMode ("1/8");
    EXPECT_EQ (intOf ("editLoop.loopSnapMode"), 8);

    // The untouched editors move from 16 to 8 together with the loop. The touched one stays at 16,
    // since a new grid would no longer fit the slice values already entered.
    for (auto* editor : wavelens().getSliceEditors())
        EXPECT_EQ (editor->getSnapModeParameter()->getValue()->getInt(), editor == &touched ? 16 : 8) << editor->getParameterPath();

    // Browser alone on screen: trigger sync's grid, no slice editor touched.
    const int triggerSync = engine().getTriggerSyncSnapModeParameter()->getValue()->getInt();
    // With no editor shown and the browser alone on screen, the showEditors call makes the
    // component choose its target afresh. From then on both the text shown and the picks belong to
    // trigger sync, and the loop and slice grids must keep the 8 set above.
    host().screenMode = 2;
    wavelens().showEditors (nullptr, nullptr);
    EXPECT_EQ (activeSnapText(), juce::String ("1/") + juce::String (triggerSync));
    pickSnapMode ("1/4");
    EXPECT_EQ (engine().getTriggerSyncSnapModeParameter()->getValue()->getInt(), 4);
    EXPECT_EQ (intOf ("editLoop.loopSnapMode"), 8);
    EXPECT_EQ (wavelens().getSliceEditors()[0]->getSnapModeParameter()->getValue()->getInt(), 8);
}

TEST_F (Wavelens, MirroringASnapModeWritesNothingBackAndFollowsChangesByPath)
{
    // Loops 3 and 4 get different modes that also differ from the initial 1/16, so a value written
    // to the wrong loop shows up. Pumping lets the change notices arrive before the text is read.
    parameter ("loop4.loopSnapMode").getValue()->setInt (4);
    parameter ("loop3.loopSnapMode").getValue()->setInt (8);
    pumpMessagesFor (30);
    EXPECT_EQ (activeSnapText(), "1/8") << "a change by path (undo, restore, load) is shown";

    // The risk here is feedback. Showing the new loop's mode changes the active parameter, and if
    // that counted as a pick, it would be written to a loop. Both stored modes are checked after
    // the text has changed.
    editLoop (4);
    EXPECT_TRUE (await ([&] { return activeSnapText() == "1/4"; }));
    EXPECT_EQ (intOf ("loop3.loopSnapMode"), 8) << "the new edit loop's mode is only shown";
    EXPECT_EQ (intOf ("loop4.loopSnapMode"), 4);

    parameter ("loop4.loopSnapMode").getValue()->setInt (16);
    EXPECT_TRUE (await ([&] { return activeSnapText() == "1/16"; }));

    // A slice editor shown in slice mode mirrors its own grid, and takes picks itself.
    wavelens().setSliceMode (true);
    auto* pitch = wavelens().getSliceEditors()[1];
    pitch->getSnapModeParameter()->getValue()->setInt (3);
    // The pitch grid is set to 3 before the editor is shown, so the text can come only from
    // reading the current value on display, not from a change notice. The pick that follows must
    // then go to this editor and leave loop 4 at 16.
    wavelens().showEditors (wavelens().getXyEditors()[2], pitch);
    EXPECT_EQ (activeSnapText(), "1/3");
    pickSnapMode ("1/6");
    EXPECT_EQ (pitch->getSnapModeParameter()->getValue()->getInt(), 6);
    EXPECT_EQ (intOf ("loop4.loopSnapMode"), 16);
}

TEST_F (Wavelens, TabsChooseEditorsAndTheGlassDimsTheWaveformBehindThem)
{
    auto& tabs = wavelens().getTabs();
    auto* volumeTab = tabs[4];
    // Each shape is given in its tab's own coordinates, while gestures are sent in those of the
    // whole component. Aiming at the shape matters because the tab's rectangle spans almost the
    // entire circle.
    const auto tabPoint = [&] (WavelensTab* tab) {
        return wavelens().getLocalPoint (tab, tab->getShapePath().getBounds().getCentre());
    };

    gesture (wavelens(), { tabPoint (volumeTab) });
    EXPECT_EQ (wavelens().getCurrentXyEditor(), wavelens().getDefaultXyEditor());
    EXPECT_TRUE (wavelens().getDefaultXyEditor()->isVisible());
    EXPECT_TRUE (wavelens().getLookingGlass().isVisible());

    // SEQUENCE keeps the chosen parameter and swaps its XY page for the slice page, so coming from
    // VOLUME it must reveal the default slice editor, the one for gain.
    gesture (wavelens(), { tabPoint (tabs[11]) }); // SEQUENCE
    EXPECT_TRUE (wavelens().isSliceMode());
    EXPECT_TRUE (wavelens().getDefaultSliceEditor()->isVisible());
    EXPECT_FALSE (wavelens().getDefaultXyEditor()->isVisible());

    // Choosing a parameter without slices has to end slice mode by itself, or there would be no
    // page to show. SEQUENCE then becomes unavailable until another parameter is chosen.
    gesture (wavelens(), { tabPoint (tabs[0]) }); // CORVEL has no slice editor
    EXPECT_FALSE (wavelens().isSliceMode());
    EXPECT_FALSE (tabs[11]->isAvailable());

    gesture (wavelens(), { tabPoint (tabs[0]) }); // again: back to the waveform
    EXPECT_EQ (wavelens().getCurrentXyEditor(), nullptr);
    EXPECT_FALSE (wavelens().getLookingGlass().isVisible());
    EXPECT_TRUE (tabs[12]->isActive());
}

TEST_F (Wavelens, ListenersAreGoneWhenTheScreenIsDeleted)
{
    // The order matters: the connector drops its connections while the screen still exists, and
    // then the screen is deleted. Listeners that the editor registered by itself have to be
    // removed by its own destructor.
    host().removeChildComponent (screen.get());
    connector->disconnectAll();
    screen.reset();

    // Parameters the editor listened to change on a worker; their deliveries reach nobody dead.
    std::thread worker ([this] {
        for (const auto* path : { "loop3.currentTime", "loop3.nextBeginLoop", "loop3.loopSnapTimes", "editLoopIndex", "loop3.adjusting",
                                  "loop3.loopingEnabled", "loop3.globalReverse" })
        {
            auto* changed = engine().getControllable()->getParameter (path);

            // Bools are flipped, so they change whatever they held before; the other values are
            // simply overwritten. Doing this on a worker means that deliveries meant for the
            // message thread are still waiting when the thread ends.
            if (changed->getType()->isBool())
                changed->getValue()->setBool (! changed->getValue()->getBool());
            else if (changed->getType()->isInt())
                changed->getValue()->setInt (2);
            else
                changed->getValue()->setFloat (0.5);

            changed->informListeners (0, false);
        }
    });
    // Joining first ensures that every change has been made before the queue is pumped. A listener
    // left behind would be called during the pump, and surviving it is the whole result of this
    // test.
    worker.join();
    pumpMessagesFor (60);
    SUCCEED();
}

TEST_F (Wavelens, UndoAndRedoOfALoadShowTheSlotsRealSample)
{
    editLoop (11);
    ASSERT_TRUE (await ([&] { return waveformPixel (0.45, 0.1).getAlpha() == 0; })) << "an empty slot";

    auto& undo = player->getUndoManager();
    // A new transaction keeps the load apart from earlier edits, so a single undo takes back just
    // the load. The undo manager takes ownership of the action passed to perform.
    undo.beginNewTransaction ("Load Sample");
    ASSERT_TRUE (undo.perform (new LoadSampleFromFileAction (engine(), 11, engine().getEditLoopIndexParameter(),
                                                              velorin::test::TestBank::url (3), nullptr)));
    ASSERT_TRUE (awaitLoopReady (11));
    EXPECT_TRUE (await ([&] { return waveformPixel (0.45, 0.1).getARGB() == 0xffff5c00u; })) << "the loaded sample";

    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (await ([&] { return waveformPixel (0.45, 0.1).getAlpha() == 0; })) << "the load undone: the slot is empty again";

    // Redo has to load the sample again, so the test waits for the loop and then for the picture,
    // as after the first load. The undo above needs no wait for the loop, since an empty slot has
    // nothing to get ready.
    ASSERT_TRUE (undo.redo());
    ASSERT_TRUE (awaitLoopReady (11));
    EXPECT_TRUE (await ([&] { return waveformPixel (0.45, 0.1).getARGB() == 0xffff5c00u; })) << "and redone";
}
