/*
 * Checks the rotary slider's geometry, its shared look-and-feel, the value label inside the knob,
 * the label's fade and the arc, and then the text and sizing of a sample rate page. Geometry is
 * computed by the slider's style from its size, and the tests repeat that arithmetic in numbers.
 * The fade runs on a clock the test sets by hand, while the animator's timer still needs the
 * message loop to run. The arc is judged from snapshots of the painted slider.
 */
#include "tests/common/TestSupport.h"
#include "tests/ui/toolkit/SnapshotSupport.h"
#include "ui/toolkit/widgets/RotarySliderTimbreV1.h"
#include "ui/toolkit/widgets/SampleRateWarningPage.h"

#include <gtest/gtest.h>

using quelmar::RotarySliderTimbreV1;

namespace
{
// Sets only what the geometry depends on, plus a black shadow; the rest of the style keeps its
// defaults.
RotarySliderTimbreV1::Style styleWith (int shadowRadius, juce::Point<int> offset, int gap, float thickness)
{
    RotarySliderTimbreV1::Style style;
    style.shadow = juce::DropShadow (juce::Colours::black, shadowRadius, offset);
    style.arcGap = gap;
    style.arcThickness = thickness;
    return style;
}

// Makes a bare event, with no position, modifiers or time, for handing straight to a mouse
// listener. The component is both the event's target and its origin.
juce::MouseEvent eventOn (juce::Component& c)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time(), {}, juce::Time(), 1, false);
}
} // namespace

TEST (RotarySliderTimbreV1, GeometryAndHitTest)
{
    RotarySliderTimbreV1 slider (styleWith (6, { 4, 8 }, 3, 4.0f));
    slider.setBounds (10, 20, 100, 80);
    const auto& style = slider.getStyle();

    // d = 80 - 12 = 68; e = 3 + 2 = 5; R = (68 + 10) / 2 = 39.
    EXPECT_FLOAT_EQ (style.getDiscDiameter (slider), 68.0f);
    // The disc is centred: x = (100 - 68) / 2 = 16, y = (80 - 68) / 2 = 6. The arc's box is the
    // disc grown by e = 5 on each side, and in the parent it moves by the slider's position (10,
    // 20).
    EXPECT_EQ (style.getDiscBounds (slider), juce::Rectangle<float> (16.0f, 6.0f, 68.0f, 68.0f));
    EXPECT_EQ (style.getArcBounds (slider), juce::Rectangle<float> (11.0f, 1.0f, 78.0f, 78.0f));
    EXPECT_EQ (slider.getArcBoundsInParent(), juce::Rectangle<float> (21.0f, 21.0f, 78.0f, 78.0f));

    // The hit area is the arc's square box, not the circle: (11, 1) and (12, 2) lie in its corner
    // and still hit. The right edge is exclusive, since 11 + 78 = 89 misses and 88 hits.
    const std::tuple<int, int, bool> points[] = { { 11, 1, true }, { 88, 78, true }, { 89, 40, false },
                                                  { 10, 40, false }, { 50, 0, false }, { 12, 2, true } };
    for (const auto& [x, y, hit] : points)
        EXPECT_EQ (slider.hitTest (x, y), hit) << x << "," << y;

    // Offsets grow by half (x) and a quarter (y), in whole pixels.
    EXPECT_EQ (style.getBoundsWithShadow ({ 10, 20, 100, 80 }), juce::Rectangle<int> (2, 12, 116, 96));
    // Applies the growth just checked to the slider itself. Each side gains the radius plus its
    // share of the offset: 6 + 4 / 2 = 8 across and 6 + 8 / 4 = 8 down, so 100 x 80 becomes 116 x
    // 96 and the position moves back by 8.
    slider.expandBoundsForShadow();
    EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (2, 12, 116, 96));

    // Smaller than the shadow: a negative disc, an arc of radius 0.
    RotarySliderTimbreV1 tiny (styleWith (10, {}, 1, 2.0f));
    tiny.setSize (12, 12);
    // 12 - 2 * 10 = -8 is passed on as it is, whereas the arc's radius, (-8 + 4) / 2 = -2, is held
    // at 0.
    EXPECT_FLOAT_EQ (tiny.getStyle().getDiscDiameter (tiny), -8.0f);
    EXPECT_FLOAT_EQ (tiny.getStyle().getArcBounds (tiny).getWidth(), 0.0f);
}

TEST (RotarySliderTimbreV1, SharedLookAndFeelLivesWhileASliderHoldsIt)
{
    // A weak pointer watches the instance without keeping it alive. The last check holds only if
    // no other slider exists in the process at that moment.
    std::weak_ptr<RotarySliderTimbreV1::LookAndFeel> watcher;
    {
        // On the heap, so that it can go before the second slider and show that one holder is
        // enough.
        auto first = std::make_unique<RotarySliderTimbreV1>();
        watcher = RotarySliderTimbreV1::LookAndFeel::getSharedInstance();
        RotarySliderTimbreV1 second;
        EXPECT_EQ (&first->getLookAndFeel(), &second.getLookAndFeel());
        EXPECT_EQ (&second.getLookAndFeel(), watcher.lock().get());
        first.reset();
        EXPECT_FALSE (watcher.expired());
    }
    EXPECT_TRUE (watcher.expired());
}

