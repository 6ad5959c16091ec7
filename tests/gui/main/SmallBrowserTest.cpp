// The small browser's segments: addresses split into labels and paths, widths laid out, hovering,
// revealing a segment's address, and a load into the edit loop reaching the breadcrumb.

#include "tests/gui/GuiTestFixture.h"

#include "gui/main/LoopActions.h"
#include "gui/main/SmallBrowser.h"
#include "tests/common/TestSupport.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

using velorin::test::GuiTest;
using velorin::test::TestBank;
using velorin::test::TestMainComponent;
using velorin::test::pumpMessagesFor;
using velorin::test::pumpMessagesUntil;

namespace
{
// Builds a single left click at (2, 2) in the component's own coordinates, with the press at the
// same place and time, so it does not count as a drag.
juce::MouseEvent mouseAt (juce::Component& component)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> at (2.0f, 2.0f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, at, now, 1, false);
}

class SmallBrowserSegments : public GuiTest
{
protected:
    // Puts the browser into the main component without connecting it to the engine, so most tests
    // set the address themselves; only the breadcrumb test connects it.
    SmallBrowserSegments()
    {
        host().setSize (1512, 1009);
        host().addAndMakeVisible (browser);
        browser.setBounds (72, 6, 1091, 28);
    }

    ~SmallBrowserSegments() override
    {
        // The connections go while the browser still exists. The host belongs to the player in the
        // base fixture and outlives the browser, so the browser is taken out of it too.
        connector->disconnectAll();
        host().removeChildComponent (&browser);
    }

    TestMainComponent& host() { return player->getTestMainComponent(); }

    // This and the two helpers below read the segments from left to right, so one comparison
    // checks count, order and content together.
    juce::StringArray labels()
    {
        juce::StringArray texts;
        for (int i = 0; i < browser.getNumSegments(); ++i)
            texts.add (browser.getSegment (i)->getLabel());
        return texts;
    }

    juce::StringArray paths()
    {
        juce::StringArray texts;
        for (int i = 0; i < browser.getNumSegments(); ++i)
            texts.add (browser.getSegment (i)->getPath());
        return texts;
    }

    juce::Array<int> widths()
    {
        juce::Array<int> result;
        for (int i = 0; i < browser.getNumSegments(); ++i)
            result.add (browser.getSegment (i)->getWidth());
        return result;
    }

    /** Lets every running move reach its end. */
    void finishAnimations()
    {
        // A timeout marks the test as failed but lets it run on, so later checks still report what
        // they see.
        EXPECT_TRUE (pumpMessagesUntil ([this] { return ! browser.getAnimator().isAnimating(); }));
    }

    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector { new kvoxControllableToolbox::ControllableComponentConnector() };
    SmallBrowser browser;
};
} // namespace

TEST_F (SmallBrowserSegments, AnAddressBecomesOneSegmentPerPiece)
{
    struct Case
    {
        const char* address;
        juce::StringArray labels, paths;
    };

    // A label drops the "velorin:" prefix, and the last one also loses a single lower-case ".wav":
    // "Sample.WAV" stays whole and "a.wav.wav" becomes "a.wav". Each path is the address up to the
    // end of its piece, prefix included. An address without the prefix gets an empty first label
    // but keeps its path, and a double slash makes an empty piece whose path is "a/".
    const Case cases[] = {
        { "velorin:Bank/Folder/Loop.wav", { "Bank", "Folder", "Loop" },
          { "velorin:Bank", "velorin:Bank/Folder", "velorin:Bank/Folder/Loop.wav" } },
        { "velorin:Bank/Sample.WAV", { "Bank", "Sample.WAV" }, { "velorin:Bank", "velorin:Bank/Sample.WAV" } },
        { "velorin:B/a.wav.wav", { "B", "a.wav" }, { "velorin:B", "velorin:B/a.wav.wav" } },
        { "Bank/x.wav", { "", "x" }, { "Bank", "Bank/x.wav" } },
        { "a//b", { "", "", "b" }, { "a", "a/", "a//b" } },
        { "velorin:One.wav", { "One" }, { "velorin:One.wav" } },
    };

    for (const auto& c : cases)
    {
        browser.setPath (c.address);
        EXPECT_EQ (labels(), c.labels) << c.address;
        EXPECT_EQ (paths(), c.paths) << c.address;
        // After a new address the last segment is the expanded one.
        EXPECT_EQ (browser.getExpandedIndex(), c.labels.size() - 1) << c.address;
    }

    browser.setPath ("velorin:Bank/Folder/Loop.wav");
    browser.setPath ({});
    EXPECT_EQ (browser.getNumSegments(), 0) << "an empty slot shows no address";
    EXPECT_EQ (browser.getAddress(), "");
}

