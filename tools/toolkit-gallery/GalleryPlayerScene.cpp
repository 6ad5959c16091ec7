/*
 * Builds a real player and its main component and brings them to a state that can be pictured. The
 * usual path is constructor, fillWithBank, connect, then revealFirstLoopInBrowser or settle, with
 * the picture taken from `main` afterwards. Messages are handled here while a method runs the
 * dispatch loop, so these calls belong on the message thread. The shared parameter queues start
 * before the player and stop after it, and teardown releases each object before the one it points
 * into.
 */
#include "GalleryPlayerScene.h"
#include "tools/engine-player/LibraryGenerator.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/browser/BrowserFolderContainer.h"
#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/main/SmallBrowser.h"
#include "gui/main/TopBarComponent.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "params/ParameterTypes.h"

#include <cstdlib>

#include <unistd.h>

#include <X11/Xlib.h>

WindowManagerAtoms::WindowManagerAtoms()
{
    // A null name makes Xlib read DISPLAY. When no server answers, the result is null and both the
    // names and the later close are skipped.
    auto* connection = XOpenDisplay (nullptr);
    display = connection;

    // False for the last argument makes the server create a name it lacks; with True it would just
    // answer None.
    if (connection != nullptr)
        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (connection, name, False);
}

WindowManagerAtoms::~WindowManagerAtoms()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

// The process id in the name means repeated calls in one process give the same folder.
juce::File galleryHome()
{
    // One per process: gallery runs side by side (the tests) keep out of each other's library.
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velorin-gallery-home-" + juce::String ((int) getpid()));
}

GalleryPlayerScene::GalleryPlayerScene (const juce::File& home)
{
    // Folder and HOME come before the player, since whatever its construction reads from HOME must
    // already lead here. HOME stays changed after the scene is gone.
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
        kvoxControllableLib::SharedParameterType (i)->startAsyncUpdates();

    player = new VelorinPlayerInstance (true);
    main.reset (player->getVelorinMainComponent());
    connector = new VelorinComponentConnector (player.get());
}

GalleryPlayerScene::~GalleryPlayerScene()
{
    // The command target was given a bare pointer to the player, so it goes first. The connector
    // then lets go of the components while they still exist.
    commands = nullptr;
    connector->disconnectAll();
    connector = nullptr;
    main = nullptr;
    player = nullptr;
    // Gives messages posted during the teardown 20 ms to run while the parameter queues are still
    // going.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
        kvoxControllableLib::SharedParameterType (i)->stopAsyncUpdates();
}

// The size is set first, so the tree is laid out before its components are connected.
void GalleryPlayerScene::connect (int width, int height)
{
    main->setSize (width, height);
    connector->connectComponentTree (getEngine().getControllable(), main.get());
}

namespace
{
constexpr const char* galleryBankTitle = "Velorin Gallery Bank";
constexpr int galleryBankSamples = 24, galleryBankSamplesPerFolder = 8;
// One bar is 4 beats of 0.6 s, or 2.4 s, and 2.4 × 44100 = 105840 frames.
constexpr int galleryBankFrames = 105840; // a bar at the samples' 100 bpm, so the waveforms have a shape
} // namespace

juce::String GalleryPlayerScene::bankSampleUrl (int index)
{
    return juce::String ("velorin:") + galleryBankTitle + "/" + LibraryGenerator::samplePath (index, galleryBankSamplesPerFolder);
}

juce::File GalleryPlayerScene::defaultBanksFolder()
{
    // Where a user keeps them, so the sound-bank page shows "~/Velorin Soundbanks/…".
    return galleryHome().getChildFile ("Velorin Soundbanks");
}

bool GalleryPlayerScene::fillWithBank (int numLoops, const juce::File& banksFolder)
{
    auto& library = *player->libraryDatabase;
    const auto archive = LibraryGenerator::cachedBank (banksFolder, galleryBankTitle, galleryBankSamples, galleryBankSamplesPerFolder,
                                                       galleryBankFrames);

    // A library that already holds the title skips the import, so a second scene on the same home
    // does not add the bank twice. Without an archive the import is skipped too, and the lookup at
    // the end reports it.
    if (library.getSoundbankByTitle (galleryBankTitle) == nullptr && archive.existsAsFile())
        library.addSoundbankWithProgress (archive.getFullPathName());
    library.rebuildLibrary();

    auto& engine = getEngine();
    juce::Array<int> loops;

    for (int i = 0; i < numLoops; ++i)
    {
        // Loop i takes sample 3i, so four loops get samples 0, 3, 6 and 9. With 24 samples
        // numLoops can go up to 8, whose last loop takes sample 21.
        engine.getControllable()->getParameter ("loop" + juce::String (i) + ".fileName")->getValue()->setString (bankSampleUrl (i * 3));
        loops.add (i);
    }

    const bool ready = awaitLoopsReady (engine, loops);

    if (auto* editLoop = engine.getEditLoopIndexParameter())
        editLoop->getValue()->setInt (0);

    return ready && library.getSoundbankByTitle (galleryBankTitle) != nullptr;
}

void GalleryPlayerScene::revealFirstLoopInBrowser()
{
    // Sample 0 is the one fillWithBank gave to loop 0.
    if (auto* browser = main->getBrowserScreen())
        browser->getListArea().getContainer().showItem (bankSampleUrl (0));
    settle();
}

void GalleryPlayerScene::settle()
{
    // Both components are looked up anew on each call, and a missing one counts as standing still.
    const auto moving = [this] {
        auto* topBar = main->getTopBar();
        auto* browser = main->getBrowserScreen();
        return (topBar != nullptr && topBar->getSmallBrowser().getAnimator().isAnimating())
               || (browser != nullptr && browser->getListArea().getContainer().getAnimator().isAnimating());
    };

    // What the last changes posted runs first; then the moves (250 ms at most) run to their end.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    // Polls in steps of 20 ms and gives up quietly after 2 s. Without the 100 ms before it, a move
    // still waiting in a posted message would not have begun and the loop would end at once.
    for (int waited = 0; waited < 2000 && moving(); waited += 20)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

void GalleryPlayerScene::renderAudio (int blocks)
{
    constexpr int blockSize = 512;
    auto* output = getEngine().getAudioSource();

    // Preparing once lets later calls carry on from where the last one stopped.
    if (! audioPrepared)
    {
        output->prepareToPlay (blockSize, 44100.0);
        audioPrepared = true;
    }

    juce::AudioBuffer<float> block (2, blockSize);

    // Each block is about 11.6 ms of sound (512 / 44100). The samples are dropped; what counts is
    // that the engine moves on.
    for (int b = 0; b < blocks; ++b)
    {
        block.clear();
        output->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
}

void GalleryPlayerScene::addCommands()
{
    // A second call keeps the existing target.
    if (commands == nullptr)
        commands = std::make_unique<MainApplicationCommandTarget> (nullptr, player.get());
}
