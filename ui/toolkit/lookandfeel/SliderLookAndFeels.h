#pragma once

#include "ui/toolkit/lookandfeel/WidgetLookAndFeels.h"

#include <memory>
#include <string>

namespace quelmar
{
/** A toggle button drawn as a toolkit box with an on-text and an off-text in its middle. */
class ToggleButtonLookAndFeel : public DrawHelperLookAndFeel
{
public:
    ToggleButtonLookAndFeel (const DrawHelpers::ConfigurationStack& stack, const juce::String& onText,
                             const juce::String& offText);
    explicit ToggleButtonLookAndFeel (const DrawHelpers::ConfigurationStack& stack);

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;

private:
    juce::String onText, offText;
};

/** Opens a rotary knob's value editor on a double-click without Shift. A screen that wants this
    adds the look-and-feel's listener to its knobs. */
class RotarySliderLookAndFeelCustomMouseListener : public juce::MouseListener
{
public:
    void mouseDoubleClick (const juce::MouseEvent& e) override;
};

/**
    A rotary knob drawn as a ring segment with a value arc, a thin thumb marker, inner and outer
    shading and the slider's "unit" property under it; its value box sits inside the ring.
*/
class RotarySliderLookAndFeel : public DrawHelperLookAndFeel
{
public:
    explicit RotarySliderLookAndFeel (const DrawHelpers::ConfigurationStack& stack);
    ~RotarySliderLookAndFeel() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

    /** The double-click listener that opens the value editor; owned by this look-and-feel. */
    RotarySliderLookAndFeelCustomMouseListener& getCustomMouseListener() noexcept { return *customMouseListener; }

private:
    std::unique_ptr<RotarySliderLookAndFeelCustomMouseListener> customMouseListener;
};

/**
    A horizontal bar slider: a value bar from a configurable origin, a text that changes colour
    where the bar passes under it, a thumb line and optional icons at both ends. The slider's
    track keeps a thumb width free at each end; it shows no separate text box.
*/
class LinearSliderLookAndFeel : public DrawHelperLookAndFeel
{
public:
    /** Turns a slider value into the text shown on the bar. */
    class ValueFormatter
    {
    public:
        virtual ~ValueFormatter() = default;
        virtual std::string format (double value) const = 0;
    };

    struct Settings
    {
        Settings (const juce::String& newText = {}, bool newTextOnFreeSide = false, float newOrigin = 0.0f,
                  bool newFillValueBar = true, int newThumbWidth = 2, const juce::Image& newLeftIcon = {},
                  const juce::Image& newRightIcon = {})
            : text (newText), textOnFreeSide (newTextOnFreeSide), origin (newOrigin), fillValueBar (newFillValueBar),
              thumbWidth (newThumbWidth), leftIcon (newLeftIcon), rightIcon (newRightIcon)
        {
        }

        juce::String text;      // replaced by the formatted value on every paint while a formatter is set
        bool textOnFreeSide;    // the text goes on the side of the origin the bar does not cover
        float origin;           // 0..1 of the inner width, clamped when used
        bool fillValueBar;      // fill the bar and darken the icons under it
        int thumbWidth;         // pixels: thumb line thickness and the track's margin at each end
        juce::Image leftIcon;
        juce::Image rightIcon;
    };

    LinearSliderLookAndFeel (const DrawHelpers::ConfigurationStack& stack, std::unique_ptr<ValueFormatter> formatter,
                             const Settings& settings);
    LinearSliderLookAndFeel (const DrawHelpers::ConfigurationStack& stack, const Settings& settings);

    const Settings& getSettings() const noexcept { return settings; }

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

private:
    Settings settings;
    std::unique_ptr<ValueFormatter> formatter;
};

/** Resets a slider to its "defaultValue" property on a double-click with Shift held. */
class ResetSliderMouseListener : public juce::MouseListener
{
public:
    void mouseDoubleClick (const juce::MouseEvent& e) override;
};

/** Gives the slider a ResetSliderMouseListener (owned by the slider, deleted after it) and sets
    its "defaultValue" property, or clears it when there is no default. */
void installResetSliderMouseListener (juce::Component& slider, bool hasDefault, double defaultValue);
} // namespace quelmar
