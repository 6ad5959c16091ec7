#pragma once

#include "gui/editors/ContinuousIncrementalSlider.h"
#include "params/ControllableAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>

class WavelensComponent;

/**
    The three listeners that carry a user's change in a loop-editor widget to every selected loop:
    the value goes to the widget's "editLoop." parameter and then, through the Wavelens component,
    to the parameter of the same name on each linked loop (the other loops selected in the loops
    view). Number and truth-value writes go through a parameter's automation handle when it has
    one; a choice is copied from the parameter's choice list.

    None registers itself: the page adds it to its widget and owns it (as a member, or attached to
    the widget with quelmar::ComponentOwnedObjectDeleteHelper). Message thread only.
*/
class MultiSelectionComboBoxListener : public juce::ComboBox::Listener
{
public:
    /** Neither is owned; the parameter is an "editLoop." one whose choices fill the box. */
    MultiSelectionComboBoxListener (WavelensComponent* wavelens, kvoxControllableAPI::Parameter* parameter);

    /** The chosen item sets that choice; a typed text (no item chosen) sets the number it begins
        with, and a text without one writes nothing and shows the parameter's text again. Then the
        loops are marked adjusting when asked for, and the Wavelens component is repainted. */
    void comboBoxChanged (juce::ComboBox* box) override;

    /** After each change, mark the edit loop and the linked loops adjusting (they render again). */
    void setMarksAdjusting (bool shouldMark = true) noexcept { marksAdjusting = shouldMark; }
    bool isMarkingAdjusting() const noexcept { return marksAdjusting; }

    /** The number a typed text begins with (after blanks and an optional sign: digits, or a point
        or comma followed by a digit), converted by the parameter's converter; false when the text
        begins with no number. */
    static bool readTypedNumber (kvoxControllableAPI::Parameter& parameter, const juce::String& text, double& value);

private:
    WavelensComponent* wavelens = nullptr;
    kvoxControllableAPI::Parameter* parameter = nullptr;
    bool marksAdjusting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiSelectionComboBoxListener)
};

/** Sets the button's toggle state as the truth value of its parameter on every selected loop. */
class MultiSelectionButtonListener : public juce::Button::Listener
{
public:
    MultiSelectionButtonListener (WavelensComponent* wavelens, kvoxControllableAPI::Parameter* parameter);

    void buttonClicked (juce::Button* button) override;

private:
    kvoxControllableAPI::Parameter* parameter = nullptr;
    WavelensComponent* wavelens = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiSelectionButtonListener)
};

/** On every release of a slider's handle, copies the slider parameter's value to the same
    parameter of every selected loop (the edit loop's own receives it again, through its
    automation handle when it has one). During the drag only the edit loop changes. */
class MultiSelectionSliderListener : public ContinuousIncrementalSlider::SliderListener
{
public:
    explicit MultiSelectionSliderListener (WavelensComponent* wavelens);
    ~MultiSelectionSliderListener() override;

    void sliderDragEnded (ContinuousIncrementalSlider* slider) override;

private:
    WavelensComponent* wavelens = nullptr;
    bool marksAdjusting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiSelectionSliderListener)
};
