// Gallery pages of the key assignment area: the area in keys and pads as a connected player's main
// component shows it in the smallest and the largest window, and the row with the INSPIRE button in
// its states (empty pool, ready, one frame of the working animation) and the master gain's pop-up
// slider, cut from the same connected player.

#include "GalleryPages.h"
#include "GalleryPlayerScene.h"
#include "GalleryActions.h"
#include "GalleryWindows.h"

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

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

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

/** The row of the key area holding the INSPIRE button and the master gain, cut from a connected
    player's main screen: the button in each of its states (empty pool, ready, a frame from the
    middle of the working animation's intro), then the gain's pop-up slider as a held press on the
    gain shows it, in its own window over the screen. */
juce::Image paintInspireAndGainPage (float scale)
{
    GalleryPlayerScene scene;
    openOnDesktop (scene);
    auto* area = scene.main->getKeyAssignmentArea();
    if (area == nullptr)
        return {};

    auto& main = *scene.main;
    auto& button = area->getInspireButton();
    auto& gain = *area->getGainLabel();
    const auto buttonBounds = main.getLocalArea (&button, button.getLocalBounds());
    const auto areaBounds = main.getLocalArea (area, area->getLocalBounds());
    auto strip = areaBounds.withY (buttonBounds.getY() - 40).withHeight (buttonBounds.getHeight() + 80).getIntersection (main.getLocalBounds());

    std::vector<std::pair<juce::String, juce::Image>> pictures;
    const auto cut = [&] (const std::vector<juce::Component*>& windows) {
        const auto whole = paintWithWindows (main, windows, scale);
        return whole.getClippedImage ((strip.toFloat() * scale).getSmallestIntegerContainer());
    };

    const std::pair<int, const char*> states[] = { { KeyAssignmentArea::inspirePoolEmpty, "INSPIRE: empty pool" },
                                                   { KeyAssignmentArea::inspireReady, "INSPIRE: ready" },
                                                   { KeyAssignmentArea::inspireWorking, "INSPIRE: working" } };
    for (const auto& [state, text] : states)
    {
        button.setCurrentState (state, false);

        if (state == KeyAssignmentArea::inspireWorking)
            for (int step = 0; step < 12; ++step)
                if (auto* animation = dynamic_cast<InspireAnimationState*> (button.getState (state)))
                    animation->advanceAnimation();

        pictures.emplace_back (text, cut ({}));
    }

    // The gain pop-up: a press held on the gain until the slider shows over it.
    setParameter (scene, "master.gainDb", -3.5);
    pump (40);
    if (auto* overlay = area->getGainOverlay())
    {
        DesktopWindows before;
        const auto press = pointerAt (gain, gain.getLocalBounds().getCentre().toFloat(), juce::ModifierKeys::leftButtonModifier);
        overlay->mouseDown (press);
        pump (SliderOverlay::holdMs + 150);
        pictures.emplace_back ("gain pop-up: a press held on the gain", cut (before.added()));
        overlay->mouseUp (press);
        pump (40);
    }

    const int width = strip.getWidth() + 2 * margin;
    const int height = margin + (int) pictures.size() * (captionHeight + strip.getHeight() + margin);
    juce::Graphics* g = nullptr;
    std::unique_ptr<juce::Graphics> holder;
    auto page = startPage (width, height, scale, g, holder);
    int y = margin;

    for (const auto& [text, picture] : pictures)
    {
        drawCaption (*g, text, { margin, y, strip.getWidth(), captionHeight });
        y += captionHeight;
        g->drawImage (picture, juce::Rectangle<int> (margin, y, strip.getWidth(), strip.getHeight()).toFloat());
        y += strip.getHeight() + margin;
    }

    holder.reset();
    return page;
}

const GalleryPageRegistration keysSmallest { "key area keys", [] (float scale) { return paintAreaPage (smallestWindow, false, scale); } };
const GalleryPageRegistration keysLargest { "key area keys at 1512", [] (float scale) { return paintAreaPage (largestWindow, false, scale); } };
const GalleryPageRegistration padsSmallest { "key area pads", [] (float scale) { return paintAreaPage (smallestWindow, true, scale); } };
const GalleryPageRegistration padsLargest { "key area pads at 1512", [] (float scale) { return paintAreaPage (largestWindow, true, scale); } };
const GalleryPageRegistration inspireAndGain { "key area inspire and gain", [] (float scale) { return paintInspireAndGainPage (scale); } };
} // namespace
