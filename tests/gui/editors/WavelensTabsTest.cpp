#include "gui/editors/WavelensLayers.h"
#include "gui/editors/XyModeEditors.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/editors/SliceEditingFixture.h"

#include <set>

using velorin::test::pumpMessagesFor;

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

class WavelensTabs : public velorin::test::SliceEditingTest
{
protected:
    /** The tab's own picture at the angle (radians clockwise from twelve) and radius share. */
    juce::Colour tabPixel (WavelensTab& t, double angle, double radiusShare)
    {
        const auto image = snapshot (t);
        const double r = t.getWidth() * 0.5, radius = r * radiusShare;
        return image.getPixelAt (juce::roundToInt (r + radius * std::sin (angle)), juce::roundToInt (r - radius * std::cos (angle)));
    }

    /** How many pixels of the tab's picture have exactly the colour. */
    int pixelsOf (WavelensTab& t, juce::Colour colour)
    {
        const auto image = snapshot (t);
        const auto area = t.getShapePath().getBounds().getSmallestIntegerContainer().getIntersection (t.getLocalBounds());
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y) == colour ? 1 : 0;

        return count;
    }

    /** How many pixels of the tab's picture lie within 2 per channel of the colour (blending
        with alpha may round either way). */
    int pixelsNear (WavelensTab& t, juce::Colour colour)
    {
        const auto image = snapshot (t);
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                count += p.getAlpha() == 0xff && std::abs (p.getRed() - colour.getRed()) <= 2
                                 && std::abs (p.getGreen() - colour.getGreen()) <= 2 && std::abs (p.getBlue() - colour.getBlue()) <= 2
                             ? 1
                             : 0;
            }

        return count;
    }

    /** The bounds of the label's first and last glyph outline (the path holds them in reading
        order), in the tab's coordinates. */
    std::pair<juce::Rectangle<float>, juce::Rectangle<float>> firstAndLastGlyph (WavelensTab& t)
    {
        juce::Array<juce::Rectangle<float>> outlines;
        juce::Path::Iterator it (t.getTextPath());
        const auto include = [&outlines] (float x, float y) {
            auto& last = outlines.getReference (outlines.size() - 1);
            last = juce::Rectangle<float>::leftTopRightBottom (juce::jmin (last.getX(), x), juce::jmin (last.getY(), y),
                                                               juce::jmax (last.getRight(), x), juce::jmax (last.getBottom(), y));
        };

        while (it.next())
        {
            if (it.elementType == juce::Path::Iterator::startNewSubPath)
                outlines.add ({ it.x1, it.y1, 0.0f, 0.0f });
            else if (it.elementType != juce::Path::Iterator::closePath && ! outlines.isEmpty())
                include (it.x1, it.y1);
        }

        if (outlines.isEmpty())
            return {};

        // A glyph's holes lie inside its outline: a glyph is every contour that meets its end one.
        const auto glyphAround = [&outlines] (juce::Rectangle<float> contour) {
            auto glyph = contour;

            for (const auto& other : outlines)
                if (other.intersects (contour))
                    glyph = glyph.getUnion (other);

            return glyph;
        };

        return { glyphAround (outlines.getFirst()), glyphAround (outlines.getLast()) };
    }

    /** The angle (radians clockwise from twelve, near the tab's own) of a point of the tab. */
    double angleOf (WavelensTab& t, juce::Point<float> point)
    {
        const double r = t.getWidth() * 0.5;
        double a = std::atan2 (point.x - r, r - point.y);

        while (a < t.getAngle() - pi)
            a += 2.0 * pi;

        while (a > t.getAngle() + pi)
            a -= 2.0 * pi;

        return a;
    }

    struct Shown
    {
        XyModeEditor* xy;
        SliceModeEditor* slice;
        bool sliceMode, glass;
    };

    Shown shown()
    {
        return { wavelens().getCurrentXyEditor(), wavelens().getCurrentSliceEditor(), wavelens().isSliceMode(),
                 wavelens().getLookingGlass().isVisible() };
    }

    std::set<juce::String> activeTabs()
    {
        std::set<juce::String> active;

        for (auto* t : wavelens().getTabs())
            if (t->isActive())
                active.insert (t->getText());

        return active;
    }
};
} // namespace

