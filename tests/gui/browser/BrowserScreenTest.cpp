/*
 * Drives a BrowserScreen held by a test main component and checks its layout, its sideways drag,
 * its two saved switches and the listeners it leaves on the engine's parameters. The tests act
 * through bounds, mouse events and the browser-only parameter, then read the result from the child
 * areas, the calls the host recorded or the engine. connect() matters for the order: the lists get
 * their place only at the first change after it. A test that destroys the screen takes it out of
 * the host first. The last test leaves the screen aside and checks the import of a generated bank.
 */
#include "tests/gui/browser/BrowserTestFixture.h"

#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/browser/LibraryFilterArea.h"
#include "params/XmlStateSerializer.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/MouseEvents.h"
#include "tools/engine-player/LibraryGenerator.h"

namespace velorin::test
{
namespace
{
using Screen = BrowserTest;

// One size and mode of the screen with the bounds expected for its four areas, in the screen's
// coordinates.
struct LayoutCase
{
    int width, height;
    bool browserOnly;
    juce::Rectangle<int> filter, sync, list, prelisten;
};
} // namespace

TEST_F (Screen, StacksTheAreasInFixedSharesOfItsHeight)
{
    connect();
    setBrowserOnly (true); // the first case then lays the lists out through a change

    const LayoutCase cases[] = {
        // 5.45 % of 600 is 33 per bar, a gap of 2 and 499 pixels of lists, one pixel short of the width.
        { 500, 600, false, { 0, 0, 500, 33 }, { 0, 35, 500, 33 }, { 0, 68, 499, 499 }, { 0, 567, 500, 33 } },
        { 500, 600, true, { 0, 0, 500, 33 }, { 0, 35, 500, 33 }, { 0, 68, 500, 499 }, { 0, 567, 500, 33 } },
        { 500, 0, false, { 0, 0, 500, 0 }, { 0, 0, 500, 0 }, { 0, 0, 499, 0 }, { 0, 0, 500, 0 } },
        // The bars round to nothing and the gap takes both pixels.
        { 500, 2, false, { 0, 0, 500, 0 }, { 0, 2, 500, 0 }, { 0, 2, 499, 0 }, { 0, 2, 500, 0 } },
        { 500, 10, false, { 0, 0, 500, 1 }, { 0, 3, 500, 1 }, { 0, 4, 499, 5 }, { 0, 9, 500, 1 } },
        { 1, 600, false, { 0, 0, 1, 33 }, { 0, 35, 1, 33 }, { 0, 68, 0, 499 }, { 0, 567, 1, 33 } },
        { 1, 600, true, { 0, 0, 1, 33 }, { 0, 35, 1, 33 }, { 0, 68, 1, 499 }, { 0, 567, 1, 33 } },
    };

    // In the 10 pixel case 5.45 % is 0.545, which rounds to 1 per bar. Three bars and the gap of 2
    // take 5 pixels, so the lists get the other 5 from y = 4 and the prelisten bar starts at 9.
    for (const auto& c : cases)
    {
        setBrowserOnly (c.browserOnly);
        screen->setBounds (0, 0, c.width, c.height);
        const auto label = juce::String (c.width) + " x " + juce::String (c.height) + (c.browserOnly ? " alone" : "");
        EXPECT_EQ (screen->getFilterArea().getBounds(), c.filter) << label;
        EXPECT_EQ (screen->getSyncArea().getBounds(), c.sync) << label;
        EXPECT_EQ (screen->getListArea().getBounds(), c.list) << label;
        EXPECT_EQ (screen->getPrelistenArea().getBounds(), c.prelisten) << label;
    }
}

TEST_F (Screen, PlacesTheListsOnlyOnceConnectedAndFollowsBrowserOnlyMode)
{
    screen->setBounds (0, 0, 400, 600);
    // The bars are placed by setBounds alone; only the lists wait for the connection.
    EXPECT_EQ (screen->getSyncArea().getBounds(), juce::Rectangle<int> (0, 35, 400, 33));
    EXPECT_TRUE (screen->getListArea().getBounds().isEmpty()) << "unplaced until connected";

    connect();
    EXPECT_TRUE (screen->getListArea().getBounds().isEmpty()) << "placed at the next change";

    // No setBounds follows here: the change of the parameter lays the screen out by itself, and
    // the lists give up one pixel of width again when the mode goes off.
    setBrowserOnly (true);
    EXPECT_EQ (screen->getListArea().getBounds(), juce::Rectangle<int> (0, 68, 400, 499));
    setBrowserOnly (false);
    EXPECT_EQ (screen->getListArea().getBounds(), juce::Rectangle<int> (0, 68, 399, 499));

    // The prelisten area comes first among the children and takes the focus order 15.
    EXPECT_EQ (screen->getChildComponent (0), &screen->getPrelistenArea());
    EXPECT_EQ (screen->getPrelistenArea().getExplicitFocusOrder(), 15);
}

TEST_F (Screen, ASidewaysDragOfMoreThanTenPixelsShowsTheLoopEditor)
{
    connect();
    // Starts with bit 1 alone, so that switching bit 0 on gives the 3 expected after the loop.
    host().screenMode = 2;

    // Only the horizontal distance counts, in either direction: 80 pixels downwards do nothing,
    // and 10.4 sideways is still not more than ten, while 11 is.
    const struct
    {
        float dx, dy;
        bool shows;
    } drags[] = { { 10.0f, 0.0f, false }, { -10.0f, 0.0f, false }, { 0.0f, 80.0f, false }, { 10.4f, 30.0f, false },
                  { 11.0f, 0.0f, true },  { -11.0f, 0.0f, true } };

    for (const auto& drag : drags)
    {
        // Cleared for each drag, so the single recorded call must come from this one. The mode
        // bits stay as they are from drag to drag.
        host().screenModes.clear();
        const juce::Point<float> start (200.0f, 300.0f);
        screen->mouseDrag (mouseDragAt (*screen, start, start + juce::Point<float> (drag.dx, drag.dy)));

        if (drag.shows)
        {
            ASSERT_EQ (host().screenModes.size(), 1u) << drag.dx;
            EXPECT_EQ (host().screenModes[0].bit, 0);
            EXPECT_TRUE (host().screenModes[0].on);
        }
        else
        {
            EXPECT_TRUE (host().screenModes.empty()) << drag.dx << ", " << drag.dy;
        }
    }

    EXPECT_EQ (host().screenMode, 3) << "the loop editor beside the browser";

    // Without a main component among the parents nothing happens.
    host().removeChildComponent (screen.get());
    host().screenModes.clear();
    // A drag of 50 pixels, far enough to count, so the missing parent is the only reason that
    // nothing is recorded.
    screen->mouseDrag (mouseDragAt (*screen, { 100.0f, 100.0f }, { 150.0f, 100.0f }));
    EXPECT_TRUE (host().screenModes.empty());
}

TEST_F (Screen, TheSwitchesAreSavedWithTheEngineStateAndOff)
{
    auto* controllable = engine().getControllable();

    for (auto* name : { "InspireSelectionOnOff", "ShowAliasNamesOnOff" })
    {
        auto* switchParameter = controllable->getParameter (name);
        ASSERT_NE (switchParameter, nullptr) << name;
        EXPECT_FALSE (switchParameter->getValue()->getBool()) << name;
        EXPECT_FALSE (switchParameter->isTransient()) << name;
        switchParameter->getValue()->setBool (true);
    }

    // The screen hands out the very objects the engine finds by name, so a change on either side
    // is the same change.
    EXPECT_EQ (controllable->getParameter ("InspireSelectionOnOff"), screen->getInspireSelectionOnOffParameter());
    EXPECT_EQ (controllable->getParameter ("ShowAliasNamesOnOff"), screen->getShowAliasNamesOnOffParameter());

    const auto state = kvoxControllableToolbox::createControllableStateXml (controllable);

    // Both switches go off between saving and restoring; a true value afterwards can therefore
    // only come from the saved state.
    for (auto* name : { "InspireSelectionOnOff", "ShowAliasNamesOnOff" })
        controllable->getParameter (name)->getValue()->setBool (false);

    kvoxControllableToolbox::restoreControllableStateFromXml (controllable, state);

    for (auto* name : { "InspireSelectionOnOff", "ShowAliasNamesOnOff" })
        EXPECT_TRUE (controllable->getParameter (name)->getValue()->getBool()) << name << " restored";

    // The switches outlive the screen in the dispatcher.
    host().removeChildComponent (screen.get());
    screen.reset();
    EXPECT_NE (controllable->getParameter ("ShowAliasNamesOnOff"), nullptr);
}

TEST_F (Screen, DestructionLeavesNoListenerBehind)
{
    // Never connected: nothing was listened to, and destruction touches nothing.
    host().removeChildComponent (screen.get());
    screen.reset();
    EXPECT_FALSE (browserOnlyMode.def->hasListeners());
    EXPECT_FALSE (browserOnlyMode.get());

    // The second screen is built over the same engine, so its listeners would show up on the same
    // parameter the first one left untouched.
    screen = std::make_unique<BrowserScreen> (engine());
    host().addAndMakeVisible (*screen);
    connect();
    EXPECT_TRUE (browserOnlyMode.def->hasListeners());

    // The connections are undone while the screen still exists. The parameters belong to the
    // engine and outlive it, which lets the checks below look for leftover listeners.
    connector->disconnectAll();
    host().removeChildComponent (screen.get());
    screen.reset();
    EXPECT_FALSE (browserOnlyMode.def->hasListeners());
    EXPECT_FALSE (parameter ("ShowAliasNamesOnOff").hasListeners());
}

TEST_F (Screen, FindsItselfAmongTheParentsOfItsAreas)
{
    // The search climbs from a button nested in the sync area as well as from a direct child, and
    // answers null for null.
    EXPECT_EQ (BrowserScreen::findParentBrowserScreen (&screen->getSyncArea().getTempoButton()), screen.get());
    EXPECT_EQ (BrowserScreen::findParentBrowserScreen (&screen->getListArea()), screen.get());
    EXPECT_EQ (BrowserScreen::findParentBrowserScreen (screen.get()), nullptr) << "parents only";
    EXPECT_EQ (BrowserScreen::findParentBrowserScreen (nullptr), nullptr);
}

TEST_F (Screen, TheGeneratedBankImportsWithEverySample)
{
    constexpr int numSamples = 250, perFolder = 100;
    ASSERT_TRUE (importGeneratedBank (numSamples, perFolder));

    // With 100 samples per folder, 99 is the last of the first folder, 100 the first of the second
    // and 249 the last of the bank.
    for (int index : { 0, 99, 100, 249 })
        EXPECT_NE (library().createSampleForUrl (generatedUrl (index)), nullptr) << generatedUrl (index);

    EXPECT_EQ (library().createSampleForUrl (generatedUrl (numSamples)), nullptr);
    EXPECT_EQ (LibraryGenerator::sampleFileName (0), "01drm100_A_1.wav");
    // Index 250 lies past the imported bank but still has a path, as naming needs no import: 250 /
    // 100 = 2 full folders precede it, so it falls into the third.
    EXPECT_EQ (LibraryGenerator::samplePath (250, perFolder), "Loops/Folder 003/53drm100_JQ_1.wav");
}

} // namespace velorin::test
