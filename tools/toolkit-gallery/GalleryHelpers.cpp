#include "GalleryPages.h"
#include "GalleryPlayerScene.h"
#include "tools/engine-player/EnginePlayer.h"
#include "tools/engine-player/LibraryGenerator.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/browser/BrowserFolderContainer.h"
#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserScreen.h"
#include "library/frontend/VelorinLibraryDatabase.h"

#include "params/ParameterTypes.h"
#include "settings/VelorinColours.h"
#include "ui/assets/VelorinFonts.h"

#include <cmath>
#include <cstdlib>

void useGalleryHome()
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velorin-gallery-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
}

void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float fontHeight,
                  juce::Justification justification, int maximumLines)
{
    g.setColour (juce::Colour (VelorinColours::lightBeige));
    g.setFont (getRegularFont2 (fontHeight));
    g.drawFittedText (text, area, justification, maximumLines, 0.8f);
}

void paintComponentAt (juce::Graphics& g, juce::Component& component, juce::Point<int> at)
{
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (at);
    g.reduceClipRegion (component.getLocalBounds());
    component.paintEntireComponent (g, true);
}

juce::Image paintComponentImage (juce::Component& component, float scale, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true);
    juce::Graphics g (image);
    if (! background.isTransparent())
        g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

juce::File writeSwellingSine (const juce::String& fileName, int frames, float frequency, float floor, float depth)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (fileName);
    return writeStereoWav (file, frames, [=] (int i) {
        const float position = (float) i / (float) frames;
        const float swell = floor + depth * std::abs (std::sin (juce::MathConstants<float>::twoPi * position));
        return swell * std::sin (juce::MathConstants<float>::twoPi * frequency * (float) i / 44100.0f);
    });
}

GalleryPlayerScene::GalleryPlayerScene()
{
    useGalleryHome();

    for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
        kvoxControllableLib::SharedParameterType (i)->startAsyncUpdates();

    player = new VelorinPlayerInstance (true);
    main.reset (player->getVelorinMainComponent());
    connector = new VelorinComponentConnector (player.get());
}

GalleryPlayerScene::~GalleryPlayerScene()
{
    connector->disconnectAll();
    connector = nullptr;
    main = nullptr;
    player = nullptr;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
        kvoxControllableLib::SharedParameterType (i)->stopAsyncUpdates();
}

void GalleryPlayerScene::connect (int width, int height)
{
    main->setSize (width, height);
    connector->connectComponentTree (getEngine().getControllable(), main.get());
}

namespace
{
constexpr const char* galleryBankTitle = "Velorin Gallery Bank";
constexpr int galleryBankSamples = 24, galleryBankSamplesPerFolder = 8;
} // namespace

juce::String GalleryPlayerScene::bankSampleUrl (int index)
{
    return juce::String ("velorin:") + galleryBankTitle + "/" + LibraryGenerator::samplePath (index, galleryBankSamplesPerFolder);
}

void GalleryPlayerScene::fillWithBank (int numLoops)
{
    auto& library = *player->libraryDatabase;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velorin-gallery-banks");
    const auto archive = LibraryGenerator::cachedBank (folder, galleryBankTitle, galleryBankSamples, galleryBankSamplesPerFolder);

    if (library.getSoundbankByTitle (galleryBankTitle) == nullptr && archive.existsAsFile())
        library.addSoundbankWithProgress (archive.getFullPathName());
    library.rebuildLibrary();

    auto& engine = getEngine();
    for (int i = 0; i < numLoops; ++i)
        engine.getControllable()->getParameter ("loop" + juce::String (i) + ".fileName")->getValue()->setString (bankSampleUrl (i * 3));

    const auto deadline = juce::Time::getMillisecondCounter() + 15000;
    const auto ready = [&] {
        for (int i = 0; i < numLoops; ++i)
            if (engine.getLoops()[i]->getSampleLength() <= 0)
                return false;
        return true;
    };
    while (! ready() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    if (auto* editLoop = engine.getEditLoopIndexParameter())
        editLoop->getValue()->setInt (0);
}

void GalleryPlayerScene::revealFirstLoopInBrowser()
{
    if (auto* browser = main->getBrowserScreen())
        browser->getListArea().getContainer().showItem (bankSampleUrl (0));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}
