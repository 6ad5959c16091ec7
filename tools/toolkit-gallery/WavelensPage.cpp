// Gallery page "wavelens screen": the loop editor's waveform page in a connected player's main
// screen over the gallery's bank, loop 0 playing with a range set and the 1/8 snap grid, its play
// cursor where the rendered output has taken it.

#include "GalleryActions.h"
#include "GalleryPages.h"

#include "gui/editors/WavelensComponent.h"
#include "gui/shell/VelorinMainComponent.h"

namespace
{
juce::Image paintWavelensPage (float scale)
{
    auto& scene = loopEditorScene();
    showEditorPage (scene.main->getWavelensScreen()->getComponent(), {});
    setParameter (scene, "loop0.loopSnapMode", 8);
    setParameter (scene, "loop0.nextBeginLoop", 0.125);
    setParameter (scene, "loop0.nextLoopLength", 0.625);
    // Half a second into the range.
    keepPlaying (scene, { 0 }, true, 45);
    return paintLoopEditor (scene, scale);
}

GalleryPageRegistration wavelensPage { "wavelens screen", "loop editor", paintWavelensPage };
} // namespace
