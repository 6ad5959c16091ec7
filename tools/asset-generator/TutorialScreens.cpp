/*
 * Builds three tutorial pages by painting a live main component and measuring where its parts sit.
 * paintTutorialScreens fills a temporary scene with a bank, connects it and passes the same
 * component to the three page builders in turn. Each builder takes a settled snapshot, then turns
 * component bounds into page coordinates for its spots and notes. The browser page has to come
 * last, because it changes the screen mode the other two rely on. Waiting is done by running the
 * message loop, so all of it belongs on the message thread.
 */
#include "TutorialScreens.h"

#include "tools/toolkit-gallery/GalleryPlayerScene.h"

#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/browser/LibraryFilterArea.h"
#include "gui/editors/WavelensComponent.h"
#include "gui/editors/WavelensTabs.h"
#include "gui/main/KeyAssignmentArea.h"
#include "gui/main/LoopsViewComponent.h"

namespace
{
constexpr int screenWidth = 1512;
// Page pixels per screen pixel. The casts keep this from being an integer division, which would
// drop any fraction.
constexpr float scale = (float) ArtworkPainter::tutorialPageWidth / (float) screenWidth;
constexpr int screenHeight = ArtworkPainter::tutorialPageHeight * screenWidth / ArtworkPainter::tutorialPageWidth;

// Timers and posted updates run only while messages are dispatched, so a plain sleep here would
// leave the screen unchanged.
void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

/** The component's bounds on the page. */
juce::Rectangle<float> onPage (VelorinMainComponent& main, juce::Component& component)
{
    return main.getLocalArea (&component, component.getLocalBounds()).toFloat() * scale;
}

// The point is in the component's own coordinates, not the main component's.
juce::Point<float> onPage (VelorinMainComponent& main, juce::Component& component, juce::Point<float> point)
{
    return main.getLocalPoint (&component, point) * scale;
}

juce::Image paintAtPageSize (VelorinMainComponent& main)
{
    // Starts out cleared, and the software type keeps the pixels in main memory, where two
    // pictures can be compared.
    juce::Image image (juce::Image::ARGB, ArtworkPainter::tutorialPageWidth, ArtworkPainter::tutorialPageHeight, true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    main.paintEntireComponent (g, true);
    return image;
}

/** The screen once it has settled: painted until a picture is the same as the one before (what
    eases in, such as the small browser's widths, has come to rest). */
juce::Image snapshot (VelorinMainComponent& main)
{
    auto picture = paintAtPageSize (main);

    // At most 100 rounds of 60 ms, about six seconds. A screen that never comes to rest is no
    // failure: the latest picture is returned.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        pump (60);
        auto next = paintAtPageSize (main);

        if (ArtworkPainter::samePixels (picture, next))
            break;

        picture = std::move (next);
    }

    return picture;
}

TutorialScreen keysAndPads (VelorinMainComponent& main)
{
    auto& area = *main.getKeyAssignmentArea();

    TutorialScreen page;
    page.title = "KEYS AND PADS";
    page.titleAt = { 120.0f, 290.0f };
    page.screen = snapshot (main);

    // Measured after the snapshot, once the layout has come to rest, so that the spots lie where
    // the picture shows the components.
    const auto keys = onPage (main, *area.getLoopsViewComponent());
    const auto keysOrPads = onPage (main, *area.getPadKeySwitch());
    const auto inspire = onPage (main, area.getInspireButton());
    page.spots = { keys, keysOrPads, inspire };

    // A point in the leftmost 4 % of the slots, at half their height: slots that start at x 100
    // and are 2000 wide give x 180.
    const auto firstSlot = keys.getTopLeft().translated (keys.getWidth() * 0.04f, keys.getHeight() * 0.5f);
    // The first point of a note lies on the control, the second is offset from it in page pixels.
    // MIDI notes 36 to 107 make 107 - 36 + 1 = 72, one for each slot.
    page.notes = {
        { firstSlot, { keys.getX() + 200.0f, keys.getY() - 300.0f }, "PLAY A LOOP",
          "72 slots, C1 to B6: click one, or play MIDI notes 36 to 107" },
        { keysOrPads.getCentre(), { keysOrPads.getX() - 560.0f, keysOrPads.getY() - 620.0f }, "KEYS OR PADS",
          "Show the slots as keys or as pads" },
        { inspire.getCentre(), { inspire.getX() - 200.0f, inspire.getY() - 940.0f }, "INSPIRE",
          "New samples of the same instrument for the selected loops" },
    };
    return page;
}

TutorialScreen loopEditor (VelorinMainComponent& main)
{
    auto& wavelens = main.getWavelensScreen()->getComponent();

    TutorialScreen page;
    page.title = "LOOP EDITOR";
    page.titleAt = { 120.0f, 290.0f };
    page.screen = snapshot (main);

    const auto editor = onPage (main, *main.getWavelensScreen());
    page.spots = { editor };

    // Finds a tab by the exact text it shows and points at the middle of its lettering rather than
    // of its component. Without a match the note points at the editor's centre, so a renamed tab
    // needs its new text here too.
    const auto tabAt = [&] (const juce::String& text) {
        for (auto* tab : wavelens.getTabs())
            if (tab->getText() == text)
                return onPage (main, *tab, tab->getTextPath().getBounds().getCentre());
        return editor.getCentre();
    };

    // The waveform's beat on the left of the ring (a quarter of the loop before its end).
    const float side = (float) juce::jmin (wavelens.getWidth(), wavelens.getHeight());
    // The offset follows the shorter side, so it stays on the ring whatever the component's shape:
    // 800 by 600 gives a side of 600 and the point (400 - 120, 300) = (280, 300).
    const auto waveform = onPage (main, wavelens, { wavelens.getWidth() * 0.5f - side * 0.2f, wavelens.getHeight() * 0.5f });

    page.notes = {
        { tabAt ("PITCH"), { 180.0f, editor.getY() + 520.0f }, "PARAMETERS", "Pick one on the ring to shape the loop" },
        { waveform, { 180.0f, editor.getY() + 860.0f }, "WAVEFORM", "The edit loop as a ring, with its range and play cursor" },
        { tabAt ("RESET ALL"), { 180.0f, editor.getY() + 1200.0f }, "RESET", "One parameter or all back to their defaults" },
    };
    return page;
}

TutorialScreen libraryBrowser (VelorinMainComponent& main, GalleryPlayerScene& scene)
{
    // The mode is not set back afterwards. The pump lets the change take effect before the first
    // loop is revealed in the browser.
    main.setScreenMode (0, false);
    pump (100);
    scene.revealFirstLoopInBrowser();
    auto& browser = *main.getBrowserScreen();

    TutorialScreen page;
    page.title = "LIBRARY BROWSER";
    page.screen = snapshot (main);

    const auto filters = onPage (main, browser.getFilterArea());
    const auto list = onPage (main, browser.getListArea());
    const auto prelisten = onPage (main, browser.getPrelistenArea());
    page.spots = { filters, list, prelisten };
    // Placed below the prelisten bar, so unlike the other pages' fixed titles it has to wait for
    // the measurements.
    page.titleAt = { 120.0f, prelisten.getBottom() + 200.0f };

    page.notes = {
        { filters.getTopLeft().translated (260.0f, filters.getHeight() * 0.5f), { filters.getX() + 200.0f, list.getY() + 840.0f },
          "FILTER", "Narrow the library by bank, genre, instrument, key and tempo, or search" },
        { list.getTopLeft().translated (list.getWidth() * 0.6f, 24.0f), { list.getX() + 1000.0f, list.getY() + 420.0f }, "RESULTS",
          "Banks, folders and samples: drag a sample onto a slot" },
        { prelisten.getCentre().withX (prelisten.getX() + prelisten.getWidth() * 0.46f), { prelisten.getX() + 1500.0f, prelisten.getY() - 200.0f },
          "PRELISTEN",
          "Hear a sample in time before you load it" },
    };
    return page;
}
} // namespace

bool paintTutorialScreens (const juce::File& workFolder, std::array<TutorialScreen, ArtworkPainter::numTutorialPages>& pages)
{
    // Only picks a name that is not taken yet, so deleting the folder at the end cannot remove
    // something that was there before.
    const auto folder = workFolder.getNonexistentChildFile ("velorin-tutorial-screens", {}, false);
    bool filled = false;
    {
        // The scene lives in this inner block so that it is destroyed, and done with its files,
        // before the folder is deleted.
        GalleryPlayerScene scene (folder.getChildFile ("home"));
        filled = scene.fillWithBank (4, folder.getChildFile ("banks"));

        if (filled)
        {
            scene.connect (screenWidth, screenHeight);
            pump (100);

            // Read only after connect and a short run of the message loop, since the page builders
            // need a component that is laid out.
            auto& main = *scene.main;
            pages[0] = keysAndPads (main);
            pages[1] = loopEditor (main);
            pages[2] = libraryBrowser (main, scene);
        }
    }
    folder.deleteRecursively();
    return filled;
}
