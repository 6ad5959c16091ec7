/*
 * Drives the keys, pads and solo/mute letters of a loops view with synthetic mouse events and
 * drags, then checks selection, loading, undo steps, sound and painted pixels. The fixture puts
 * one view on the test host and connects it to the engine; its helpers write parameters directly
 * to prepare state, and call the slots' own handlers for the action under test. Much of the
 * outcome arrives later, so the tests wait for a loop to be ready, render blocks for the engine,
 * or pump messages for the interface before they look. Setup made with `give` stays out of the
 * undo history, which lets a test count exactly the steps its drop made.
 */
#include "audio/engine/VelorinLoop.h"
#include "audio/engine/VelorinLoopMixer.h"
#include "gui/main/LoopActions.h"
#include "gui/main/LoopSlotComponents.h"
#include "gui/main/LoopsViewComponent.h"
#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"
#include "library/model/SoundbankSample.h"
#include "settings/VelorinColours.h"
#include "settings/VelorinSettings.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/GuiTestFixture.h"
#include "ui/toolkit/layout/OverlayManager.h"

using velorin::test::GuiTest;
using velorin::test::TestBank;
using velorin::test::TestMainComponent;
using velorin::test::pumpMessagesFor;

namespace
{
using Mods = juce::ModifierKeys;
// An int rather than the enumerator, so that it combines with further flags by `|` and fits the
// int parameters of the helpers.
constexpr int left = Mods::leftButtonModifier;

// Builds an event in the component's own coordinates. For a drag the press point lies 20 pixels to
// the left of the position: a drag at (30, 5) claims to have begun at (10, 5). Otherwise press
// point and position are equal, so the event shows no movement.
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, int mods, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, Mods (mods), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, dragged ? position - juce::Point<float> (20.0f, 0.0f) : position, now,
                             1, dragged);
}

/** Modifier keys held while a drag is dropped, as the framework reports them. */
struct HeldModifiers
{
    // Replaces the framework's global modifier state for the lifetime of the object. The
    // destructor puts the old state back even when an assertion leaves the scope early, so held
    // keys don't leak into the next test.
    explicit HeldModifiers (int mods) : previous (Mods::currentModifiers) { Mods::currentModifiers = Mods (mods); }
    ~HeldModifiers() { Mods::currentModifiers = previous; }
    Mods previous;
};

// Fixture with a connected view of 72 slots, all empty at the start. Slot indices run from 0 to
// 71, and index 0 is the key C1, so 3 is D#1 and 12 is C2.
class LoopSlots : public GuiTest
{
protected:
    LoopSlots()
    {
        host().setSize (1200, 400);
        host().addAndMakeVisible (view);
        view.setBounds (host().getLocalBounds());
        view.connectToEngine (*player);
        view.createKeyComponents(); // the component connector's call after connecting
        // Connecting may leave entries behind. Tests that expect `canUndo()` to be false need to
        // start from an empty history.
        undoManager().clearUndoHistory();
    }

    // The view is a member of this class and is destroyed before the base fixture that holds the
    // player, so the host lets go of it first.
    ~LoopSlots() override { host().removeChildComponent (&view); }

    TestMainComponent& host() { return player->getTestMainComponent(); }
    // The pointer is dereferenced unchecked, so the index has to be a valid slot. The same holds
    // for `pad` and `loop`.
    KeyComponent& key (int i) { return *view.getKeys()[i]; }
    PadComponent& pad (int i) { return *view.getPads()[i]; }

    /** Pad 3 in the pad view at the size, holding the bank's first sample and named after it. */
    PadComponent& namedPad (int width, int height)
    {
        // The view mode and the size are set before the sample arrives, so the name is laid out
        // for the requested bounds. Pumping messages then gives the pad time to notice the new
        // sample; without it the name could still be missing.
        view.setViewMode (1);
        auto& p = pad (3);
        p.setBounds (0, 0, width, height);
        give (3, 0);
        pumpMessagesFor (60);
        EXPECT_TRUE (p.getNameText().isNotEmpty());
        return p;
    }
    VelorinLoop& loop (int i) { return *engine().getLoops()[i]; }
    // Reads the shared edit loop parameter, not the view's selection. Tests compare the two,
    // because a click has to change both.
    int editLoop() { return parameter ("editLoopIndex").getValue()->getInt(); }
    juce::String fileOf (int i) { return text ("loop" + juce::String (i) + ".fileName"); }
    juce::String mappingMode() { return view.getMappingModeParameter()->getValue()->getString(); }
    // Takes the text of a choice, such as "Chromatic". A library drop that uses another mode sets
    // the parameter back to "Standard", so a test has to set the mode again before each such drop.
    void setMappingMode (const char* mode) { view.getMappingModeParameter()->getValue()->setString (mode); }
    // True means toggle mode, where a second click stops the loop; false means gate mode, where
    // the release does.
    void setToggleMode (bool toggle) { parameter ("master.triggerPlayMode").getValue()->setBool (toggle); }

    // Calls the handler directly, past the window's hit testing. The default point (5, 5) suits
    // keys; on a pad it falls in the corner outside the circle, where a press does nothing, so pad
    // tests that mean to trigger pass their own point.
    void press (BaseLoopComponent& slot, int mods = left, juce::Point<float> at = { 5.0f, 5.0f })
    {
        slot.mouseDown (mouseAt (slot, at, mods));
    }

    void release (BaseLoopComponent& slot, int mods = left, juce::Point<float> at = { 5.0f, 5.0f })
    {
        slot.mouseUp (mouseAt (slot, at, mods));
    }

    void click (BaseLoopComponent& slot, int mods = left)
    {
        press (slot, mods);
        release (slot, mods);
    }

    /** Hovers the description over the slot and drops it there. */
    void drop (BaseLoopComponent& target, const juce::String& description, juce::Component* source = nullptr, int mods = 0)
    {
        // An assertion that fails here leaves only this helper, not the test that called it, so
        // the checks after a refused drop still run. The helper returns void because fatal
        // assertions need that.
        const juce::DragAndDropTarget::SourceDetails details (description, source, { 5, 5 });
        ASSERT_TRUE (target.isInterestedInDragSource (details));
        target.itemDragEnter (details);
        // Created after the hover, so only the drop itself sees the modifiers. They decide between
        // copy and move for a dragged loop.
        const HeldModifiers held (mods);
        target.itemDropped (details);
    }

