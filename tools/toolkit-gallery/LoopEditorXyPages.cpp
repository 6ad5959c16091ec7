// Gallery page "loop editor xy pages": the loop editor's own pages over a real engine with nothing
// loaded — time (rastered and free), pitch/formant with its fine slider, volume/pan,
// envelope (SINGLE and LOOP), reverse (both ways) and pitch correction, on and with its limit notice.

#include "GalleryPages.h"
#include "tools/engine-player/EnginePlayer.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/editors/WavelensComponent.h"
#include "gui/editors/XyModeEditors.h"
#include "settings/VelorinColours.h"
#include "settings/VelorinSettings.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

namespace
{
// Each page as large as the loop editor in the smallest window (its right half, 504 px).
constexpr int margin = 16, captionHeight = 22, side = 504, columns = 3;

/** A player and a connected loop editor on loop 0. */
struct PagesScene
{
    PagesScene()
    {
        useGalleryHome();
        player.getEngine().getEditLoopIndexParameter()->getValue()->setInt (0);
        screen.setSize (side, side);
        screen.getComponent().connectToEngine (*connector, player);
        settle();
    }

    ~PagesScene() { connector->disconnectAll(); }

    template <typename Page>
    Page* find()
    {
        for (auto* editor : screen.getComponent().getXyEditors())
            if (auto* found = dynamic_cast<Page*> (editor))
                return found;

        return nullptr;
    }

    kvoxControllableAPI::Parameter* parameter (const juce::String& path)
    {
        return player.getEngine().getControllable()->getParameter (path);
    }

    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    EnginePlayer player;
    WavelensScreen screen;
    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector { new kvoxControllableToolbox::ControllableComponentConnector() };
};

juce::Image paintPages (float scale)
{
    PagesScene scene;
    auto& editor = scene.screen.getComponent();
    const int cell = editor.getBounds().getIntersection (scene.screen.getLocalBounds()).getWidth();
    constexpr int cells = 10;
    const int rows = (cells + columns - 1) / columns;
    const int width = margin + columns * (cell + margin), height = margin + rows * (captionHeight + cell + margin);

    juce::Image picture (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true);
    juce::Graphics g (picture);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (VelorinColours::nearBlack));
    int index = 0;

    const auto show = [&] (XyModeEditor* page, const juce::String& caption, const std::function<void()>& prepare,
                           bool paintAtOnce = false) {
        editor.showEditors (page, nullptr);

        if (prepare)
            prepare();

        if (! paintAtOnce)
            PagesScene::settle();

        const int x = margin + (index % columns) * (cell + margin), y = margin + (index / columns) * (captionHeight + cell + margin);
        drawCaption (g, caption, { x, y, cell, captionHeight });
        paintComponentAt (g, editor, { x, y + captionHeight });
        ++index;
    };

    auto* time = scene.find<XyModeEditorTime>();
    show (time, "time, rastered", [&] { scene.parameter ("editLoop.freeMode")->getValue()->setBool (false); });
    show (time, "time, free (fine 1.01)", [&] {
        scene.parameter ("editLoop.resamplingRatio.fine")->getValue()->setFloat (1.01);
        scene.parameter ("editLoop.freeMode")->getValue()->setBool (true);
    });
    scene.parameter ("editLoop.resamplingRatio.fine")->getValue()->setFloat (1.0);

    auto* pitch = scene.find<XyModeEditorPitchFormant>();
    // The engine of an empty loop ends "adjusting" at once, so the page shows its resting orange.
    show (pitch, "pitch/formant, +7, formant 150%", [&] {
        scene.parameter ("editLoop.pitchSemitones.xyMode")->getValue()->setFloat (7.0);
        scene.parameter ("editLoop.formantFactor.xyMode")->getValue()->setFloat (1.5);
        scene.parameter ("editLoop.pitchSemitones.fine")->getValue()->setFloat (0.25);
        PagesScene::settle();
        scene.parameter ("editLoop.adjusting")->getValue()->setBool (true);
        scene.parameter ("editLoop.rendering")->getValue()->setBool (true);
    }, true);

    show (scene.find<XyModeEditorVolumePan>(), "volume/pan, L50% at -6 dB", [&] {
        scene.parameter ("editLoop.balance.xyMode")->getValue()->setFloat (-0.5);
        scene.parameter ("editLoop.gain.xyMode")->getValue()->setFloat (0.5);
    });

    auto* envelope = scene.find<XyModeEditorEnvelope>();
    show (envelope, "envelope, SINGLE", [&] {
        scene.parameter ("editLoop.envelopeAttack")->getValue()->setFloat (4410.0);
        scene.parameter ("editLoop.envelopeRelease")->getValue()->setFloat (22050.0);
        scene.parameter ("editLoop.loopingEnabled")->getValue()->setBool (false);
    });
    show (envelope, "envelope, LOOP", [&] { scene.parameter ("editLoop.loopingEnabled")->getValue()->setBool (true); });

    auto* reverse = scene.find<XyModeEditorReverse>();
    show (reverse, "reverse, forward", [&] { scene.parameter ("editLoop.globalReverse")->getValue()->setBool (false); });
    show (reverse, "reverse, reversed", [&] { scene.parameter ("editLoop.globalReverse")->getValue()->setBool (true); });

    auto* corvel = scene.find<XyModeEditorCorvel>();
    show (corvel, "pitch correction, on", [&] { scene.parameter ("editLoop.corvel.isEnabled")->getValue()->setBool (true); });
    scene.parameter ("editLoop.corvel.isEnabled")->getValue()->setBool (false);

    // Four other loops corrected at the default limit of 4: loop 0's page shows the notice.
    auto* settings = VelorinSettings::getInstance();
    const int limit = settings->maxCorvelInstanceCount.get();
    settings->maxCorvelInstanceCount.set (4);
    show (corvel, "pitch correction, limit reached", [&] {
        for (int loop = 1; loop <= 4; ++loop)
            scene.parameter ("loop" + juce::String (loop) + ".corvel.isEnabled")->getValue()->setBool (true);
        PagesScene::settle();
        corvel->updateOverlay();
    });

    for (int loop = 1; loop <= 4; ++loop)
        scene.parameter ("loop" + juce::String (loop) + ".corvel.isEnabled")->getValue()->setBool (false);

    settings->maxCorvelInstanceCount.set (limit);
    scene.parameter ("editLoop.adjusting")->getValue()->setBool (false);
    scene.parameter ("editLoop.rendering")->getValue()->setBool (false);
    PagesScene::settle();
    return picture;
}

GalleryPageRegistration loopEditorPages { "loop editor xy pages", std::function<juce::Image (float)> (paintPages) };
} // namespace
