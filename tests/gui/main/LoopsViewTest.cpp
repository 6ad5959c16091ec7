/*
 * Drives a LoopsViewComponent inside the host component of a test player and checks it from
 * outside: bounds and visibility, pixels of snapshots, command names and flags, undo texts and
 * parameter values. The fixture connects the view to the engine, builds its keys and makes it the
 * first command target, so commands reach it through the command manager. Helpers load samples by
 * writing the file name parameters, and tests then select loops, invoke a command and read the
 * same parameters back. Changes that arrive through the message loop are waited for by pumping
 * messages. Two plain tests check the static outline geometry without a player.
 */
#include "gui/main/KeyContextMenu.h"
#include "gui/main/LoopInfoComponent.h"
#include "gui/main/LoopSlotComponents.h"
#include "gui/main/LoopsViewComponent.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/GuiTestFixture.h"

using velorin::test::GuiTest;
using velorin::test::pumpMessagesFor;
using velorin::test::pumpMessagesUntil;
using velorin::test::TestBank;
using velorin::test::TestMainComponent;

namespace
{
using Mods = juce::ModifierKeys;

// Builds a single click at (2, 2) in the component's own coordinates. Event and mouse-down share
// position and time, and the last argument is false, so it counts neither as a drag nor as a long
// press.
juce::MouseEvent clickEvent (juce::Component& component, int mods)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> at (2.0f, 2.0f);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, Mods (mods), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                             &component, now, at, now, 1, false);
}

/** Colours equal within a step of rounding on each channel. */
bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    // The channels are unsigned bytes but are promoted to int before subtracting, so 254 against
    // 255 gives -1 and passes as a distance of 1.
    return std::abs (a.getAlpha() - b.getAlpha()) <= tolerance && std::abs (a.getRed() - b.getRed()) <= tolerance
           && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Counts pixels near the colour in an area given in the image's coordinates. Right and bottom
// edges are exclusive, and JUCE reads a pixel outside the image as transparent black, so an area
// reaching too far adds no matches for an opaque colour.
int countPixels (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (image.getPixelAt (x, y), colour))
                ++count;

    return count;
}

// Both ends are included: range (24, 29) holds six values. The ascending order matches what
// visibleSlots returns, so the arrays compare directly.
juce::Array<int> range (int first, int last)
{
    juce::Array<int> values;

    for (int i = first; i <= last; ++i)
        values.add (i);

    return values;
}
} // namespace

// Owns the view under test, while the player and its engine come from the base fixture. The 1200 x
// 400 size set here is the basis of coordinates in tests that don't resize the view.
class LoopsView : public GuiTest
{
protected:
    LoopsView()
    {
        host().setSize (1200, 400);
        view = std::make_unique<LoopsViewComponent>();
        host().addAndMakeVisible (*view);
        view->setBounds (host().getLocalBounds());
        view->connectToEngine (*player);
        view->createKeyComponents();
        // With a fixed first target, a command invoked by number finds the view without any
        // keyboard focus.
        commands().setFirstCommandTarget (view.get());
        // Several tests assert on the undo text or on an empty history, so anything recorded
        // during set-up must not remain.
        undoManager().clearUndoHistory();
    }

    ~LoopsView() override
    {
        // A test may have destroyed the view itself, hence the null check. Otherwise it is
        // detached here, before the member's destructor deletes it and before the base fixture is
        // torn down.
        if (view != nullptr)
            host().removeChildComponent (view.get());
    }

    TestMainComponent& host() { return player->getTestMainComponent(); }
    juce::ApplicationCommandManager& commands() { return player->getCommandManager(); }
    KeyComponent& key (int i) { return *view->getKeys()[i]; }
    PadComponent& pad (int i) { return *view->getPads()[i]; }
    juce::String fileOf (int i) { return text ("loop" + juce::String (i) + ".fileName"); }

    /** Loads a bank sample into the slot outside the undo history and waits for it. */
    void give (int slot, int sample)
    {
        // Ends in an ASSERT, which on failure returns from this helper only. The caller's body
        // goes on and reports its own mismatches.
        parameter ("loop" + juce::String (slot) + ".fileName").getValue()->setString (TestBank::url (sample));
        ASSERT_TRUE (awaitLoopReady (slot));
    }

    void select (std::initializer_list<int> loops)
    {
        // Starts from nothing, so an empty list means no selection. The order of the list is the
        // order of adding, which matters where the first selected loop decides, as with { 40, 10 }
        // when a keyboard is cleared.
        view->clearSelection();

        for (const int loop : loops)
            view->addToSelection (loop, false, false, false);
    }