    /** Loads a bank sample into the slot outside the undo history and waits for it. */
    void give (int slot, int sample)
    {
        // Writing the parameter skips the drop code and with it the undo transaction. Loading goes
        // on in the background, hence the wait: a slot whose length is still 0 would not yet
        // behave as a filled one.
        parameter ("loop" + juce::String (slot) + ".fileName").getValue()->setString (TestBank::url (sample));
        ASSERT_TRUE (awaitLoopReady (slot));
    }

    juce::Array<int> highlighted()
    {
        juce::Array<int> slots;

        // Walks the slots of the view mode that is showing, keys or pads, in index order, which is
        // why the result can be compared directly with `range`.
        for (auto* slot : view.getCurrentSlots())
            if (slot->isDropHighlighted())
                slots.add (slot->getLoopIndex());

        return slots;
    }

    // Both ends are included: `range (20, 21)` holds 20 and 21. If last is below first the array
    // is empty.
    static juce::Array<int> range (int first, int last)
    {
        juce::Array<int> values;

        for (int i = first; i <= last; ++i)
            values.add (i);

        return values;
    }

    LoopsViewComponent view;
};

juce::Colour pixel (juce::Component& component, int x, int y)
{
    // Paints the component afresh at scale 1, so x and y are plain component pixels and the colour
    // shows the state at the time of the call.
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f).getPixelAt (x, y);
}
} // namespace

//==============================================================================
TEST_F (LoopSlots, ConnectingMakesOneKeyPadAndSoloMuteControlPerLoopOnlyOnce)
{
    // Fatal, because the lines below index into the keys.
    ASSERT_EQ (view.getKeys().size(), VelorinEngine::numLoops);
    EXPECT_EQ (view.getPads().size(), VelorinEngine::numLoops);
    EXPECT_EQ (view.getSoloMuteComponents().size(), VelorinEngine::numLoops);
    // With 72 loops this is 3 * 72 + 2 = 218 children.
    EXPECT_EQ (view.getNumChildComponents(), 3 * VelorinEngine::numLoops + 2) << "the second call adds nothing (+ loop info, overlay)";
    EXPECT_EQ (host().cursorsMade.size(), VelorinEngine::numLoops) << "one play cursor per pad";

    // White keys have index modulo 12 in 0, 2, 4, 5, 7, 9, 11. Index 12 begins the second octave,
    // and 71 = 5 * 12 + 11 is the last B; its neighbour 70 is a black key.
    for (const int i : { 0, 2, 4, 5, 7, 9, 11, 12, 71 })
        EXPECT_TRUE (key (i).isWhiteKey() && key (i).isWhite()) << i;
    for (const int i : { 1, 3, 6, 8, 10, 13, 70 })
        EXPECT_FALSE (key (i).isWhiteKey() || key (i).isWhite()) << i;

    EXPECT_EQ (view.getViewMode(), 0);
    EXPECT_TRUE (key (5).isVisible());
    EXPECT_FALSE (pad (5).isVisible());
    EXPECT_EQ (view.getSlot (5), &key (5));

    view.setViewMode (1);
    EXPECT_FALSE (key (5).isVisible());
    EXPECT_TRUE (pad (5).isVisible());
    EXPECT_EQ (view.getSlot (5), &pad (5));
    // One past the last slot gives null instead of an error, so callers can probe beyond the end.
    EXPECT_EQ (view.getSlot (72), nullptr);
    EXPECT_EQ (mappingMode(), "Standard");
    EXPECT_EQ (view.getMappingModeParameter()->getChoices()->size(), 4);
}

TEST_F (LoopSlots, PlainClicksTriggerSlotsWithContentAndSelectThemModifiedClicksNever)
{
    // Puts the selection on a slot that no click here touches. If it is still 40 after the click
    // on key 3, that click selected nothing.
    parameter ("editLoopIndex").getValue()->setInt (40);
    pumpMessagesFor (50);

    click (key (3));
    EXPECT_FALSE (loop (3).getPendingTrigger()) << "an empty, untriggered slot";
    EXPECT_EQ (view.getSelection(), juce::Array<int> ({ 40 }));

    give (3, 5);

    // The cast makes every element an int; a braced list in a range loop needs one common type.
    for (const int mods : { left | Mods::ctrlModifier, left | Mods::altModifier, left | Mods::shiftModifier, (int) Mods::rightButtonModifier })
    {
        press (key (3), mods);
        EXPECT_FALSE (loop (3).getPendingTrigger()) << mods;
    }

    press (key (3));
    EXPECT_TRUE (loop (3).getPendingTrigger());
    EXPECT_FLOAT_EQ (loop (3).getPendingVelocity(), 1.0f);
    EXPECT_EQ (view.getSelection(), juce::Array<int> ({ 3 }));
    EXPECT_EQ (editLoop(), 3);
    // Slot 3 is filled but slots 0 to 2 are not, so the search from the bottom ends at 0.
    EXPECT_EQ (view.findFirstEmptyLoop(), &loop (0));
}

TEST_F (LoopSlots, ADroppedBankSampleSoundsWhileHeldInGateModeAndTogglesInToggleMode)
{
    drop (key (3), TestBank::url (5));
    ASSERT_TRUE (awaitLoopReady (3));
    EXPECT_EQ (fileOf (3), TestBank::url (5));
    renderBlocks (4);

    const auto level = [this] (int blocks) { return velorin::test::rmsLevel (renderBlocks (blocks), 0); };

    // In gate mode the press alone has to start the sound and the release end it, so the two
    // halves are sent separately and the level is measured in between.
    setToggleMode (false);
    press (key (3));
    EXPECT_GT (level (20), 0.05) << "gate: sounds while held";
    release (key (3));
    renderBlocks (20); // the release ramp
    EXPECT_LT (level (10), 1.0e-4) << "gate: silent after the release";

    setToggleMode (true);
    click (key (3));
    EXPECT_GT (level (20), 0.05) << "toggle: the release does not stop it";
    // Gives the key time to take in that it is triggered before the second click, which has to
    // stop the loop instead of starting it again.
    pumpMessagesFor (30);
    click (key (3));
    renderBlocks (20);
    EXPECT_LT (level (10), 1.0e-4) << "toggle: the second click stops it";

    // A triggered slot whose sample is gone is stopped by a click.
    click (key (3));
    renderBlocks (4);
    pumpMessagesFor (30);
    ASSERT_TRUE (key (3).isTriggered());
    // A length of 0 makes the slot count as empty while it is still triggered. An untriggered
    // empty slot ignores a press, but this one has to react, or the loop could no longer be
    // stopped from its key.
    parameter ("loop3.totalLength").getValue()->setInt (0);
    press (key (3));
    EXPECT_FALSE (loop (3).getPendingTrigger());
}

