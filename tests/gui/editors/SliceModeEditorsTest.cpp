#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoop.h"
#include "gui/editors/WavelensLayers.h"
#include "params/AutomationNormalizers.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/editors/SliceEditingFixture.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"

#include <map>
#include <thread>

using velorin::test::pumpMessagesFor;

namespace
{
class SliceEditors : public velorin::test::SliceEditingTest
{
protected:
    /** Shows the editor of the path as the tabs do in slice sequence mode. */
    SliceModeEditor& show (const juce::String& path)
    {
        auto& editor = sliceEditor (path);
        wavelens().setSliceMode (true);

        for (auto* t : wavelens().getTabs())
            if (t->getSliceEditor() == &editor)
                wavelens().showEditors (t->getXyEditor(), &editor);

        EXPECT_TRUE (editor.isVisible());
        return editor;
    }

    /** The editor's own picture at the point given in Wavelens coordinates. */
    juce::Colour editorPixel (SliceModeEditor& editor, juce::Point<float> point)
    {
        const auto local = editor.getLocalPoint (&wavelens(), point).roundToInt();
        return snapshot (editor).getPixelAt (local.x, local.y);
    }

    /** The middle of a sector's cap at the bar length, in Wavelens coordinates: the sector moved
        out by 0.025 R, which is the same offset the radial reading takes off. */
    juce::Point<float> capPoint (SliceModeEditor& editor, int sector, int count, double barLength)
    {
        return slicePoint (editor, sector, count, barLength);
    }

    /** A move of the pointer over the editor, as the pointer gives it. */
    void moveOver (SliceModeEditor& editor, juce::Point<float> point)
    {
        editor.mouseMove (velorin::test::mouseAt (editor, editor.getLocalPoint (&wavelens(), point)));
    }

    static juce::String slicesOf (int loop, const juce::String& name) { return "loop" + juce::String (loop) + "." + name + ".slices"; }
};
} // namespace

TEST_F (SliceEditors, AClickSetsTheSliceUnderItFromTheRadius)
{
    auto& gain = show ("editLoop.gain");
    ASSERT_EQ (listOf ("editLoop.gain.slices").size(), 8);

    // Off the sector's middle: any point of the sector counts.
    const auto point = slicePoint (gain, 2.3, 8, 0.3);
    gesture (wavelens(), { point });
    const auto values = listOf ("loop3.gain.slices");
    // The range is 0 … 2, linear.
    EXPECT_NEAR (values[2], 2.0 * barLengthAt (gain, point), 1.0e-5);

    for (const int i : { 0, 1, 3, 4, 5, 6, 7 })
        EXPECT_EQ (values[i], 1.0) << i;

    // Only the ring takes presses: the centre hole and the outside reach what lies below.
    const double w = gain.getWidth(), c = w / 2.0;
    struct Case
    {
        double distance;
        bool taken;
    };

    for (const auto& hit : { Case { 0.06 * w - 0.5, false }, Case { 0.06 * w + 0.5, true }, Case { 0.88 * c - 0.5, true },
                             Case { 0.88 * c + 0.5, false } })
    {
        const auto x = (int) std::floor (c + hit.distance * 0.6), y = (int) std::floor (c - hit.distance * 0.8);
        const double actual = juce::Point<double> (x, y).getDistanceFrom ({ c, c });
        EXPECT_EQ (gain.hitTest (x, y), actual < 0.88 * c && actual > 0.06 * w) << hit.distance;
        EXPECT_EQ (gain.hitTest (x, y), hit.taken) << hit.distance;
    }
}