    // The false asks for a synchronous call, so the effects can be checked on the next line. The
    // result is false when no target takes the command or when it is disabled.
    bool invoke (int commandId) { return commands().invokeDirectly (commandId, false); }

    juce::ApplicationCommandInfo infoOf (int commandId)
    {
        // Asks the view itself rather than the manager, so name and flags reflect the selection at
        // this moment.
        juce::ApplicationCommandInfo info (commandId);
        view->getCommandInfo (commandId, info);
        return info;
    }

    // At scale 1 a pixel of the picture has the same coordinates as in the view, which lets key
    // bounds be used to address pixels.
    juce::Image snapshot() { return view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f); }

    juce::Array<int> visibleSlots (bool pads)
    {
        juce::Array<int> visible;

        // Tests each component's own visible flag. Keys and pads exist side by side for the same
        // loops, and the view mode decides which set is shown.
        for (int i = 0; i < VelorinEngine::numLoops; ++i)
            if (pads ? pad (i).isVisible() : key (i).isVisible())
                visible.add (i);

        return visible;
    }

    // Held by pointer so that a test can destroy the view halfway through.
    std::unique_ptr<LoopsViewComponent> view;
};

//==============================================================================
TEST_F (LoopsView, KeysLieInTwoRowsOf36WithTheLowerLoopsBelowAndPadsHidden)
{
    EXPECT_EQ (view->getViewMode(), 0);
    EXPECT_EQ (view->getViewSettings (0).getType().toString(), "KeyViewSettings");
    EXPECT_EQ (view->getViewSettings (1).getType().toString(), "PadViewSettings");
    // Compares loops per row, rows and offset together. Two rows of 36 cover the 72 loops in key
    // view, while pad view shows a single row of 6.
    EXPECT_EQ ((juce::Array<int> { view->getNumLoopsPerRow (0), view->getNumRows (0), view->getOffset (0) }), (juce::Array<int> { 36, 2, 0 }));
    EXPECT_EQ ((juce::Array<int> { view->getNumLoopsPerRow (1), view->getNumRows (1), view->getOffset (1) }), (juce::Array<int> { 6, 1, 0 }));

    EXPECT_EQ (visibleSlots (false), range (0, 71));
    EXPECT_TRUE (visibleSlots (true).isEmpty());

    for (int row = 0; row < 2; ++row)
    {
        int whites = 0;

        for (int i = row * 36; i < row * 36 + 36; ++i)
        {
            // A row of 36 keys spans three octaves with seven white keys each, so 21 are expected.
            whites += key (i).isWhite() ? 1 : 0;
            EXPECT_EQ (key (i).getY(), key (row * 36).getY()) << i;
        }

        EXPECT_EQ (whites, 21);
    }

    // Y grows downwards, so the larger Y of key 0 puts the first row at the bottom.
    EXPECT_GT (key (0).getY(), key (36).getBottom()) << "loops 0 to 35 form the lower row";
    EXPECT_FALSE (view->getLoopInfo().isVisible());
    EXPECT_FALSE (view->getSoloMuteComponents()[0]->isVisible());
    EXPECT_EQ (view->getLoopInfo().getName(), "loopInfo");
}

