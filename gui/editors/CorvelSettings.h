#pragma once

#include "gui/editors/ContinuousIncrementalSlider.h"
#include "ui/toolkit/layout/LayoutRoot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class VelorinPlayerInstanceBase;
class WavelensComponent;

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

namespace CorvelComponents
{
/**
    The settings tab of the pitch-correction page: five labelled sliders for the edit loop's
    pitch-correction factors (sensitivity, transients, smoothing, pitch correct, dry/wet), each
    with its value text. A drag changes the edit loop at once and every other selected loop when
    it ends.

    Each row's widgets are owned by its layout sections; each slider owns its multi-selection
    listener, which is deleted after the slider, on the message thread.
    Message thread only.
*/
class Settings : public juce::Component
{
public:
    /** One row: its layout section, its title and the edit-loop parameter it shows. */
    struct Row
    {
        juce::String sectionName, labelText, parameterPath;
    };

    Settings();
    ~Settings() override;

    /** The loop editor that passes a finished drag on to the linked loops: the page that holds
        the panel as a tab sets it before connecting (a hidden tab has no parents). */
    void setLinkedLoopsEditor (WavelensComponent* editor) noexcept { linkedLoopsEditor = editor; }

    /** Binds every row to its parameter of the player's engine (value text and slider) and gives
        each slider a listener that copies a finished drag to the linked loops through the loop
        editor set before, else the one found among the parents. */
    void connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player);

    /** Sets each row's parameter to its default value. */
    void resetParametersToDefaults();

    void resized() override;

    quelmar::Layout::LayoutRoot& getLayout() noexcept { return layout; }
    const std::vector<Row>& getRows() const noexcept { return rows; }

    /** The widgets of a row (by index in getRows()); null before construction finished or when
        the index is outside. */
    juce::Label* getTitleLabel (int row);
    juce::Label* getValueLabel (int row);
    ContinuousIncrementalSlider* getSlider (int row);

    /** The multi-selection listeners connecting gave the sliders (each owned by its slider). */
    const juce::Array<juce::WeakReference<ContinuousIncrementalSlider::SliderListener>>& getSliderListeners() const noexcept
    {
        return sliderListeners;
    }

private:
    quelmar::Layout::LayoutRoot layout { this };
    const std::vector<Row> rows;
    juce::Array<juce::WeakReference<ContinuousIncrementalSlider::SliderListener>> sliderListeners;
    WavelensComponent* linkedLoopsEditor = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings)
};
} // namespace CorvelComponents