TEST_F (LoopSlots, AKeyHeldBeforeItsLoopIsReadySoundsOnceItIsAndStopsWhenReleased)
{
    setToggleMode (false);
    drop (key (3), TestBank::url (5));
    // The press below only tests the early case if the load has not finished. The length is still
    // 0 here, yet the slot already has a file name, and that is enough for the press to be
    // accepted.
    ASSERT_EQ (parameter ("loop3.totalLength").getValue()->getInt(), 0) << "pressed while the loop is still being prepared";
    press (key (3));
    EXPECT_TRUE (loop (3).getPendingTrigger());
    renderBlocks (2); // the press reaches the engine before the loop is ready
    // Either side may show the trigger first at this point, the key or the engine's loop, so one
    // of them is enough.
    EXPECT_TRUE (key (3).isTriggered() || loop (3).isTriggerOn());

    ASSERT_TRUE (awaitLoopReady (3)); // rendering a block at every look
    renderBlocks (4);
    EXPECT_GT (velorin::test::rmsLevel (renderBlocks (20), 0), 0.05) << "the held key sounds once the loop is ready";

    release (key (3));
    renderBlocks (20); // the release ramp
    EXPECT_LT (velorin::test::rmsLevel (renderBlocks (10), 0), 1.0e-4);
}

TEST_F (LoopSlots, ABankSampleDroppedOnASlotSoundsAndAnAltDragCopiesItInOneUndoStep)
{
    // On screen, so that the pointer's own presses and moves reach the keys through the window.
    host().addToDesktop (0);
    host().setVisible (true);
    auto* peer = host().getPeer();
    ASSERT_NE (peer, nullptr);
    // The view fills the host from its origin, so these bounds are also window positions: key 3
    // covers x from 100 to 130 and key 8 from 300 to 330, with centres at 115 and 315.
    key (3).setBounds (100, 100, 30, 100);
    key (8).setBounds (300, 100, 30, 100);

    drop (key (3), TestBank::url (6));
    ASSERT_TRUE (awaitLoopReady (3));
    // Drops the step made by loading key 3, so that the copy is the only thing left to undo at the
    // end.
    undoManager().clearUndoHistory();
    setToggleMode (true);
    click (key (3));
    const auto sound = renderBlocks (40);
    EXPECT_GT (velorin::test::rmsLevel (sound, 20 * 512), 0.05);

    // The pointer lambda overwrites the global modifiers with each event. This object clears them
    // first and restores the earlier state when the test ends.
    const HeldModifiers restored (0);
    const auto pointer = [peer] (juce::Point<float> at, int mods) {
        Mods::currentModifiers = Mods (mods); // what the window system reports with the event
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, Mods (mods),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };
    const int alt = Mods::altModifier;
    // Press at the centre of key 3, then moves of 10 and 25 pixels from there; the last point is
    // already outside the key. Only after both is the drag expected to be running.
    pointer ({ 115.0f, 150.0f }, alt | left);
    pointer ({ 125.0f, 150.0f }, alt | left);
    pointer ({ 140.0f, 150.0f }, alt | left);
    ASSERT_TRUE (host().isDragAndDropActive());
    EXPECT_EQ (host().getCurrentDragDescription().toString(), "Loop 3");

    pointer ({ 250.0f, 150.0f }, alt | left);
    pointer ({ 315.0f, 150.0f }, alt | left);
    pumpMessagesFor (50);
    EXPECT_TRUE (key (8).isDropHighlighted());
    // The left button is missing from the flags, which makes this event the release. Alt stays
    // held, since the modifiers at the moment of the drop make it a copy.
    pointer ({ 315.0f, 150.0f }, alt);
    pumpMessagesFor (300);
    EXPECT_FALSE (host().isDragAndDropActive());
    EXPECT_FALSE (key (8).isDropHighlighted());
    EXPECT_EQ (fileOf (8), TestBank::url (6));
    // Index 3 is D#1 and index 8 is G#1, counted in semitones from C1.
    EXPECT_EQ (undoManager().getUndoDescription(), "Copy loop from D#1 to G#1");
    EXPECT_EQ (view.getSelection(), juce::Array<int> ({ 8 }));

    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (fileOf (8), "");
    EXPECT_FALSE (undoManager().canUndo()) << "one step";
    host().removeFromDesktop();
}

