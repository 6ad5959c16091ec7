/*
 * Lets the user hold the mouse on a component to get a slider there, and styles the master-gain
 * label and slider. A press stores its event and arms a timer; the timer shows the slider and
 * replays the stored press into it; drags and the release are then forwarded in the slider's
 * coordinates. The slider's visible flag is the state that tells a running slider drag from a
 * short press. Two look classes supply colours and drawing, and a separate listener resets the
 * parameter.
 */
#include "gui/main/MasterGainControls.h"

#include "settings/LegibleText.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"
#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"

namespace
{
constexpr juce::uint32 graphite = 0xFF222324, sand = 0xFFBFBBB0, outline = 0xFF353838, track = 0xFFB9B9A4,
                       handle = 0xFFFF5C00;

/** Slider geometry: the pop-up is 1.5 label widths wide; the text sits 2 px right of the column. */
constexpr float sliderWidthFactor = 1.5f, thumbShare = 0.15f, textShareOfThumb = 0.8f;
} // namespace

//==============================================================================
SliderOverlay::SliderOverlay (juce::Component& targetToWatch, std::unique_ptr<juce::Slider> sliderToOwn,
                              juce::Justification newPlacement, juce::Point<int> newOffset)
    : target (targetToWatch), slider (std::move (sliderToOwn)), placement (newPlacement), offset (newOffset)
{
}

SliderOverlay::~SliderOverlay()
{
    // The timer must not fire once the members it uses are going away, and a slider still on the
    // desktop would leave its window behind.
    stopTimer();

    if (slider != nullptr && slider->isOnDesktop())
        slider->removeFromDesktop();
}

SliderOverlay* SliderOverlay::attach (juce::Component& target, std::unique_ptr<juce::Slider> slider,
                                      juce::Justification placement, juce::Point<int> offset)
{
    jassert (slider != nullptr);
    auto overlay = std::unique_ptr<SliderOverlay> (new SliderOverlay (target, std::move (slider), placement, offset));
    // The raw pointer is taken before ownership moves into the delete helper below, and it is what
    // the caller gets.
    auto* result = overlay.get();
    // The flag true includes nested children, so presses on a label's open text editor arrive here
    // too; mouseDown filters them out.
    target.addMouseListener (result, true);
    // Without this the replayed press would make the value jump to the mouse position; now it
    // changes only by the distance dragged.
    result->slider->setSliderSnapsToMousePosition (false);

    // The label's deletion deletes the overlay with it, synchronously; the overlay's listener
    // registration ends with the label.
    quelmar::ComponentOwnedObjectDeleteHelper<SliderOverlay>::attach (target, std::move (overlay), false);
    return result;
}

juce::Rectangle<int> SliderOverlay::getSliderBoundsForTarget() const
{
    // The target's bounds in the space its top-level component is placed in (the screen for a
    // window on the desktop).
    auto area = target.getBounds();

    // Adds the position of each ancestor, the top-level one included, since the target's own
    // bounds are relative to its parent.
    for (auto* parent = target.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        area += parent->getPosition();

    const int w = area.getWidth(), h = area.getHeight();
    // Example: a 40 x 20 target at (100, 200) gives a slider of 60 x 40. Centred both ways it
    // starts at x = 100 + (40 - 60) / 2 = 90 and y = 200 + (20 - 40) / 2 = 190, before the offset.
    // Flags for left or top leave x or y at the target's edge.
    const int width = (int) ((float) w * sliderWidthFactor), height = w;
    int x = area.getX(), y = area.getY();

    if (placement.testFlags (juce::Justification::horizontallyCentred))
        x += (w - width) / 2;
    else if (placement.testFlags (juce::Justification::right))
        x += w - width;

    if (placement.testFlags (juce::Justification::verticallyCentred))
        y += (h - w) / 2;
    else if (placement.testFlags (juce::Justification::bottom))
        y += h - w;

    return juce::Rectangle<int> (x, y, width, height) + offset;
}

// Arms the hold without showing anything yet. While a label is being edited, presses belong to its
// editor and are ignored here.
void SliderOverlay::mouseDown (const juce::MouseEvent& event)
{
    if (auto* label = dynamic_cast<juce::Label*> (&target); label != nullptr && label->isBeingEdited())
        return;

    startTimer (holdMs);
    // The bounds come first: the event's position is converted relative to the slider, so it
    // depends on where the slider lies. The event is copied because the reference is valid only
    // during this callback.
    slider->setBounds (getSliderBoundsForTarget());
    mouseDownEvent = std::make_unique<juce::MouseEvent> (event.getEventRelativeTo (slider.get()));
}

void SliderOverlay::timerCallback()
{
    auto* label = dynamic_cast<juce::Label*> (&target);

    // A press may have opened the label's editor meanwhile; true discards what it contains.
    if (label != nullptr)
        label->hideEditor (true);

    // JUCE timers repeat until stopped, and the slider must be shown once per press.
    stopTimer();
    // The colour is saved before it is overwritten; text in the background colour is invisible,
    // and mouseUp puts the saved colour back.
    savedTextColour = target.findColour (juce::Label::textColourId);
    target.setColour (juce::Label::textColourId, target.findColour (juce::Label::backgroundColourId));

    if (mouseDownEvent != nullptr)
        slider->mouseDown (*mouseDownEvent);

    slider->addToDesktop (desktopStyleFlags);
    // The argument false brings the slider forward without taking keyboard focus.
    slider->toFront (false);
    slider->setVisible (true);
}

void SliderOverlay::mouseDrag (const juce::MouseEvent& event)
{
    if (slider->isVisible())
        slider->mouseDrag (event.getEventRelativeTo (slider.get()));
}

void SliderOverlay::mouseUp (const juce::MouseEvent& event)
{
    // Cancels a hold that has not fired yet. In that case the slider is still invisible and there
    // is nothing to undo.
    stopTimer();

    if (! slider->isVisible())
        return;

    // The slider gets its release while still in place on the desktop, so the position is
    // converted in the same space as during the drag.
    slider->mouseUp (event.getEventRelativeTo (slider.get()));
    slider->removeFromDesktop();
    slider->setVisible (false);
    target.setColour (juce::Label::textColourId, savedTextColour);
}

//==============================================================================
MasterGainLabel::MasterGainLabel()
{
    // A label without a colour of its own finds these through its look.
    setColour (juce::Label::outlineColourId, juce::Colour (outline));
    setColour (juce::Label::backgroundColourId, juce::Colour (graphite));
    setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (graphite));
    setColour (juce::Label::textColourId, juce::Colour (sand));
    setColour (juce::Label::textWhenEditingColourId, juce::Colour (sand));
    setColour (juce::TextEditor::highlightColourId, juce::Colour (sand));
}

