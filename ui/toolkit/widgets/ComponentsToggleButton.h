#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelmar::Components
{
/**
    A toggle button painted by a plain routine given at construction (see TogglePainters.h); its
    on and off texts live in the component properties "kvox::OnTextId" and "kvox::OffTextId", where
    the routine reads them. A click toggles it.
*/
class ToggleButton : public juce::Button
{
public:
    using PaintRoutine = void (*) (juce::Graphics&, juce::Component&);

    ToggleButton (PaintRoutine routine, const juce::String& onText, const juce::String& offText);

    /** Rewrites both texts. */
    void setOnOffText (const juce::String& onText, const juce::String& offText);

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    PaintRoutine paintRoutine;
};
} // namespace quelmar::Components