TEST_F (SmallBrowserSegments, LayoutGivesNaturalWidthsWhenTheyFitElseTheExpandedOneItsWidthAndTheLastTheRest)
{
    browser.setPath ("velorin:Velorin Test Bank/Loops with a long folder name/01bsa120_Groove_c_1.wav");
    finishAnimations();
    juce::Array<int> preferred;
    for (int i = 0; i < 3; ++i)
        preferred.add (browser.getSegment (i)->getPreferredWidth());

    const int sum = preferred[0] + preferred[1] + preferred[2];
    const int largest = juce::jmax (preferred[0], preferred[1], preferred[2]);
    // Forty pixels short of what the three need, so the natural widths can no longer be used.
    const int narrow = sum - 40;
    // The widest segment's width is set aside and the other two share what is left. With natural
    // widths 100, 200 and 150, narrow is 410 and share is (410 - 200) / 2 = 105. Hovering the
    // first then gives 100, 105, 205, the middle one 105, 200, 105, and the last or none 105, 105,
    // 200.
    const int share = (narrow - largest) / 2;

    struct Case
    {
        int width;
        int hovered; // segment index, -1 none
        juce::Array<int> expected;
    };

    const Case cases[] = {
        { sum + 1, 0, preferred },                                                     // all fit: hover changes nothing
        { narrow, 0, { preferred[0], share, narrow - preferred[0] - share } },         // first expanded
        { narrow, 1, { share, preferred[1], narrow - share - preferred[1] } },         // middle expanded
        { narrow, 2, { share, share, narrow - 2 * share } },                           // last takes the rest
        { narrow, -1, { share, share, narrow - 2 * share } },                          // none expanded
        { 1, 0, {} },                                                                   // narrower than anything
    };

    for (const auto& c : cases)
    {
        browser.setSize (c.width, 28);
        browser.setHoveredButton (c.hovered >= 0 ? browser.getSegment (c.hovered) : nullptr);
        // Width changes are animated, so the widths are read only once the moves have ended.
        finishAnimations();
        const auto got = widths();

        // At a width of 1 no exact widths are laid down; the checks below, no negative width and
        // no gap, still apply.
        if (c.width > 1)
        {
            EXPECT_EQ (got, c.expected) << c.width << " hovered " << c.hovered;
        }

        int x = 0;
        for (int i = 0; i < got.size(); ++i)
        {
            EXPECT_GE (got[i], 0) << c.width;
            // Each segment has to start where the one before it ended.
            EXPECT_EQ (browser.getSegment (i)->getX(), x) << c.width << " segment " << i;
            x += got[i];
        }
    }
}

TEST_F (SmallBrowserSegments, AfterALargerSizeStepEverySegmentGetsItsWidthAtTheNewHeight)
{
    // The window grows a step: the bar gets taller, its text larger. The widths are measured at
    // the bar's new height, not at the segments' old one, so nothing is cut where all fits.
    browser.setSize (2000, 18);
    browser.setPath ("velorin:Velorin Test Bank/Loops/01bsa120_Groove_c_1.wav");
    finishAnimations();
    // The width at the smaller height, kept to show below that the taller bar really asks for more
    // room.
    const int before = browser.getSegment (2)->getWidth();
    browser.setSize (2000, 28);
    finishAnimations();
    for (int i = 0; i < browser.getNumSegments(); ++i)
        EXPECT_EQ (browser.getSegment (i)->getWidth(), browser.getSegment (i)->getPreferredWidth()) << i;
    EXPECT_GT (browser.getSegment (2)->getWidth(), before);
}

