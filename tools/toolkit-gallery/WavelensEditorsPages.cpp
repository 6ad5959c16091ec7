// Gallery pages of the loop editor's tab ring and per-slice editors in a connected player's main
// screen over the gallery's bank: the ring with the pointer over a tab, the pitch slices after
// PITCH and SEQUENCE, and the slice editors of volume (its value label under the pointer), pitch,
// cutoff and reverse, each reached by a click on its tab and SEQUENCE, slices set along a wave.

#include "GalleryActions.h"
#include "GalleryPages.h"

#include "gui/editors/SliceModeEditors.h"
#include "gui/editors/WavelensComponent.h"
#include "gui/editors/WavelensTabs.h"
#include "gui/shell/VelorinMainComponent.h"

#include <cmath>

namespace
{
WavelensComponent& editorOf (GalleryPlayerScene& scene)
{
    return scene.main->getWavelensScreen()->getComponent();
}

/** The waveform page with the pointer over the CUTOFF tab. */
juce::Image paintTabsPage (float scale)
{
    auto& scene = loopEditorScene();
    auto& editor = editorOf (scene);
    keepPlaying (scene, { 0 }, false);
    showEditorPage (editor, {});

    WavelensTab* hovered = nullptr;
    for (auto* tab : editor.getTabs())
        if (tab->getText() == "CUTOFF")
            hovered = tab;

    if (hovered != nullptr)
        hovered->mouseEnter (pointerAt (*hovered, hovered->getShapePath().getBounds().getCentre()));

    auto picture = paintLoopEditor (scene, scale);

    if (hovered != nullptr)
        hovered->mouseExit (pointerAt (*hovered, {}));

    return picture;
}

/** Bar lengths along a wave, so every editor shows a varied ring. */
float patternAt (int slice, int count)
{
    return 0.2f + 0.75f * (0.5f + 0.5f * std::sin ((float) slice * juce::MathConstants<float>::twoPi * 2.0f / (float) count + 0.7f));
}

/** The slice editor of the tab, reached by the tab and SEQUENCE, its grid and slices set. */
juce::Image paintSliceEditor (const char* tab, int grid, bool valueLabel, float scale)
{
    auto& scene = loopEditorScene();
    auto& wavelens = editorOf (scene);
    keepPlaying (scene, { 0 }, false);
    showEditorPage (wavelens, tab, true);
    awaitReady (scene);

    auto* editor = wavelens.getCurrentSliceEditor();
    if (editor == nullptr)
        return paintLoopEditor (scene, scale);

    editor->getSnapModeParameter()->getValue()->setInt (grid);
    auto* slices = editor->getSlicesParameter();
    double low = slices->getMinimum()->getFloat(), high = slices->getMaximum()->getFloat();
    const int count = slices->getValueList()->size();

    for (int i = 0; i < count; ++i)
    {
        // A reverse slice is either played backwards or not.
        float n = juce::String (tab) == "REVERSE" ? (patternAt (i, count) > 0.6f ? 1.0f : 0.0f) : patternAt (i, count);
        editor->setSliceValue (i, editor->getNormalizer()->denormalise (n, low, high));
    }

    editor->refreshDisplayValues();
    awaitReady (scene);

    if (valueLabel)
    {
        // The pointer on slice 1's cap shows its value.
        const double w = editor->getWidth(), outer = w * 0.83 / 2.0, inner = w * 0.12 / 2.0;
        const double angle = juce::MathConstants<double>::twoPi * 1.5 / grid;
        const double distance = inner + outer * 0.025 + editor->getDisplayValue (1) * (outer - inner);
        editor->mouseMove (pointerAt (*editor, { (float) (w / 2 + distance * std::sin (angle)), (float) (w / 2 - distance * std::cos (angle)) }));
    }

    auto picture = paintLoopEditor (scene, scale);

    if (valueLabel)
        editor->mouseExit (pointerAt (*editor, {}));

    return picture;
}

GalleryPageRegistration tabsPage { "wavelens tabs", "loop editor", paintTabsPage };
GalleryPageRegistration sequencePage { "wavelens tabs sequence", "loop editor",
                                       [] (float scale) { return paintSliceEditor ("PITCH", 16, false, scale); } };
GalleryPageRegistration volumeSlicesPage { "wavelens slice editors", "loop editor",
                                           [] (float scale) { return paintSliceEditor ("VOLUME", 8, true, scale); } };
GalleryPageRegistration cutoffSlicesPage { "wavelens slice editor cutoff", "loop editor",
                                           [] (float scale) { return paintSliceEditor ("CUTOFF", 64, false, scale); } };
GalleryPageRegistration reverseSlicesPage { "wavelens slice editor reverse", "loop editor",
                                            [] (float scale) { return paintSliceEditor ("REVERSE", 8, false, scale); } };
} // namespace