TEST_F (WavelensTabs, EachTabDrawsAndTakesPressesOnlyInItsOwnSegment)
{
    for (auto* t : wavelens().getTabs())
    {
        SCOPED_TRACE (t->getText().toStdString());
        const double r = t->getWidth() * 0.5, a = t->getAngle();
        const auto local = [&] (double angle, double radius) {
            return juce::Point<float> ((float) (r + radius * std::sin (angle)), (float) (r - radius * std::cos (angle)));
        };

        // The corners, the centre and the neighbours' segments are not the tab's; two pixels
        // beyond the outer edge (the circle of radius (width - 2) / 2) neither.
        const double edge = r - 1.0;
        const auto hits = [&] (juce::Point<float> p) { return t->hitTest (juce::roundToInt (p.x), juce::roundToInt (p.y)); };
        EXPECT_TRUE (hits (local (a, 0.95 * edge)));
        EXPECT_FALSE (hits (local (a, edge + 2.5)));
        EXPECT_FALSE (hits (local (a + WavelensTab::angularWidth, 0.95 * edge)));
        EXPECT_FALSE (hits ({ (float) r, (float) r }));
        EXPECT_FALSE (t->hitTest (2, 2));

        // Painted in the segment only: between the label and the outer edge the fill shows.
        EXPECT_EQ (tabPixel (*t, a, 0.99).getARGB(), t->isActive() ? 0xff353838u : 0xff292a2bu);
        EXPECT_EQ (tabPixel (*t, a + WavelensTab::angularWidth, 0.95).getAlpha(), 0);
        EXPECT_EQ (tabPixel (*t, a, 0.8).getAlpha(), 0);
    }

    // Within a pixel of the outline counts: WAVELENS's inner arc crosses six o'clock at y0.
    auto& wave = tab ("WAVELENS");
    const int c = wave.getWidth() / 2;
    const double y0 = wave.getHeight() * 0.5 + 0.9 * (wave.getHeight() * 0.5 - 1.0);
    EXPECT_TRUE (wave.hitTest (c, (int) std::floor (y0))) << "less than a pixel inside the hole";
    EXPECT_FALSE (wave.hitTest (c, (int) std::floor (y0) - 2));
    EXPECT_TRUE (wave.hitTest (c, wave.getHeight() - 1)) << "on the outer arc";

    // A press in the tab square's corner (off every segment) reaches what lies below.
    const auto corner = tabRingPoint (0.25 * pi, 0.8);
    auto* below = wavelens().getComponentAt (corner.roundToInt());
    EXPECT_EQ (dynamic_cast<WavelensTab*> (below), nullptr);
    EXPECT_NE (below, nullptr);
}

