/*
 * Drives the key-assignment area as a user would, with clicks, drags and menu answers, and checks
 * the results in the engine's parameters, the layout sections, the preferences and the rendered
 * sound. KeyAreaTest builds the area inside a test player and connects it; InspireTest adds a pool
 * of samples for random replacement, and a third fixture hosts the area outside a main component.
 * Input reaches the engine and comes back to the widgets partly through messages, so most steps
 * pump the message loop before they check. Loading takes time too, so tests that need a loop's
 * sound wait for it first. Preferences live in a singleton shared by the tests, hence each fixture
 * sets them anew.
 */
#include "tests/gui/MouseEvents.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "audio/engine/VelorinLoop.h"
#include "gui/main/InspireButtonStates.h"
#include "gui/main/JobQueueProgressBar.h"
#include "gui/main/KeyAreaStyles.h"
#include "gui/main/KeyAssignmentArea.h"
#include "gui/main/LoopActions.h"
#include "gui/main/LoopSlotComponents.h"
#include "gui/main/LoopsViewComponent.h"
#include "gui/main/MasterGainControls.h"
#include "gui/main/OctaveSelector.h"
#include "library/database/SQLiteStatement.h"
#include "params/ParameterTypes.h"
#include "settings/VelorinPreferencesFile.h"
#include "settings/VelorinSettings.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/GuiTestFixture.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"
#include "ui/toolkit/widgets/ColoredBox.h"

#include <gtest/gtest.h>

namespace
{
using namespace velorin::test;
using quelmar::Layout::Section;
using quelmar::Layout::Visibility;

// The instance is used without a null check, so the settings have to exist before a fixture is
// constructed.
VelorinSettings& settings()
{
    return *VelorinSettings::getInstance();
}

/**
    The key-assignment area inside the test player's main component, connected as the component
    connector connects the main screen. The host adds "DoubleSizeScreenMode" to the engine's tree
    as the main component does. Preferences start in key view, wide mode off, master stretching off.
*/
class KeyAreaTest : public GuiTest
{
protected:
    // With connect set to false a derived fixture can move the area to another parent before its
    // parts look for the engine and the main component.
    explicit KeyAreaTest (bool connect = true)
    {
        // The parameter has to be in the engine's tree before the area is connected, as the layout
        // follows it.
        if (auto* dispatcher = engine().getDispatcher())
            dispatcher->addParameter (doubleSize.def, false);

        // An earlier test may have left other values in the shared settings. The pump delivers the
        // changes before the area exists.
        settings().showPadView = false;
        settings().WideInspireMode = false;
        settings().enableMasterRealtimeStretching = false;
        pumpMessagesFor (20);

        host().setBounds (0, 0, 1512, 600);
        area = std::make_unique<KeyAssignmentArea>();
        host().addAndMakeVisible (*area);
        area->setBounds (0, 0, 1512, 560);

        if (connect)
            connectArea();
    }

    ~KeyAreaTest() override
    {
        // The connections go first, while the widgets they refer to still exist; then the area
        // leaves its parent and is deleted. The player belongs to the base class and outlives all
        // of this.
        connector->disconnectAll();
        host().removeChildComponent (area.get());
        area.reset();
        settings().showPadView = false;
    }

    void connectArea()
    {
        // As the application's connector does: the loops view and the progress bar first.
        view().connectToEngine (*player);
        // The key components are created once the view knows its engine, and before the area
        // itself is connected.
        view().createKeyComponents();
        area->getProgressBar()->connectToEngine (*player);
        area->connectToEngine (*connector, *player);
        pumpMessagesFor (30);
    }

    TestMainComponent& host() { return player->getTestMainComponent(); }
    LoopsViewComponent& view() { return *area->getLoopsViewComponent(); }
    // The path must name an existing section, because the result is dereferenced unchecked.
    Section& section (const juce::String& path) { return *area->getContentRoot()->getSection (path); }

    void click (juce::Button& button)
    {
        // triggerClick only posts a message. The click takes place during the pump, so without it
        // the checks that follow would see the old state.
        button.triggerClick();
        pumpMessagesFor (30);
    }

    void load (int loop, int bankSample)
    {
        // A new transaction for each load makes each one an undo step of its own. The undo manager
        // takes ownership of the action. The sample may not be ready on return, so callers wait
        // for the loop before they use its sound.
        undoManager().beginNewTransaction();
        undoManager().perform (new LoadSampleFromFileAction (engine(), loop, engine().getEditLoopIndexParameter(),
                                                             TestBank::url (bankSample), nullptr));
    }

    void setDoubleSize (bool on)
    {
        // Writes the parameter through the handle, then gives the layout time to react.
        doubleSize = on;
        pumpMessagesFor (30);
    }