TEST_F (LoopSlots, ModifiedClicksChangeTheSelectionAsTheTableSays)
{
    // Slot 7 stays empty on purpose: it is the one that Ctrl must refuse and that the Shift range
    // must leave out.
    for (const int slot : { 4, 5, 6, 8, 9, 10 })
        give (slot, 2);

    click (key (4));
    ASSERT_EQ (view.getSelection(), juce::Array<int> ({ 4 }));
    renderBlocks (2);

    // Ctrl adds, and removes again; the last selected loop stays.
    click (key (6), left | Mods::ctrlModifier);
    EXPECT_EQ (view.getSelection(), juce::Array<int> ({ 4, 6 }));
    EXPECT_EQ (editLoop(), 6);
    // Taking 4 out leaves the edit loop at 6, because 6 is still selected. The next click shows
    // that the last remaining loop can't be removed, so the selection doesn't become empty this
    // way.
    click (key (4), left | Mods::ctrlModifier);
    EXPECT_EQ (view.getSelection(), juce::Array<int> ({ 6 }));
    EXPECT_EQ (editLoop(), 6);
    click (key (6), left | Mods::ctrlModifier);
    EXPECT_EQ (view.getSelection(), juce::Array<int> ({ 6 }));
    click (key (7), left | Mods::ctrlModifier);
    EXPECT_EQ (view.getSelection(), juce::Array<int> ({ 6 })) << "an empty slot is not taken";

    // Shift-click on 10 after 4: the loops between with content.
    view.selectLoop (4);
    // The range runs from the selected loop 4 to the clicked 10. Of the seven slots in it, 7 is
    // empty and is skipped, which leaves six.
    click (key (10), left | Mods::shiftModifier);
    EXPECT_EQ (view.getSelection(), juce::Array<int> ({ 4, 5, 6, 8, 9, 10 }));
    EXPECT_EQ (editLoop(), 10);
    EXPECT_FALSE (loop (10).getPendingTrigger()) << "the view triggers nothing";

    // Alt: the loop editor screen.
    click (key (8), left | Mods::altModifier);
    EXPECT_EQ (editLoop(), 8);
    ASSERT_EQ (host().screenModes.size(), 1u);
    EXPECT_EQ (host().screenModes[0].bit, 0);
    EXPECT_TRUE (host().screenModes[0].on);

    // Right button: the key menu through the one replaceable step, its result to the colours.
    view.selectLoop (5);
    // Loops 5 and 9 are both selected, and the menu opened on 9 has to colour both. The green
    // result comes first, so the black after it is a real change.
    view.addToSelection (9, true, false, true);
    const std::pair<int, const char*> colours[] = { { 10100, "ff048c3a" }, { 10104, "ff000000" }, { 10099, "ff000000" }, { 10105, "ff000000" } };

    for (const auto& [result, expected] : colours)
    {
        // The init capture makes a plain copy of the value, as a structured binding can't be
        // captured by its bare name before C++20.
        user.menuAnswer = [result = result] (const juce::PopupMenu&) { return result; };
        click (key (9), Mods::rightButtonModifier);
        EXPECT_EQ (text ("loop5.colourCode"), expected) << result;
        EXPECT_EQ (text ("loop9.colourCode"), expected) << result;
    }
    EXPECT_EQ (user.menus.size(), 4u);
    EXPECT_EQ (player->getCommandManager().getFirstCommandTarget (0), &view);

    user.menuAnswer = nullptr;
    // The count stays at 4 from the loop above, so the click on the empty slot asked for no menu.
    click (key (20), Mods::rightButtonModifier);
    EXPECT_EQ (user.menus.size(), 4u) << "no menu for an empty slot";
}

TEST_F (LoopSlots, AnEditLoopChosenElsewhereIsSelectedAndPlayModeStartsTheSelection)
{
    for (const int slot : { 2, 3, 4 })
        give (slot, 0);

    // The view learns of a change made through the parameter only once messages run, hence the
    // pump before the check.
    parameter ("editLoopIndex").getValue()->setInt (17);
    pumpMessagesFor (60);
    EXPECT_EQ (view.getSelection(), juce::Array<int> ({ 17 }));

    view.selectLoop (2);
    view.addToSelection (3, true, false, true);
    view.addToSelection (4, true, false, true);
    // Gate mode is set and allowed to settle first, so that the later switch to toggle is a real
    // change whatever the initial value was. It also shows that going to gate mode starts nothing.
    setToggleMode (false);
    pumpMessagesFor (60);
    for (const int slot : { 2, 3, 4 })
        EXPECT_FALSE (loop (slot).getPendingTrigger());

    setToggleMode (true);
    pumpMessagesFor (60);
    for (const int slot : { 2, 3, 4 })
    {
        EXPECT_TRUE (loop (slot).getPendingTrigger()) << slot;
        EXPECT_FLOAT_EQ (loop (slot).getPendingVelocity(), 1.0f);
    }
    EXPECT_FALSE (loop (5).getPendingTrigger());
}

TEST_F (LoopSlots, LibraryDropsFillTheSlotsTheMappingModeSaysInOneUndoStep)
{
    // Standard: three samples on the slot with index 70 fill 70 and 71.
    drop (key (70), TestBank::url (0) + "|" + TestBank::url (5) + "|" + TestBank::url (6));
    EXPECT_EQ (undoManager().getUndoDescription(), "Load 3 Samples from Browser");
    EXPECT_EQ (fileOf (70), TestBank::url (0));
    EXPECT_EQ (fileOf (71), TestBank::url (5));
    EXPECT_EQ (fileOf (69), "");
    EXPECT_TRUE (highlighted().isEmpty());
    // A standard drop leaves the parameter editor alone. The chromatic drop further down raises
    // this count to 1.
    EXPECT_EQ (host().parameterEditorResets, 0);
    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (fileOf (70), "");
    EXPECT_EQ (fileOf (71), "");
    EXPECT_FALSE (undoManager().canUndo()) << "one step";

    // Chromatic on slot 5: slots 0 to 17, from a fifth down to an octave up.
    setMappingMode ("Chromatic");
    drop (key (5), TestBank::url (5));
    // The text counts the full spread of 12 below, 12 above and the slot itself, which is 25. From
    // slot 5 that would be -7 to 17, of which only the 18 slots 0 to 17 exist.
    EXPECT_EQ (undoManager().getUndoDescription(), "Load 25 Samples from Browser");
    for (int i = 0; i < 18; ++i)
    {
        EXPECT_EQ (fileOf (i), TestBank::url (5)) << i;
        // The pitch is the distance from the slot dropped on: slot 0 gets -5, slot 5 gets 0 and
        // slot 17 gets 12.
        EXPECT_EQ (parameter ("loop" + juce::String (i) + ".pitchSemitones.xyMode").getValue()->getInt(), i - 5) << i;
    }
    EXPECT_EQ (fileOf (18), "");
    EXPECT_EQ (mappingMode(), "Standard");
    EXPECT_EQ (host().parameterEditorResets, 1);
    EXPECT_TRUE (view.getSelection().isEmpty() || view.getSelection() == juce::Array<int> ({ editLoop() }));
    undoManager().clearUndoHistory();

    // Retro Sampler: every slot, the slot with index 36 at the sample's own pitch.
    setMappingMode ("Retro Sampler");
    // The slot dropped on doesn't matter in this mode; 50 is chosen to show that slot 36 remains
    // the reference.
    drop (key (50), TestBank::url (6));
    EXPECT_EQ (undoManager().getUndoDescription(), "Load 72 Samples from Browser");
    // The ratio is 2 to the power (slot - 36) / 12: slot 0 gives 2^-3 = 0.125, slot 48 gives 2,
    // and slot 71 gives about 7.55.
    for (const auto& [slot, ratio] : { std::pair { 0, 0.125 }, { 36, 1.0 }, { 48, 2.0 }, { 71, std::pow (2.0, 35.0 / 12.0) } })
    {
        EXPECT_EQ (fileOf (slot), TestBank::url (6)) << slot;
        EXPECT_NEAR (number ("loop" + juce::String (slot) + ".resamplingRatio.xyMode"), ratio, 1.0e-3) << slot;
    }
    EXPECT_EQ (mappingMode(), "Standard");
    EXPECT_TRUE (highlighted().isEmpty());
}

