#include "ui/toolkit/lookandfeel/SliderLookAndFeels.h"

#include "settings/LegibleText.h"
#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"
#include "ui/toolkit/widgets/Labels.h"

namespace quelmar
{
namespace
{
// Hovered or uncovered icons are lightened towards white, covered ones darkened, by 5 / 7.
constexpr float iconShade = 5.0f / 7.0f;

juce::Colour towardsWhite (juce::Colour c)
{
    const auto channel = [] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((float) (255 - v) * iconShade)); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

juce::Colour towardsBlack (juce::Colour c)
{
    const auto channel = [] (juce::uint8 v) { return (juce::uint8) ((float) v * iconShade); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

juce::Point<float> onCircle (float cx, float cy, float radius, float angle)
{
    return { cx + std::sin (angle) * radius, cy - std::cos (angle) * radius };
}
} // namespace

//==============================================================================
ToggleButtonLookAndFeel::ToggleButtonLookAndFeel (const DrawHelpers::ConfigurationStack& stack,
                                                  const juce::String& on, const juce::String& off)
    : DrawHelperLookAndFeel (stack), onText (on), offText (off)
{
}

ToggleButtonLookAndFeel::ToggleButtonLookAndFeel (const DrawHelpers::ConfigurationStack& stack)
    : ToggleButtonLookAndFeel (stack, "on", "off")
{
}

void ToggleButtonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const auto enabled = button.isEnabled();
    constexpr float disabledTextAlpha = 0.3f;
    auto textColour = button.findColour (juce::ToggleButton::textColourId);

    if (! enabled)
        textColour = textColour.withMultipliedAlpha (disabledTextAlpha);

    const auto on = button.getToggleState();
    configurations.drawBox (g, button.getLocalBounds().toFloat(), on, highlighted, enabled, 0);

    if (onText.isEmpty() && offText.isEmpty())
        return;

    g.setColour (textColour);
    drawFittedTextLines (g, on ? onText : offText, button.getLocalBounds(), juce::Justification::centred, 1, 0.0f);
}

//==============================================================================
void RotarySliderLookAndFeelCustomMouseListener::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (e.eventComponent))
        if (! e.mods.isShiftDown() && slider->getTextBoxPosition() != juce::Slider::NoTextBox)
            slider->showTextBox();
}

RotarySliderLookAndFeel::RotarySliderLookAndFeel (const DrawHelpers::ConfigurationStack& stack)
    : DrawHelperLookAndFeel (stack), customMouseListener (std::make_unique<RotarySliderLookAndFeelCustomMouseListener>())
{
    // The ring's corners are tighter than the other widgets'.
    constexpr float cornerReduction = 1.5f;
    configurations.getConfiguration().enabled.cornerRadius -= cornerReduction;
}

RotarySliderLookAndFeel::~RotarySliderLookAndFeel() = default;

void RotarySliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                                float a0, float a1, juce::Slider& slider)
{
    constexpr float innerProportion = 0.7f, thumbSpan = 0.05f;
    const auto s = (float) juce::jmin (width, height);
    const auto d = juce::jmax (0.0f, s - 1.0f);
    const juce::Rectangle<float> square ((float) x + 0.5f, (float) y + 0.5f, d, d);
    const auto cx = square.getCentreX(), cy = square.getCentreY(), r = d / 2.0f;
    const auto av = a0 + position * (a1 - a0);
    const auto enabled = slider.isEnabled();
    const auto hovered = slider.isMouseOver (false) && enabled;
    const auto enabledStyle = configurations.getStyle (true);

    const auto pie = [&] (float from, float to) {
        juce::Path p;
        p.addPieSegment (square, from, to, innerProportion);
        return p;
    };

    const auto track = pie (a0, a1);
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.fillPath (track);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.fillPath (pie (a0, av));
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillPath (pie (av, juce::jmin (a1, av + thumbSpan)));

    // A soft shadow from the ring's inner edge outwards, then a thin dark rim on its outer edge,
    // heavier at the bottom.
    const auto shade = enabledStyle.topShadingColour;
    const auto clear = juce::Colour (0x00000000);
    juce::ColourGradient inner (shade, cx, cy, clear, cx + r, cy, true);
    inner.addColour (innerProportion, shade);
    inner.addColour (0.757, clear);
    g.setGradientFill (inner);
    g.fillPath (track);

    juce::ColourGradient rim (clear, cx, cy + 2.0f, shade, cx + r + 1.0f, cy + 2.0f, true);
    rim.addColour (0.886, clear);
    g.setGradientFill (rim);
    g.fillPath (track);

    juce::Path outline;
    outline.startNewSubPath (onCircle (cx, cy, innerProportion * r, a0));
    outline.lineTo (onCircle (cx, cy, r, a0));
    outline.addCentredArc (cx, cy, r, r, 0.0f, a0, a1, false);
    outline.lineTo (onCircle (cx, cy, innerProportion * r, a1));

    const auto style = configurations.getStyle (enabled);
    g.setColour (hovered ? style.onOutlineColour : style.highlightedOutlineColour);
    g.strokePath (outline, juce::PathStrokeType (enabledStyle.outlineThickness, juce::PathStrokeType::mitered,
                                                 juce::PathStrokeType::butt));

    g.setColour (slider.findColour (juce::Slider::textBoxTextColourId));
    drawTextLine (g, slider.getProperties()["unit"].toString(),
                  juce::Rectangle<float> (0.5f, 0.0f, (float) slider.getWidth(), (float) slider.getHeight()),
                  juce::Justification::centredBottom, true);
}

juce::Label* RotarySliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = new LabelWithoutTextEditorPopup();
    label->setBorderSize ({});
    label->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, true);
    return label;
}

juce::Slider::SliderLayout RotarySliderLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    // The value box sits inside the ring.
    constexpr float sideInset = 0.2f, verticalInset = 0.23f;
    const auto s = juce::jmin (slider.getWidth(), slider.getHeight());
    const auto i = (int) (sideInset * (float) slider.getHeight());
    const auto j = (int) (verticalInset * (float) slider.getHeight());

    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { 0, 0, s, s };
    layout.textBoxBounds = { i, j, juce::jmax (0, s - 2 * i), juce::jmax (0, s - 2 * j) };
    return layout;
}

//==============================================================================
LinearSliderLookAndFeel::LinearSliderLookAndFeel (const DrawHelpers::ConfigurationStack& stack,
                                                  std::unique_ptr<ValueFormatter> valueFormatter, const Settings& s)
    : DrawHelperLookAndFeel (stack), settings (s), formatter (std::move (valueFormatter))
{
}

LinearSliderLookAndFeel::LinearSliderLookAndFeel (const DrawHelpers::ConfigurationStack& stack, const Settings& s)
    : LinearSliderLookAndFeel (stack, nullptr, s)
{
}

void LinearSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int, int, int, int height, float xs, float, float,
                                                juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto enabled = slider.isEnabled();
    const auto style = configurations.getStyle (enabled);
    const auto enabledStyle = configurations.getStyle (true);
    const auto t = style.outlineThickness;
    const auto W = slider.getWidth(), H = slider.getHeight();

    auto bar = slider.findColour (juce::Slider::trackColourId);
    if (! enabled)
        bar = bar.withSaturation (0.1f).withAlpha ((juce::uint8) 0x33);

    juce::Path background;
    background.addRoundedRectangle (0.0f, 0.0f, (float) W, (float) H, enabledStyle.cornerRadius);
    g.setColour (enabledStyle.fillColour);
    g.fillPath (background);

    const auto o = (int) t;
    const auto iw = juce::jmax (0, W - 2 * o), ih = juce::jmax (0, H - 2 * o);
    const auto xo = (float) iw * juce::jlimit (0.0f, 1.0f, settings.origin) + t;
    const auto xoInt = (int) xo;

    juce::Rectangle<int> textArea (o, o, iw, ih);
    if (settings.textOnFreeSide && xs > xo)
        textArea = { juce::jmin (xoInt, o), o, juce::jmax (0, xoInt - o), ih };
    else if (settings.textOnFreeSide)
        textArea = { xoInt, o, juce::jmax (0, iw + o - xoInt), ih };

    if (formatter != nullptr)
        settings.text = juce::String (formatter->format (slider.getValue())) + slider.getTextValueSuffix();

    const auto drawText = [&] (juce::Colour colour) {
        g.setColour (colour);
        drawFittedTextLines (g, settings.text, textArea, juce::Justification::centred, 1, 0.0f);
    };

    const auto textColour = slider.findColour (juce::Slider::textBoxTextColourId);
    if (settings.text.isNotEmpty())
        drawText (textColour);

    const auto xl = juce::roundToInt (juce::jmin (xs, xo)), xr = juce::roundToInt (juce::jmax (xs, xo));
    if (settings.fillValueBar)
    {
        g.setColour (bar);
        g.fillRect (xl, o, juce::jmax (0, xr - xl), ih);
    }

    auto thumb = slider.findColour (juce::Slider::thumbColourId);
    if (! enabled)
        thumb = thumb.withAlpha ((juce::uint8) 0x33);

    g.setColour (thumb);
    const auto thumbX = (float) (int) xs;
    g.drawLine (thumbX, (float) (int) t, thumbX, (float) (int) ((float) height - t), (float) settings.thumbWidth);

    configurations.shadeEdge (g, background, DrawHelpers::topEdge, enabled);
    configurations.shadeEdge (g, background, DrawHelpers::leftEdge, enabled);
    configurations.shadeEdge (g, background, DrawHelpers::rightEdge, enabled);
    configurations.strokeOutline (g, background, false, slider.isMouseOver (true) && enabled, enabled);

    // The part of the text over the bar in the bar's contrasting colour, so it stays readable.
    if (settings.text.isNotEmpty())
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (xl, 0, juce::jmax (0, xr - xl), H);
        drawText (bar.contrasting (1.0f));
    }

    auto tint = style.fillColour;
    if (! enabled)
        tint = tint.withMultipliedAlpha (0.4f);

    constexpr float iconHeightShare = 0.8f;
    constexpr int iconMargin = 5;
    const auto hmax = iconHeightShare * (float) height;

    const auto iconArea = [&] (const juce::Image& icon, bool left) {
        const auto h = juce::jmin (hmax, (float) icon.getHeight());
        const auto w = h * (float) icon.getWidth() / (float) icon.getHeight();
        const auto x = left ? (float) iconMargin : (float) W - w - (float) iconMargin;
        return juce::Rectangle<float> (x, (float) H / 2.0f - h / 2.0f, w, h).toNearestInt();
    };

    const auto drawIcons = [&] (juce::Colour colour) {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setColour (colour);

        for (const auto* icon : { &settings.leftIcon, &settings.rightIcon })
            if (icon->isValid())
                DrawHelpers::drawTintedImageWithin (g, *icon, iconArea (*icon, icon == &settings.leftIcon),
                                                    juce::RectanglePlacement::centred);
    };

    drawIcons (towardsWhite (tint));

    if (settings.fillValueBar)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, 0, (int) xs, H);
        drawIcons (towardsBlack (tint));
    }
}

juce::Slider::SliderLayout LinearSliderLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    const auto m = settings.thumbWidth;
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { m, 0, juce::jmax (0, juce::jmax (0, slider.getWidth() - m) - m), slider.getHeight() };
    return layout;
}

//==============================================================================
void ResetSliderMouseListener::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (e.eventComponent))
    {
        if (! e.mods.isShiftDown())
            return;

        const auto value = slider->getProperties()["defaultValue"];

        if (! value.isVoid())
            slider->setValue ((double) value, juce::sendNotificationAsync);
    }
}

void installResetSliderMouseListener (juce::Component& slider, bool hasDefault, double defaultValue)
{
    auto listener = std::make_unique<ResetSliderMouseListener>();
    slider.addMouseListener (listener.get(), false);
    ComponentOwnedObjectDeleteHelper<juce::MouseListener>::attach (slider, std::move (listener), true);
    slider.getProperties().set ("defaultValue", hasDefault ? juce::var (defaultValue) : juce::var());
}
} // namespace quelmar