    // The same name that the main component uses; the constructor adds this definition to the
    // engine's tree, and setDoubleSize writes to it.
    kvoxControllableHandle::BoolParamDefHandle doubleSize { kvoxControllableLib::sharedBoolType->createParameter ("DoubleSizeScreenMode") };
    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector { new kvoxControllableToolbox::ControllableComponentConnector() };
    // Held by pointer so that a test can destroy the area and build a new one for another player.
    std::unique_ptr<KeyAssignmentArea> area;
};
} // namespace

//==============================================================================
TEST_F (KeyAreaTest, PlaySetsTheTriggerPlayModeAndTheSelectedLoopsSound)
{
    load (0, 0);
    ASSERT_TRUE (awaitLoopReady (0));
    view().selectLoop (0);
    renderBlocks (4);
    // The silent baseline: a loaded and selected loop makes no sound before PLAY is pressed.
    EXPECT_LT (rmsLevel (renderBlocks (20), 0), 0.001);

    auto& play = *area->getPlayButton();
    EXPECT_TRUE (play.isEnabled());
    click (play);
    EXPECT_TRUE (flag ("master.triggerPlayMode"));
    EXPECT_TRUE (play.getToggleState());
    // These blocks are thrown away so that the start of playback does not lower the level measured
    // next.
    renderBlocks (20);
    EXPECT_GT (rmsLevel (renderBlocks (40), 0), 0.05) << "the selected loop plays";

    click (play);
    EXPECT_FALSE (flag ("master.triggerPlayMode"));
    EXPECT_FALSE (play.getToggleState());

    // Not available: disabled and shown untoggled.
    click (play);
    // Play was switched on again just before, so the untoggled button below results from the lost
    // availability and not from a state it already had.
    parameter ("master.triggerPlayModeAvailable").getValue()->setBool (false);
    pumpMessagesFor (30);
    EXPECT_FALSE (play.isEnabled());
    EXPECT_FALSE (play.getToggleState());

    parameter ("master.triggerPlayModeAvailable").getValue()->setBool (true);
    pumpMessagesFor (30);
    EXPECT_TRUE (play.isEnabled());
}

TEST_F (KeyAreaTest, AllSelectsEachLoadedSlotOnceAndStopsFollowingMidi)
{
    auto& all = *area->getSelectAllButton();

    // Nothing loaded: no selection, but the link turns off all the same.
    view().clearSelection();
    // The link is switched on first, as otherwise its being off after the click would prove
    // nothing.
    parameter ("triggerSwitch").getValue()->setBool (true);
    click (all);
    EXPECT_TRUE (view().getSelection().isEmpty());
    EXPECT_FALSE (flag ("triggerSwitch"));
    EXPECT_FALSE (area->getLinkButton()->getToggleState());

    // Each pair is a loop slot and a bank sample. The slots are not adjacent, so selecting an
    // empty one in between would show up.
    for (const auto& [loop, sample] : { std::pair { 2, 0 }, { 5, 1 }, { 9, 2 } })
        load (loop, sample);

    // A known length is enough here, since nothing is played.
    for (const int loop : { 2, 5, 9 })
        ASSERT_TRUE (awaitTotalLength (loop, [] (int length) { return length > 0; }));

    // Loop 5 is already selected when ALL is clicked, which would reveal a slot added twice: the
    // array would then hold four entries.
    view().selectLoop (5);
    parameter ("triggerSwitch").getValue()->setBool (true);
    click (all);
    auto selection = view().getSelection();
    // Sorted because the order of selection is not part of what is tested.
    selection.sort();
    EXPECT_EQ (selection, juce::Array<int> ({ 2, 5, 9 }));
    EXPECT_FALSE (flag ("triggerSwitch"));
}

TEST_F (KeyAreaTest, PadKeySwitchWritesThePreferenceAndSwitchesTheView)
{
    auto& toggle = *area->getPadKeySwitch();
    EXPECT_EQ (view().getViewMode(), 0);
    EXPECT_FALSE (toggle.getToggleState());

    click (toggle);
    // The wait's result is not used; if the view never switches, the checks below report it.
    pumpMessagesUntil ([&] { return view().getViewMode() == 1; });
    EXPECT_TRUE (settings().showPadView.get());
    EXPECT_EQ (view().getViewMode(), 1);
    EXPECT_TRUE (toggle.getToggleState());

    auto* file = getPreferencesFile();
    // The file is written at once and read back through a second PropertiesFile, so the comparison
    // is with the text on disk and not with the value in memory.
    ASSERT_TRUE (file->saveIfNeeded());
    juce::PropertiesFile written (VelorinPreferencesFile::getDefaultLocation(), VelorinPreferencesFile::getPreferencesOptions());
    EXPECT_EQ (written.getValue ("showPadView"), settings().showPadView.def->getValue()->getString());

    // The octave selector shows in pad view at double size only, its strip at double size only.
    auto* selector = area->getOctaveSelector();
    EXPECT_EQ (section ("*/TOP/LEFT").getVisibility(), Visibility::collapsed);
    setDoubleSize (true);
    EXPECT_EQ (section ("*/TOP/LEFT").getVisibility(), Visibility::visible);
    EXPECT_TRUE (selector->isVisible());
    EXPECT_GT (selector->getWidth(), 0);

    // Back in key view at double size the strip keeps its place and only the selector goes: its
    // section is hidden, while the strip's section was collapsed at normal size.
    click (toggle);
    pumpMessagesUntil ([&] { return view().getViewMode() == 0; });
    EXPECT_FALSE (settings().showPadView.get());
    EXPECT_EQ (section ("*/TOP/LEFT").getVisibility(), Visibility::visible);
    EXPECT_FALSE (selector->isVisible());
    EXPECT_EQ (section ("*/TOP/LEFT/CONTENT/OCTAVESELECTOR").getVisibility(), Visibility::hidden);
}

