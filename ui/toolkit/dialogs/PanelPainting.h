#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelmar
{
class Dialog;

/** The panel background and outline of the toolkit, over the component's size. */
void paintPanelBackground (juce::Graphics& g, juce::Component& component);

/** Draws the dialog's title (and its kind's icon when its look-and-feel has one); returns the
    rectangle the title took. */
juce::Rectangle<float> paintDialogHeader (juce::Graphics& g, Dialog& dialog, const juce::AttributedString& title);

/** The full width of the icon of the dialog's kind in its look-and-feel; 0 without one. */
int dialogIconWidth (Dialog& dialog);

/** Prepares a warning page: the toolkit's page background (see-through) and its text colour and
    font; with another look-and-feel only the label text colour. */
void prepareWarningPage (juce::Graphics& g, juce::Component& page);
} // namespace quelmar
