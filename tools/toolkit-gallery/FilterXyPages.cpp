// Gallery pages of the loop editor's CUTOFF page, chosen by its tab in a connected player's main
// screen over the gallery's bank, with the filter type, cutoff and resonance a user sets: low-pass
// at 2 kHz and q 1, band-pass asked for q 4 (the page holds it at its most, 3), and the filter off.

#include "GalleryActions.h"
#include "GalleryPages.h"

#include "gui/editors/WavelensComponent.h"
#include "gui/shell/VelorinMainComponent.h"

namespace
{
juce::Image paintFilterPage (const char* type, double q, float scale)
{
    auto& scene = loopEditorScene();
    keepPlaying (scene, { 0 }, false);
    showEditorPage (scene.main->getWavelensScreen()->getComponent(), "CUTOFF");
    setParameter (scene, "editLoop.filterType", juce::String (type));
    setParameter (scene, "editLoop.filterSlope", juce::String ("24dB"));
    setParameter (scene, "editLoop.filterFrequency.xyMode", 2000.0);
    setParameter (scene, "editLoop.filterQ.xyMode", q);
    awaitReady (scene);
    return paintLoopEditor (scene, scale);
}

GalleryPageRegistration lowPage { "filter xy page", "loop editor", [] (float scale) { return paintFilterPage ("Low", 1.0, scale); } };
GalleryPageRegistration bandPage { "filter xy page band", "loop editor", [] (float scale) { return paintFilterPage ("Band", 4.0, scale); } };
GalleryPageRegistration offPage { "filter xy page off", "loop editor", [] (float scale) { return paintFilterPage ("Off", 1.0, scale); } };
} // namespace