TEST_F (KeyAreaTest, LayoutFollowsScreenSizeViewAndOutputs)
{
    // One combination of screen size and view with the layout it should give. The keys number 72
    // in both sizes, as 2 x 36 or 1 x 72. A pad row grows from 6 to 12 only when double size and
    // pad view come together.
    struct Case
    {
        bool doubled, pads;
        int keyRows, keysPerRow, padsPerRow;
        float logoShare, infoShare;
    };

    // At double size the version line keeps the width its text needs in legible capitals (0.24).
    for (const auto& c : { Case { false, false, 2, 36, 6, 0.2f, 0.32f }, Case { true, false, 1, 72, 6, 0.1f, 0.24f },
                           Case { false, true, 2, 36, 6, 0.2f, 0.32f }, Case { true, true, 1, 72, 12, 0.1f, 0.24f } })
    {
        // Reset to keys at normal size, then go to the case (keys first, so the key layout is set).
        settings().showPadView = false;
        // Each case starts from the same state, so no result depends on the case before it.
        setDoubleSize (false);
        setDoubleSize (c.doubled);
        settings().showPadView = c.pads;
        pumpMessagesFor (30);

        const auto label = juce::String (c.doubled ? "double, " : "normal, ") + (c.pads ? "pads" : "keys");
        EXPECT_EQ (view().getViewMode(), c.pads ? 1 : 0) << label;
        // The argument picks the view as getViewMode numbers it: 0 for keys, 1 for pads. Both
        // layouts are checked whichever one is showing.
        EXPECT_EQ (view().getNumRows (0), c.keyRows) << label;
        EXPECT_EQ (view().getNumLoopsPerRow (0), c.keysPerRow) << label;
        EXPECT_EQ (view().getNumLoopsPerRow (1), c.padsPerRow) << label;

        const auto& logo = section ("*/BOTTOM/CONTENT/LOGO").getLimits();
        const auto& info = section ("*/BOTTOM/CONTENT/INFO").getLimits();
        // Equal minimum and maximum shares fix the section's width, so the layout cannot stretch
        // or squeeze it.
        EXPECT_FLOAT_EQ (logo.minRelativeWidth, c.logoShare) << label;
        EXPECT_FLOAT_EQ (logo.maxRelativeWidth, c.logoShare) << label;
        EXPECT_FLOAT_EQ (info.minRelativeWidth, c.infoShare) << label;
        EXPECT_FLOAT_EQ (info.maxRelativeWidth, c.infoShare) << label;
        EXPECT_EQ (section ("*/TOP/LEFT").getVisibility(), c.doubled ? Visibility::visible : Visibility::collapsed) << label;

        auto* strip = section ("*/TOP/LEFT/CONTENT").getComponent();
        // The strip's box turns transparent only where the octave selector shows; in the other
        // three cases it has the dark fill.
        EXPECT_EQ (strip->findColour (quelmar::ColoredBox::colourIdOfBox),
                   c.doubled && c.pads ? juce::Colours::transparentBlack : juce::Colour (0xFF222324))
            << label;
    }

    // The icon buttons' insets: 0.23 of the section's height for PLAY, 0.2 for UNDO and REDO.
    area->setBounds (0, 0, 1512, 480);
    // JUCE calls resized only when the size changes, so the height goes to 480 and back to force a
    // new layout at 560.
    area->setBounds (0, 0, 1512, 560);

    for (const auto& [path, share] : { std::pair<const char*, float> { "*/TOP/RIGHT/*/PLAY/CONTENT", 0.23f },
                                      { "*/TOP/RIGHT/*/UNDO/CONTENT", 0.2f }, { "*/TOP/RIGHT/*/REDO/CONTENT", 0.2f } })
    {
        auto& s = section (path);
        // The cast cuts off the fraction: a section 40 px high with a share of 0.23 gives 9.2 and
        // so an inset of 9 px. The same inset applies to all four sides, although it comes from
        // the height.
        const int inset = (int) ((float) s.getBounds().getHeight() * share);
        EXPECT_GT (inset, 0) << path;
        EXPECT_EQ (s.getComponentBorder(), juce::BorderSize<int> (inset)) << path;
        EXPECT_EQ (s.getComponent()->getBounds(), juce::BorderSize<int> (inset).subtractedFrom (s.getBounds())) << path;
    }

    // The standalone engine plays on one output: master gain and clip indicator, no bus box.
    EXPECT_FALSE (engine().isMultiOutputEnabled());
    EXPECT_EQ (section ("*/TOP/RIGHT/*/OUTPUTBUS").getVisibility(), Visibility::collapsed);
    EXPECT_EQ (section ("*/TOP/RIGHT/*/OUTPUTGAIN").getVisibility(), Visibility::visible);
    EXPECT_TRUE (area->getGainLabel()->isVisible());
    EXPECT_TRUE (area->getClipButton()->isVisible());
    EXPECT_FALSE (area->getOutputBusBox()->isVisible());
}