TEST_F (LoopSlots, AUserBankSampleDropLoadsItsLoopsAndAWholeBankDropLoadsTheBank)
{
    give (2, 0);
    give (3, 6);
    // A gain of its own lets the test tell later that the drop brought the loop's settings along,
    // not just its file name.
    parameter ("loop3.gain.xyMode").getValue()->setFloat (0.25);
    ASSERT_EQ (library().getUserbankRoot()->createUserbank ("Bank A", engine().getControllable()), "");
    juce::String bankUrl;
    {
        // The inner scope ends the statement and the transaction before the drops below, which
        // read the library themselves.
        SQLiteTransaction transaction;
        SQLiteStatement select (transaction, "SELECT url FROM Userbank WHERE name='Bank A';");
        auto& row = select.executeQuery();
        ASSERT_TRUE (row.next());
        bankUrl = row.getString (0);
    }
    // The address of a single loop is the bank's address under the other scheme, followed by a
    // slash and the slot it was saved from, here 2 and 3.
    const auto sampleUrl = bankUrl.replace (LibraryScheme::userbank, LibraryScheme::userbankSample);

    drop (key (20), sampleUrl + "/2|" + sampleUrl + "/3");
    EXPECT_EQ (undoManager().getUndoDescription(), "Load 2 loops from userbank");
    EXPECT_EQ (fileOf (20), TestBank::url (0));
    EXPECT_EQ (fileOf (21), TestBank::url (6));
    EXPECT_DOUBLE_EQ (number ("loop21.gain.xyMode"), 0.25);
    EXPECT_TRUE (highlighted().isEmpty());

    // The whole bank: back to what was saved.
    drop (key (9), bankUrl);
    // Loading a whole bank ignores the target slot: each loop returns to the slot it was saved
    // from. Slot 20 was empty when the bank was created, so it is emptied again.
    EXPECT_EQ (undoManager().getUndoDescription(), "Load Userbank 'Bank A'");
    EXPECT_EQ (fileOf (20), "");
    EXPECT_EQ (fileOf (3), TestBank::url (6));
    EXPECT_TRUE (highlighted().isEmpty());
}

TEST_F (LoopSlots, AltDragCopiesTheSelectionShiftMovesItAndOverlappingMovesReadEverySourceFirst)
{
    give (0, 0); // C1
    give (1, 5); // C#1
    give (4, 6); // E1

    // Starting a drag with Alt selects the slot and sets the mapping mode back.
    setMappingMode ("Chromatic");
    key (0).mouseDrag (mouseAt (key (0), { 30.0f, 5.0f }, left | Mods::altModifier, true));
    EXPECT_EQ (mappingMode(), "Standard");
    EXPECT_EQ (view.getSelection(), juce::Array<int> ({ 0 }));

    // Two selected loops, C1 and E1, copied onto A1 with Alt.
    view.addToSelection (4, true, false, true);
    // The description names only the dragged loop 0, but the whole selection travels. The gap
    // between 0 and 4 is closed: the loops land side by side on 9 and 10, in index order.
    drop (key (9), "Loop 0", &key (0), Mods::altModifier);
    // The two spaces before "to" belong to the text and have to match exactly.
    EXPECT_EQ (undoManager().getUndoDescription(), "Copy 2 loops  to A1-A#1");
    EXPECT_EQ (fileOf (9), TestBank::url (0));
    EXPECT_EQ (fileOf (10), TestBank::url (6));
    EXPECT_EQ (fileOf (0), TestBank::url (0)) << "a copy keeps its source";
    EXPECT_EQ (view.getSelection(), juce::Array<int> ({ 9, 10 }));
    EXPECT_EQ (editLoop(), 10);
    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (fileOf (9), "");
    EXPECT_EQ (fileOf (10), "");
    EXPECT_FALSE (undoManager().canUndo());

    // C1 and C#1 moved one key up: C#1 gets the old C1, D1 the old C#1.
    view.selectLoop (0);
    view.addToSelection (1, true, false, true);
    // Slot 1 is a source and a target at once. Were slot 0 written to it before it was read, slot
    // 2 would end up with sample 0 instead of sample 5.
    drop (key (1), "Loop 0", &key (0), Mods::shiftModifier);
    EXPECT_EQ (undoManager().getUndoDescription(), "Move 2 loops  to C#1-D1");
    EXPECT_EQ (fileOf (0), "");
    EXPECT_EQ (fileOf (1), TestBank::url (0));
    EXPECT_EQ (fileOf (2), TestBank::url (5));
    EXPECT_EQ (view.getSelection(), juce::Array<int> ({ 1, 2 }));
    // One undo has to restore all three slots, including slot 1, which was overwritten and not
    // just emptied.
    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (fileOf (0), TestBank::url (0));
    EXPECT_EQ (fileOf (1), TestBank::url (5));
    EXPECT_EQ (fileOf (2), "");
    EXPECT_FALSE (undoManager().canUndo()) << "one step";

    // One loop moved: named after both keys.
    view.selectLoop (4);
    drop (key (7), "Loop 4", &key (4), Mods::shiftModifier);
    EXPECT_EQ (undoManager().getUndoDescription(), "Move loop from E1 to G1");
    EXPECT_EQ (fileOf (7), TestBank::url (6));
    EXPECT_EQ (fileOf (4), "");
}

