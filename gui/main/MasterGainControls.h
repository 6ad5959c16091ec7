#pragma once

#include "gui/main/VelorinLookAndFeel.h"
#include "params/ControllableAPI.h"

#include <memory>

/**
    Pops a slider up over a component while the mouse is held on it: a press starts a 200 ms
    timer; when it fires, the slider goes onto the desktop over the target (the target's text is
    hidden under it for a label) and takes the press and the following drag; the release takes it
    away again. A shorter press leaves everything as it was, so a double-click still reaches the
    target. Owns the slider; lives as long as the target. Message thread only.
*/
class SliderOverlay : public juce::MouseListener, public juce::Timer
{
public:
    /** How long a press must last before the slider shows. */
    static constexpr int holdMs = 200;

    /** Style flags of the pop-up window: temporary and semi-transparent. */
    static constexpr int desktopStyleFlags = 0x40000002;

    /** Attaches a new overlay to the target (also hearing its children), hands it the slider and
        ties both to the target's lifetime. placement: juce::Justification flags of the slider
        over the target; offset in pixels. Returns the overlay (owned by the target's tie). */
    static SliderOverlay* attach (juce::Component& target, std::unique_ptr<juce::Slider> slider, juce::Justification placement,
                                  juce::Point<int> offset);

    ~SliderOverlay() override;

    juce::Slider& getSlider() const noexcept { return *slider; }

    /** Where the slider goes for the target's current bounds: w × 1.5 wide, w high, placed by
        the flags over the target in the space its top-level component is placed in, plus the
        offset. */
    juce::Rectangle<int> getSliderBoundsForTarget() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Shows the slider (public so that tests can fire it without waiting). */
    void timerCallback() override;

private:
    SliderOverlay (juce::Component& target, std::unique_ptr<juce::Slider> slider, juce::Justification placement,
                   juce::Point<int> offset);

    juce::Component& target;
    std::unique_ptr<juce::Slider> slider;
    std::unique_ptr<juce::MouseEvent> mouseDownEvent;
    juce::Colour savedTextColour;
    juce::Justification placement;
    juce::Point<int> offset;

    JUCE_DECLARE_NON_COPYABLE (SliderOverlay)
};

//==============================================================================
/** The look of the master-gain label: sand text on graphite with an outline. */
class MasterGainLabel : public VelorinLookAndFeel
{
public:
    MasterGainLabel();

    /** Gives the label this look (owned, deleted with it), right-centred text, editing on
        double-click only (losing focus keeps the edit) and a border of 1 at top and bottom and 3
        at left and right. */
    static void applyTo (juce::Label& label);
};

/** The look of the master-gain pop-up slider: a thin sand track, an orange ring handle and the
    value in dB beside it. */
class MasterGainSlider : public VelorinLookAndFeel
{
public:
    MasterGainSlider();

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

    /** min(width, height) × 0.15, truncated. */
    int getSliderThumbRadius (juce::Slider&) override;
};

//==============================================================================
/** A press on the component it listens to sets the parameter back to its default. */
class MasterGainLabelListener : public juce::MouseListener
{
public:
    explicit MasterGainLabelListener (kvoxControllableAPI::Parameter* masterGain);

    void mouseDown (const juce::MouseEvent&) override;

private:
    kvoxControllableAPI::ParameterPtr parameter;
};
