// Gallery page "key assignment area": the area in keys and pads at normal and double size, the
// INSPIRE button's states (empty pool, ready, one frame of the working animation) and the master
// gain's pop-up slider, over a real engine whose loops hold a generated sine.

#include "GalleryPages.h"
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
#include "params/ParameterTypes.h"
#include "settings/VelorinColours.h"
#include "settings/VelorinSettings.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr int margin = 20, captionHeight = 24, normalWidth = 1008, normalHeight = 330, doubleWidth = 1512, doubleHeight = 260;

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

/** One area, connected, with some loaded loops. */
struct AreaScene
{
    AreaScene (bool doubled, bool pads)
    {
        useGalleryHome();

        auto& settings = *VelorinSettings::getInstance();
        settings.showPadView = pads;
        settings.enableMasterRealtimeStretching = false;
        player.doubleSize = doubled;

        area.setSize (doubled ? doubleWidth : normalWidth, doubled ? doubleHeight : normalHeight);
        auto& view = *area.getLoopsViewComponent();
        view.connectToEngine (player);
        view.createKeyComponents();
        area.getProgressBar()->connectToEngine (player);
        area.connectToEngine (*connector, player);

        const auto sine = writeSine();
        player.loadIntoLoops (sine, { 0, 2, 4, 5, 7, 12, 14, 16, 24, 26, 27, 60, 61, 62, 64 }, 30000);

        view.selectLoop (2);
        area.getOctaveSelector()->getSelectedViewOctaveParameter()->getValue()->setInt (pads && doubled ? 5 : 0);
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

juce::Image paintAreaPage (bool doubled, bool pads, float scale)
{
    AreaScene scene (doubled, pads);
    const int width = scene.area.getWidth() + 2 * margin, height = scene.area.getHeight() + 2 * margin + captionHeight;
    juce::Graphics* g = nullptr;
    std::unique_ptr<juce::Graphics> holder;
    auto page = startPage (width, height, scale, g, holder);
    drawCaption (*g, juce::String (pads ? "pads" : "keys") + (doubled ? ", double size" : ", normal size"),
             { margin, margin, width - 2 * margin, captionHeight });
    paintComponentAt (*g, scene.area, { margin, margin + captionHeight });
    holder.reset();
    return page;
}

juce::Image paintInspireAndGainPage (float scale)
{
    AreaScene scene (false, false);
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

const GalleryPageRegistration keysNormal { "key area keys", [] (float scale) { return paintAreaPage (false, false, scale); } };
const GalleryPageRegistration keysDouble { "key area keys double", [] (float scale) { return paintAreaPage (true, false, scale); } };
const GalleryPageRegistration padsNormal { "key area pads", [] (float scale) { return paintAreaPage (false, true, scale); } };
const GalleryPageRegistration padsDouble { "key area pads double", [] (float scale) { return paintAreaPage (true, true, scale); } };
const GalleryPageRegistration inspireAndGain { "key area inspire and gain", [] (float scale) { return paintInspireAndGainPage (scale); } };
} // namespace