TEST (RotarySliderTimbreV1, ValueLabelSitsInsideTheKnob)
{
    RotarySliderTimbreV1 slider (styleWith (5, {}, 2, 3.0f));
    slider.setTextBoxFont (juce::Font (20.0f));
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::orange);
    slider.setSize (100, 60);
    // A step of 1 gives the text no decimals, hence the "3" further down.
    slider.setRange (0.0, 10.0, 1.0);
    slider.setValue (3.0);

    auto* label = slider.getValueLabel();
    ASSERT_NE (label, nullptr);
    // d = 50, f = 20, c = sqrt (2500 - 400) = 45.8: ((100 - 45.8) / 2, (60 - 20) / 2, 45.8, 20) in whole pixels.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (27, 20, 46, 20));
    // The label takes the font, colour and centring that were set on the slider, not defaults of
    // its own.
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 20.0f);
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colours::orange);
    EXPECT_EQ (label->getJustificationType().getFlags(), juce::Justification::centred);
    EXPECT_TRUE (label->isEditableOnDoubleClick());
    EXPECT_FALSE (label->isEditableOnSingleClick());
    EXPECT_EQ (label->getText(), "3");
    EXPECT_FLOAT_EQ (label->getAlpha(), 0.0f); // hidden until the mouse comes
}

TEST (RotarySliderTimbreV1, LabelFadesInAndOutWithTheEaseInCurve)
{
    RotarySliderTimbreV1 slider;
    slider.setSize (80, 80);
    auto& animator = slider.getLabelAnimator();
    // The animator reads this variable through the clock, so time moves only where the test says
    // so.
    double now = 50.0;
    animator.setClock ([&now] { return now; });
    auto* label = slider.getValueLabel();
    ASSERT_NE (label, nullptr);

    // Each stage: move the clock, let the animator's timer run, read the label.
    const auto alphaAt = [&] (double t) {
        now = t;
        // Compared in steps of 1 / 255, the precision in which a component keeps its alpha. If
        // nothing changes, the wait runs to its limit and the old value is returned, which is what
        // the check inside the hide delay relies on.
        const int before = juce::roundToInt (label->getAlpha() * 255.0f);
        velorin::test::pumpMessagesUntil ([&] { return juce::roundToInt (label->getAlpha() * 255.0f) != before; }, 200);
        return juce::roundToInt (label->getAlpha() * 255.0f);
    };

    animator.mouseEnter (eventOn (slider));
    // ease-in (0.42, 0, 1, 1) at half the show time gives 0.3153 -> 80 of 255.
    EXPECT_EQ (alphaAt (50.2), 80);
    EXPECT_EQ (alphaAt (50.5), 255); // done after 0.4 s

    // The clock stands at 50.5 here, so the fade out starts at 51.5.
    animator.mouseExit (eventOn (slider));
    EXPECT_EQ (alphaAt (51.4), 255); // the hide delay is 1 s
    // 0.2 s into the fade, half of it is left, and the curve at one half gives 80 again. The curve
    // is thus applied to the part that remains; applied to the part gone by it would give 255 - 80
    // = 175.
    EXPECT_EQ (alphaAt (51.7), 80);
    // Past the end of the fade at 51.5 + 0.4 = 51.9.
    EXPECT_EQ (alphaAt (51.95), 0);
}

TEST (RotarySliderTimbreV1, ArcRunsFromTheOriginToTheValue)
{
    // Dark knob, white arc: the arc's side tells where it runs.
    auto style = styleWith (0, {}, 2, 4.0f);
    style.useArcOrigin = true;
    style.arcOrigin = 0.0;
    RotarySliderTimbreV1 slider (style);
    slider.setColour (juce::Slider::backgroundColourId, juce::Colours::black);
    slider.setColour (juce::Slider::thumbColourId, juce::Colours::white);
    slider.setRange (-1.0, 1.0);
    slider.setSize (100, 100);
    // Takes a new snapshot for each point, so it always shows the latest value.
    const auto brightAt = [&] (int x, int y) { return velorin::test::snapshotOf (slider).getPixelAt (x, y).getBrightness() > 0.8f; };

    // R = (100 + 8) / 2 = 54; the origin (0) is at twelve o'clock. At 45 degrees either side of it
    // the arc passes (50 +- 38.2, 50 - 38.2).
    slider.setValue (1.0);
    // This point is 53.7 from the centre, beyond the disc's radius of 50 and within the arc's band
    // from 52 to 56, so the knob cannot affect the reading.
    EXPECT_TRUE (brightAt (88, 12));
    EXPECT_FALSE (brightAt (12, 12));
    slider.setValue (-1.0);
    EXPECT_TRUE (brightAt (12, 12));
    EXPECT_FALSE (brightAt (88, 12));
    slider.setValue (0.0); // only the tick remains, straight up from the top
    EXPECT_FALSE (brightAt (88, 12));
    EXPECT_FALSE (brightAt (12, 12));
}

TEST (SampleRateWarningPage, TextShowsTheRateWithoutDecimals)
{
    quelmar::SampleRateWarningPage page (44100.0f);
    EXPECT_EQ (page.getText(), "Please choose \n a sampling frequency \nabove 44100Hz\n");
    EXPECT_FALSE (page.isOpaque());
    EXPECT_TRUE (page.isKeyboardFocusContainer());

    page.setTopLeftPosition (5, 6);
    // Showing sets the size and leaves the position alone.
    page.setShown (true, 300, 200);
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (5, 6, 300, 200));
    // Hiding ignores the size it is given, so the page keeps 300 x 200.
    page.setShown (false, 10, 10);
    EXPECT_FALSE (page.isVisible());
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (5, 6, 300, 200));
}
