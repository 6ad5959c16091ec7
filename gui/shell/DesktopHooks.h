#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The steps through which the shell leaves its own windows: the desktop's native file and folder
    choosers, showing a file or folder in the system's file manager, and opening a web address.
    Each is one replaceable step with the desktop's own behaviour as default, so a test answers as
    the user (or the desktop) would and records what was asked. Message thread only.
*/
namespace DesktopHooks
{
/** What a chooser is asked for. */
struct FileRequest
{
    enum class Kind
    {
        openFiles,  ///< existing files; several when allowMultiple is set
        openFolder, ///< one existing folder
        saveFile    ///< one file to write
    };

    Kind kind = Kind::openFiles;
    juce::String title;
    /** Where the chooser opens; a default-constructed file leaves it to the desktop. */
    juce::File startLocation;
    /** File patterns such as "*.velorin"; empty for any file. */
    juce::String wildcard;
    bool allowMultiple = false;
};

/** Answers a request with the chosen files in the order given; empty when the user cancelled. */
using FileChooserStep = std::function<juce::Array<juce::File> (const FileRequest&)>;
/** Shows the file or folder selected in its parent folder in the file manager. */
using RevealStep = std::function<void (const juce::File&)>;
/** Opens the address in the default browser; false when nothing could be started. */
using UrlStep = std::function<bool (const juce::URL&)>;

/** Runs the current chooser step (the native chooser, modal, unless replaced). */
juce::Array<juce::File> chooseFiles (const FileRequest& request);

/** Asks for one folder; a default-constructed file when the user cancelled. */
juce::File chooseFolder (const juce::String& title, const juce::File& startLocation = {});

/** Runs the current reveal step. */
void revealToUser (const juce::File& fileOrFolder);

/** Runs the current address step. */
bool openUrl (const juce::URL& address);

/** Replaces the chooser step while it lives; the previous one comes back after. */
class ScopedFileChooser
{
public:
    explicit ScopedFileChooser (FileChooserStep step);
    ~ScopedFileChooser();

private:
    FileChooserStep previous;
    JUCE_DECLARE_NON_COPYABLE (ScopedFileChooser)
};

/** Replaces the reveal step while it lives. */
class ScopedReveal
{
public:
    explicit ScopedReveal (RevealStep step);
    ~ScopedReveal();

private:
    RevealStep previous;
    JUCE_DECLARE_NON_COPYABLE (ScopedReveal)
};

/** Replaces the address step while it lives. */
class ScopedUrlOpener
{
public:
    explicit ScopedUrlOpener (UrlStep step);
    ~ScopedUrlOpener();

private:
    UrlStep previous;
    JUCE_DECLARE_NON_COPYABLE (ScopedUrlOpener)
};
} // namespace DesktopHooks