TEST_F (LoopsView, KeyWidthsFollowTheRowWidthAndOneRowOf72HasSoloMuteStripsAndLoopInfo)
{
    // The 21 white keys have 20 one-pixel gaps: (631 - 20) / 21 is 29.1, cut to 29. Key 2, the
    // second white key, therefore starts at 30, and the lower row at 100 + 1 = 101.
    view->setSize (631, 201); // two rows of 100 and a gap
    EXPECT_EQ (key (0).getBounds(), juce::Rectangle<int> (0, 101, 29, 100));
    EXPECT_EQ (key (2).getX(), 30);
    EXPECT_EQ (key (1).getWidth(), 22) << "0.75 of 29 is 21.75, rounded when placed";
    // Black keys start at the top of their row and cover 55 of its 100 pixels, from 101 to 156
    // here. The pixel checks on outlines rely on this.
    EXPECT_EQ (key (1).getHeight(), 55);
    EXPECT_EQ (key (1).getY(), 101);

    view->setSize (1512, 100);
    view->setNumRows (0, 1);
    view->setNumLoopsPerRow (0, 72);
    EXPECT_EQ (visibleSlots (false), range (0, 71));
    EXPECT_EQ (key (71).getY(), key (0).getY());
    // The loop information keeps the height of its legible line (21 px, not 0.13 of 100).
    EXPECT_EQ (key (0).getY(), 34);
    // The three bands fill the height without overlap: the strip from 0 to 34, keys from 34 to 79,
    // loop information from 79 to 100.
    EXPECT_EQ (key (0).getHeight(), 45);
    EXPECT_EQ (view->getLoopInfo().getBounds(), juce::Rectangle<int> (0, 79, 1512, 21));
    EXPECT_TRUE (view->getLoopInfo().isVisible());

    auto* strip = view->getSoloMuteComponents()[5];
    EXPECT_TRUE (strip->isVisible());
    EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (key (5).getX(), 0, key (5).getWidth(), 34));

    // In a taller view the strip stops at 40 pixels (ten-pixel letters) and the keys reach down
    // to the loop information.
    view->setSize (1512, 200);
    EXPECT_EQ (strip->getHeight(), 40);
    EXPECT_EQ (key (0).getY(), 40);
    EXPECT_EQ (key (0).getBottom(), view->getLoopInfo().getY());
    // At this height 0.13 of 200 gives 26, more than the minimum of 21, so the proportional height
    // applies and the band starts at 174.
    EXPECT_EQ (view->getLoopInfo().getBounds(), juce::Rectangle<int> (0, 174, 1512, 26));

    // Both extras belong to the single full row and must vanish when the view returns to two rows.
    view->setNumRows (0, 2);
    view->setNumLoopsPerRow (0, 36);
    EXPECT_FALSE (strip->isVisible());
    EXPECT_FALSE (view->getLoopInfo().isVisible());
}

TEST_F (LoopsView, PadViewShowsOneRowFromItsOffsetAndTheOverlayFollowsThatRow)
{
    view->setViewMode (1);
    view->setOffset (1, 24);
    EXPECT_EQ (visibleSlots (true), range (24, 29));
    EXPECT_TRUE (visibleSlots (false).isEmpty());
    EXPECT_EQ (pad (25).getX(), pad (24).getRight() + 1) << "one-pixel gaps";
    // Six pads have five gaps: 1195 / 6 is 199 in whole pixels.
    EXPECT_EQ (pad (24).getWidth(), (1200 - 6 + 1) / 6);
    EXPECT_TRUE (view->getInfoOverlay().isVisible());

    // The overlay depends on the samples in the displayed row. Loop 40 is loaded but lies outside
    // 24 to 29, so the row still counts as empty, whereas loop 27 ends that.
    give (40, 0); // outside the row
    EXPECT_TRUE (view->getInfoOverlay().isVisible());
    give (27, 0);
    EXPECT_FALSE (view->getInfoOverlay().isVisible());

    // The row is now 0 to 5. It holds no sample, so the overlay returns although two loops are
    // loaded elsewhere.
    view->setOffset (1, 0);
    EXPECT_TRUE (view->getInfoOverlay().isVisible());

    view->setViewMode (0);
    EXPECT_EQ (visibleSlots (false), range (0, 71));
    EXPECT_TRUE (visibleSlots (true).isEmpty());
    EXPECT_FALSE (view->getInfoOverlay().isVisible()) << "loop 27 lies in the keys' first row, 0 to 35";
}

TEST_F (LoopsView, TheInfoOverlayDimsTheViewAndAsksForADrop)
{
    auto& overlay = view->getInfoOverlay();
    ASSERT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getBounds(), view->getLocalBounds());
    EXPECT_TRUE (overlay.isAlwaysOnTop());
    // The overlay covers the whole view and is on top, yet the hit test at the lower left must
    // still return key 0 below it.
    EXPECT_EQ (view->getComponentAt (juce::Point<int> (5, 390)), &key (0)) << "clicks pass through";

    // The overlay is drawn alone, without the keys behind it, so its translucent background can be
    // compared by its own alpha value.
    const auto image = overlay.createComponentSnapshot (overlay.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (near (image.getPixelAt (2, 2), juce::Colour (0x80191919)));
    // Reducing 1200 x 400 by (120, 40) leaves x 120 to 1080 and y 40 to 360. The next check makes
    // sure that no text spills into the top 40 rows.
    EXPECT_GT (countPixels (image, juce::Colour (0xffff5c00), image.getBounds().reduced (120, 40)), 200) << "the text";
    EXPECT_EQ (countPixels (image, juce::Colour (0xffff5c00), { 0, 0, 1200, 40 }), 0) << "inside its area";

    give (3, 0);
    EXPECT_FALSE (overlay.isVisible());
    // Removing the last sample must bring the overlay back by the time the command returns; no
    // messages are pumped in between.
    select ({ 3 });
    ASSERT_TRUE (invoke (KeyCommandIds::clearSelectedKeys));
    EXPECT_TRUE (overlay.isVisible());
}

