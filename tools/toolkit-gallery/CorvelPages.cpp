// Gallery pages of the loop editor's pitch-correction page, chosen by its CORVEL tab in a connected
// player's main screen over the gallery's bank: the pitch matrix with the identity map, with
// "minor", glowing from the chroma the engine finds while loop 0 plays, the settings tab, the page
// switched off, and the notice when every pitch-correction instance is in use by other loops.

#include "GalleryActions.h"
#include "GalleryPages.h"

#include "gui/editors/CorvelTabView.h"
#include "gui/editors/WavelensComponent.h"
#include "gui/editors/XyModeEditors.h"
#include "gui/shell/VelorinMainComponent.h"
#include "settings/VelorinSettings.h"

#include <vector>

namespace
{
struct Setup
{
    std::vector<int> mapPoints;
    bool enabled = true;
    bool playing = false;
    int tab = 0;
    /** Loops 1 … 4 corrected at the limit of 4, so loop 0 cannot switch it on. */
    bool othersAtLimit = false;
};

juce::Image paintCorvelPage (const Setup& setup, float scale)
{
    auto& scene = loopEditorScene();
    auto& editor = scene.main->getWavelensScreen()->getComponent();
    VelorinSettings::getInstance()->maxCorvelInstanceCount.set (4);

    // The engine refuses a fifth: loop 0 is switched off before the others go on.
    if (setup.othersAtLimit)
        setParameter (scene, "editLoop.corvel.isEnabled", false);

    for (int loop = 1; loop <= 4; ++loop)
        setParameter (scene, "loop" + juce::String (loop) + ".corvel.isEnabled", setup.othersAtLimit);

    for (int i = 0; i < (int) setup.mapPoints.size(); ++i)
        setParameter (scene, "editLoop.corvel.mapPoint" + juce::String (i), setup.mapPoints[(size_t) i]);

    setParameter (scene, "editLoop.corvel.rootPitch", 9);
    keepPlaying (scene, { 0 }, false);
    showEditorPage (editor, "CORVEL");

    CorvelComponents::CorvelTabView* view = nullptr;
    for (auto* page : editor.getXyEditors())
        if (auto* corvel = dynamic_cast<XyModeEditorCorvel*> (page))
            view = &corvel->getTabView();

    if (view != nullptr)
    {
        // The on and off buttons and the tabs, clicked.
        if (! setup.othersAtLimit)
            (setup.enabled ? view->getOnButton() : view->getOffButton()).triggerClick();

        if (auto* tab = view->getTabs().getTabButton (setup.tab))
            tab->triggerClick();
    }

    scene.settle();

    // Half a second of loop 0 playing: the engine's chroma lights the matrix.
    if (setup.playing)
        keepPlaying (scene, { 0 }, true, 45);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (setup.playing ? 250 : 30); // the glow's timer
    return paintLoopEditor (scene, scale);
}

std::vector<int> identity()
{
    std::vector<int> points;
    for (int i = 0; i < 12; ++i)
        points.push_back (i);
    return points;
}

const std::vector<int> minor { 0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 10, 10 };

GalleryPageRegistration identityPage { "corvel matrix identity", "loop editor", [] (float s) { return paintCorvelPage ({ identity() }, s); } };
GalleryPageRegistration minorPage { "corvel matrix minor", "loop editor", [] (float s) { return paintCorvelPage ({ minor }, s); } };
GalleryPageRegistration glowingPage { "corvel matrix glowing", "loop editor", [] (float s) { return paintCorvelPage ({ minor, true, true }, s); } };
GalleryPageRegistration settingsPage { "corvel settings", "loop editor", [] (float s) { return paintCorvelPage ({ minor, true, false, 1 }, s); } };
GalleryPageRegistration offPage { "corvel off", "loop editor", [] (float s) { return paintCorvelPage ({ minor, false }, s); } };
GalleryPageRegistration noticePage { "corvel notice", "loop editor",
                                     [] (float s) { return paintCorvelPage ({ minor, false, false, 0, true }, s); } };
} // namespace