TEST_F (KeyAreaTest, ThePluginEngineShowsTheOutputBusWhileMasterStretchingIsOff)
{
    // The same order as in the destructor, and all of it before the player is replaced, because
    // the area's parent belongs to the old player.
    connector->disconnectAll();
    host().removeChildComponent (area.get());
    area.reset();
    player = std::make_unique<TestPlayer> (false);

    // The new player has an engine with a parameter tree of its own, so the screen-size parameter
    // is added again.
    if (auto* dispatcher = engine().getDispatcher())
        dispatcher->addParameter (doubleSize.def, false);

    area = std::make_unique<KeyAssignmentArea>();
    host().addAndMakeVisible (*area);
    area->setBounds (0, 0, 1512, 560);
    connectArea();

    EXPECT_TRUE (engine().isMultiOutputEnabled());
    EXPECT_EQ (section ("*/TOP/RIGHT/*/OUTPUTBUS").getVisibility(), Visibility::visible);
    EXPECT_EQ (section ("*/TOP/RIGHT/*/OUTPUTGAIN").getVisibility(), Visibility::collapsed);
    EXPECT_TRUE (area->getOutputBusBox()->isVisible());
    EXPECT_FALSE (area->getGainLabel()->isVisible());

    // The bus box: items shown upper-case, values keep their case; a choice goes to the linked loops.
    auto& box = *area->getOutputBusBox();
    // With one item or none, index 1 would select nothing and the checks below would have no
    // meaning.
    ASSERT_GT (box.getNumItems(), 1);
    box.setSelectedItemIndex (1, juce::sendNotificationSync);
    pumpMessagesFor (30);
    EXPECT_EQ (text ("editLoop.outputBus"), box.getItemText (1));
    // The list has exactly one entry, so the choice was passed on once and for this parameter
    // only.
    EXPECT_EQ (host().parametersAppliedToLinkedLoops, juce::StringArray ("editLoop.outputBus"));

    // Master stretching takes the engine back to one output, and the area has to swap the bus box
    // for the gain label while it is running.
    settings().enableMasterRealtimeStretching = true;
    pumpMessagesFor (30);
    EXPECT_FALSE (engine().isMultiOutputEnabled());
    EXPECT_EQ (section ("*/TOP/RIGHT/*/OUTPUTBUS").getVisibility(), Visibility::collapsed);
    EXPECT_TRUE (area->getGainLabel()->isVisible());
    // The setting is shared, so it is switched off again and the change is delivered before the
    // area goes away.
    settings().enableMasterRealtimeStretching = false;
    pumpMessagesFor (30);
}

TEST_F (KeyAreaTest, UndoAndRedoFollowTheUndoManagerAndUndoALoad)
{
    auto& undo = *area->getUndoButton();
    auto& redo = *area->getRedoButton();
    EXPECT_FALSE (undo.isEnabled());
    EXPECT_FALSE (redo.isEnabled());

    load (4, 2);
    ASSERT_TRUE (awaitTotalLength (4, [] (int length) { return length > 0; }));
    pumpMessagesFor (30);
    EXPECT_TRUE (undo.isEnabled());
    EXPECT_FALSE (redo.isEnabled());

    click (undo);
    // The slot was empty before the load, so undoing it leaves an empty file name. It was the only
    // step, hence UNDO turns off and REDO turns on.
    EXPECT_EQ (text ("loop4.fileName"), "");
    EXPECT_FALSE (undo.isEnabled());
    EXPECT_TRUE (redo.isEnabled());

    click (redo);
    EXPECT_EQ (text ("loop4.fileName"), TestBank::url (2));
    EXPECT_TRUE (undo.isEnabled());
    EXPECT_FALSE (redo.isEnabled());
}