TEST_F (LoopSlots, DropsThatChangeNothingBeginNoTransaction)
{
    give (4, 0);
    view.selectLoop (4);

    drop (key (4), "Loop 4", &key (4), Mods::altModifier);                                // onto itself
    drop (key (8), "Loop 4", &key (4), 0);                                                // neither Alt nor Shift
    drop (key (8), "velorin:", nullptr, 0);                                               // no item
    EXPECT_FALSE (undoManager().canUndo());
    // Beyond there being nothing to undo, no action may be left pending in the current
    // transaction, where it would join the next real step.
    EXPECT_EQ (undoManager().getNumActionsInCurrentTransaction(), 0);
    EXPECT_EQ (fileOf (8), "");
    // A dragged audio file is refused before any hover or drop, by the slot's own interest check.
    EXPECT_FALSE (key (8).isInterestedInDragSource ({ "file:/tmp/a.wav", nullptr, {} }));
}

TEST_F (LoopSlots, HoverHighlightsFollowTheMappingModeAndClearOnExitAndDrop)
{
    give (2, 0);
    view.selectLoop (2);
    const auto over = [this] (int slot, const juce::String& description, juce::Component* source) {
        const juce::DragAndDropTarget::SourceDetails details (description, source, {});
        key (slot).itemDragEnter (details);
        // Read between enter and exit, because the exit has to clear everything again; that is
        // checked on each call.
        const auto lit = highlighted();
        key (slot).itemDragExit (details);
        EXPECT_TRUE (highlighted().isEmpty()) << description;
        return lit;
    };

    EXPECT_EQ (over (20, TestBank::url (0) + "|" + TestBank::url (1), nullptr), range (20, 21));
    // Slots 70, 71 and 72 would be needed; the highlight is cut at 71, just as the drop itself is.
    EXPECT_EQ (over (70, TestBank::url (0) + "|" + TestBank::url (1) + "|" + TestBank::url (2), nullptr), range (70, 71));
    EXPECT_EQ (over (20, "userbank:/Bank A", nullptr), range (0, 71));
    EXPECT_EQ (over (20, "Loop 2", &key (2)), range (20, 20));

    setMappingMode ("Chromatic");
    // 20 - 12 = 8 and 20 + 12 = 32. For slot 5 the lower end is cut at 0 and the upper end is 17.
    EXPECT_EQ (over (20, TestBank::url (0), nullptr), range (8, 32));
    EXPECT_EQ (over (5, TestBank::url (0), nullptr), range (0, 17));
    EXPECT_EQ (over (20, "Loop 2", &key (2)), range (8, 32));

    setMappingMode ("Retro Sampler");
    EXPECT_EQ (over (20, "usersample:/Bank A/2", nullptr), range (0, 71));
    // A dragged loop differs from a library sample in this mode: it lights from the target slot up
    // to the last one, not the whole range.
    EXPECT_EQ (over (60, "Loop 2", &key (2)), range (60, 71));

    // A drop clears what the hover lit.
    setMappingMode ("Chromatic");
    const juce::DragAndDropTarget::SourceDetails details (TestBank::url (1), nullptr, {});
    key (20).itemDragEnter (details);
    EXPECT_FALSE (highlighted().isEmpty());
    // No exit is sent before this, so the drop has to clear the highlights by itself.
    key (20).itemDropped (details);
    EXPECT_TRUE (highlighted().isEmpty());
}

TEST_F (LoopSlots, ALoadThatReachesTheCorvelLimitShowsTheWarningWhoseOkHidesIt)
{
    auto* settings = VelorinSettings::getInstance();
    const int limitBefore = settings->maxCorvelInstanceCount.get();
    // The settings object is shared by the whole process, so the old limit was read first. With a
    // limit of 0, even the first instance asked for is too many.
    settings->maxCorvelInstanceCount.set (0);
    engine().getPrelistenControllable()->getParameter ("enableCorvelOnPreListening")->getValue()->setBool (true);

    drop (key (6), TestBank::url (2)); // drums never ask for correction
    EXPECT_TRUE (host().overlays.empty());

    drop (key (6), TestBank::url (5));
    // Restored before the next fatal assertion, which could otherwise leave the test with the
    // limit still at 0.
    settings->maxCorvelInstanceCount.set (limitBefore);
    ASSERT_EQ (host().overlays.size(), 1u);
    EXPECT_EQ (host().overlays[0].sectionName, "background");
    EXPECT_EQ (host().overlays[0].flags, 36);
    EXPECT_FALSE (host().overlays[0].coversAll);

    auto& overlay = host().getOverlayManager();
    auto* okSection = overlay.getRootSection().findSection ("*/OkButton");
    ASSERT_NE (okSection, nullptr);
    auto* ok = dynamic_cast<quelmar::OverlayManager::HideButton*> (okSection->getComponent());
    ASSERT_NE (ok, nullptr);
    EXPECT_EQ (ok->getButtonText(), "OK");
    auto* label = dynamic_cast<juce::Label*> (overlay.getRootSection().findSection ("*/Label")->getComponent());
    ASSERT_NE (label, nullptr);
    EXPECT_TRUE (label->getText().startsWith ("WARNING: Maximum number of CORVEL instances reached!"));

    // The overlay is a child of the host exactly while it shows, so its parent tells whether it
    // was hidden.
    EXPECT_EQ (overlay.getLayoutComponent().getParentComponent(), &host());
    ok->triggerClick();
    // `triggerClick` posts the click as a message instead of handling it at once, so nothing
    // happens until messages run.
    pumpMessagesFor (50);
    EXPECT_EQ (overlay.getLayoutComponent().getParentComponent(), nullptr);
}

