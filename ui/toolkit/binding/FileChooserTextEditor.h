#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A path field: a single-line text editor with a "..." button beside it that opens the
    file (or, after setChooserOptions, folder) chooser and puts the chosen path into the
    editor, which then reports a Return so that a bound parameter is written at once.
    Message thread only; the chooser runs a modal loop. */
class FileChooserTextEditor : public juce::Component, public juce::Button::Listener
{
public:
    FileChooserTextEditor();
    ~FileChooserTextEditor() override;

    /** The button then chooses folders, with this title, these patterns, starting there. */
    void setChooserOptions (const juce::String& title, const juce::String& patterns, const juce::File& start);

    juce::TextEditor& getTextEditor() noexcept { return textEditor; }
    juce::TextButton& getBrowseButton() noexcept { return browseButton; }

    /** juce::FileBrowserComponent flags of the next choice: open mode and files (5) or folders (9). */
    int getChooserFlags() const noexcept;

    const juce::File& getStartLocation() const noexcept { return startLocation; }

    void resized() override;
    void buttonClicked (juce::Button*) override;

protected:
    /** Runs the chooser; true when the user confirmed, with the chosen files. The one step
        tests replace. */
    virtual bool runChooser (int browserFlags, juce::Array<juce::File>& results);

private:
    bool chooseFolders = false;
    juce::String dialogTitle, filePatterns;
    juce::File startLocation;
    juce::TextEditor textEditor { "file name text editor" };
    juce::TextButton browseButton { "fileChooserTrigger" };
};