void MasterGainLabel::applyTo (juce::Label& label)
{
    quelmar::setOwnedLookAndFeel (label, std::make_unique<MasterGainLabel>());
    label.setJustificationType (juce::Justification::centredRight);
    label.setEditable (false, true, false);
    label.setBorderSize (juce::BorderSize<int> (1, 3, 1, 3));
}

//==============================================================================
MasterGainSlider::MasterGainSlider()
{
    setColour (juce::Label::backgroundColourId, juce::Colour (graphite));
    setColour (juce::Label::textColourId, juce::Colour (sand));
    setColour (juce::Label::outlineColourId, juce::Colour (sand));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (graphite));
    setColour (juce::TextEditor::textColourId, juce::Colour (sand));
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::highlightColourId, juce::Colour (graphite));
}

int MasterGainSlider::getSliderThumbRadius (juce::Slider& slider)
{
    return (int) ((float) juce::jmin (slider.getWidth(), slider.getHeight()) * thumbShare);
}

void MasterGainSlider::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float,
                                         float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // For a slider of 60 x 40 the radius is 40 * 0.15 = 6, so the handle column is 12 wide. Drawn
    // over the full 60, that leaves 60 - 12 - 4 = 44 for the text, 2 px clear on either side.
    const int r = getSliderThumbRadius (slider);
    const int c = juce::jmin (width, 2 * r);
    const float cx = (float) x + (float) c / 2.0f;

    g.setColour (juce::Colour (track));
    g.drawLine (cx, (float) y, cx, (float) (y + height), 2.0f);

    const int d = juce::jmin (height, c);
    const int textWidth = juce::jmax (width - c - 4, 0);

    if (textWidth > 0)
    {
        g.setColour (juce::Colours::white);
        g.setFont (velorin::assets::fontOnTypeface (getMediumTypeface(),
                                                    juce::jlimit (0.1f, 10000.0f, textShareOfThumb * (float) d)));
        // The text box is centred on sliderPos, so the value moves along with the handle.
        drawTextLine (g, juce::String (slider.getValue(), 2) + slider.getTextValueSuffix(),
                      juce::Rectangle<float> ((float) (x + c + 2), sliderPos - (float) height / 2.0f, (float) textWidth,
                                              (float) height),
                      juce::Justification::centredLeft, true);
    }

    fillRingHandle (g, { cx, sliderPos }, (float) d / 2.0f, juce::Colour (handle), true, false);
}

//==============================================================================
MasterGainLabelListener::MasterGainLabelListener (kvoxControllableAPI::Parameter* masterGain) : parameter (masterGain)
{
}

void MasterGainLabelListener::mouseDown (const juce::MouseEvent&)
{
    // With a null parameter, or one without a value, the press has no effect.
    if (parameter != nullptr)
        if (auto* value = parameter->getValue())
            value->setFromValue (parameter->getDefaultValue());
}