TEST_F (LoopSlots, KeysShowTheirStateInTheirColourAndCKeysTheirName)
{
    for (const int i : { 0, 1, 71 })
        key (i).setSize (30, 120);

    // Moves the edit loop away from the keys under test, since its colour would cover the ones
    // checked first.
    parameter ("editLoopIndex").getValue()->setInt (40);
    EXPECT_EQ (pixel (key (0), 15, 20), juce::Colour (0xff2a2b2d));
    EXPECT_EQ (pixel (key (1), 15, 20), juce::Colour (0xff363739));

    give (0, 5);
    give (1, 5);
    EXPECT_EQ (pixel (key (0), 15, 20), juce::Colour (0xff414444));
    EXPECT_EQ (pixel (key (1), 15, 20), juce::Colour (0xffadaba2));

    trigger (0, true);
    trigger (1, true);
    renderBlocks (4);
    ASSERT_TRUE (key (0).isPlaying());
    EXPECT_EQ (pixel (key (0), 15, 20), juce::Colour (0xff96948c));
    EXPECT_EQ (pixel (key (1), 15, 20), juce::Colour (0xff1c1c1c));

    parameter ("editLoopIndex").getValue()->setInt (0);
    // Key 0 is still playing, so this also shows that the edit loop colour wins over the playing
    // colour.
    EXPECT_EQ (pixel (key (0), 15, 20), juce::Colour (0xffff5c00));

    // The name: near-black glyph pixels in the band above the bottom 7 pixels, only on C keys.
    const auto namePixels = [] (KeyComponent& k) {
        const auto image = k.createComponentSnapshot (k.getLocalBounds(), true, 1.0f);
        int count = 0;
        // The scan covers the bottom 40 rows of the key. Only exact matches count, so the blended
        // edge pixels of the letters are left out and the threshold of 10 stays low.
        for (int y = 80; y < 120; ++y)
            for (int x = 0; x < 30; ++x)
                if (image.getPixelAt (x, y) == juce::Colour (0xff0d0d0d))
                    ++count;
        return count;
    };
    EXPECT_GT (namePixels (key (0)), 10) << "C1";
    EXPECT_EQ (namePixels (key (71)), 0) << "B6";
}

TEST_F (LoopSlots, APadKeepsItsPictureUntilItsCacheChangesAndItsLettersToggleSoloAndMute)
{
    view.setViewMode (1);
    auto& p = pad (3);
    p.setBounds (0, 0, 100, 130);
    // The square takes the smaller side, 100 of 100 by 130, which leaves a band of 30 pixels below
    // it for the name and the letters.
    EXPECT_EQ (p.getSquareSide(), 100);
    EXPECT_NEAR (p.getCircleBounds().getWidth(), 74.14f, 0.01f);

    give (3, 0);
    pumpMessagesFor (60);
    ASSERT_TRUE (p.getImage().isValid());
    EXPECT_EQ (p.getImage().getWidth(), 74);
    EXPECT_EQ (p.getImage().getHeight(), 74);

    // Keeps the library item alive while the raw sample pointer taken from it is in use.
    auto item = library().findItemForUrl (TestBank::url (0));
    auto* sample = dynamic_cast<SoundbankSample*> (item.get());
    ASSERT_NE (sample, nullptr);
    ASSERT_TRUE (sample->getInstrumentShortName().isNotEmpty());
    EXPECT_EQ (p.getNameText(), sample->getInstrumentShortName());
    EXPECT_GE (p.getNamePath().getBounds().getY(), 100.0f) << "in the band below the square";
    EXPECT_LE (p.getNamePath().getBounds().getBottom(), 130.5f);

    // Solo, mute and play change no picture; the edit loop does (orange waveform).
    parameter ("editLoopIndex").getValue()->setInt (40);
    pumpMessagesFor (60);
    // Repeats until the cache reports no further change, then brings the picture up to date.
    // Otherwise a change still waiting from the load would be counted as a build caused by the
    // steps below.
    while (p.updateVarCache()) {}
    p.updateImage();
    const int builds = p.getImageBuildCount();
    engine().getLoopMixer()->setLoopSoloed (3, true);
    engine().getLoopMixer()->setLoopMuted (3, true);
    trigger (3, true);
    renderBlocks (4);
    pumpMessagesFor (60);
    EXPECT_EQ (p.getImageBuildCount(), builds);

    parameter ("editLoopIndex").getValue()->setInt (3);
    pumpMessagesFor (60);
    // Exactly one more build: the edit state has to reach the picture, but without redrawing it
    // several times.
    EXPECT_EQ (p.getImageBuildCount(), builds + 1);
    EXPECT_TRUE ((bool) p.getVarCache().getProperty ("isEdited"));
    int orange = 0;
    for (int y = 0; y < 74; ++y)
        for (int x = 0; x < 74; ++x)
            orange += p.getImage().getPixelAt (x, y).getARGB() == 0xffff5c00 ? 1 : 0;
    EXPECT_GT (orange, 20);

    engine().getLoopMixer()->setLoopSoloed (3, false);
    engine().getLoopMixer()->setLoopMuted (3, false);
    pumpMessagesFor (60);

    // A press on the corner outside the circle neither triggers nor selects; a release over "S"
    // toggles solo without the gate-mode release.
    setToggleMode (false);
    view.selectLoop (9);
    // The loop still runs from the trigger above. An ordinary release in gate mode would end it,
    // so the check after the release over "S" depends on this starting state.
    ASSERT_TRUE (loop (3).getPendingTrigger());
    const auto solo = p.getSoloPath().getBounds().getCentre();
    press (p, left, solo);
    EXPECT_EQ (view.getSelection(), juce::Array<int> ({ 9 }));
    release (p, left, solo);
    EXPECT_TRUE (engine().getLoopMixer()->isLoopSoloed (3));
    EXPECT_TRUE (loop (3).getPendingTrigger()) << "no gate release";

    // Hover over "M" and away; "M" on the soloed loop mutes it and takes its solo.
    const auto mute = p.getMutePath().getBounds().getCentre();
    p.mouseMove (mouseAt (p, mute, 0));
    EXPECT_EQ (p.getTooltip(), "Mute pad / key");
    p.mouseMove (mouseAt (p, solo, 0));
    EXPECT_EQ (p.getTooltip(), "Solo pad / key");
    p.mouseMove (mouseAt (p, { 50.0f, 115.0f }, 0));
    EXPECT_EQ (p.getTooltip(), "");
    // The letters act on the release alone, so no press is needed before it.
    release (p, left, mute);
    EXPECT_TRUE (engine().getLoopMixer()->isLoopMuted (3));
    EXPECT_FALSE (engine().getLoopMixer()->isLoopSoloed (3));

    // A press in the circle triggers as a key does.
    release (p, left, { 50.0f, 50.0f });
    // The centre of the square lies inside the circle, unlike the corner used before, so this
    // press selects loop 3 in place of loop 9.
    press (p, left, { 50.0f, 50.0f });
    EXPECT_EQ (view.getSelection(), juce::Array<int> ({ 3 }));
}

