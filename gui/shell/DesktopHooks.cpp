/*
 * Sends three kinds of request to the desktop, each through a step held in a function-local static
 * that is empty until a scoped object fills it. A public call asserts the message thread, then
 * runs the step if one is set and the JUCE default otherwise. chooseFolder builds a request and
 * goes through chooseFiles, so one replacement step answers both. Scoped objects for the same step
 * must end in the reverse order of their creation, because each restores the step it found.
 */
#include "gui/shell/DesktopHooks.h"

namespace DesktopHooks
{
namespace
{
juce::Array<juce::File> runNativeChooser (const FileRequest& request)
{
    juce::FileChooser chooser (request.title, request.startLocation, request.wildcard, true);

    switch (request.kind)
    {
        case FileRequest::Kind::openFiles:
            // A cancelled dialog returns false and falls through to the empty array at the end.
            if (request.allowMultiple ? chooser.browseForMultipleFilesToOpen() : chooser.browseForFileToOpen())
                return chooser.getResults();
            break;

        case FileRequest::Kind::openFolder:
            if (chooser.browseForDirectory())
                return chooser.getResults();
            break;

        case FileRequest::Kind::saveFile:
            if (chooser.browseForFileToSave (true))
                return chooser.getResults();
            break;
    }

    return {};
}

FileChooserStep& chooserStep()
{
    // Returned by reference, so the scoped objects assign to the very step the public calls test.
    static FileChooserStep step;
    return step;
}

RevealStep& revealStep()
{
    static RevealStep step;
    return step;
}

UrlStep& urlStep()
{
    static UrlStep step;
    return step;
}
} // namespace

juce::Array<juce::File> chooseFiles (const FileRequest& request)
{
    JUCE_ASSERT_MESSAGE_THREAD
    return chooserStep() != nullptr ? chooserStep() (request) : runNativeChooser (request);
}

juce::File chooseFolder (const juce::String& title, const juce::File& startLocation)
{
    FileRequest request;
    request.kind = FileRequest::Kind::openFolder;
    request.title = title;
    request.startLocation = startLocation;
    auto chosen = chooseFiles (request);
    return chosen.isEmpty() ? juce::File() : chosen.getFirst();
}

void revealToUser (const juce::File& fileOrFolder)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (revealStep() != nullptr)
        revealStep() (fileOrFolder);
    else
        fileOrFolder.revealToUser();
}

bool openUrl (const juce::URL& address)
{
    JUCE_ASSERT_MESSAGE_THREAD
    return urlStep() != nullptr ? urlStep() (address) : address.launchInDefaultBrowser();
}

// std::exchange installs the new step and hands back the old one in a single expression, so nested
// replacements unwind one by one.
ScopedFileChooser::ScopedFileChooser (FileChooserStep step) : previous (std::exchange (chooserStep(), std::move (step))) {}
ScopedFileChooser::~ScopedFileChooser() { chooserStep() = std::move (previous); }

ScopedReveal::ScopedReveal (RevealStep step) : previous (std::exchange (revealStep(), std::move (step))) {}
ScopedReveal::~ScopedReveal() { revealStep() = std::move (previous); }

ScopedUrlOpener::ScopedUrlOpener (UrlStep step) : previous (std::exchange (urlStep(), std::move (step))) {}
ScopedUrlOpener::~ScopedUrlOpener() { urlStep() = std::move (previous); }
} // namespace DesktopHooks