TEST_F (WavelensTabs, FillAndLabelColoursFollowTheState)
{
    auto& volume = tab ("VOLUME");
    auto& sequence = tab ("SEQUENCE");
    const juce::Colour fill (0xff292a2b), activeFill (0xff353838), text (0xffbfbbb0), orange (0xffff5c00);

    EXPECT_GT (pixelsOf (volume, text), 10) << "plain";
    EXPECT_EQ (pixelsOf (volume, orange), 0);

    volume.mouseEnter (velorin::test::mouseAt (volume, tabRingPoint (volume.getAngle(), 0.95)));
    EXPECT_GT (pixelsOf (volume, orange), 10) << "highlighted under the pointer";
    EXPECT_EQ (tabPixel (volume, volume.getAngle(), 0.99), fill);
    volume.mouseExit (velorin::test::mouseAt (volume, {}));
    EXPECT_EQ (pixelsOf (volume, orange), 0);

    clickTab ("VOLUME");
    EXPECT_EQ (tabPixel (volume, volume.getAngle(), 0.99), activeFill) << "active";
    EXPECT_GT (pixelsOf (volume, orange), 10);

    // SEQUENCE with an editor that has no slices: half alpha, and a click does nothing.
    for (const auto* label : { "CORVEL", "ENVELOPE" })
    {
        SCOPED_TRACE (label);
        clickTab (label);
        EXPECT_FALSE (sequence.isAvailable());
        EXPECT_GT (pixelsNear (sequence, fill.overlaidWith (text.withAlpha ((juce::uint8) 0x80))), 10);
        EXPECT_EQ (pixelsOf (sequence, text), 0);

        sequence.mouseEnter (velorin::test::mouseAt (sequence, {}));
        EXPECT_FALSE (sequence.isHighlighted()) << "no highlight while unavailable";
        sequence.mouseExit (velorin::test::mouseAt (sequence, {}));

        auto* before = wavelens().getCurrentXyEditor();
        clickTab ("SEQUENCE");
        EXPECT_FALSE (wavelens().isSliceMode());
        EXPECT_EQ (wavelens().getCurrentXyEditor(), before);
        clickTab (label); // back to the waveform
    }
}

TEST_F (WavelensTabs, LabelsFollowTheCircleAndTheLowerOnesReadUpright)
{
    for (auto* t : wavelens().getTabs())
    {
        SCOPED_TRACE (t->getText().toStdString());
        const auto [first, last] = firstAndLastGlyph (*t);
        ASSERT_FALSE (first.isEmpty());

        // Reading order runs clockwise on the upper tabs, anticlockwise (left to right below the
        // centre) on the flipped lower ones.
        const double from = angleOf (*t, first.getCentre()), to = angleOf (*t, last.getCentre());
        EXPECT_EQ (t->isFlipped(), from > to);

        // Bent onto the circle: the first and last glyphs lie at equal distances from the centre.
        const juce::Point<float> centre ((float) t->getWidth() * 0.5f, (float) t->getHeight() * 0.5f);
        EXPECT_NEAR (first.getCentre().getDistanceFrom (centre), last.getCentre().getDistanceFrom (centre), 2.0);

        // Inside the segment, never across its ends.
        EXPECT_TRUE (t->getShapePath().getBounds().expanded (1.0f).contains (t->getTextPath().getBounds()));
    }

    auto& wave = tab ("WAVELENS");
    const auto [first, last] = firstAndLastGlyph (wave);
    EXPECT_LT (first.getCentreX(), last.getCentreX()) << "left to right on screen";
    EXPECT_GT (first.getCentreY(), wave.getHeight() * 0.9) << "at six o'clock";
}