TEST_F (LoopSlots, ANameLongerThanItsPadEndsInAnEllipsisAndTheTooltipOverItShowsItWhole)
{
    // At 60 pixels wide the pad has too little room between its letters for the whole name.
    auto& p = namedPad (60, 80);
    const auto name = p.getNameText();
    const auto box = p.getNamePath().getBounds();
    ASSERT_FALSE (box.isEmpty());
    EXPECT_LT (box.getRight(), p.getMutePath().getBounds().getX()) << "cut before M, not squeezed over it";

    p.mouseMove (mouseAt (p, box.getCentre(), 0));
    // The tooltip gives the full text, although the drawn path was cut.
    EXPECT_EQ (p.getTooltip(), name);
    p.mouseMove (mouseAt (p, p.getMutePath().getBounds().getCentre(), 0));
    EXPECT_EQ (p.getTooltip(), "Mute pad / key");
}

TEST_F (LoopSlots, APadsInstrumentNameFollowsTheSamplesAddressThatLandsAfterTheSample)
{
    auto& p = namedPad (100, 130);
    const auto bass = p.getNameText();

    // An address that lands after the sample (the flags stay as they were) still names it.
    auto item = library().findItemForUrl (TestBank::url (5));
    auto* synth = dynamic_cast<SoundbankSample*> (item.get());
    ASSERT_NE (synth, nullptr);
    // The two names have to differ, or a pad that kept the old one would pass unnoticed.
    ASSERT_NE (synth->getInstrumentShortName(), bass);
    // Uses up all waiting changes, so that the new name can only come from the address set on the
    // next line.
    while (p.updateVarCache()) {}
    engine().getLoops()[3]->getSampleFileNameParameter()->getValue()->setString (TestBank::url (5));
    pumpMessagesFor (60);
    EXPECT_EQ (p.getNameText(), synth->getInstrumentShortName());
}

TEST_F (LoopSlots, APadShowsItsPlayHandOnlyWhileItHoldsASampleAndItsTileFillsItsBounds)
{
    view.setViewMode (1);
    auto& p = pad (3);
    p.setBounds (0, 0, 100, 160);
    // The hand is the pad's only child, which is what makes fetching it by index 0 valid.
    ASSERT_EQ (p.getNumChildComponents(), 1);
    auto& hand = *p.getChildComponent (0);
    EXPECT_FALSE (hand.isVisible()) << "an empty pad shows no hand at 12 o'clock";

    give (3, 0);
    pumpMessagesFor (60);
    EXPECT_TRUE (hand.isVisible());
    EXPECT_EQ (hand.getBounds(), p.getCircleBounds().toNearestInt());

    // The band below the square is part of the tile: its letters stand at the foot with the
    // instrument name between them.
    EXPECT_EQ (pixel (p, 50, 158), juce::Colour (VelorinColours::graphite)) << "below the name";
    EXPECT_GT (p.getSoloPath().getBounds().getY(), 140.0f);
    EXPECT_LE (p.getMutePath().getBounds().getBottom(), 160.0f);
    const auto name = p.getNamePath().getBounds();
    EXPECT_GT (name.getX(), p.getSoloPath().getBounds().getRight());
    EXPECT_LT (name.getRight(), p.getMutePath().getBounds().getX());
    EXPECT_GE (name.getY(), 100.0f);

    parameter ("loop3.fileName").getValue()->setString ({});
    pumpMessagesFor (200);
    EXPECT_FALSE (hand.isVisible()) << "emptied again";
}

TEST_F (LoopSlots, SoloMuteLettersShowTheMixerStateAndTheirClicksToggleIt)
{
    auto& control = *view.getSoloMuteComponents()[5];
    control.setBounds (0, 0, 30, 60);
    // Pixels of the given colour in the solo (upper) or mute (lower) half.
    const auto inkOf = [] (juce::Component& c, juce::uint32 colour, bool upper) {
        // With a height of 60 the upper half is rows 0 to 29 and the lower half rows 30 to 59.
        // Only pixels of exactly the given colour count.
        const auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
        int count = 0;
        for (int y = upper ? 0 : image.getHeight() / 2; y < (upper ? image.getHeight() / 2 : image.getHeight()); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).getARGB() == colour ? 1 : 0;
        return count;
    };
    constexpr juce::uint32 off = 0xff5a5a5a, magenta = 0xffdf1379;
    // Both letters read dimmed while off, so the strip above the keys is never an empty gap.
    EXPECT_GT (inkOf (control, off, true), 5);
    EXPECT_GT (inkOf (control, off, false), 5);
    EXPECT_EQ (inkOf (control, magenta, true), 0);
    // The middle of the control is at 30; each hit area may reach at most 5 pixels across it.
    EXPECT_TRUE (control.getSoloHitArea().getBottom() <= 30.0f + 5.0f);
    EXPECT_TRUE (control.getMuteHitArea().getY() >= 30.0f - 5.0f);

    // Another loop is soloed first, so that the click on loop 5 has a solo to take away.
    engine().getLoopMixer()->setLoopSoloed (9, true);
    control.mouseUp (mouseAt (control, control.getSoloHitArea().getCentre(), left));
    EXPECT_TRUE (engine().getLoopMixer()->isLoopSoloed (5));
    EXPECT_FALSE (engine().getLoopMixer()->isLoopSoloed (9)) << "solo is exclusive";
    // The mixer has changed at once, but the letters take on the new colour only after messages
    // have run.
    pumpMessagesFor (60);
    EXPECT_GT (inkOf (control, magenta, true), 5);
    EXPECT_EQ (inkOf (control, off, true), 0);
    EXPECT_GT (inkOf (control, off, false), 5) << "mute still off";

    // From here solo and mute push each other out: loop 5 goes from soloed to muted and back, and
    // is not both at any check.
    control.mouseUp (mouseAt (control, control.getMuteHitArea().getCentre(), left));
    EXPECT_TRUE (engine().getLoopMixer()->isLoopMuted (5));
    EXPECT_FALSE (engine().getLoopMixer()->isLoopSoloed (5)) << "muting takes the solo";
    control.mouseUp (mouseAt (control, control.getSoloHitArea().getCentre(), left));
    EXPECT_TRUE (engine().getLoopMixer()->isLoopSoloed (5));
    EXPECT_FALSE (engine().getLoopMixer()->isLoopMuted (5)) << "solo un-mutes";
}