TEST_F (KeyAreaTest, TheClipIndicatorLatchesUntilClicked)
{
    auto& clip = *area->getClipButton();
    EXPECT_FALSE (clip.getToggleState());

    // Three loops at once through the master at +6 dB overdrive it.
    for (const int loop : { 0, 1, 2 })
        load (loop, loop);

    for (const int loop : { 0, 1, 2 })
        ASSERT_TRUE (awaitLoopReady (loop));

    // The gain is raised only after the three loops are ready, so they start together at the
    // higher level.
    parameter ("master.gainDb").getValue()->setFloat (6.0);

    for (const int loop : { 0, 1, 2 })
        trigger (loop, true);

    renderBlocks (80);
    // Rendering sets the clipping flag, but the button learns of it through messages, hence the
    // wait of up to 3 seconds.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return clip.getToggleState(); }, 3000));
    EXPECT_EQ (clip.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xFFBD0D1E));

    // No more clipping: the indicator stays on until it is clicked.
    for (const int loop : { 0, 1, 2 })
        trigger (loop, false);

    // The engine's flag is cleared by hand. The button has to stay on although its source is
    // false, which shows that the latch is in the button.
    parameter ("master.clipping").getValue()->setBool (false);
    pumpMessagesFor (50);
    EXPECT_TRUE (clip.getToggleState());
    click (clip);
    EXPECT_FALSE (clip.getToggleState());
}

TEST_F (KeyAreaTest, AHeldPressOnTheGainShowsTheSliderWhoseDragSetsTheMasterGain)
{
    auto& label = *area->getGainLabel();
    auto& slider = *area->getGainSlider();
    // The overlay receives the mouse events for the label, so the test calls its handlers directly
    // with positions inside the label.
    auto* overlay = area->getGainOverlay();
    ASSERT_NE (overlay, nullptr);
    parameter ("master.gainDb").getValue()->setFloat (-3.5);
    pumpMessagesFor (30);
    EXPECT_EQ (label.getText(), text ("master.gainDb"));
    EXPECT_NEAR (slider.getValue(), -3.5, 0.001); // the slider holds the linear gain's round trip
    EXPECT_EQ (slider.getTextValueSuffix(), "dB");

    // A short press shows nothing; the text keeps its colour.
    const auto textColour = label.findColour (juce::Label::textColourId);
    // No messages are pumped between press and release, so the hold timer gets no chance to fire.
    overlay->mouseDown (mouseAt (label, { 10.0f, 5.0f }));
    overlay->mouseUp (mouseAt (label, { 10.0f, 5.0f }));
    EXPECT_FALSE (slider.isOnDesktop());
    EXPECT_EQ (label.findColour (juce::Label::textColourId), textColour);

    // Held: after 200 ms the slider is on the desktop, 5 px right of the label, centred on it.
    overlay->mouseDown (mouseAt (label, { 10.0f, 5.0f }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return slider.isOnDesktop(); }, 2000));
    const auto labelBounds = label.getScreenBounds();
    // The 5 px count from the label's left edge, so the slider covers the rest of the label.
    EXPECT_EQ (slider.getX(), labelBounds.getX() + 5);
    // A label of 100 x 20 px would give a slider of 150 x 100 px, with its top (20 - 100) / 2 =
    // -40 px from the label's top, that is 40 px above it.
    EXPECT_EQ (slider.getWidth(), (int) (labelBounds.getWidth() * 1.5f));
    EXPECT_EQ (slider.getHeight(), labelBounds.getWidth());
    EXPECT_EQ (slider.getY(), labelBounds.getY() + (labelBounds.getHeight() - labelBounds.getWidth()) / 2);

    // Up by 5 px of the slider's 250 px drag extent: 2 % of the gain range higher.
    overlay->mouseDrag (mouseAt (label, { 10.0f, 0.0f }));
    // The drag went from y = 5 to y = 0, and upwards raises the value. The release also takes the
    // slider off the desktop.
    overlay->mouseUp (mouseAt (label, { 10.0f, 0.0f }));
    pumpMessagesFor (30);
    EXPECT_FALSE (slider.isOnDesktop());
    const double range = slider.getMaximum() - slider.getMinimum();
    EXPECT_NEAR (number ("master.gainDb"), -3.5 + 0.02 * range, 0.05);
    EXPECT_EQ (label.getText(), text ("master.gainDb"));

    // A double-click edits the value.
    EXPECT_TRUE (label.isEditableOnDoubleClick());
    label.showEditor();
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    label.getCurrentTextEditor()->setText ("-6", juce::dontSendNotification);
    // The argument false keeps the typed text; true would discard it and leave the gain unchanged.
    label.hideEditor (false);
    pumpMessagesFor (30);
    EXPECT_NEAR (number ("master.gainDb"), -6.0, 0.01);
}

