#pragma once

#include "ui/toolkit/widgets/MouseOverEaseAnimator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quelmar
{
/** A rotary knob drawn as a shadowed disc with a value arc around it; its value label sits
    inside the knob and fades in while the mouse is over the knob (or a watched component).
    All such sliders share one look-and-feel, which lives exactly as long as a slider holds
    it. Message thread only. */
class RotarySliderTimbreV1 : public juce::Slider
{
public:
    /** Geometry and shadow of the knob. For a slider of w x h: disc diameter
        d = min (w, h) - 2 x shadow radius, the disc centred; the arc square has the radius
        max (d + 2e, 0) / 2 with e = arcGap + arcThickness / 2, centred like the disc. */
    struct Style
    {
        double arcOrigin = 0.0;
        bool useArcOrigin = false;
        juce::DropShadow shadow { juce::Colour (0x80000000), 6, { 0, 2 } };
        int arcGap = 3;
        float arcThickness = 3.0f;

        float getDiscDiameter (const juce::Slider& slider) const;
        juce::Rectangle<float> getDiscBounds (const juce::Slider& slider) const;
        juce::Rectangle<float> getArcBounds (const juce::Slider& slider) const;
        /** Whether the point lies in the arc square (corners included), in whole pixels. */
        bool hitTest (const juce::Slider& slider, int x, int y) const;
        /** The rectangle grown by the room the shadow needs around it. */
        juce::Rectangle<int> getBoundsWithShadow (juce::Rectangle<int> bounds) const;
    };

    /** The look shared by every timbre slider: the value label inside the knob. */
    class LookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        /** The one instance, made on first use and kept while anyone holds it. */
        static std::shared_ptr<LookAndFeel> getSharedInstance();

        juce::Label* createSliderTextBox (juce::Slider&) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    };

    RotarySliderTimbreV1();
    explicit RotarySliderTimbreV1 (const Style& knobStyle);
    ~RotarySliderTimbreV1() override;

    /** The value label's font (height 14 at first); rebuilds the label. */
    void setTextBoxFont (const juce::Font& font);
    const juce::Font& getTextBoxFont() const noexcept { return textBoxFont; }

    /** The arc square in the parent's coordinates. */
    juce::Rectangle<float> getArcBoundsInParent() const;

    /** Further components whose hovering keeps the label shown. */
    void watchComponent (juce::Component* component);
    void unwatchComponent (juce::Component* component);

    /** Grows the bounds by the shadow's room: radius + offset x / 2 left and right, radius +
        offset y / 4 top and bottom. */
    void expandBoundsForShadow();

    const Style& getStyle() const noexcept { return style; }
    juce::Label* getValueLabel() const;
    MouseOverEaseAnimator& getLabelAnimator() noexcept { return labelAnimator; }

    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override;
    void parentHierarchyChanged() override;

private:
    friend class LookAndFeel;
    class ValueLabel;

    void applyLabelAlpha (float value);

    Style style;
    juce::Font textBoxFont;
    std::shared_ptr<LookAndFeel> lookAndFeel;
    juce::Component::SafePointer<juce::Label> valueLabel;
    MouseOverEaseAnimator labelAnimator;

    JUCE_DECLARE_NON_COPYABLE (RotarySliderTimbreV1)
};
} // namespace quelmar
