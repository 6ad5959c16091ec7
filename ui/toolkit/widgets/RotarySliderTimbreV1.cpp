/*
 * Draws a knob as a shadowed disc with a value arc and puts its value label inside the disc. Style
 * turns the slider's size into the rectangles that painting and hit testing both use. The
 * look-and-feel creates the label and stores it in the slider, and the animator fades it through
 * applyLabelAlpha. Presses on the label are passed on to the slider, and an open text editor holds
 * the animator until it closes.
 */
#include "ui/toolkit/widgets/RotarySliderTimbreV1.h"

namespace quelmar
{
namespace
{
constexpr float defaultFontHeight = 14.0f;
constexpr float tickLength = 4.0f; // the arc's end reaches this far past the arc

MouseOverEaseAnimator::Options labelFadeOptions()
{
    // Show at once over 0.4 s; hide after 1 s over 0.4 s; CSS's ease-in curve.
    return { 0.0, 0.4, 1.0, 0.4, CubicBezierEasing { 0.42f, 0.0f, 1.0f, 1.0f } };
}
} // namespace

//==============================================================================
float RotarySliderTimbreV1::Style::getDiscDiameter (const juce::Slider& slider) const
{
    // Leaves one shadow radius free on each side: 60 x 80 with radius 6 gives 48. The result is
    // negative when the shorter side is under twice the radius.
    return (float) juce::jmin (slider.getWidth(), slider.getHeight()) - 2.0f * (float) shadow.radius;
}

juce::Rectangle<float> RotarySliderTimbreV1::Style::getDiscBounds (const juce::Slider& slider) const
{
    const float d = getDiscDiameter (slider);
    return { ((float) slider.getWidth() - d) / 2.0f, ((float) slider.getHeight() - d) / 2.0f, d, d };
}

juce::Rectangle<float> RotarySliderTimbreV1::Style::getArcBounds (const juce::Slider& slider) const
{
    const float d = getDiscDiameter (slider);
    // Distance from the disc's edge to the middle of the arc's stroke. The defaults give 3 + 1.5 =
    // 4.5, so a 48 disc gets an arc radius of 28.5 and the stroke covers 27 to 30 from the centre.
    const float e = (float) arcGap + arcThickness / 2.0f;
    const float radius = juce::jmax (d + 2.0f * e, 0.0f) / 2.0f;
    return { ((float) slider.getWidth() - d) / 2.0f - e, ((float) slider.getHeight() - d) / 2.0f - e, 2.0f * radius,
             2.0f * radius };
}

bool RotarySliderTimbreV1::Style::hitTest (const juce::Slider& slider, int x, int y) const
{
    const auto arc = getArcBounds (slider);
    return x >= juce::roundToInt (arc.getX()) && y >= juce::roundToInt (arc.getY()) && x < juce::roundToInt (arc.getRight())
           && y < juce::roundToInt (arc.getBottom());
}

juce::Rectangle<int> RotarySliderTimbreV1::Style::getBoundsWithShadow (juce::Rectangle<int> bounds) const
{
    // Integer division: the default offset y of 2 adds 2 / 4 = 0, so each side grows by 6 and 48 x
    // 48 becomes 60 x 60, which holds a 48 disc.
    const int dx = shadow.radius + shadow.offset.x / 2;
    const int dy = shadow.radius + shadow.offset.y / 4;
    return { bounds.getX() - dx, bounds.getY() - dy, juce::jmax (0, bounds.getWidth() + 2 * dx),
             juce::jmax (0, bounds.getHeight() + 2 * dy) };
}

//==============================================================================
/** The value label: forwards presses and drags to its slider, holds the fade while edited. */
class RotarySliderTimbreV1::ValueLabel : public juce::Label
{
public:
    explicit ValueLabel (RotarySliderTimbreV1* owner) : slider (owner) {}