TEST_F (KeyAreaTest, TheOctaveSelectorMovesThePadView)
{
    // The selector is shown only in pad view at double size, so both are set before its key bounds
    // are read.
    settings().showPadView = true;
    setDoubleSize (true);
    auto& selector = *area->getOctaveSelector();
    // Key 61 lies in octave 61 / 12 = 5, so the pad view should start at loop 5 x 12 = 60, not at
    // the clicked key.
    const auto key = selector.getKeyBounds()[61].getCentre();
    selector.mouseUp (mouseAt (selector, key));
    pumpMessagesFor (30);
    EXPECT_EQ (selector.getSelectedViewOctaveParameter()->getValue()->getInt(), 5);
    EXPECT_EQ (view().getOffset (1), 60);
}

TEST_F (KeyAreaTest, SnapWritesTheChosenTextShownInUpperCase)
{
    auto& box = *area->getSnapBox();
    ASSERT_EQ (box.getNumItems(), 5);
    EXPECT_EQ (box.getText(), "Bar");
    EXPECT_EQ (box.getTextWhenNothingSelected(), KeyAssignmentArea::snapPlaceholder) << "never an empty box";

    // The synchronous notification runs the box's reaction before the call returns; the pump is
    // for what that reaction posts.
    box.setSelectedItemIndex (3, juce::sendNotificationSync);
    pumpMessagesFor (30);
    EXPECT_EQ (host().activeSnapMode.get(), "1/8 Note");
    EXPECT_EQ (box.getItemText (3), "1/8 Note");

    auto* style = dynamic_cast<ComboBoxStyle*> (&box.getLookAndFeel());
    ASSERT_NE (style, nullptr);
    ASSERT_NE (style->getModifier(), nullptr);
    // The capitals come from the style's modifier alone, so the snap mode stored in the host keeps
    // the item's own spelling.
    EXPECT_EQ (style->getModifier()->modify (box.getText()), "1/8 NOTE");
}

//==============================================================================
namespace
{
/** The replacement tests: three bank loops loaded and selected, and the bank in the Inspire pool. */
class InspireTest : public KeyAreaTest
{
protected:
    InspireTest()
    {
        // Replacement samples are drawn from the working pool, so each bank is added to it before
        // a test clicks INSPIRE.
        for (auto* bank : library().getSoundbanks())
            library().addSoundbankToWorkingPool (bank);

        pumpMessagesFor (30);
    }

    void loadThreeAndSelect()
    {
        // Bass, drums and synth: each instrument has another sample to take its place.
        for (const auto& [loop, sample] : { std::pair { 0, 0 }, { 1, 2 }, { 2, 5 } })
            load (loop, sample);

        // A failed ASSERT leaves only this helper, not the test that called it. The test would go
        // on without the selection made below.
        for (const int loop : { 0, 1, 2 })
            ASSERT_TRUE (awaitLoopReady (loop));

        // selectLoop picks the first loop, and the two others are then added to that selection.
        view().selectLoop (0);
        view().addToSelection (1, true, false, true);
        view().addToSelection (2, true, false, true);
        pumpMessagesFor (30);
    }

    void clickInspire (juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        auto& button = area->getInspireButton();
        // The handler is called directly, so unlike click its effects can be checked at once,
        // without pumping. The modifiers decide between a replacement and the right-click menu.
        button.mouseUp (mouseAt (button, { 10.0f, 10.0f }, mods));
    }

    /** The instrument folder of a bank address ("Loops/Bass/…" → "Bass"). */
    static juce::String instrumentOf (const juce::String& url)
    {
        // An address such as "x/Loops/Bass/a.wav" is cut to "Bass/a.wav" and then to "Bass".
        // Without "/Loops/" in it the result is empty.
        return url.fromFirstOccurrenceOf ("/Loops/", false, false).upToFirstOccurrenceOf ("/", false, false);
    }

    /** Whether the library database holds a sample of that address. */
    bool inDatabase (const juce::String& url) { return library().findItemForUrl (url) != nullptr; }
};
} // namespace

TEST_F (InspireTest, ReplacesEverySelectedLoopWithAnotherOfItsInstrumentInOneStep)
{
    loadThreeAndSelect();
    auto& button = area->getInspireButton();
    EXPECT_EQ (button.getCurrentStateIndex(), KeyAssignmentArea::inspireReady);

    // The names are copied before the click, for the comparisons after the replacement and after
    // the undo.
    const juce::StringArray before { text ("loop0.fileName"), text ("loop1.fileName"), text ("loop2.fileName") };

    clickInspire();
    EXPECT_EQ (undoManager().getUndoDescription(), "Random replacement of 3 samples\n");
    // Checked before any message is pumped: the button shows its working state as soon as the
    // replacement starts.
    EXPECT_EQ (button.getCurrentStateIndex(), KeyAssignmentArea::inspireWorking);

    for (int i = 0; i < 3; ++i)
    {
        const auto now = text ("loop" + juce::String (i) + ".fileName");
        // Three things have to hold for a replacement: another sample, the same instrument folder,
        // and an entry in the library.
        EXPECT_NE (now, before[i]) << i;
        EXPECT_EQ (instrumentOf (now), instrumentOf (before[i])) << now;
        EXPECT_TRUE (inDatabase (now)) << now;
        ASSERT_TRUE (awaitLoopReady (i));
    }

    // The queue drains: the animation plays out and the button settles on "ready".
    for (int step = 0; step < 200 && button.getCurrentStateIndex() == KeyAssignmentArea::inspireWorking; ++step)
    {
        // Each turn delivers messages for 5 ms and then moves the animation one step by hand. The
        // limit of 200 turns makes a stuck button fail the check below instead of hanging the
        // test.
        pumpMessagesFor (5);
        button.timerCallback();
    }

    EXPECT_EQ (button.getCurrentStateIndex(), KeyAssignmentArea::inspireReady);

    // One undo step brings all three back.
    click (*area->getUndoButton());

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (text ("loop" + juce::String (i) + ".fileName"), before[i]);
}

