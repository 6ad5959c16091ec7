// Gallery pages of the browser's columns over a generated bank: the columns down to an auditioned
// sample (its glow and play arc) with tick boxes and alias names on, and the hint over the empty
// user-bank column.

#include "GalleryPages.h"
#include "tools/engine-player/EnginePlayer.h"
#include "tools/engine-player/LibraryGenerator.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "audio/engine/VelorinPrelistenChain.h"
#include "gui/browser/BrowserFolderContainer.h"
#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/browser/LibraryItemListBoxModel.h"
#include "library/frontend/ProgressTask.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "library/model/Userbank.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

namespace
{
constexpr const char* bankTitle = "Gallery Bank";
constexpr int bankSamples = 24, samplesPerFolder = 8, playedSample = 10;

class LibraryPlayer : public EnginePlayer
{
public:
    ~LibraryPlayer() override { releaseEngine(); }
    VelorinLibraryDatabase* getLibraryDatabase() override { return library.get(); }
    std::unique_ptr<VelorinLibraryDatabase> library;
};

/** A browser screen over the gallery's bank with its columns open. */
struct BrowserWithColumns
{
    BrowserWithColumns()
    {
        useGalleryHome();
        player.library = std::make_unique<VelorinLibraryDatabase>();
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velorin-gallery-banks");
        const auto archive = LibraryGenerator::cachedBank (folder, bankTitle, bankSamples, samplesPerFolder);
        if (player.library->getSoundbankByTitle (bankTitle) == nullptr && archive.existsAsFile())
            player.library->addSoundbankWithProgress (archive.getFullPathName());

        screen = std::make_unique<BrowserScreen> (player.getEngine());
        screen->setSize (900, 420);
        screen->connectParameters();
        screen->getPrelistenArea().connectParameters (*connector, player);
        screen->getListArea().connectParameters (player);
        screen->resized();
        screen->getListArea().setBounds (0, 0, 900, 420);
        player.library->rebuildLibrary();
        settle (60);
    }

    ~BrowserWithColumns()
    {
        connector->disconnectAll();
        screen.reset();
        player.releaseEngine();
        player.library.reset();
    }

    static void settle (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    BrowserFolderContainer& columns() { return screen->getListArea().getContainer(); }

    juce::Image paint (float scale)
    {
        auto& area = screen->getListArea();
        juce::Image page (juce::Image::ARGB, juce::roundToInt ((float) area.getWidth() * scale), juce::roundToInt ((float) area.getHeight() * scale), true);
        juce::Graphics g (page);
        g.addTransform (juce::AffineTransform::scale (scale));
        area.paintEntireComponent (g, true);
        return page;
    }

    HeadlessTaskRunner runner;
    ScopedTaskRunner scopedRunner { runner };
    LibraryPlayer player;
    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector { new kvoxControllableToolbox::ControllableComponentConnector() };
    std::unique_ptr<BrowserScreen> screen;
};

juce::Image paintAuditionedColumns (float scale)
{
    BrowserWithColumns browser;
    auto* dispatcher = browser.player.getEngine().getDispatcher();
    dispatcher->getParameter ("InspireSelectionOnOff")->getValue()->setBool (true);
    dispatcher->getParameter ("ShowAliasNamesOnOff")->getValue()->setBool (true);

    const auto url = "velorin:" + juce::String (bankTitle) + "/" + LibraryGenerator::samplePath (playedSample, samplesPerFolder);
    browser.columns().showItem (url);
    auto chain = browser.player.getEngine().getPrelistenChain();
    chain->loadSampleAsync (url);

    for (int i = 0; i < 200 && chain->getPrelistenSource()->getCurrentAddress() != url; ++i)
        BrowserWithColumns::settle (10);
    BrowserWithColumns::settle (40);

    // A third of the way through, so the arc shows.
    auto* source = chain->getPrelistenSource();
    source->setNextReadPosition (source->getTotalLength() / 3);
    BrowserWithColumns::settle (150);
    return browser.paint (scale);
}

juce::Image paintEmptyUserbankHint (float scale)
{
    BrowserWithColumns browser;
    auto& columns = browser.columns();

    // The user-bank tree's top folder is the root column's first row; choosing it opens its column.
    if (auto* rootList = columns.getListBox (0))
        for (int row = 0; row < columns.getModel (0)->getNumRows(); ++row)
            if (columns.getModel (0)->getItem (row)->getItemType() == VelorinLibraryItem::userbankFolderType)
                rootList->selectRow (row);

    BrowserWithColumns::settle (60);
    return browser.paint (scale);
}

GalleryPageRegistration auditionedPage { "browser columns auditioned", std::function<juce::Image (float)> (paintAuditionedColumns) };
GalleryPageRegistration hintPage { "browser columns userbank hint", std::function<juce::Image (float)> (paintEmptyUserbankHint) };
} // namespace