//==============================================================================
TEST_F (LoopsView, OutlinesShowSeveralSelectedKeysAndSoloOrMuteAroundTheBlackKeys)
{
    view->setSize (631, 201);
    const auto white = juce::Colour (0xffffffff), magenta = juce::Colour (0xffdf1379), green = juce::Colour (0xff2bf02d);
    // Below the black keys for a white key.
    const auto leftEdgeOf = [this] (int i) {
        // Key 0 at (0, 101, 29, 100) gives (1, 191), well below the black keys, which end at 156.
        // For a black key the point lies on its left column, 30 pixels above its own end.
        return juce::Point<int> (key (i).getX() + (key (i).isWhite() ? 1 : 0), key (i).getBottom() - (key (i).isWhite() ? 10 : 30));
    };

    select ({ 3 });
    auto image = snapshot();
    EXPECT_FALSE (near (image.getPixelAt (leftEdgeOf (3).x, leftEdgeOf (3).y), white)) << "one selected key: no outline";

    select ({ 3, 7 });
    image = snapshot();
    EXPECT_TRUE (near (image.getPixelAt (leftEdgeOf (3).x, leftEdgeOf (3).y), white));
    EXPECT_TRUE (near (image.getPixelAt (leftEdgeOf (7).x, leftEdgeOf (7).y), white));
    // Key 5 lies between the two selected keys but is not selected, so outlining must not treat
    // the selection as a range.
    EXPECT_FALSE (near (image.getPixelAt (leftEdgeOf (5).x, leftEdgeOf (5).y), white));

    view->clearSelection();
    toggleLoopSolo (engine(), 2);  // D1: black keys on both sides
    toggleLoopMute (engine(), 12); // C2
    image = snapshot();
    const auto d = key (2).getBounds();
    // The outline of a D is notched by both neighbouring black keys. At 20 pixels above the bottom
    // the key has its full width, so the left side is found one pixel inside its bounds.
    EXPECT_TRUE (near (image.getPixelAt (d.getX() + 1, d.getBottom() - 20), magenta)) << "left side, below the black key";
    // getRight and getBottom name the first column and row outside a rectangle, so these two
    // points lie just beyond the black key, on the visible part of the D.
    EXPECT_TRUE (near (image.getPixelAt (key (1).getRight(), key (1).getBottom() - 5), magenta)) << "runs along the black key";
    EXPECT_TRUE (near (image.getPixelAt (key (1).getRight() - 1, key (1).getBottom()), magenta)) << "and under it";
    EXPECT_EQ (countPixels (image, magenta, { key (1).getRight() - 5, d.getY(), 3, 3 }), 0) << "not across the top under key 1";
    // The margin of 2 leaves out the border of the black key, where the neighbour's outline may
    // touch; its inside must stay free.
    EXPECT_EQ (countPixels (image, magenta, key (1).getBounds().reduced (2)), 0);
    // A C has no black key on its left, so its outline runs straight up that side and can be
    // sampled at mid-height, where a D would be covered.
    EXPECT_TRUE (near (image.getPixelAt (key (12).getX() + 1, key (12).getBounds().getCentreY()), green));

    // Loop 2 is still soloed and lies in the displayed row 0 to 5, so the missing magenta comes
    // from the view mode alone.
    view->setViewMode (1);
    view->setOffset (1, 0);
    image = snapshot();
    EXPECT_EQ (countPixels (image, magenta, image.getBounds()), 0) << "pads have no outlines";
}