TEST_F (SmallBrowserSegments, HoverExpandsASegmentLeavingReturnsToTheLastAndAPressRevealsItsAddress)
{
    browser.setPath ("velorin:Velorin Test Bank/Loops with a long folder name/01bsa120_Groove_c_1.wav");
    auto& folder = *browser.getSegment (1);
    const int folderWidth = folder.getPreferredWidth();
    int sum = 0;
    for (int i = 0; i < 3; ++i)
        sum += browser.getSegment (i)->getPreferredWidth();
    const int width = sum - 40;
    browser.setSize (width, 28);
    finishAnimations();
    // Hovering proves nothing unless the folder starts out cut short, so this has to hold first.
    ASSERT_LT (folder.getWidth(), folderWidth);

    folder.mouseEnter (mouseAt (folder));
    EXPECT_EQ (browser.getExpandedIndex(), 1);
    // The target is known as soon as the hover is handled, before the animation has moved
    // anything.
    EXPECT_EQ (browser.getAnimator().getComponentDestination (&folder).getWidth(), folderWidth);
    finishAnimations();
    EXPECT_EQ (folder.getWidth(), folderWidth);

    // The exit is given to the browser, not the segment, with its position converted to the
    // browser's coordinates.
    browser.mouseExit (mouseAt (folder).getEventRelativeTo (&browser));
    EXPECT_EQ (browser.getExpandedIndex(), 2);
    finishAnimations();
    EXPECT_LT (folder.getWidth(), folderWidth);
    EXPECT_EQ (browser.getSegment (2)->getRight(), width);

    folder.mouseDown (mouseAt (folder));
    // The press hands the host the folder's own path, without the file name that follows it in the
    // full address.
    EXPECT_EQ (host().itemsShownInBrowser, juce::StringArray ({ "velorin:Velorin Test Bank/Loops with a long folder name" }));
}

TEST_F (SmallBrowserSegments, ABankSampleLoadedIntoTheEditLoopShowsAsTheBreadcrumb)
{
    browser.connectToEngine (*connector, *player);
    parameter ("editLoopIndex").getValue()->setInt (4);
    parameter ("loop4.fileName").getValue()->setString (TestBank::url (2));
    ASSERT_TRUE (awaitLoopReady (4));

    // The loop being ready does not mean the breadcrumb has heard of it, so this waits for the
    // segments separately.
    EXPECT_TRUE (pumpMessagesUntil ([this] { return browser.getNumSegments() == 4; }));
    EXPECT_EQ (labels(), juce::StringArray ({ TestBank::title, "Loops", "Drums", "01drm120_Beat_1" }));
    EXPECT_EQ (paths()[3], TestBank::url (2));
    finishAnimations();
    EXPECT_EQ (browser.getSegment (0)->getX(), 0);
    EXPECT_GT (browser.getSegment (3)->getWidth(), 0);

    // Undoing a load into an empty slot empties the line; redoing it fills it again.
    auto& undo = player->getUndoManager();
    // A transaction of its own makes the undo below take back this load and nothing before it.
    undo.beginNewTransaction ("Load Sample");
    ASSERT_TRUE (undo.perform (new LoadSampleFromFileAction (engine(), 6, engine().getEditLoopIndexParameter(), TestBank::url (5), nullptr)));
    EXPECT_TRUE (pumpMessagesUntil ([this] { return paths().contains (TestBank::url (5)); }));
    ASSERT_TRUE (undo.undo());
    // Loop 4 still holds its sample, so an empty line also shows that the browser stays on slot 6
    // after the undo; going back to loop 4 would bring its four segments up again.
    EXPECT_TRUE (pumpMessagesUntil ([this] { return browser.getNumSegments() == 0; })) << "the slot is empty again";
    ASSERT_TRUE (undo.redo());
    EXPECT_TRUE (pumpMessagesUntil ([this] { return paths().contains (TestBank::url (5)); }));
}
