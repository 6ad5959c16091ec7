// Gallery pages "wavelens tabs" (the tab ring on the waveform, over an XY page and over a slice
// editor) and "wavelens slice editors" (every per-slice editor with 8 and with 64 slices, one with
// its value label), over a real engine whose edit loop holds a swelling sine.

#include "GalleryPages.h"
#include "tools/engine-player/EnginePlayer.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "gui/editors/SliceModeEditors.h"
#include "gui/editors/WavelensComponent.h"
#include "gui/editors/WavelensTabs.h"
#include "settings/VelorinColours.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

#include <cmath>

namespace
{
constexpr int margin = 16, captionHeight = 22;

/** One second of a 150 Hz sine under a swell. */
juce::File writeSwell() { return writeSwellingSine ("velorin-gallery-wavelens-editors.wav", 44100, 150.0f, 0.25f, 0.7f); }

/** A player whose loop 0 holds the swell and is in edit, and a connected loop editor screen. */
struct EditorScene
{
    explicit EditorScene (int side)
    {
        useGalleryHome();
        auto& engine = player.getEngine();
        auto* controllable = engine.getControllable();
        player.loadIntoLoops (sine, { 0 });

        engine.getEditLoopIndexParameter()->getValue()->setInt (0);
        controllable->getParameter ("loop0.loopSnapMode")->getValue()->setInt (8);
        screen.setSize (side, side);
        screen.getComponent().connectToEngine (*connector, player);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    ~EditorScene()
    {
        connector->disconnectAll();
        sine.deleteFile();
    }

    WavelensComponent& wavelens() { return screen.getComponent(); }

    WavelensTab* tab (const juce::String& label)
    {
        for (auto* t : wavelens().getTabs())
            if (t->getText() == label)
                return t;

        return nullptr;
    }

    void click (const juce::String& label)
    {
        if (auto* t = tab (label))
        {
            const auto at = t->getShapePath().getBounds().getCentre();
            t->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, t, t,
                                            juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false));
        }
    }

    const juce::File sine = writeSwell();
    EnginePlayer player;
    WavelensScreen screen;
    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector { new kvoxControllableToolbox::ControllableComponentConnector() };
};

juce::Image paintTabsPage (float scale)
{
    constexpr int side = 340, columns = 3;
    constexpr int width = margin + columns * (side + margin), height = margin + captionHeight + side + margin;
    EditorScene scene (side);

    juce::Image page (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true);
    juce::Graphics g (page);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (VelorinColours::nearBlack));

    const auto panel = [&] (int column, const juce::String& caption) {
        const int x = margin + column * (side + margin);
        drawCaption (g, caption, { x, margin, side, captionHeight });
        paintComponentAt (g, scene.screen, { x, margin + captionHeight });
    };

    panel (0, "waveform: WAVELENS active");
    scene.click ("PITCH");
    panel (1, "PITCH: its XY page, EDIT active");
    scene.click ("SEQUENCE");
    panel (2, "SEQUENCE: the pitch slices");
    return page;
}

/** Bar lengths along a wave, so every editor shows a varied ring. */
float patternAt (int slice, int count)
{
    return 0.2f + 0.75f * (0.5f + 0.5f * std::sin ((float) slice * juce::MathConstants<float>::twoPi * 2.0f / (float) count + 0.7f));
}

void fillSlices (SliceModeEditor& editor, int grid)
{
    editor.getSnapModeParameter()->getValue()->setInt (grid);
    auto* slices = editor.getSlicesParameter();
    double low = slices->getMinimum()->getFloat(), high = slices->getMaximum()->getFloat();
    const int count = slices->getValueList()->size();

    for (int i = 0; i < count; ++i)
    {
        float n = patternAt (i, count);
        editor.setSliceValue (i, editor.getNormalizer()->denormalise (n, low, high));
    }

    editor.refreshDisplayValues();
}

juce::Image paintSliceEditorsPage (float scale)
{
    // The editors take 0.84 of the component, which takes 0.935 of the screen.
    constexpr int screenSide = 250, columns = 4;
    EditorScene scene (screenSide);
    auto& editors = scene.wavelens().getSliceEditors();
    const int cell = editors.getFirst()->getWidth();
    const int rows = 2 * ((editors.size() + columns - 1) / columns);
    const int width = margin + columns * (cell + margin), height = margin + rows * (captionHeight + cell + margin);

    juce::Image page (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true);
    juce::Graphics g (page);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (VelorinColours::nearBlack));

    int index = 0;

    for (const int grid : { 8, 64 })
    {
        for (auto* editor : editors)
        {
            const int x = margin + (index % columns) * (cell + margin), y = margin + (index / columns) * (captionHeight + cell + margin);
            fillSlices (*editor, grid);
            editor->setVisible (true);

            const bool hovered = grid == 8 && editor->getParameterPath() == "editLoop.gain";

            if (hovered)
            {
                // The pointer on slice 1's cap shows its value.
                const double w = editor->getWidth(), outer = w * 0.83 / 2.0, inner = w * 0.12 / 2.0;
                const double angle = juce::MathConstants<double>::twoPi * 1.5 / 8.0;
                const double distance = inner + outer * 0.025 + editor->getDisplayValue (1) * (outer - inner);
                const juce::Point<float> at ((float) (w / 2 + distance * std::sin (angle)), (float) (w / 2 - distance * std::cos (angle)));
                editor->mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                     editor, editor, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false));
            }

            drawCaption (g, editor->getParameterPath().fromFirstOccurrenceOf (".", false, false) + ", 1/" + juce::String (grid)
                                + (hovered ? ", value label" : ""),
                         { x, y, cell, captionHeight });
            paintComponentAt (g, *editor, { x, y + captionHeight });
            editor->mouseExit (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                 editor, editor, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
            editor->setVisible (false);
            ++index;
        }
    }

    return page;
}

GalleryPageRegistration tabsPage { "wavelens tabs", std::function<juce::Image (float)> (paintTabsPage) };
GalleryPageRegistration sliceEditorsPage { "wavelens slice editors", std::function<juce::Image (float)> (paintSliceEditorsPage) };
} // namespace
