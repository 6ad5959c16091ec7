#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The two places where the downloader leaves its own window: opening a web page in the default
    browser and asking for a folder with the desktop's native chooser. Each goes through one
    replaceable step, so a test answers as the user or the browser would. Message thread only.
*/
namespace DesktopSeams
{
/** Opens the page; the default launches the desktop's browser. A page that cannot be opened
    does nothing visible. */
using WebPageOpener = std::function<void (const juce::URL&)>;
/** Asks for a folder with the title; a default-constructed file means the user cancelled. The
    default is the native chooser, shown modally. */
using FolderChooser = std::function<juce::File (const juce::String& title)>;
/** The same, also told the folder the chooser opens at. */
using FolderChooserAt = std::function<juce::File (const juce::String& title, const juce::File& startFolder)>;

void openWebPage (const juce::URL& page);
juce::File chooseFolder (const juce::String& title);
/** Asks for a folder, opening at the start folder (the user's home when it is empty). */
juce::File chooseFolder (const juce::String& title, const juce::File& startFolder);

/** Replaces the step while it lives (for tests); the previous one comes back after. */
class ScopedWebPageOpener
{
public:
    explicit ScopedWebPageOpener (WebPageOpener opener);
    ~ScopedWebPageOpener();

private:
    WebPageOpener previous;
    JUCE_DECLARE_NON_COPYABLE (ScopedWebPageOpener)
};

class ScopedFolderChooser
{
public:
    explicit ScopedFolderChooser (FolderChooser chooser);
    explicit ScopedFolderChooser (FolderChooserAt chooser);
    ~ScopedFolderChooser();

private:
    FolderChooserAt previous;
    JUCE_DECLARE_NON_COPYABLE (ScopedFolderChooser)
};
} // namespace DesktopSeams
