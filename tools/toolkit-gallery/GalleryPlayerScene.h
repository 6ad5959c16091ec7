#pragma once

#include "gui/shell/VelorinComponentConnector.h"
#include "gui/shell/VelorinMainComponent.h"
#include "gui/shell/VelorinPlayerInstance.h"

/** A real player with its main component and component connector, for the pages that picture the
    whole screen or an area inside it: the gallery's home folder, the shared parameter queues
    running while it lives, and on destruction the connector released before the screen and the
    screen before the player. Connect with `connect` once the engine holds what the page shows. */
struct GalleryPlayerScene
{
    GalleryPlayerScene();
    ~GalleryPlayerScene();

    VelorinEngine& getEngine() { return *player->engine; }

    /** Sizes the main component and connects its tree to the engine. */
    void connect (int width, int height);

    /** Imports the gallery's generated bank into the player's library (once per gallery home) and
        loads its first samples into loops 0 … numLoops - 1, waiting until they are ready, so the
        screens show the product as a user sees it with a bank installed. */
    void fillWithBank (int numLoops);

    /** Shows the sample of loop 0 in the browser's columns (after connect). */
    void revealFirstLoopInBrowser();

    /** The library address of the generated bank's sample. */
    static juce::String bankSampleUrl (int index);

    VelorinPlayerInstance::Ptr player;
    std::unique_ptr<VelorinMainComponent> main;
    VelorinComponentConnector::Ptr connector;
};
