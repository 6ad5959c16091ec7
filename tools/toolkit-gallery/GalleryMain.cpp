// Paints the gallery pages into a folder: one PNG per page ("<page>.png"; screens also at twice
// the size, "<page>@2x.png") and an index.html showing them all.
//   velorin_toolkit_gallery <output folder> [page name ...]
// Without page names every page is painted.

#include "GalleryActions.h"
#include "GalleryPages.h"
#include "GalleryPlayerScene.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

std::vector<GalleryPage>& galleryPages()
{
    static std::vector<GalleryPage> pages;
    return pages;
}

namespace
{
std::string makePrivateTemporaryFolder()
{
    const char* parent = std::getenv ("TMPDIR");
    std::string pattern = std::string (parent != nullptr && *parent != 0 ? parent : "/tmp") + "/velorin-gallery-XXXXXX";
    return mkdtemp (pattern.data()) != nullptr ? pattern : std::string();
}

struct PrivateFolderRemover
{
    std::string folder;

    ~PrivateFolderRemover()
    {
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }
};
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: velorin_toolkit_gallery <output folder> [page name ...]\n";
        return 2;
    }

    // The pages write their home folder, sound banks and sample files into the temporary folder.
    // They get a folder of their own, so two galleries (or two users' test runs) never share or
    // block each other's files; it goes when the gallery ends.
    const auto privateTemp = makePrivateTemporaryFolder();

    if (privateTemp.empty())
    {
        std::cerr << "gallery: cannot create a temporary folder\n";
        return 1;
    }

    const PrivateFolderRemover removeAtEnd { privateTemp };
    setenv ("TMPDIR", privateTemp.c_str(), 1);

    // Some pages open windows (alerts): the window-manager atoms are made before the framework
    // opens its display.
    // The connection is closed after the framework has shut down (its destructor runs first).
    const WindowManagerAtoms atoms;
    juce::ScopedJuceInitialiser_GUI framework;
    const struct RemoveHome
    {
        ~RemoveHome() { galleryHome().deleteRecursively(); }
    } removeHome;
    // A scene the pages share goes while the framework still runs, however the run ends.
    const struct ReleaseSharedScene
    {
        ~ReleaseSharedScene() { keepSharedSceneOnlyFor ({}); }
    } releaseSharedScene;
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    if (! output.createDirectory())
    {
        std::cerr << "gallery: cannot create " << output.getFullPathName() << "\n";
        return 1;
    }

    juce::StringArray wanted;

    for (int i = 2; i < argc; ++i)
        wanted.add (argv[i]);

    int painted = 0;
    juce::String index ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Velorin gallery</title>\n"
                        "<style>body{background:#191919;color:#bfbbb0;font-family:sans-serif}"
                        "img{display:block;margin:8px 0 32px;max-width:100%}</style></head><body>\n"
                        "<h1>Velorin gallery</h1>\n");

    for (auto& page : galleryPages())
    {
        if (! wanted.isEmpty() && ! wanted.contains (page.name))
            continue;

        keepSharedSceneOnlyFor (page.scene);
        index << "<h2>" << page.name.replace ("&", "&amp;").replace ("<", "&lt;") << "</h2>\n";

        for (const float scale : { 1.0f, 2.0f })
        {
            if (scale != 1.0f && ! page.scalable)
                continue;

            const auto fileName = page.name + (scale == 1.0f ? "" : "@2x") + ".png";
            const auto file = output.getChildFile (fileName);
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat png;

            const auto picture = page.paint (scale);

            // A page that could not show what it pictures (a menu that did not open) has none.
            if (! out.openedOk() || ! picture.isValid() || ! png.writeImageToStream (picture, out))
            {
                std::cerr << "gallery: cannot write " << file.getFullPathName() << "\n";
                return 1;
            }

            std::cout << file.getFullPathName() << "\n";
            index << "<p>" << (scale == 1.0f ? "1x" : "2x") << "</p><img src=\"" << juce::URL::addEscapeChars (fileName, false)
                  << "\" alt=\"" << page.name << "\">\n";
        }

        ++painted;
    }

    index << "</body></html>\n";

    if (painted > 0 && ! output.getChildFile ("index.html").replaceWithText (index))
    {
        std::cerr << "gallery: cannot write index.html\n";
        return 1;
    }

    return painted > 0 ? 0 : 1;
}