TEST (LoopsViewOutline, SubtractOverlapKeepsThePiecesOutsideACollinearEdge)
{
    using L = juce::Line<float>;
    // Each row gives an edge, the line to take away from it and what must remain. With 0 to 10 and
    // 12 to 4 the common part is 4 to 10, leaving 0 to 4. The comparison covers the order and
    // direction of the pieces too.
    const struct
    {
        L edge, other;
        juce::Array<L> pieces;
    } cases[] = {
        { { 0, 0, 10, 0 }, { 0, 1, 10, 1 }, { L (0, 0, 10, 0) } },                   // parallel, apart
        { { 0, 0, 10, 0 }, { 5, 0, 5, 8 }, { L (0, 0, 10, 0) } },                    // crossing
        { { 0, 0, 10, 0 }, { 3, 0, 6, 0 }, { L (0, 0, 3, 0), L (6, 0, 10, 0) } },    // inside: two pieces
        { { 10, 0, 0, 0 }, { 6, 0, 3, 0 }, { L (10, 0, 6, 0), L (3, 0, 0, 0) } },    // kept in its direction
        { { 0, 0, 10, 0 }, { 12, 0, 4, 0 }, { L (0, 0, 4, 0) } },                    // opposite, over one end
        { { 0, 0, 10, 0 }, { -1, 0, 11, 0 }, {} },                                   // covered
        { { 2, 0, 2, 10 }, { 2, 10, 2, 4 }, { L (2, 0, 2, 4) } },                    // vertical
        { { 0, 0, 10, 0 }, { 10, 0, 20, 0 }, { L (0, 0, 10, 0) } },                  // touching at a point only
    };

    for (const auto& c : cases)
        EXPECT_EQ (LoopsViewComponent::subtractOverlap (c.edge, c.other), c.pieces)
            << c.edge.getStartX() << "," << c.edge.getStartY() << " - " << c.other.getStartX() << "," << c.other.getStartY();
}

TEST (LoopsViewOutline, TheOutlineOfARectangleListLeavesOutTheSharedEdges)
{
    EXPECT_TRUE (LoopsViewComponent::createRectangleListOutline ({}).isEmpty());

    // The outline is a stroke one pixel wide, centred on the edges, so it reaches half a pixel
    // beyond the rectangle on each side: 10 x 20 becomes 11 x 21.
    const auto single = LoopsViewComponent::createRectangleListOutline (juce::RectangleList<float> ({ 0, 0, 10, 20 }));
    EXPECT_EQ (single.getBounds(), juce::Rectangle<float> (-0.5f, -0.5f, 11.0f, 21.0f));

    // An L: a tall rectangle and one beside its lower half, sharing x = 10 from y 10 to 20.
    juce::RectangleList<float> shape;
    // Appending without merging keeps two separate rectangles with a common edge, which is the
    // case under test.
    shape.addWithoutMerging ({ 0, 0, 10, 20 });
    shape.addWithoutMerging ({ 10, 10, 10, 10 });
    const auto outline = LoopsViewComponent::createRectangleListOutline (shape);

    EXPECT_FALSE (outline.contains (10.0f, 15.0f)) << "the shared edge";
    // The stroke on x = 10 covers 9.5 to 10.5, so 10.2 is inside it above y 10, where the second
    // rectangle has not begun. The points that follow sample the other outer edges.
    EXPECT_TRUE (outline.contains (10.2f, 5.0f)) << "the tall one's right edge above it";
    for (const auto point : { juce::Point<float> (0.2f, 15.0f), { 15.0f, 19.8f }, { 19.8f, 15.0f }, { 15.0f, 10.2f }, { 5.0f, 0.2f } })
        EXPECT_TRUE (outline.contains (point)) << point.toString();
}

//==============================================================================
TEST_F (LoopsView, CommandsHaveTheirNamesDescriptionsAndDisabledStates)
{
    juce::Array<juce::CommandID> ids;
    view->getAllCommands (ids);
    // The order is compared as well, and 10021 comes before 10020 in it.
    EXPECT_EQ (ids, (juce::Array<juce::CommandID> { 10010, 10011, 10012, 10021, 10020, 10030, 10040, 10041 }));

    const struct
    {
        int id;
        const char* name;
        const char* description;
    } table[] = {
        { 10010, "Clear Selected Keys", "Unload sample from the selected key (s) and reset all parameters" },
        { 10011, "Clear Lower Keyboard", "Unload all samples from the lower or upper keyboard" },
        { 10012, "Clear All", "Unload all samples from the keyboard" },
        { 10020, "Export Original", "Export the original samples from the soundbank (not stretched or modified in any way)" },
        { 10021, "Export Modified", "Export the sample with loop range and all parameters applied" },
        { 10030, "Sample in Browser", "Reveals the location of this sample in the library" },
        { 10040, "Copy Settings", "Copies parameter values of the selected key" },
        { 10041, "Paste Settings", "Applies the previously copied parameters to all selected keys" },
    };

    // Loop 35 is the last of the lower half, which gives the command its name Lower. The slot is
    // empty, yet only pasting is expected to be disabled, because nothing has been copied.
    select ({ 35 });

    for (const auto& row : table)
    {
        const auto info = infoOf (row.id);
        EXPECT_EQ (info.commandID, row.id);
        EXPECT_EQ (info.shortName, row.name);
        EXPECT_EQ (info.description, row.description);
        EXPECT_TRUE (info.categoryName.isEmpty());
        EXPECT_TRUE (info.defaultKeypresses.isEmpty());
        EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isDisabled) != 0, row.id == 10041) << row.id << ": paste before a copy";
    }

    // Loop 36 is the first of the upper half, so the same command changes its name.
    select ({ 36 });
    EXPECT_EQ (infoOf (10011).shortName, "Clear Upper Keyboard");

    // Revealing and copying both need one source loop, so two selected loops disable them.
    select ({ 1, 2 });
    for (const int id : { 10030, 10040 })
        EXPECT_NE (infoOf (id).flags & juce::ApplicationCommandInfo::isDisabled, 0) << id;

    // A number that the view does not list must be refused, not swallowed.
    EXPECT_FALSE (view->perform (juce::ApplicationCommandTarget::InvocationInfo (4711)));
}

