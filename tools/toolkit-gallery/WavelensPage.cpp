// Gallery page "wavelens screen": the loop editor over a real engine whose edit loop holds a
// swelling sine, with a requested range, the 1/8 snap grid and the play cursor of a playing loop.

#include "GalleryPages.h"
#include "tools/engine-player/EnginePlayer.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "gui/editors/WavelensComponent.h"
#include "params/ParameterTypes.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr int screenWidth = 560, screenHeight = 520;

/** Two seconds of a 110 Hz sine under a swell that rises and falls twice. */
juce::File writeSwell() { return writeSwellingSine ("velorin-gallery-wavelens.wav", 88200, 110.0f, 0.2f, 0.75f); }

juce::Image paintWavelensPage (float scale)
{
    useGalleryHome();

    EnginePlayer player;
    auto& engine = player.getEngine();
    auto* controllable = engine.getControllable();
    const auto set = [controllable] (const juce::String& path, double value) {
        if (auto* parameter = controllable->getParameter (path))
            parameter->getValue()->setFloat (value);
    };

    const auto sine = writeSwell();
    player.loadIntoLoops (sine, { 0 });

    engine.getEditLoopIndexParameter()->getValue()->setInt (0);
    controllable->getParameter ("loop0.loopSnapMode")->getValue()->setInt (8);
    set ("loop0.nextLoopLength", 0.625);
    set ("loop0.nextBeginLoop", 0.125);
    controllable->getParameter ("loop0.playing")->getValue()->setBool (true);
    set ("loop0.currentTime", 0.4);

    WavelensScreen screen;
    screen.setSize (screenWidth, screenHeight);
    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector (new kvoxControllableToolbox::ControllableComponentConnector());
    screen.getComponent().connectToEngine (*connector, player);

    // On screen for a moment, so the cursor's timer draws the hand at the position.
    screen.addToDesktop (0);
    screen.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (120);
    screen.getComponent().updateWaveformImage();

    juce::Image page (juce::Image::ARGB, juce::roundToInt (screenWidth * scale), juce::roundToInt (screenHeight * scale), true);
    {
        juce::Graphics g (page);
        g.addTransform (juce::AffineTransform::scale (scale));
        screen.paintEntireComponent (g, true);
    }

    screen.removeFromDesktop();
    connector->disconnectAll();
    controllable->getParameter ("loop0.playing")->getValue()->setBool (false);
    sine.deleteFile();
    return page;
}

GalleryPageRegistration wavelensPage { "wavelens screen", std::function<juce::Image (float)> (paintWavelensPage) };
} // namespace