    // These replace juce::Label's own handlers, so a drag that starts on the text turns the knob.
    // Double clicks are not overridden and still open the editor.
    void mouseDown (const juce::MouseEvent& e) override { forward (e, &juce::Slider::mouseDown); }
    void mouseDrag (const juce::MouseEvent& e) override { forward (e, &juce::Slider::mouseDrag); }
    void mouseUp (const juce::MouseEvent& e) override { forward (e, &juce::Slider::mouseUp); }

protected:
    void editorShown (juce::TextEditor* shownEditor) override
    {
        juce::Label::editorShown (shownEditor);
        // The flag pairs one hold with one release, even if either callback comes twice.
        if (auto* s = owner(); s != nullptr && ! holding)
        {
            holding = true;
            s->labelAnimator.hold();
        }
    }

    void editorAboutToBeHidden (juce::TextEditor* hiddenEditor) override
    {
        juce::Label::editorAboutToBeHidden (hiddenEditor);
        if (auto* s = owner(); s != nullptr && holding)
            s->labelAnimator.release();
        holding = false;
    }

private:
    // Null when the slider is gone or only its juce::Slider base is left during destruction, so
    // callers check before using the animator.
    RotarySliderTimbreV1* owner() const { return dynamic_cast<RotarySliderTimbreV1*> (slider.getComponent()); }

    void forward (const juce::MouseEvent& e, void (juce::Slider::*handler) (const juce::MouseEvent&))
    {
        if (auto* s = slider.getComponent())
            (s->*handler) (e.getEventRelativeTo (s));
    }

    juce::Component::SafePointer<juce::Slider> slider;
    bool holding = false;
};

std::shared_ptr<RotarySliderTimbreV1::LookAndFeel> RotarySliderTimbreV1::LookAndFeel::getSharedInstance()
{
    // Weak, so this static does not keep the object alive: the last holder deletes it and the next
    // slider makes a new one.
    static std::weak_ptr<LookAndFeel> shared;
    auto instance = shared.lock();

    if (instance == nullptr)
    {
        instance = std::make_shared<LookAndFeel>();
        shared = instance;
    }

    return instance;
}

juce::Label* RotarySliderTimbreV1::LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* timbre = dynamic_cast<RotarySliderTimbreV1*> (&slider);
    auto* label = new ValueLabel (timbre);
    label->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setJustificationType (juce::Justification::centred);
    label->setBorderSize ({});
    label->setEditable (false, true);

    if (timbre != nullptr)
    {
        label->setFont (timbre->textBoxFont);
        // Stored before applyLabelAlpha, which writes through this pointer. Taking the animator's
        // current value lets a label rebuilt mid-fade carry on at the same opacity.
        timbre->valueLabel = label;
        timbre->applyLabelAlpha (timbre->labelAnimator.getValue());
    }

    return label;
}

juce::Slider::SliderLayout RotarySliderTimbreV1::LookAndFeel::getSliderLayout (juce::Slider& slider)
{
    const float w = (float) slider.getWidth(), h = (float) slider.getHeight();
    auto* timbre = dynamic_cast<RotarySliderTimbreV1*> (&slider);
    const float shadowRadius = timbre != nullptr ? (float) timbre->style.shadow.radius : 0.0f;
    const float f = timbre != nullptr ? timbre->textBoxFont.getHeight() : defaultFontHeight;
    const float d = juce::jmin (w, h) - 2.0f * shadowRadius;
    // Width of the widest box of height f inside a circle of diameter d: d = 48 and f = 14 give
    // sqrt (2304 - 196), about 45.9, so a 60 x 60 slider gets a 46 x 14 label at (7, 23). The
    // clamp keeps the root's argument from going negative.
    const float c = std::sqrt (juce::jmax (d * d - f * f, 0.0f));

    juce::Slider::SliderLayout layout;
    layout.sliderBounds = slider.getLocalBounds();
    layout.textBoxBounds = juce::Rectangle<float> ((w - c) / 2.0f, (h - f) / 2.0f, c, f).toNearestInt();
    return layout;
}

//==============================================================================
RotarySliderTimbreV1::RotarySliderTimbreV1() : RotarySliderTimbreV1 (Style {}) {}

