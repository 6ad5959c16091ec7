// Gallery pages of the loop editor's own pages, each chosen by a click on its tab in a connected
// player's main screen over the gallery's bank, with the values a user sets on them: time
// (rastered and free), pitch/formant, volume/pan, envelope (SINGLE and LOOP) and reverse (both
// ways). The pitch-correction pages are in CorvelPages.cpp.

#include "GalleryActions.h"
#include "GalleryPages.h"

#include "gui/editors/WavelensComponent.h"
#include "gui/shell/VelorinMainComponent.h"

#include <utility>
#include <vector>

namespace
{
using Settings = std::vector<std::pair<const char*, juce::var>>;

/** The loop editor with the tab's page chosen and the values set (loop 0 rendered again where
    they change its sound). */
juce::Image paintPage (const char* tab, const Settings& settings, float scale)
{
    auto& scene = loopEditorScene();
    keepPlaying (scene, { 0 }, false);
    showEditorPage (scene.main->getWavelensScreen()->getComponent(), tab);

    for (const auto& [path, value] : settings)
        setParameter (scene, path, value);

    awaitReady (scene);
    return paintLoopEditor (scene, scale);
}

struct Page
{
    const char* name;
    const char* tab;
    Settings settings;
};

const std::vector<Page> pages {
    { "loop editor time", "TIME", { { "editLoop.resamplingRatio.fine", 1.0 }, { "editLoop.freeMode", false } } },
    { "loop editor time free", "TIME", { { "editLoop.resamplingRatio.fine", 1.01 }, { "editLoop.freeMode", true } } },
    { "loop editor pitch formant", "PITCH",
      { { "editLoop.pitchSemitones.xyMode", 7.0 }, { "editLoop.formantFactor.xyMode", 1.5 }, { "editLoop.pitchSemitones.fine", 0.25 } } },
    { "loop editor volume pan", "VOLUME", { { "editLoop.balance.xyMode", -0.5 }, { "editLoop.gain.xyMode", 0.5 } } },
    { "loop editor envelope single", "ENVELOPE",
      { { "editLoop.envelopeAttack", 4410.0 }, { "editLoop.envelopeRelease", 22050.0 }, { "editLoop.loopingEnabled", false } } },
    { "loop editor envelope loop", "ENVELOPE",
      { { "editLoop.envelopeAttack", 4410.0 }, { "editLoop.envelopeRelease", 22050.0 }, { "editLoop.loopingEnabled", true } } },
    { "loop editor reverse", "REVERSE", { { "editLoop.globalReverse", false } } },
    { "loop editor reversed", "REVERSE", { { "editLoop.globalReverse", true } } },
};

const auto registrations = [] {
    std::vector<std::unique_ptr<GalleryPageRegistration>> made;
    for (const auto& page : pages)
        made.push_back (std::make_unique<GalleryPageRegistration> (
            page.name, "loop editor", [&page] (float scale) { return paintPage (page.tab, page.settings, scale); }));
    return made;
}();
} // namespace
