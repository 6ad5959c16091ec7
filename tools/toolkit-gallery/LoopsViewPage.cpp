// Gallery page "loops view": the keys in two rows of 36 and in one row of 72 (solo/mute strips,
// loop info line, outlines of several selected, a soloed and a muted key), the pads 6 and 12 per
// row, the drop overlay over an empty row, the job progress bar at 40 % and both texts of the
// export drag source; over a real engine whose loops hold a generated sine.

#include "GalleryPages.h"
#include "tools/engine-player/EnginePlayer.h"

#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/SamplePreparationThread.h"
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoop.h"
#include "audio/engine/VelorinLoopMixer.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "gui/main/ExportDragSource.h"
#include "gui/main/JobQueueProgressBar.h"
#include "gui/main/LoopsViewComponent.h"
#include "library/frontend/ProgressTask.h"
#include "params/ParameterTypes.h"
#include "settings/VelorinColours.h"
#include "ui/assets/VelorinFonts.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr int margin = 20, captionHeight = 26, viewWidth = 1512, viewHeight = 212, gap = 16;

juce::File writeSine()
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velorin-gallery-loops-sine.wav");
    constexpr int frames = 44100;
    return writeStereoWav (file, frames, [&] (int i) {
            const float value = 0.6f * std::sin (juce::MathConstants<float>::twoPi * 330.0f * (float) i / 44100.0f);
        return value;
    });
}

kvoxControllableAPI::Parameter& parameterOf (VelorinEngine& engine, const juce::String& path)
{
    return *engine.getControllable()->getParameter (path);
}

juce::Image paintLoopsViewPage (float scale)
{
    useGalleryHome();

    EnginePlayer player;
    auto& engine = player.getEngine();
    LoopsViewComponent view;
    view.setBounds (0, 0, viewWidth, viewHeight);
    view.connectToEngine (player);

    const auto sine = writeSine();
    juce::Array<int> loaded;

    for (int i = 0; i < 72; ++i)
        if (i % 5 != 4)
            loaded.add (i);

    player.loadIntoLoops (sine, loaded, 20000);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (60);

    constexpr int rows = 6;
    constexpr int width = 2 * margin + viewWidth, height = 2 * margin + rows * (captionHeight + viewHeight + gap);
    juce::Image page (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true);
    juce::Graphics g (page);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (VelorinColours::charcoal));
    int y = margin;

    const auto panel = [&] (const juce::String& text, juce::Component& component, int x = margin) {
        drawCaption (g, text, { x, y, viewWidth, captionHeight });
        g.setColour (juce::Colour (VelorinColours::darkerGrey));
        g.fillRect (juce::Rectangle<int> (x, y + captionHeight, component.getWidth(), component.getHeight()));
        paintComponentAt (g, component, { x, y + captionHeight });
    };

    // Keys, two rows of 36: three selected keys outlined, a soloed and a muted one.
    engine.getEditLoopIndexParameter()->getValue()->setInt (7);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
    view.selectLoop (7);
    view.addToSelection (9, false, false, false);
    view.addToSelection (10, false, false, false);
    engine.getLoopMixer()->setLoopSoloed (14, true);
    engine.getLoopMixer()->setLoopMuted (40, true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
    view.resized();
    panel ("keys, 2 rows of 36: G1, A1, A#1 selected (white outlines), D2 soloed, E4 muted", view);
    y += captionHeight + viewHeight + gap;

    // Keys, one row of 72 with solo/mute strips and the loop info line.
    parameterOf (engine, "loop7.fileName").getValue()->setString ("velorin:Velorin Gallery Bank/Loops/Bass/01bsa120_Groove_c_1.wav");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
    view.setNumRows (0, 1);
    view.setNumLoopsPerRow (0, 72);
    panel ("keys, 1 row of 72: solo/mute strips, loop info", view);
    y += captionHeight + viewHeight + gap;

    // Pads, 6 and 12 per row.
    view.clearSelection();
    view.setViewMode (1);
    view.setNumLoopsPerRow (1, 6);
    view.setOffset (1, 12);
    panel ("pads, 6 per row (offset 12)", view);
    y += captionHeight + viewHeight + gap;

    view.setNumLoopsPerRow (1, 12);
    view.setOffset (1, 0);
    panel ("pads, 12 per row", view);
    y += captionHeight + viewHeight + gap;

    // The drop overlay over an empty row.
    for (int i = 60; i < 72; ++i)
        parameterOf (engine, "loop" + juce::String (i) + ".fileName").getValue()->setString ({});

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    view.setOffset (1, 60);
    panel ("info overlay: pads 60 to 71 empty", view);
    y += captionHeight + viewHeight + gap;

    // The progress bar at 40 % and the export drag source's two texts.
    JobQueueProgressBar bar;
    bar.setSize (400, 14);
    bar.connectToEngine (player);
    auto progress = engine.getSampleManager()->getPreparationThread()->getJobQueueProgressParameter();
    progress->getMaximum()->setInt (100);
    progress->getValue()->setInt (40);
    panel ("job progress 40 %", bar);

    ExportDragSource source;
    source.setSize (160, 44);
    source.setEngine (engine);
    panel ("export drag source", source, margin + 460);

    HeadlessTaskRunner runner;
    const ScopedTaskRunner scopedRunner (runner);
    engine.getEditLoopIndexParameter()->getValue()->setInt (8);
    source.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &source,
                                        &source, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
    panel ("after a click", source, margin + 660);

    if (auto* task = source.getTask())
        juce::File (task->getBouncedFile()).deleteFile();

    progress->getMaximum()->setInt (1);
    progress->getValue()->setInt (1);
    sine.deleteFile();
    return page;
}

const GalleryPageRegistration loopsViewPage { "loops view", std::function<juce::Image (float)> (paintLoopsViewPage) };
} // namespace