RotarySliderTimbreV1::RotarySliderTimbreV1 (const Style& knobStyle)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxAbove),
      style (knobStyle),
      textBoxFont (defaultFontHeight),
      lookAndFeel (LookAndFeel::getSharedInstance()),
      labelAnimator (this, [this] (float v) { applyLabelAlpha (v); }, labelFadeOptions())
{
    // Must stay in the body: it makes the slider rebuild its label through createSliderTextBox,
    // which reads textBoxFont and labelAnimator, so both have to exist.
    setLookAndFeel (lookAndFeel.get());
}

RotarySliderTimbreV1::~RotarySliderTimbreV1()
{
    // The shared look may be deleted along with the lookAndFeel member, so the component lets go
    // of it first.
    setLookAndFeel (nullptr);
}

void RotarySliderTimbreV1::applyLabelAlpha (float value)
{
    // Rounds to 8-bit steps: 0.25 becomes 64 / 255. Values outside 0 to 1 are clamped.
    if (auto* label = valueLabel.getComponent())
        label->setAlpha ((float) juce::jlimit (0, 255, juce::roundToInt (value * 255.0f)) / 255.0f);
}

void RotarySliderTimbreV1::setTextBoxFont (const juce::Font& font)
{
    textBoxFont = font;
    lookAndFeelChanged();
}

juce::Rectangle<float> RotarySliderTimbreV1::getArcBoundsInParent() const
{
    return style.getArcBounds (*this) + getPosition().toFloat();
}

void RotarySliderTimbreV1::watchComponent (juce::Component* component)
{
    labelAnimator.addComponent (component);
}

void RotarySliderTimbreV1::unwatchComponent (juce::Component* component)
{
    labelAnimator.removeComponent (component);
}

void RotarySliderTimbreV1::expandBoundsForShadow()
{
    setBounds (style.getBoundsWithShadow (getBounds()));
}

juce::Label* RotarySliderTimbreV1::getValueLabel() const
{
    return valueLabel.getComponent();
}

bool RotarySliderTimbreV1::hitTest (int x, int y)
{
    return style.hitTest (*this, x, y);
}

void RotarySliderTimbreV1::parentHierarchyChanged()
{
    lookAndFeelChanged();
    // Comes second because lookAndFeelChanged replaces the label whose text this fills.
    updateText();
}

void RotarySliderTimbreV1::paint (juce::Graphics& g)
{
    const auto disc = style.getDiscBounds (*this);
    juce::Path knob;
    knob.addEllipse (disc);

    style.shadow.drawForPath (g, knob);
    g.setColour (findColour (juce::Slider::backgroundColourId, true));
    g.fillPath (knob);

    // A faint light edge at the top fading out towards the bottom, then a dark rim.
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, disc.getX(), disc.getBottom(),
                                             juce::Colours::white.withAlpha ((juce::uint8) 0x1A), disc.getX(), disc.getY(),
                                             false));
    g.strokePath (knob, juce::PathStrokeType (1.0f));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x26));
    g.strokePath (knob, juce::PathStrokeType (1.0f));

    const auto rotary = getRotaryParameters();
    // Uses the slider's own proportion, so skew is respected. For a range of 0 to 100 without
    // skew, origin 50 and value 75 give the proportions 0.5 and 0.75.
    const auto angle = [&] (double v) {
        return rotary.startAngleRadians
               + (float) valueToProportionOfLength (v) * (rotary.endAngleRadians - rotary.startAngleRadians);
    };
    const float from = angle (style.useArcOrigin ? style.arcOrigin : getMinimum());
    const float to = angle (getValue());

    const float radius = style.getArcBounds (*this).getWidth() / 2.0f;
    const auto centre = getLocalBounds().toFloat().getCentre();
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    // Angles run clockwise from twelve o'clock, hence sin for x and minus cos for y. When from
    // equals to, the arc has no length and this tick alone marks the value.
    arc.lineTo (centre.x + std::sin (to) * (radius + tickLength), centre.y - std::cos (to) * (radius + tickLength));

    g.setColour (findColour (juce::Slider::thumbColourId));
    g.strokePath (arc, juce::PathStrokeType (style.arcThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
}
} // namespace quelmar