TEST_F (LoopsView, ClearingKeysIsOneUndoStepNamedByTheKeysAndEmptiesTheSelection)
{
    give (3, 0);
    give (7, 1);
    give (13, 2);

    select ({ 3, 7 });
    ASSERT_TRUE (invoke (KeyCommandIds::clearSelectedKeys));
    EXPECT_EQ (undoManager().getUndoDescription(), "Clear 2 keys");
    EXPECT_EQ (fileOf (3), "");
    EXPECT_EQ (fileOf (7), "");
    EXPECT_EQ (fileOf (13), TestBank::url (2));
    EXPECT_TRUE (view->getSelection().isEmpty());

    // A single undo brings back both samples, which shows that the two keys were cleared in one
    // transaction.
    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (fileOf (3), TestBank::url (0));
    EXPECT_EQ (fileOf (7), TestBank::url (1));

    select ({ 13 });
    ASSERT_TRUE (invoke (KeyCommandIds::clearSelectedKeys));
    // A single key is named by its note. Loop 0 is C1, so loop 13 is twelve semitones and one more
    // above it: C#2.
    EXPECT_EQ (undoManager().getUndoDescription(), "Clear key C#2");
    EXPECT_EQ (fileOf (13), "");
    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (fileOf (13), TestBank::url (2));
    // Undo restores the address at once, while the sample has to be loaded again, so the slot is
    // awaited.
    EXPECT_TRUE (awaitLoopReady (13));
}

TEST_F (LoopsView, ClearAllResetsTheTempoOfTheStandaloneProgram)
{
    give (0, 0);
    give (71, 1);
    ASSERT_TRUE (engine().isStandaloneBuild());
    // The tempo has to be above zero beforehand, or finding 0 after the command would prove
    // nothing.
    ASSERT_GT (number ("master.masterBpm"), 0.0);

    struct Heard : kvoxControllableAPI::ParameterChangeListener
    {
        void parameterChanged (kvoxControllableAPI::ParameterPtr) override { ++count; }
        int count = 0;
    } heard;
    auto& outputBpm = parameter ("master.outputBpm");
    outputBpm.addListener (&heard, false);

    ASSERT_TRUE (invoke (KeyCommandIds::clearAll));
    EXPECT_EQ (undoManager().getUndoDescription(), "Clear All Keys");
    EXPECT_EQ (fileOf (0), "");
    EXPECT_EQ (fileOf (71), "");
    EXPECT_EQ (number ("master.masterBpm"), 0.0);
    EXPECT_EQ (number ("master.outputBpm"), 0.0);
    // The value is already 0 above, but its listeners are told later, through the message loop.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return heard.count > 0; })) << "listeners hear the reset";
    // The listener lives on the stack and has to be unregistered before it goes out of scope.
    outputBpm.removeListener (&heard, false);

    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (fileOf (71), TestBank::url (1));
}

