#include "downloader/app/ui/DesktopSeams.h"

namespace DesktopSeams
{
namespace
{
void launchBrowser (const juce::URL& page)
{
    page.launchInDefaultBrowser();
}

juce::File nativeFolderChooser (const juce::String& title)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::FileChooser chooser (title, juce::File(), "*", true);
    return chooser.browseForDirectory() ? chooser.getResult() : juce::File();
#else
    juce::ignoreUnused (title);
    return {};
#endif
}

WebPageOpener& webPageOpener()
{
    static WebPageOpener opener = launchBrowser;
    return opener;
}

FolderChooser& folderChooser()
{
    static FolderChooser chooser = nativeFolderChooser;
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
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    return folderChooser() (title);
}

ScopedWebPageOpener::ScopedWebPageOpener (WebPageOpener opener) : previous (std::move (webPageOpener()))
{
    webPageOpener() = std::move (opener);
}

ScopedWebPageOpener::~ScopedWebPageOpener() { webPageOpener() = std::move (previous); }

ScopedFolderChooser::ScopedFolderChooser (FolderChooser chooser) : previous (std::move (folderChooser()))
{
    folderChooser() = std::move (chooser);
}

ScopedFolderChooser::~ScopedFolderChooser() { folderChooser() = std::move (previous); }
} // namespace DesktopSeams
