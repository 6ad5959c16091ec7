/*
 * Keeps its two texts as component properties and hands all painting to a routine, which gets the
 * button as a plain component.
 */
#include "ui/toolkit/widgets/ComponentsToggleButton.h"

namespace quelmar::Components
{
ToggleButton::ToggleButton (PaintRoutine routine, const juce::String& onText, const juce::String& offText)
    : juce::Button (onText), paintRoutine (routine)
{
    setClickingTogglesState (true);
    setOnOffText (onText, offText);
}

void ToggleButton::setOnOffText (const juce::String& onText, const juce::String& offText)
{
    getProperties().set ("kvox::OnTextId", onText);
    getProperties().set ("kvox::OffTextId", offText);
    // Storing a property does not redraw the component, so the new texts need this call.
    repaint();
}

void ToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    // A null routine is allowed and leaves the button unpainted.
    if (paintRoutine != nullptr)
        paintRoutine (g, *this);
}
} // namespace quelmar::Components