TEST_F (LoopsView, CopiedSettingsArePastedToTheSelectionAndClearingTheLowerKeyboardUndoes)
{
    give (2, 0);
    give (5, 1);
    give (9, 3);
    undoManager().clearUndoHistory();
    parameter ("loop2.gain.xyMode").getValue()->setFloat (0.4);
    parameter ("loop2.balance.xyMode").getValue()->setFloat (-0.5);
    // Kept for the end of the test, where undoing the paste must lead back to this value.
    const double gainBefore = number ("loop5.gain.xyMode");

    // Copy from loop 2, chosen by a click on its key.
    view->selectLoop (2);
    ASSERT_TRUE (invoke (KeyCommandIds::copySettings));
    EXPECT_FALSE (undoManager().canUndo()) << "copying is no undo step";
    ASSERT_NE (view->getCopiedSettings(), nullptr);

    // Ctrl-clicks select 5 and 9 and leave 2 out.
    view->selectLoop (5);
    EXPECT_TRUE (view->handleLoopClick (9, clickEvent (key (9), Mods::ctrlModifier | Mods::leftButtonModifier)));
    EXPECT_EQ (view->getSelection(), (juce::Array<int> { 5, 9 }));
    ASSERT_TRUE (invoke (KeyCommandIds::pasteSettings));
    EXPECT_EQ (undoManager().getUndoDescription(), "Paste settings to 2 keys");
    for (const int i : { 5, 9 })
    {
        EXPECT_DOUBLE_EQ (number ("loop" + juce::String (i) + ".gain.xyMode"), 0.4) << i;
        EXPECT_DOUBLE_EQ (number ("loop" + juce::String (i) + ".balance.xyMode"), -0.5) << i;
    }
    // The file name is not among the pasted settings, so each target keeps its own sample.
    EXPECT_EQ (fileOf (5), TestBank::url (1)) << "samples kept";
    EXPECT_EQ (fileOf (9), TestBank::url (3));

    // The selection only determines which half is meant: loop 2 is not selected and is cleared
    // along with 5 and 9.
    ASSERT_TRUE (invoke (KeyCommandIds::clearKeyboard));
    EXPECT_EQ (undoManager().getUndoDescription(), "Clear Lower Keyboard");
    for (const int i : { 2, 5, 9 })
        EXPECT_EQ (fileOf (i), "") << i;
    EXPECT_TRUE (view->getSelection().isEmpty());

    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (fileOf (2), TestBank::url (0));
    EXPECT_EQ (fileOf (9), TestBank::url (3));
    // The first undo reverses the clearing alone, so loop 9 returns with the pasted 0.4 and not
    // with its earlier gain.
    EXPECT_DOUBLE_EQ (number ("loop9.gain.xyMode"), 0.4);

    ASSERT_TRUE (undoManager().undo());
    EXPECT_NEAR (number ("loop5.gain.xyMode"), gainBefore, 1.0e-6);
    EXPECT_EQ (fileOf (5), TestBank::url (1));
    EXPECT_DOUBLE_EQ (number ("loop2.gain.xyMode"), 0.4) << "the source keeps its settings";
    // Clearing and pasting were the only two steps. The direct parameter writes and the copy left
    // none behind.
    EXPECT_FALSE (undoManager().canUndo());
}

TEST_F (LoopsView, PastingToFiveKeysIsOneStepAndTheUpperHalfClearsFromLoop40)
{
    for (const int i : { 36, 40, 50, 60, 71 })
        give (i, 0);
    give (10, 1);
    undoManager().clearUndoHistory();

    select ({ 10 });
    ASSERT_TRUE (invoke (KeyCommandIds::copySettings));
    select ({ 36, 40, 50, 60, 71 });
    ASSERT_TRUE (invoke (KeyCommandIds::pasteSettings));
    EXPECT_EQ (undoManager().getUndoDescription(), "Paste settings to 5 keys");
    EXPECT_EQ (undoManager().getNumActionsInCurrentTransaction(), 5);

    // The first selected loop decides: 40 means the upper half, and loop 10, though also selected,
    // keeps its sample.
    select ({ 40, 10 });
    ASSERT_TRUE (invoke (KeyCommandIds::clearKeyboard));
    EXPECT_EQ (undoManager().getUndoDescription(), "Clear Upper Keyboard");
    // There is one action for each loop from 36 to 71, including the empty slots.
    EXPECT_EQ (undoManager().getNumActionsInCurrentTransaction(), 36);
    EXPECT_EQ (fileOf (10), TestBank::url (1));
    for (const int i : { 36, 40, 71 })
        EXPECT_EQ (fileOf (i), "");
    EXPECT_TRUE (view->getSelection().isEmpty());
}