TEST_F (SliceEditors, ASweepPaintsTheShortWayRoundOnAStraightLine)
{
    auto& gain = show ("editLoop.gain");

    // From slice 7 to slice 1: forwards over slice 0 (two steps), not back over six slices.
    const auto from = slicePoint (gain, 7, 8, 0.1), to = slicePoint (gain, 1, 8, 0.7);
    gesture (wavelens(), { from, to });
    const double start = barLengthAt (gain, from), end = barLengthAt (gain, to);
    const auto values = listOf ("loop3.gain.slices");

    EXPECT_NEAR (values[7], 2.0 * start, 1.0e-5);
    EXPECT_NEAR (values[0], 2.0 * (start + 0.5 * (end - start)), 1.0e-5);
    EXPECT_NEAR (values[1], 2.0 * end, 1.0e-5);

    for (const int i : { 2, 3, 4, 5, 6 })
        EXPECT_EQ (values[i], 1.0) << i;

    // The gesture's end copies slices, grid and times to the linked loops (which had 1/16).
    for (const int loop : { 1, 5 })
    {
        EXPECT_EQ (listOf (slicesOf (loop, "gain")), values) << loop;
        EXPECT_EQ (parameter ("loop" + juce::String (loop) + ".gain.snapMode").getValue()->getInt(), 8);
        EXPECT_EQ (listOf ("loop" + juce::String (loop) + ".gain.snapTimes"), listOf ("loop3.gain.snapTimes"));
    }

    EXPECT_EQ (listOf (slicesOf (2, "gain")).size(), 16) << "an unselected loop is left alone";
    EXPECT_TRUE (gain.getHoverText().isEmpty()) << "the label goes with the gesture";
}

TEST_F (SliceEditors, ADragBegunOnACapMovesThatSliceOnly)
{
    auto& gain = show ("editLoop.gain");

    // Slice 3 stands at 1.0, half the bar: press just beside its cap, then go far sideways.
    const auto press = slicePoint (gain, 3, 8, 0.51);
    const auto along = slicePoint (gain, 3, 8, 0.8);
    const auto sideways = slicePoint (gain, 5, 8, 0.3);
    gesture (wavelens(), { press, sideways, along });
    auto values = listOf ("loop3.gain.slices");
    EXPECT_NEAR (values[3], 1.6, 0.02);

    for (const int i : { 0, 1, 2, 4, 5, 6, 7 })
        EXPECT_EQ (values[i], 1.0) << i;

    // Sideways the pointer's shadow on the slice's ray counts.
    const auto ray = (along - slicePoint (gain, 3, 8, 0.0));
    const auto normal = juce::Point<float> (-ray.y, ray.x) / ray.getDistanceFromOrigin();
    gesture (wavelens(), { slicePoint (gain, 3, 8, 0.79), slicePoint (gain, 3, 8, 0.3) + normal * 80.0f });
    values = listOf ("loop3.gain.slices");
    EXPECT_NEAR (values[3], 0.6, 0.02);
    EXPECT_EQ (values[4], 1.0);
    EXPECT_EQ (values[2], 1.0);
}

TEST_F (SliceEditors, ThePicture)
{
    auto& gain = show ("editLoop.gain");
    gesture (wavelens(), { slicePoint (gain, 0, 8, 0.25) });
    pumpMessagesFor (20);
    ASSERT_EQ (gain.getDisplayValues().size(), 8);
    EXPECT_NEAR (gain.getDisplayValue (0), barLengthAt (gain, slicePoint (gain, 0, 8, 0.25)), 1.0e-5);

    // Caps at the bars' ends, the base line and, for bars from half up, the half-way line.
    EXPECT_EQ (editorPixel (gain, capPoint (gain, 1, 8, 0.5)).getARGB(), 0xffff5c00u);
    EXPECT_EQ (editorPixel (gain, capPoint (gain, 0, 8, gain.getDisplayValue (0))).getARGB(), 0xffff5c00u);
    EXPECT_EQ (editorPixel (gain, capPoint (gain, 0, 8, 0.0)).getARGB(), 0xffb9b9a4u) << "the base line";
    EXPECT_EQ (editorPixel (gain, capPoint (gain, 0, 8, 0.8)).getAlpha(), 0) << "beyond the bar";
    const auto bar = editorPixel (gain, capPoint (gain, 1, 8, 0.3));
    EXPECT_EQ (bar.getAlpha(), 0x99) << "the bar";
    EXPECT_NEAR (bar.getRed(), 0x35, 2);
    EXPECT_NEAR (bar.getBlue(), 0x38, 2);

    // The centre names the grid, "1/" and the number of slices.
    const auto centreText = [&] (const juce::String& text) {
        const double w = gain.getWidth(), disc = w * 0.12 / 2.0 + w * 0.83 / 2.0 * 0.025 / 2.0;
        const auto area = juce::Rectangle<float> ((float) (w / 2.0 - disc), (float) (w / 2.0 - disc), (float) (2.0 * disc), (float) (2.0 * disc));
        juce::Image expected (juce::Image::ARGB, gain.getWidth(), gain.getHeight(), true);
        {
            juce::Graphics g (expected);
            g.setColour (juce::Colour (0xff353838));
            g.fillEllipse (area);
            g.setColour (juce::Colour (0xffbfbbb0));
            g.setFont (getRegularFont ((float) (0.75 * disc)));
            drawTextInArea (g, text, area, juce::Justification::centred, 1, 0.7f);
        }
        const auto actual = snapshot (gain);
        const auto inner = area.reduced ((float) disc * 0.3f).toNearestInt();

        for (int y = inner.getY(); y < inner.getBottom(); ++y)
            for (int x = inner.getX(); x < inner.getRight(); ++x)
                if (actual.getPixelAt (x, y) != expected.getPixelAt (x, y))
                    return false;

        return true;
    };
    EXPECT_TRUE (centreText ("1/8"));
    EXPECT_FALSE (centreText ("1/6"));
}