TEST_F (WavelensTabs, ClickSequencesChooseWhatIsShown)
{
    auto* pitchFormant = tab ("PITCH").getXyEditor();
    auto* volumePan = tab ("VOLUME").getXyEditor();
    auto* corvel = tab ("CORVEL").getXyEditor();
    auto* envelope = tab ("ENVELOPE").getXyEditor();
    auto* pitchSlices = &sliceEditor ("editLoop.pitchSemitones");
    auto* gainSlices = &sliceEditor ("editLoop.gain");

    struct Case
    {
        std::vector<const char*> clicks;
        Shown expected;
        std::set<juce::String> active;
    };
    const Case cases[] = {
        { { "PITCH" }, { pitchFormant, pitchSlices, false, true }, { "PITCH", "FORMANT", "EDIT" } },
        { { "PITCH", "PITCH" }, { nullptr, nullptr, false, false }, { "WAVELENS" } },
        { { "SEQUENCE" }, { volumePan, gainSlices, true, true }, { "VOLUME", "SEQUENCE" } },
        { { "PITCH", "SEQUENCE" }, { pitchFormant, pitchSlices, true, true }, { "PITCH", "SEQUENCE" } },
        { { "SEQUENCE", "PITCH", "PITCH" }, { nullptr, nullptr, true, false }, { "WAVELENS" } },
        { { "SEQUENCE", "CORVEL" }, { corvel, nullptr, false, true }, { "CORVEL", "EDIT" } },
        { { "ENVELOPE", "SEQUENCE" }, { envelope, nullptr, false, true }, { "ENVELOPE", "EDIT" } },
        { { "SEQUENCE", "EDIT" }, { volumePan, gainSlices, false, true }, { "VOLUME", "PANORAMA", "EDIT" } },
        { { "EDIT" }, { volumePan, gainSlices, false, true }, { "VOLUME", "PANORAMA", "EDIT" } },
        { { "SEQUENCE", "WAVELENS" }, { nullptr, nullptr, true, false }, { "WAVELENS" } },
    };

    for (const auto& c : cases)
    {
        juce::String trace;

        for (const auto* label : c.clicks)
            trace << label << " ";

        SCOPED_TRACE (trace.toStdString());
        wavelens().setSliceMode (false);
        wavelens().showEditors (nullptr, nullptr);

        for (const auto* label : c.clicks)
            clickTab (label);

        const auto now = shown();
        EXPECT_EQ (now.xy, c.expected.xy);
        EXPECT_EQ (now.slice, c.expected.slice);
        EXPECT_EQ (now.sliceMode, c.expected.sliceMode);
        EXPECT_EQ (now.glass, c.expected.glass);
        EXPECT_EQ (activeTabs(), c.active);

        // Exactly the editor in charge is on show.
        juce::Component* visible = nullptr;

        for (auto* editor : wavelens().getXyEditors())
            if (editor->isVisible())
                visible = editor;

        for (auto* editor : wavelens().getSliceEditors())
            if (editor->isVisible())
                visible = editor;

        const auto* expectedVisible = c.expected.sliceMode && c.expected.slice != nullptr ? (juce::Component*) c.expected.slice
                                                                                          : (juce::Component*) c.expected.xy;
        EXPECT_EQ (visible, expectedVisible);
    }
}

TEST_F (WavelensTabs, ResetTabsReachTheEngineOnEveryLinkedLoop)
{
    auto& gain = sliceEditor ("editLoop.gain");
    clickTab ("SEQUENCE");
    ASSERT_TRUE (gain.isVisible());
    const double defaultGain = parameter ("loop3.gain.slices").getDefaultValue()->getFloat();

    // RESET PAR: the shown slice editor's values on the edit loop and the linked loops.
    gesture (wavelens(), { slicePoint (gain, 1, 8, 0.1), slicePoint (gain, 3, 8, 0.3) });
    ASSERT_NE (listOf ("loop1.gain.slices")[2], defaultGain);
    clickTab ("RESET PAR");

    for (const int loop : { 1, 3, 5 })
        for (const double value : listOf ("loop" + juce::String (loop) + ".gain.slices"))
            EXPECT_EQ (value, defaultGain) << loop;

    // RESET ALL: every editor; here the gain slices again and an XY axis.
    gesture (wavelens(), { slicePoint (gain, 5, 8, 0.1), slicePoint (gain, 6, 8, 0.9) });
    parameter ("editLoop.balance.xyMode").getValue()->setFloat (0.5);
    clickTab ("RESET ALL");

    for (const double value : listOf ("loop1.gain.slices"))
        EXPECT_EQ (value, defaultGain);

    for (const double value : listOf ("loop3.gain.slices"))
        EXPECT_EQ (value, defaultGain);

    EXPECT_EQ (number ("loop3.balance.xyMode"), parameter ("loop3.balance.xyMode").getDefaultValue()->getFloat());
    EXPECT_TRUE (flag ("loop1.adjusting")) << "the linked loops are rendered again";
    EXPECT_TRUE (gain.isVisible()) << "the editor stays";
}
