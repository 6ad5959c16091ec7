// Gallery pages of the main screen's slots in a connected player over the gallery's bank: "loop
// slots" (the first octave's keys side by side in their states: the edit loop and another
// playing, one loaded, one soloed, one muted, one reversed, two more selected, the rest empty),
// "loop slots pads" (the same in pads, switched by the keys/pads button), and "corvel limit
// warning" (the overlay over the main screen that a drop on a key shows when pitch correction is
// on for prelistening and every instance is in use). The loops view's other states are in
// LoopsViewPage.cpp.

#include "GalleryActions.h"
#include "GalleryPages.h"

#include "audio/engine/VelorinLoopMixer.h"
#include "gui/main/BaseLoopComponent.h"
#include "gui/main/KeyAssignmentArea.h"
#include "gui/main/LoopsViewComponent.h"
#include "gui/main/OctaveSelector.h"
#include "gui/shell/VelorinMainComponent.h"
#include "settings/VelorinColours.h"
#include "settings/VelorinSettings.h"

namespace
{
juce::Image paintSlots (bool pads, float scale)
{
    auto& scene = keyAreaScene();
    showPads (scene, pads);
    return paintComponentImage (*scene.main->getKeyAssignmentArea(), scale, juce::Colour (VelorinColours::nearBlack));
}

/** The warning over the main screen, shown as a drop on a key shows it when pitch correction is
    on for prelistening and every instance is in use (the gallery bank's samples are all drum
    loops, which are never corrected, so no drop of theirs reaches the limit). */
juce::Image paintCorvelLimitWarning (float scale)
{
    auto& scene = keyAreaScene();
    showPads (scene, false);
    scene.main->showOverlay (BaseLoopComponent::createCorvelLimitWarning (scene.main->getOverlayManager()),
                             BaseLoopComponent::corvelLimitWarningFlags, false);
    scene.settle();
    return paintComponentImage (*scene.main, scale);
}

const GalleryPageRegistration keysPage { "loop slots", "key area", [] (float scale) { return paintSlots (false, scale); } };
const GalleryPageRegistration padsPage { "loop slots pads", "key area", [] (float scale) { return paintSlots (true, scale); } };
const GalleryPageRegistration corvelLimitWarningPage { "corvel limit warning", "key area", paintCorvelLimitWarning };
} // namespace