TEST_F (SliceEditors, EachEditorsScaleLabelAndOrder)
{
    struct Case
    {
        const char* path;
        const char* normalizer;
        double value;
        const char* label;
        bool reversedByGlobalReverse;
    };
    const Case cases[] = {
        { "editLoop.resamplingRatio", "choice", 1.5, "1.50x", false },
        { "editLoop.pitchSemitones", "choice", 3.0, "+3", true },
        { "editLoop.pitchSemitones", "choice", -2.0, "-2", true },
        { "editLoop.formantFactor", "logarithmic", 1.0, "50%", true },
        { "editLoop.gain", "linear", 1.5, "75%", false },
        { "editLoop.balance", "linear", 0.5, "75%", false },
        { "editLoop.filterFrequency", "logarithmic", 2.0, "2.00x", false },
        { "editLoop.filterQ", "logarithmic", 0.5, "0.50x", false },
        { "editLoop.reverse", "reverse", 1.0, "reverse", false },
        { "editLoop.reverse", "reverse", 0.0, "forward", false },
    };
    const auto kindOf = [] (kvoxControllableAPI::AutomationNormalizer* n) -> juce::String {
        if (dynamic_cast<kvoxControllableLib::ChoiceAutomationNormalizer*> (n) != nullptr)
            return "choice";
        if (dynamic_cast<kvoxControllableLib::LogarithmicAutomationNormalizer*> (n) != nullptr)
            return "logarithmic";
        if (dynamic_cast<kvoxControllableLib::LinearAutomationNormalizer*> (n) != nullptr)
            return "linear";
        if (dynamic_cast<ReverseAutomationNormalizer*> (n) != nullptr)
            return "reverse";
        return "?";
    };

    ASSERT_EQ (wavelens().getSliceEditors().size(), 8);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        auto& editor = show (c.path);
        EXPECT_EQ (kindOf (editor.getNormalizer()), c.normalizer);
        auto* list = editor.getSlicesParameter()->getValueList();
        ASSERT_EQ (list->size(), 8);
        list->getValue (0)->setFloat (c.value);
        EXPECT_EQ (editor.getValueText (list->getValue (0).get()), c.label);

        // Loop played backwards: pitch and formant show the list back to front and write
        // through the same mirrored index.
        parameter ("editLoop.globalReverse").getValue()->setBool (true);
        pumpMessagesFor (20);
        EXPECT_EQ (editor.isOrderReversed(), c.reversedByGlobalReverse);
        const int shownAt = c.reversedByGlobalReverse ? 7 : 0;
        EXPECT_EQ (editor.getDisplayValue (shownAt), editor.normaliseValue (list->getValue (0).get()));
        const auto before = list->getValue (7)->getFloat();
        gesture (wavelens(), { slicePoint (editor, 0, 8, 0.97) });
        EXPECT_EQ (list->getValue (7)->getFloat() != before, c.reversedByGlobalReverse);
        parameter ("editLoop.globalReverse").getValue()->setBool (false);
        wavelens().resetActiveParameter();
        pumpMessagesFor (20);
    }

    // Cutoff and resonance: within 0.01 of the bar's middle the value is the range's geometric
    // middle; the linear editors do not snap.
    for (const auto* path : { "editLoop.filterFrequency", "editLoop.filterQ", "editLoop.gain" })
    {
        SCOPED_TRACE (path);
        auto& editor = show (path);
        auto* slices = editor.getSlicesParameter();
        const double low = slices->getMinimum()->getFloat(), high = slices->getMaximum()->getFloat();
        slices->getValueList()->getValue (4)->setFloat (high); // its cap far from the middle
        const auto point = slicePoint (editor, 4, 8, 0.507);
        gesture (wavelens(), { point });
        const bool snaps = juce::String (path) != "editLoop.gain";
        const double expected = snaps ? std::sqrt (low * high) : low + barLengthAt (editor, point) * (high - low);
        // Snapped values are exact; others carry the bar length's single precision.
        EXPECT_NEAR (slices->getValueList()->getValue (4)->getFloat(), expected, snaps ? 1.0e-12 : 1.0e-5);

        gesture (wavelens(), { slicePoint (editor, 4, 8, 0.53) });
        EXPECT_GT (slices->getValueList()->getValue (4)->getFloat(), std::sqrt (low * high) * 1.01);
    }

    // Reverse: only 0 or 1 (above 0.75 of the bar reverses), drawn as a full or a half bar.
    auto& reverse = show ("editLoop.reverse");
    struct Flip
    {
        double barLength;
        double stored;
    };

    for (const auto& f : { Flip { 0.9, 1.0 }, Flip { 0.74, 0.0 }, Flip { 0.2, 0.0 }, Flip { 0.77, 1.0 } })
    {
        gesture (wavelens(), { slicePoint (reverse, 2, 8, f.barLength) });
        pumpMessagesFor (20);
        EXPECT_EQ (listOf ("loop3.reverse.slices")[2], f.stored) << f.barLength;
        EXPECT_EQ (reverse.getDisplayValue (2), f.stored == 1.0 ? 1.0f : 0.5f) << f.barLength;
        EXPECT_EQ (editorPixel (reverse, capPoint (reverse, 2, 8, f.stored == 1.0 ? 1.0 : 0.5)).getARGB(), 0xffff5c00u);
    }
}

