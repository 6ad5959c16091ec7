#pragma once

// The downloader's real window in a home folder of its own, shared by the downloader's gallery pages.

#include "downloader/app/App.h"
#include "downloader/app/ui/MainWindow.h"
#include "library/database/SQLiteDatabase.h"

#include <cstdlib>
#include <vector>

/** A product of the gallery's downloader pages: id, name, the sizes of its packages in MB and
    whether the service has a picture for it. */
struct GalleryProduct
{
    int64_t id;
    juce::String name;
    std::vector<int32_t> sizesMb;
    bool withPicture = true;
};

/** The products as the downloader gets them from a service: the local account service's fixture
    lists them (a picture of ours at a service address for those that have one), the downloader's
    client lists them for the fixture's account, and its picture cache fetches the pictures into
    the current home's cache, as the product controller does. In the order given. Message thread. */
std::vector<UserProduct> servedProducts (const std::vector<GalleryProduct>& products);

/** HOME points at a fresh temporary folder while the object lives; the folder goes with it. */
class TemporaryHome
{
public:
    TemporaryHome()
    {
        folder.createDirectory();

        if (const auto* home = std::getenv ("HOME"))
            previousHome = juce::String::fromUTF8 (home);

        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

private:
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orvane-gallery-home", "");
    juce::String previousHome;
};

/** The application object with its window open at the design size. */
class DownloaderScene
{
public:
    DownloaderScene()
    {
        app.initialise ({});
        window().setSize (1067, 600); // the design size
    }

    ~DownloaderScene()
    {
        app.shutdown();
    }

    App& application() { return app; }
    MainWindow& window() { return *app.getMainWindow(); }
    MainWindow::MainComponent& main() { return window().getMainComponent(); }

    /** The window as it is on screen, at that scale. */
    juce::Image snapshot (float scale) { return window().createComponentSnapshot (window().getLocalBounds(), true, scale); }

private:
    TemporaryHome home;
    App app;

    // The library's database path follows the home folder of the next scene.
    struct ForgetDatabasePath
    {
        ~ForgetDatabasePath() { SQLiteDatabase::setDatabasePath ({}); }
    } forgetDatabasePath;
};

