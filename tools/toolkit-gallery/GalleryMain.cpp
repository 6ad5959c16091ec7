// Paints the gallery pages, one PNG per page, into a folder:
//   velorin_toolkit_gallery <output folder> [page name ...]
// Without page names every page is painted.

#include "GalleryPages.h"

#include <iostream>
#include <memory>

#include <X11/Xlib.h>

std::vector<GalleryPage>& galleryPages()
{
    static std::vector<GalleryPage> pages;
    return pages;
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: velorin_toolkit_gallery <output folder> [page name ...]\n";
        return 2;
    }

    // Some pages open windows (alerts). The framework only looks up the window-manager atoms; a
    // private X server without a window manager has none, so they are made first, on a connection
    // that stays open (a server forgets its atoms when its last client goes).
    // The connection is closed after the framework has shut down (its destructor runs first).
    const std::unique_ptr<Display, int (*) (Display*)> atomsDisplay (XOpenDisplay (nullptr), XCloseDisplay);

    if (auto* display = atomsDisplay.get())
        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, name, False);

    juce::ScopedJuceInitialiser_GUI framework;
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

    for (auto& page : galleryPages())
    {
        if (! wanted.isEmpty() && ! wanted.contains (page.name))
            continue;

        const auto file = output.getChildFile (page.name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        if (! out.openedOk() || ! png.writeImageToStream (page.paint(), out))
        {
            std::cerr << "gallery: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << file.getFullPathName() << "\n";
        ++painted;
    }

    return painted > 0 ? 0 : 1;
}