TEST_F (SliceEditors, ReverseSlicesRedrawTheWaveformRing)
{
    auto& reverse = show ("editLoop.reverse");
    const auto before = wavelens().getWaveformImage();
    gesture (wavelens(), { slicePoint (reverse, 1, 8, 0.9) });
    EXPECT_EQ (listOf ("loop3.reverse.slices")[1], 1.0);
    EXPECT_FALSE (before == wavelens().getWaveformImage()) << "rendered again, not only repainted";
}

TEST_F (SliceEditors, PitchAndFormantReleasesRenderTheLoopsAgainWithDimmedCaps)
{
    for (const auto* path : { "editLoop.pitchSemitones", "editLoop.formantFactor" })
    {
        SCOPED_TRACE (path);

        for (const int loop : { 1, 3, 5 })
            ASSERT_TRUE (awaitLoopReady (loop));

        auto& editor = show (path);
        ASSERT_TRUE (await ([&] { return ! editor.isAdjusting() && ! editor.isRendering(); })); // the 1/8 grid's rendering
        EXPECT_EQ (editor.getBarColour().getARGB(), 0xffff5c00u);
        gesture (wavelens(), { slicePoint (editor, 6, 8, 0.9) });

        // Rendering starts on the message thread after a quiet time: right after the release
        // the flags still say what it asked.
        for (const int loop : { 1, 3, 5 })
            EXPECT_TRUE (flag ("loop" + juce::String (loop) + ".adjusting")) << loop;

        EXPECT_FALSE (flag ("loop2.adjusting"));
        EXPECT_EQ (editor.getBarColour().getARGB(), 0xffb64100u);
        EXPECT_EQ (editorPixel (editor, capPoint (editor, 0, 8, editor.getDisplayValue (0))).getARGB(), 0xffb64100u);

        // Three loops are rendered again: as long as a loop's preparation may take.
        ASSERT_TRUE (velorin::test::pumpMessagesUntil ([&] { return ! editor.isAdjusting() && ! editor.isRendering(); }, 30000));
        EXPECT_EQ (editor.getBarColour().getARGB(), 0xffff5c00u);
        EXPECT_EQ (editorPixel (editor, capPoint (editor, 0, 8, editor.getDisplayValue (0))).getARGB(), 0xffff5c00u);
    }

    // The other editors leave the loops alone. The editor waited only for its own loop: the
    // others render on other preparation workers and may still be at it.
    for (const int loop : { 1, 3, 5 })
        ASSERT_TRUE (awaitLoopReady (loop));

    auto& gain = show ("editLoop.gain");
    gesture (wavelens(), { slicePoint (gain, 6, 8, 0.9) });
    EXPECT_FALSE (flag ("loop1.adjusting"));
}