TEST_F (LoopsView, ExportsRunThroughTheTaskRunnerAndTheBrowserIsAskedForTheSample)
{
    give (4, 0);
    give (6, 5);
    select ({ 6, 4 });

    // Titles recorded before the exports are skipped by joining from this index.
    const auto tasksBefore = runner.getTitles().size();
    ASSERT_TRUE (invoke (KeyCommandIds::exportOriginal));
    ASSERT_TRUE (invoke (KeyCommandIds::exportModified));
    EXPECT_EQ (runner.getTitles().joinIntoString ("|", tasksBefore), "Exporting Loops|Exporting Loops");
    EXPECT_EQ (user.revealed.size(), 2) << "each export shows its first file";
    for (const auto& file : user.revealed)
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();

    EXPECT_FALSE (invoke (KeyCommandIds::showSampleInBrowser)) << "disabled with two selected";
    select ({ 6 });
    ASSERT_TRUE (invoke (KeyCommandIds::showSampleInBrowser));
    EXPECT_EQ (host().itemsShownInBrowser, juce::StringArray (TestBank::url (5)));

    select ({});
    give (0, 2);
    ASSERT_TRUE (invoke (KeyCommandIds::showSampleInBrowser)) << "loop 0 without a selection";
    // The list keeps the earlier request at index 0, so the new one is at index 1.
    EXPECT_EQ (host().itemsShownInBrowser[1], TestBank::url (2));
}

TEST_F (LoopsView, SelectingAllLoopsWithSampleKeepsTheEditLoop)
{
    give (8, 0);
    give (30, 1);
    give (60, 2);
    view->selectLoop (30);
    parameter ("editLoopIndex").getValue()->setInt (30);

    view->selectAllLoopsWithSample();
    // The edit loop comes first and the others follow in ascending order. Plain ascending order
    // would put loop 8 in front.
    EXPECT_EQ (view->getSelection(), (juce::Array<int> { 30, 8, 60 }));
    EXPECT_EQ (parameter ("editLoopIndex").getValue()->getInt(), 30);
}

TEST_F (LoopsView, ADestroyedViewIsNoLongerReachedThroughTheCommandManager)
{
    give (3, 0);
    select ({ 3 });
    host().removeChildComponent (view.get());
    // The command manager still had this view as its first target. After the reset the command
    // must find no receiver, and the sample must stay in its slot.
    view.reset();

    EXPECT_FALSE (invoke (KeyCommandIds::clearSelectedKeys));
    EXPECT_EQ (fileOf (3), TestBank::url (0));
}

//==============================================================================
TEST_F (LoopsView, LoopInfoShowsTheAddressAfterItsSchemeAndAClickRevealsIt)
{
    view->setSize (1512, 100);
    view->setNumRows (0, 1);
    view->setNumLoopsPerRow (0, 72);
    auto& info = view->getLoopInfo();
    // Captures only the information line, so the coordinates used for counting start at its own
    // top left corner.
    const auto infoArea = [&] { return view->createComponentSnapshot (info.getBounds(), true, 1.0f); };
    const juce::Colour textColour (0xffb9b9a4);

    EXPECT_EQ (info.getText(), "");
    EXPECT_EQ (countPixels (infoArea(), textColour, { 0, 0, 1512, 13 }), 0);

    give (0, 3);
    view->selectLoop (0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return info.getText() == TestBank::url (3); }));
    // The shown part starts after the first colon. An address without one has no such part, so the
    // line stays empty although getText returns the full string.
    EXPECT_EQ (info.getShownText(), TestBank::url (3).fromFirstOccurrenceOf (":", false, false));
    EXPECT_GT (countPixels (infoArea(), textColour, { 0, 0, 1512, 13 }), 10);

    parameter ("loop0.fileName").getValue()->setString ("no scheme here");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return info.getText() == "no scheme here"; }));
    EXPECT_EQ (info.getShownText(), "");
    EXPECT_EQ (countPixels (infoArea(), textColour, { 0, 0, 1512, 13 }), 0);

    parameter ("loop0.fileName").getValue()->setString (TestBank::url (3));
    // No messages are pumped between writing the address and the click, yet the revealed item must
    // be the new address.
    info.mouseUp (clickEvent (info, Mods::leftButtonModifier));
    EXPECT_TRUE (host().itemsShownInBrowser.isEmpty()) << "asynchronously";
    EXPECT_TRUE (pumpMessagesUntil ([&] { return host().itemsShownInBrowser.size() == 1; }));
    EXPECT_EQ (host().itemsShownInBrowser[0], TestBank::url (3));
}
