// Gallery pages of the key assignment area: the area in keys and pads as a connected player's main
// component shows it in the smallest and the largest window, and the INSPIRE button's states (empty
// pool, ready, one frame of the working animation) and the master gain's pop-up slider, over a real
// engine whose loops hold a generated sine.

#include "GalleryPages.h"
#include "GalleryPlayerScene.h"
#include "tools/engine-player/EnginePlayer.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "gui/main/InspireButtonStates.h"
#include "gui/main/JobQueueProgressBar.h"
#include "gui/main/KeyAssignmentArea.h"
#include "gui/main/LoopsViewComponent.h"
#include "gui/main/MasterGainControls.h"
#include "gui/main/OctaveSelector.h"
#include "gui/shell/VelorinBoundsConstrainer.h"
#include "params/ParameterTypes.h"
#include "settings/VelorinColours.h"
#include "settings/VelorinSettings.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr int margin = 20, captionHeight = 24;
/** The smallest and the largest size step of the window. */
constexpr int smallestWindow = 1008, largestWindow = 1512;
/** The area alone, for the INSPIRE button and the gain pop-up. */
constexpr int areaWidth = 1008, areaHeight = 330;

/** The player behind the page, with the main component's "DoubleSizeScreenMode". */
struct AreaPlayer : EnginePlayer
{
    AreaPlayer() { engine->getDispatcher()->addParameter (doubleSize.def, false); }
    ~AreaPlayer() override { releaseEngine(); }

    kvoxControllableHandle::BoolParamDefHandle doubleSize { kvoxControllableLib::sharedBoolType->createParameter ("DoubleSizeScreenMode") };
};

juce::File writeSine()
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velorin-gallery-area-sine.wav");
    constexpr int frames = 44100;
    return writeStereoWav (file, frames, [&] (int i) {
            const float value = 0.5f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / 44100.0f);
        return value;
    });
}

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** One area alone, connected, with some loaded loops. */
struct AreaScene
{
    AreaScene()
    {
        useGalleryHome();

        auto& settings = *VelorinSettings::getInstance();
        settings.showPadView = false;
        settings.enableMasterRealtimeStretching = false;
        player.doubleSize = false;

        area.setSize (areaWidth, areaHeight);
        auto& view = *area.getLoopsViewComponent();
        view.connectToEngine (player);
        view.createKeyComponents();
        area.getProgressBar()->connectToEngine (player);
        area.connectToEngine (*connector, player);

        const auto sine = writeSine();
        player.loadIntoLoops (sine, { 0, 2, 4, 5, 7, 12, 14, 16, 24, 26, 27, 60, 61, 62, 64 }, 30000);

        view.selectLoop (2);
        area.getOctaveSelector()->getSelectedViewOctaveParameter()->getValue()->setInt (0);
        pump (80);
        sine.deleteFile();
    }

    ~AreaScene() { connector->disconnectAll(); }

    AreaPlayer player;
    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector { new kvoxControllableToolbox::ControllableComponentConnector() };
    KeyAssignmentArea area;
};

juce::Image startPage (int width, int height, float scale, juce::Graphics*& graphics, std::unique_ptr<juce::Graphics>& holder)
{
    juce::Image page (juce::Image::ARGB, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale), true);
    holder = std::make_unique<juce::Graphics> (page);
    graphics = holder.get();
    graphics->addTransform (juce::AffineTransform::scale (scale));
    graphics->fillAll (juce::Colour (VelorinColours::nearBlack));
    return page;
}

/** The key area cut out of a connected player's main component at the window width, over the
    gallery's bank with loops loaded, in keys or in pads. */