TEST_F (SliceEditors, TheValueLabelFollowsThePointerOnACap)
{
    auto& gain = show ("editLoop.gain");
    const auto onCap = slicePoint (gain, 5, 8, 0.505);
    moveOver (gain, onCap);
    EXPECT_EQ (gain.getHoverText(), "50%");
    const auto at = gain.getLocalPoint (&wavelens(), onCap).roundToInt();
    EXPECT_EQ (gain.getHoverPosition(), at);

    // A black box outlined in orange above the pointer.
    const auto picture = snapshot (gain);
    const int height = (int) (gain.getHeight() / 30.0f);
    const int top = at.y - height - 11;
    EXPECT_EQ (picture.getPixelAt (at.x + 2, top + 3 + height / 2).getARGB(), 0xff000000u) << "inside, left of the text";
    const auto edge = picture.getPixelAt (at.x, top + 3 + height / 2);
    EXPECT_GT (edge.getRed(), 0x60);
    EXPECT_GT (edge.getRed(), edge.getGreen() * 2) << "the orange outline";
    EXPECT_NE (picture.getPixelAt (at.x + 3 + 2, top + 3 + height / 2), picture.getPixelAt (at.x + 2, top + 3 + height / 2)) << "text";

    moveOver (gain, slicePoint (gain, 5, 8, 0.7));
    EXPECT_TRUE (gain.getHoverText().isEmpty()) << "off the cap";

    moveOver (gain, onCap);
    EXPECT_FALSE (gain.getHoverText().isEmpty());
    gain.mouseExit (velorin::test::mouseAt (gain, {}));
    EXPECT_TRUE (gain.getHoverText().isEmpty()) << "gone on exit";
}

TEST_F (SliceEditors, APressWithNoSliceChangesNothing)
{
    auto& gain = show ("editLoop.gain");
    auto* list = parameter ("loop3.gain.slices").getValueList();
    list->clear();
    gain.getSlicesParameter()->informListeners (0, false);
    pumpMessagesFor (20);
    ASSERT_EQ (gain.getDisplayValues().size(), 0);

    const auto linkedBefore = listOf ("loop1.gain.slices");
    const double linkedCurrent = number ("loop1.gain.slices");
    const int linkedMode = parameter ("loop1.gain.snapMode").getValue()->getInt();

    gesture (wavelens(), { slicePoint (gain, 2, 8, 0.5), slicePoint (gain, 4, 8, 0.2) });
    EXPECT_EQ (list->size(), 0);
    EXPECT_EQ (listOf ("loop1.gain.slices"), linkedBefore);
    EXPECT_EQ (number ("loop1.gain.slices"), linkedCurrent);
    EXPECT_EQ (parameter ("loop1.gain.snapMode").getValue()->getInt(), linkedMode);
    EXPECT_TRUE (gain.getHoverText().isEmpty());
}

