// Gallery pages of the loops view in a connected player's main screen over the gallery's bank, the
// slots in their states (keyAreaScene): "loops view" (keys, the samples' preparation under way
// with its progress bar at 40 %) and "loops view pads empty" (pads of an octave without loops,
// chosen in the octave selector, under the info overlay that asks for samples).

#include "GalleryActions.h"
#include "GalleryPages.h"

#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/SamplePreparationThread.h"
#include "audio/engine/VelorinEngine.h"
#include "gui/main/KeyAssignmentArea.h"
#include "gui/main/OctaveSelector.h"
#include "gui/shell/VelorinMainComponent.h"
#include "params/ParameterTypes.h"
#include "settings/VelorinColours.h"

namespace
{
/** The key area at the octave, with the preparation progress at the share (none below 0). */
juce::Image paintArea (bool pads, int octave, int progressPercent, float scale)
{
    auto& scene = keyAreaScene();
    showPads (scene, pads);
    auto& area = *scene.main->getKeyAssignmentArea();

    if (auto* octaves = area.getOctaveSelector())
        octaves->getSelectedViewOctaveParameter()->getValue()->setInt (octave);

    // The progress as the preparation thread publishes it.
    auto progress = scene.getEngine().getSampleManager()->getPreparationThread()->getJobQueueProgressParameter();
    progress->getMaximum()->setInt (progressPercent >= 0 ? 100 : 1);
    progress->getValue()->setInt (progressPercent >= 0 ? progressPercent : 1);
    scene.settle();

    auto picture = paintComponentImage (area, scale, juce::Colour (VelorinColours::nearBlack));
    progress->getMaximum()->setInt (1);
    progress->getValue()->setInt (1);

    if (auto* octaves = area.getOctaveSelector())
        octaves->getSelectedViewOctaveParameter()->getValue()->setInt (0);

    scene.settle();
    return picture;
}

const GalleryPageRegistration keysPage { "loops view", "key area", [] (float scale) { return paintArea (false, 0, 40, scale); } };
const GalleryPageRegistration emptyPadsPage { "loops view pads empty", "key area", [] (float scale) { return paintArea (true, 2, -1, scale); } };
} // namespace
