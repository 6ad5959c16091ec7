#include "ui/toolkit/binding/FileChooserTextEditor.h"

#include "settings/LegibleText.h"

#include <cmath>

namespace
{
// The browse button's place: 2 px gap, at least 34 px wide, 2 px inset top and bottom.
constexpr int buttonWidth = 34, buttonGap = 2;
}

FileChooserTextEditor::FileChooserTextEditor()
    : startLocation (juce::File::getSpecialLocation (juce::File::userHomeDirectory))
{
    addAndMakeVisible (textEditor);
    addAndMakeVisible (browseButton);
    browseButton.setButtonText ("...");

    textEditor.setMultiLine (false, false);
    textEditor.setReadOnly (false);
    textEditor.setScrollbarsShown (true);
    textEditor.setCaretVisible (true);
    textEditor.setPopupMenuEnabled (true);
    textEditor.setReturnKeyStartsNewLine (false);
    textEditor.setText ({}, true);

    browseButton.addListener (this);
    setSize (300, 32);
}

FileChooserTextEditor::~FileChooserTextEditor()
{
    browseButton.removeListener (this);
}

void FileChooserTextEditor::setChooserOptions (const juce::String& title, const juce::String& patterns, const juce::File& start)
{
    dialogTitle = title;
    filePatterns = patterns;
    startLocation = start;
    chooseFolders = true;
}

int FileChooserTextEditor::getChooserFlags() const noexcept
{
    return juce::FileBrowserComponent::openMode
         | (chooseFolders ? juce::FileBrowserComponent::canSelectDirectories : juce::FileBrowserComponent::canSelectFiles);
}

void FileChooserTextEditor::resized()
{
    // The path reads at the legible size whatever the row's height.
    if (const auto font = legibleFont (textEditor.getFont()); font.getHeight() != textEditor.getFont().getHeight())
    {
        textEditor.setFont (font);
        textEditor.applyFontToAllText (font);
    }
    // Wider where its text in the look's font needs it: the looks draw a button's text in its middle 80 %.
    const int buttonHeight = getHeight() - 2 * buttonGap;
    const auto font = browseButton.getLookAndFeel().getTextButtonFont (browseButton, buttonHeight);
    const int width = juce::jmax (buttonWidth, (int) std::ceil (font.getStringWidthFloat (browseButton.getButtonText()) / 0.8f) + 1);
    textEditor.setBounds (0, 0, getWidth() - width - 2 * buttonGap, getHeight());
    browseButton.setBounds (getWidth() - width - buttonGap, buttonGap, width, buttonHeight);
}

void FileChooserTextEditor::buttonClicked (juce::Button* button)
{
    if (button != &browseButton)
        return;

    juce::Array<juce::File> results;
    if (! runChooser (getChooserFlags(), results))
        return;

    const auto path = results.isEmpty() ? juce::String() : results.getFirst().getFullPathName();
    textEditor.setText (path, true);
    textEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}

bool FileChooserTextEditor::runChooser (int browserFlags, juce::Array<juce::File>& results)
{
    juce::FileChooser chooser (dialogTitle, startLocation, filePatterns, true);
    if (! chooser.showDialog (browserFlags, nullptr))
        return false;

    results = chooser.getResults();
    return true;
}