TEST_F (InspireTest, AnEmptySelectionMakesAnEmptyStepAndKeepsTheState)
{
    view().clearSelection();
    auto& button = area->getInspireButton();
    // The state is compared with what it was before the click, not with a fixed state, because the
    // test concerns the missing change.
    const auto state = button.getCurrentStateIndex();
    const auto stateBefore = engineState();

    clickInspire();
    // The step holds no action that could be undone, so its name is read from the current
    // transaction and not from the undo description.
    EXPECT_EQ (undoManager().getCurrentTransactionName(), "Random replacement of 0 samples\n");
    EXPECT_EQ (button.getCurrentStateIndex(), state);
    EXPECT_EQ (engineState(), stateBefore);
}

TEST_F (InspireTest, AnEmptyPoolShowsStateZero)
{
    for (auto* bank : library().getSoundbanks())
        library().removeSoundbankFromWorkingPool (bank);

    // The button learns of the empty pool through messages, so its state is checked only after
    // they are delivered.
    pumpMessagesFor (30);
    EXPECT_EQ (library().getWorkingPoolSampleCount(), 0);
    EXPECT_EQ (area->getInspireButton().getCurrentStateIndex(), KeyAssignmentArea::inspirePoolEmpty);
}

TEST_F (InspireTest, ARightClickOnlyTogglesWideMode)
{
    loadThreeAndSelect();
    const auto stateBefore = engineState();
    // Answers the popup menu with the result 1 in place of a user; the menus shown are kept in
    // user.menus.
    user.menuAnswer = [] (const juce::PopupMenu&) { return 1; };

    clickInspire (juce::ModifierKeys::rightButtonModifier);
    // Stops the test when no menu was shown, since menus[0] below would then be out of range.
    ASSERT_EQ (user.menus.size(), 1u);
    juce::PopupMenu::MenuItemIterator items (user.menus[0]);
    // The iterator stands before the first item until next is called.
    ASSERT_TRUE (items.next());
    // The text names the change on offer, so it says "Enable" although the mode is already on when
    // this line runs.
    EXPECT_EQ (items.getItem().text, "Enable Wide Mode");
    EXPECT_TRUE (settings().WideInspireMode.get());

    clickInspire (juce::ModifierKeys::rightButtonModifier);
    juce::PopupMenu::MenuItemIterator second (user.menus[1]);
    ASSERT_TRUE (second.next());
    EXPECT_EQ (second.getItem().text, "Disable Wide Mode");
    EXPECT_FALSE (settings().WideInspireMode.get());

    // The engine's state and the transaction name together show that neither right click started a
    // replacement.
    EXPECT_EQ (engineState(), stateBefore);
    EXPECT_FALSE (undoManager().getCurrentTransactionName().startsWith ("Random replacement"));
}

TEST_F (InspireTest, AHiddenButtonStillFinishesItsAnimation)
{
    loadThreeAndSelect();
    // The area stays connected and keeps its parent; it only stops being painted.
    area->setVisible (false);
    auto& button = area->getInspireButton();

    clickInspire();
    ASSERT_EQ (button.getCurrentStateIndex(), KeyAssignmentArea::inspireWorking);

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (awaitLoopReady (i));

    pumpMessagesFor (30); // the drained queue asks the button to finish
    // The finish has been asked for but not carried out yet, so the steps below have something to
    // complete.
    EXPECT_TRUE (button.isTransitionPending());

    // Nothing paints a hidden button: only the timer's steps move the animation.
    for (int step = 0; step < 100 && button.getCurrentStateIndex() == KeyAssignmentArea::inspireWorking; ++step)
        button.timerCallback();

    EXPECT_EQ (button.getCurrentStateIndex(), KeyAssignmentArea::inspireReady);
}

//==============================================================================
namespace
{
/** The area outside any main component. */
class KeyAreaWithoutMainComponentTest : public KeyAreaTest
{
protected:
    // The base class is told not to connect, as the area would otherwise find the main component
    // it starts in.
    KeyAreaWithoutMainComponentTest() : KeyAreaTest (false)
    {
        // The area changes its parent before it is connected, so the connection is made with no
        // main component above it.
        host().removeChildComponent (area.get());
        parent.addAndMakeVisible (*area);
        connectArea();
    }

