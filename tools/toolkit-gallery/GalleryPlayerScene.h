#pragma once

#include "gui/shell/MainApplicationCommandTarget.h"
#include "gui/shell/VelorinComponentConnector.h"
#include "gui/shell/VelorinMainComponent.h"
#include "gui/shell/VelorinPlayerInstance.h"
#include "tools/engine-player/EnginePlayer.h"

/** Windows that the pages open (alerts, the tooltip window): the framework only looks up the
    window-manager atoms, and a private X server without a window manager has none, so they are
    made first, on a connection that stays open while this object lives (a server forgets its atoms
    when its last client goes). Made before the framework starts and kept until it has shut down. */
class WindowManagerAtoms
{
public:
    WindowManagerAtoms();
    ~WindowManagerAtoms();

private:
    void* display = nullptr;
};

/** The gallery's home folder in the temporary folder, so that the engine's preferences stay out
    of the user's own: one per process, which removes it when it is done. */
juce::File galleryHome();

/** A real player with its main component and component connector, for the pages that picture the
    whole screen or an area inside it: HOME pointed at the home folder, the shared parameter queues
    running while it lives, and on destruction the connector released before the screen and the
    screen before the player. Connect with `connect` once the engine holds what the page shows. */
struct GalleryPlayerScene
{
    explicit GalleryPlayerScene (const juce::File& home = galleryHome());
    ~GalleryPlayerScene();

    VelorinEngine& getEngine() { return *player->engine; }

    /** Sizes the main component and connects its tree to the engine. */
    void connect (int width, int height);

    /** Imports the gallery's generated bank into the player's library (once per home; the archive
        is kept in the banks folder) and loads its first samples into loops 0 … numLoops - 1,
        waiting until they are ready, so the screens show the product as a user sees it with a
        bank installed; false when the bank could not be made or a loop was not ready in time. */
    bool fillWithBank (int numLoops, const juce::File& banksFolder = defaultBanksFolder());

    /** Shows the sample of loop 0 in the browser's columns (after connect), then settles. */
    void revealFirstLoopInBrowser();

    /** Runs the messages posted so far, then waits until the address line's segments and the
        browser's columns have stopped moving, so a picture shows them where they stop. */
    void settle();

    /** The library address of the generated bank's sample. */
    static juce::String bankSampleUrl (int index);

    static juce::File defaultBanksFolder();

    /** Registers the player's menu commands, as the standalone window does (no device manager), so
        its menus list them and they run. */
    void addCommands();

    /** Renders blocks of the engine's output at the bank's rate, as a sound card would ask for them
        (prepared on the first call), messages run between them, so loops that play move on. */
    void renderAudio (int blocks);

    VelorinPlayerInstance::Ptr player;
    std::unique_ptr<VelorinMainComponent> main;
    VelorinComponentConnector::Ptr connector;

private:
    std::unique_ptr<MainApplicationCommandTarget> commands;
    bool audioPrepared = false;
};
