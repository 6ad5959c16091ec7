/*
 * Routes page opening and folder choosing through two stored functions, which start as the
 * desktop's own. The scoped classes put another function in the same store and hand the old one
 * back on destruction, so nested replacements must end in reverse order.
 */
#include "downloader/app/ui/DesktopSeams.h"

namespace DesktopSeams
{
namespace
{
void launchBrowser (const juce::URL& page)
{
    page.launchInDefaultBrowser();
}

juce::File nativeFolderChooser (const juce::String& title, const juce::File& startFolder)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::FileChooser chooser (title, startFolder, "*", true);
    return chooser.browseForDirectory() ? chooser.getResult() : juce::File();
#else
    // Without modal loops the chooser cannot wait for an answer, so the caller gets the empty file
    // that also means cancelled.
    juce::ignoreUnused (title, startFolder);
    return {};
#endif
}

WebPageOpener& webPageOpener()
{
    // Set up at the first call, so it is ready whenever a scoped replacement first asks for it.
    static WebPageOpener opener = launchBrowser;
    return opener;
}

FolderChooserAt& folderChooser()
{
    static FolderChooserAt chooser = nativeFolderChooser;
    return chooser;
}
} // namespace

void openWebPage (const juce::URL& page)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    webPageOpener() (page);
}

juce::File chooseFolder (const juce::String& title)
{
    return chooseFolder (title, juce::File());
}

juce::File chooseFolder (const juce::String& title, const juce::File& startFolder)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    return folderChooser() (title, startFolder);
}

ScopedWebPageOpener::ScopedWebPageOpener (WebPageOpener opener) : previous (std::move (webPageOpener()))
{
    webPageOpener() = std::move (opener);
}

ScopedWebPageOpener::~ScopedWebPageOpener() { webPageOpener() = std::move (previous); }

// Wraps the title-only chooser in one that drops the start folder, so a single stored type serves
// both.
ScopedFolderChooser::ScopedFolderChooser (FolderChooser chooser)
    : ScopedFolderChooser (FolderChooserAt ([chooser = std::move (chooser)] (const juce::String& title, const juce::File&) {
          return chooser (title);
      }))
{
}

ScopedFolderChooser::ScopedFolderChooser (FolderChooserAt chooser) : previous (std::move (folderChooser()))
{
    folderChooser() = std::move (chooser);
}

ScopedFolderChooser::~ScopedFolderChooser() { folderChooser() = std::move (previous); }
} // namespace DesktopSeams
