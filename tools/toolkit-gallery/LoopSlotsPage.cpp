// Gallery pages "loop slots" (keys, pads and solo/mute letters in each of their states, over a
// real engine whose loops hold a generated sine) and "corvel limit warning" (the overlay a drop
// shows when pitch correction was refused for loops).

#include "GalleryPages.h"
#include "tools/engine-player/EnginePlayer.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoopMixer.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "gui/main/LoopSlotComponents.h"
#include "gui/main/LoopsViewComponent.h"
#include "params/ParameterTypes.h"
#include "settings/VelorinColours.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/toolkit/layout/OverlayManager.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr int margin = 20, captionHeight = 34, keyWidth = 44, keyHeight = 150, padWidth = 110, padHeight = 140, gap = 12;

/** A two-second stereo sine with a swell, so the waveform ring has a shape. */
juce::File writeSine()
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velorin-gallery-sine.wav");
    constexpr int frames = 88200;
    return writeStereoWav (file, frames, [&] (int i) {
            const float rise = (float) i / frames; // grows towards the end, so reversing shows
            const float swell = 0.15f + 0.8f * rise * std::abs (std::sin (juce::MathConstants<float>::pi * 3.0f * rise));
            const float value = swell * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / 44100.0f);
        return value;
    });
}

void setFlag (VelorinEngine& engine, const juce::String& path, bool value)
{
    if (auto* parameter = engine.getControllable()->getParameter (path))
        parameter->getValue()->setBool (value);
}

juce::Image paintLoopSlotsPage (float scale)
{
    useGalleryHome();

    EnginePlayer player;
    auto& engine = player.getEngine();
    LoopsViewComponent view;
    view.connectToEngine (player);
    view.selectLoop (60);

    const auto sine = writeSine();
    player.loadIntoLoops (sine, { 12, 13, 24, 25, 36, 37, 38, 39, 40, 41, 42, 43, 44 });

    constexpr int width = 2 * margin + 8 * (padWidth + gap), height = 2 * margin + 3 * captionHeight + keyHeight + padHeight + 60 + 2 * gap;
    juce::Image page (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true);
    juce::Graphics g (page);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (VelorinColours::charcoal));

    // Keys: white (C) and black (C#) in the four states of their colour.
    setFlag (engine, "loop24.playing", true);
    setFlag (engine, "loop25.playing", true);
    const std::pair<int, const char*> keys[] = { { 0, "C1 empty" },    { 1, "C#1 empty" },   { 12, "C2 loaded" }, { 13, "C#2 loaded" },
                                                 { 24, "C3 playing" }, { 25, "C#3 playing" }, { 36, "C4 edit loop" }, { 37, "C#4 edit loop" } };
    int x = margin, y = margin + captionHeight;

    for (const auto& [index, text] : keys)
    {
        auto& key = *view.getKeys()[index];
        key.setSize (keyWidth, keyHeight);
        engine.getEditLoopIndexParameter()->getValue()->setInt (index >= 36 ? index : 60);
        drawCaption (g, text, { x - 20, y - captionHeight, keyWidth + 40, captionHeight }, 12.0f, juce::Justification::centredTop, 2);
        paintComponentAt (g, key, { x, y });
        x += padWidth + gap;
    }

    // Pads: empty, loaded, edit loop, selected, drop-highlighted, soloed, muted, reversed.
    view.setViewMode (1);
    engine.getEditLoopIndexParameter()->getValue()->setInt (39);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (60); // the view selects the edit loop
    view.addToSelection (40, false, false, false);
    engine.getLoopMixer()->setLoopSoloed (42, true);
    engine.getLoopMixer()->setLoopMuted (43, true);
    setFlag (engine, "loop44.globalReverse", true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (60);

    const std::pair<int, const char*> pads[] = { { 2, "empty" },     { 38, "loaded" }, { 39, "edit loop" }, { 40, "selected" },
                                                 { 41, "drop target" }, { 42, "soloed" }, { 43, "muted" },     { 44, "reversed" } };
    x = margin;
    y += keyHeight + gap + captionHeight;

    for (const auto& [index, text] : pads)
    {
        auto& pad = *view.getPads()[index];
        pad.setSize (padWidth, padHeight);

        if (index == 41)
            pad.highlightSlots (1, true, 0);

        while (pad.updateVarCache()) {}
        pad.updateImage();
        drawCaption (g, text, { x, y - captionHeight, padWidth, captionHeight }, 12.0f, juce::Justification::centredTop, 2);
        paintComponentAt (g, pad, { x, y });
        x += padWidth + gap;
    }

    // Solo/mute letters above a key: neither, soloed, muted.
    x = margin;
    y += padHeight + gap + captionHeight;
    const std::pair<int, const char*> letters[] = { { 50, "solo/mute off" }, { 42, "soloed" }, { 43, "muted" } };

    for (const auto& [index, text] : letters)
    {
        auto& control = *view.getSoloMuteComponents()[index];
        control.setSize (keyWidth, 60);
        drawCaption (g, text, { x - 30, y - captionHeight, keyWidth + 60, captionHeight }, 12.0f, juce::Justification::centredTop, 2);
        g.setColour (juce::Colour (VelorinColours::darkerGrey));
        g.fillRect (x, y, keyWidth, 60);
        paintComponentAt (g, control, { x, y });
        x += padWidth + gap;
    }

    sine.deleteFile();
    return page;
}

/** A window-sized stand-in for the main screen with the warning shown over it. */
juce::Image paintCorvelLimitWarningPage (float scale)
{
    constexpr int width = 900, height = 500;
    juce::Component screen;
    screen.setSize (width, height);

    auto overlay = quelmar::OverlayManager::create();
    quelmar::OverlayManager::show (*overlay, &screen, true);
    overlay->getLayoutComponent().setBounds (screen.getLocalBounds());

    if (auto* content = quelmar::OverlayManager::getContent (*overlay))
        content->addChild (BaseLoopComponent::createCorvelLimitWarning (*overlay));

    juce::Image page (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true);
    juce::Graphics g (page);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (VelorinColours::darkGrey));
    screen.paintEntireComponent (g, true);
    quelmar::OverlayManager::hide (*overlay, true);
    return page;
}

const GalleryPageRegistration loopSlotsPage { "loop slots", std::function<juce::Image (float)> (paintLoopSlotsPage) };
const GalleryPageRegistration corvelLimitWarningPage { "corvel limit warning",
                                                       std::function<juce::Image (float)> (paintCorvelLimitWarningPage) };
} // namespace