juce::Image paintAreaPage (int windowWidth, bool pads, float scale)
{
    GalleryPlayerScene scene;
    auto& settings = *VelorinSettings::retainInstance();
    const bool padsBefore = settings.showPadView.get();
    settings.showPadView = pads;

    scene.fillWithBank (4);
    scene.connect (windowWidth, juce::roundToInt ((float) windowWidth / VelorinBoundsConstrainer::aspectRatio));
    scene.revealFirstLoopInBrowser();

    juce::Image page;
    if (auto* area = scene.main->getKeyAssignmentArea())
    {
        const int width = area->getWidth() + 2 * margin, height = area->getHeight() + 2 * margin + captionHeight;
        juce::Graphics* g = nullptr;
        std::unique_ptr<juce::Graphics> holder;
        page = startPage (width, height, scale, g, holder);
        drawCaption (*g, juce::String (pads ? "pads" : "keys") + " in the window " + juce::String (windowWidth) + " wide",
                     { margin, margin, width - 2 * margin, captionHeight });
        paintComponentAt (*g, *area, { margin, margin + captionHeight });
    }

    settings.showPadView = padsBefore;
    VelorinSettings::releaseInstance();
    return page;
}

juce::Image paintInspireAndGainPage (float scale)
{
    AreaScene scene;
    auto& button = scene.area.getInspireButton();
    const int buttonWidth = 240, buttonHeight = 40, sliderSpace = 160;
    const int width = 3 * (buttonWidth + margin) + margin + sliderSpace, height = 2 * margin + captionHeight + 120;
    juce::Graphics* g = nullptr;
    std::unique_ptr<juce::Graphics> holder;
    auto page = startPage (width, height, scale, g, holder);

    button.setSize (buttonWidth, buttonHeight);
    const std::pair<int, const char*> states[] = { { 0, "INSPIRE: empty pool" }, { 1, "INSPIRE: ready" }, { 2, "INSPIRE: working" } };
    int x = margin;

    for (const auto& [state, text] : states)
    {
        button.setCurrentState (state, false);

        if (state == KeyAssignmentArea::inspireWorking)
            for (int step = 0; step < 12; ++step) // a frame from the middle of the intro
                if (auto* animation = dynamic_cast<InspireAnimationState*> (button.getState (state)))
                    animation->advanceAnimation();

        drawCaption (*g, text, { x, margin, buttonWidth, captionHeight });
        paintComponentAt (*g, button, { x, margin + captionHeight });
        x += buttonWidth + margin;
    }

    // The gain label and its pop-up slider as the held press shows them.
    auto& label = *scene.area.getGainLabel();
    auto& slider = *scene.area.getGainSlider();
    scene.player.getEngine().getControllable()->getParameter ("master.gainDb")->getValue()->setFloat (-3.5);
    pump (40);
    label.setSize (60, 18);
    slider.setSize (90, 60);
    drawCaption (*g, "gain pop-up", { x, margin, sliderSpace, captionHeight });
    // While the pop-up shows, the label's text takes its background colour, as the held press does.
    const auto textColour = label.findColour (juce::Label::textColourId);
    label.setColour (juce::Label::textColourId, label.findColour (juce::Label::backgroundColourId));
    paintComponentAt (*g, label, { x, margin + captionHeight + 21 });
    label.setColour (juce::Label::textColourId, textColour);
    paintComponentAt (*g, slider, { x + 5, margin + captionHeight });
    holder.reset();
    return page;
}

const GalleryPageRegistration keysSmallest { "key area keys", [] (float scale) { return paintAreaPage (smallestWindow, false, scale); } };
const GalleryPageRegistration keysLargest { "key area keys at 1512", [] (float scale) { return paintAreaPage (largestWindow, false, scale); } };
const GalleryPageRegistration padsSmallest { "key area pads", [] (float scale) { return paintAreaPage (smallestWindow, true, scale); } };
const GalleryPageRegistration padsLargest { "key area pads at 1512", [] (float scale) { return paintAreaPage (largestWindow, true, scale); } };
const GalleryPageRegistration inspireAndGain { "key area inspire and gain", [] (float scale) { return paintInspireAndGainPage (scale); } };
} // namespace