TEST_F (SliceEditors, AGridChangedDuringAGestureIsReadAtEachStep)
{
    auto& gain = show ("editLoop.gain");
    const auto down = slicePoint (gain, 7, 8, 0.1);
    const auto root = gain.getLocalPoint (&wavelens(), down);
    const int mods = juce::ModifierKeys::leftButtonModifier;
    gain.mouseDown (velorin::test::mouseEventAt (gain, root, root, mods, false));
    EXPECT_NEAR (listOf ("loop3.gain.slices")[7], 0.2, 1.0e-3);

    // The grid becomes 1/4 meanwhile: slice 7 is gone; the drag sets what lies under it.
    parameter ("loop3.gain.snapMode").getValue()->setInt (4);
    pumpMessagesFor (20);
    ASSERT_EQ (listOf ("loop3.gain.slices").size(), 4);
    const auto before = listOf ("loop3.gain.slices");

    const auto over = gain.getLocalPoint (&wavelens(), slicePoint (gain, 1, 4, 0.8));
    gain.mouseDrag (velorin::test::mouseEventAt (gain, over, root, mods, true));
    gain.mouseUp (velorin::test::mouseEventAt (gain, over, root, mods, true));
    const auto after = listOf ("loop3.gain.slices");
    ASSERT_EQ (after.size(), 4);
    EXPECT_NEAR (after[1], 1.6, 1.0e-3);
    EXPECT_EQ (after[0], before[0]);
    EXPECT_EQ (after[2], before[2]);
    EXPECT_EQ (after[3], before[3]);
    EXPECT_EQ (listOf ("loop1.gain.slices"), after);
}

TEST_F (SliceEditors, ListenersAreGoneWithTheEditorsEvenBeforeTheConnectorLetsGo)
{
    host().removeChildComponent (screen.get());
    screen.reset(); // the connector still holds its rows

    std::thread worker ([this] {
        for (const auto* path : { "loop3.adjusting", "loop3.rendering", "loop3.gain.slices", "loop3.pitchSemitones.slices" })
            engine().getControllable()->getParameter (path)->informListeners (0, false);
    });
    worker.join();
    parameter ("loop3.gain.slices").getValueList()->getValue (0)->setFloat (0.5);
    pumpMessagesFor (60);
    connector->disconnectAll();
    SUCCEED();
}

// Sweeping four sectors of the VOLUME ring writes the same four gains on every selected loop, and
// the loop plays each slice at its gain.
TEST_F (SliceEditors, ASweepOverTheVolumeRingIsWhatTheLoopsPlay)
{
    clickTab ("SEQUENCE");
    auto& gain = sliceEditor ("editLoop.gain");
    ASSERT_TRUE (gain.isVisible());

    const double lengths[] = { 0.1, 0.25, 0.4, 0.55 };
    juce::Array<juce::Point<float>> sweep;

    for (int i = 0; i < 4; ++i)
        sweep.add (slicePoint (gain, 2 + i, 8, lengths[i]));

    gesture (wavelens(), sweep);

    std::map<int, double> expected;

    for (int i = 0; i < 4; ++i)
        expected[2 + i] = 2.0 * barLengthAt (gain, sweep[i]);

    for (const int loop : { 1, 3, 5 })
    {
        const auto values = listOf (slicesOf (loop, "gain"));
        ASSERT_EQ (values.size(), 8) << loop;

        for (const auto& [slice, value] : expected)
            EXPECT_NEAR (values[slice], value, 1.0e-5) << loop << " slice " << slice;

        EXPECT_EQ (values[0], 1.0);
    }

    // Played: the level over each slice (away from its edges) against an untouched slice's.
    auto* time = engine().getControllable()->getParameter ("loop3.currentTime");
    trigger (editedLoop, true);
    renderBlocks (4);
    std::map<int, std::vector<float>> perSlice;

    for (int block = 0; block < 1200; ++block)
    {
        const double from = time->getValue()->getFloat();
        const auto samples = renderBlocks (1, 256);
        const double to = time->getValue()->getFloat();
        const int slice = (int) std::floor (from * 8.0);
        const double into = from * 8.0 - slice, until = to * 8.0 - slice;

        if (to > from && into > 0.25 && until < 0.75)
            perSlice[slice].insert (perSlice[slice].end(), samples.begin(), samples.end());
    }

    trigger (editedLoop, false);
    ASSERT_GT (perSlice[0].size(), 1000u);
    const double reference = velorin::test::rmsLevel (perSlice[0], 0);
    ASSERT_GT (reference, 0.05);

    for (const auto& [slice, value] : expected)
    {
        ASSERT_GT (perSlice[slice].size(), 1000u) << slice;
        // A sine's RMS scales with its gain; 2 % leaves room for the envelope's smoothing.
        EXPECT_NEAR (velorin::test::rmsLevel (perSlice[slice], 0) / reference, value, 0.02 * value + 0.005) << "slice " << slice;
    }
}