    // The parent is a member of this class and is destroyed before the base class deletes the
    // area, so the area is taken out while both exist.
    ~KeyAreaWithoutMainComponentTest() override { parent.removeChildComponent (area.get()); }

    juce::Component parent;
};
} // namespace

TEST_F (KeyAreaWithoutMainComponentTest, TheLoopEditorPartsAreSkipped)
{
    // No snap grid and no linked loops to reach: the boxes' reactions do nothing.
    auto& snap = *area->getSnapBox();
    // The box gets an item of its own, so that there is something to choose and the reaction
    // really runs.
    snap.addItem ("Off", 1);
    snap.setSelectedId (1, juce::sendNotificationSync);
    area->getOutputBusBox()->setSelectedItemIndex (0, juce::sendNotificationSync);
    pumpMessagesFor (30);
    // The host still exists beside the area, so its untouched snap mode and empty list show that
    // nothing reached it.
    EXPECT_EQ (host().activeSnapMode.get(), "Bar");
    EXPECT_TRUE (host().parametersAppliedToLinkedLoops.isEmpty());
}

//==============================================================================
TEST_F (InspireTest, AUserSessionThroughTheArea)
{
    // Three bank loops, ALL, PLAY: they sound.
    for (const auto& [loop, sample] : { std::pair { 0, 0 }, { 1, 2 }, { 2, 5 } })
        load (loop, sample);

    for (const int loop : { 0, 1, 2 })
        ASSERT_TRUE (awaitLoopReady (loop));

    const juce::StringArray before { text ("loop0.fileName"), text ("loop1.fileName"), text ("loop2.fileName") };
    click (*area->getSelectAllButton());
    EXPECT_EQ (view().getSelection().size(), 3);

    // A few blocks run before PLAY, so the engine is already rendering when the click arrives.
    renderBlocks (4);
    click (*area->getPlayButton());
    renderBlocks (20);
    // The first 20 blocks after the click are dropped and the level is taken over the next 40.
    const double playing = rmsLevel (renderBlocks (40), 0);
    EXPECT_GT (playing, 0.05);

    // INSPIRE: new samples in one undo step.
    clickInspire();

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NE (text ("loop" + juce::String (i) + ".fileName"), before[i]);
        // Each new sample has to be ready before UNDO, so the undo does not run into a load still
        // in progress.
        ASSERT_TRUE (awaitLoopReady (i));
    }

    // UNDO: the old samples are back.
    click (*area->getUndoButton());

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (text ("loop" + juce::String (i) + ".fileName"), before[i]);
        // Undo loads the old samples again, and the level measurement further down needs them
        // ready.
        ASSERT_TRUE (awaitLoopReady (i));
    }

    // Pads at double size, octave 2: the pad view shows loops 24 … 35.
    click (*area->getPadKeySwitch());
    setDoubleSize (true);
    auto& selector = *area->getOctaveSelector();
    // Key 26 lies in octave 26 / 12 = 2, so the pads start at loop 24 and one row of 12 shows the
    // octave.
    selector.mouseUp (mouseAt (selector, selector.getKeyBounds()[26].getCentre()));
    pumpMessagesFor (30);
    EXPECT_EQ (view().getViewMode(), 1);
    EXPECT_EQ (view().getOffset (1), 24);
    EXPECT_EQ (view().getNumLoopsPerRow (1), 12);

    // A press and drag on the gain: 20 px down lowers the master, and the output with it.
    renderBlocks (20);
    // The reference level with the original samples, PLAY still on and the master gain not yet
    // moved.
    const double loud = rmsLevel (renderBlocks (40), 0);
    auto& label = *area->getGainLabel();
    auto* overlay = area->getGainOverlay();
    overlay->mouseDown (mouseAt (label, { 10.0f, 5.0f }));
    // Without this wait the press would count as a short one, and the drag would not move the
    // slider.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return area->getGainSlider()->isOnDesktop(); }, 2000));
    // From y = 5 to y = 25 is 20 px of the 250 px drag extent, which lowers the gain by 8 % of its
    // range.
    overlay->mouseDrag (mouseAt (label, { 10.0f, 25.0f }));
    overlay->mouseUp (mouseAt (label, { 10.0f, 25.0f }));
    pumpMessagesFor (30);
    const double gainDb = number ("master.gainDb");
    EXPECT_LT (gainDb, -6.0);

    renderBlocks (20); // the gain ramps
    const double quiet = rmsLevel (renderBlocks (40), 0);
    // Ties the parameter to the sound: half the level, for example, is about -6 dB. The ratio
    // equals the gain itself only because the louder measurement stands for 0 dB, and 1 dB of
    // tolerance allows for the loops' changing level.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (quiet / loud), gainDb, 1.0);
}
