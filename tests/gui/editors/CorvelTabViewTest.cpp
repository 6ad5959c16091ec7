/*
 * Checks the pitch-correction page against a real player: what the user does on the page must
 * reach the parameters of the selected loops, and what the parameters do must reach the page. The
 * page listens to the loop in edit, so a change made through a parameter alters the view only,
 * while a pick, click or finished drag on the page is also copied to the linked loops. Much of
 * this travels by messages, so the tests act, wait until one condition holds, and then read the
 * rest. Layout and defaults that need no player are tested on views standing alone.
 */
#include "gui/editors/ContinuousIncrementalSlider.h"
#include "gui/editors/CorvelTabView.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/MouseEvents.h"
#include "tests/gui/editors/CorvelTestSupport.h"
#include "tests/gui/editors/EditorTestFixture.h"

using namespace velorin::test;
using CorvelComponents::CorvelTabView;

namespace
{
// The index is the input pitch class and the value its target. An input outside the scale goes to
// the next lower scale note: in major, 3 goes to 2 and 10 to 9, while in minor 3 stays and 4 goes
// to 3. Inputs 3 and 4 therefore tell the two tables apart.
const std::vector<int> majorPoints { 0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11 };
const std::vector<int> minorPoints { 0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 10, 10 };

/** The pitch-correction page in the loop editor of the real player: loop 3 in edit with loops 1
    and 5 selected beside it (the linked loops). */
class CorvelPage : public EditorTest
{
protected:
    // The order of the selection matters: loop 3 has to come last to be the one in edit, and loop
    // 2 stays out so that tests can use it as the untouched one. The check is an EXPECT because
    // ASSERT returns from the function, which a constructor does not allow.
    CorvelPage()
    {
        editLoop (1);
        ctrlClick (5);
        ctrlClick (editedLoop); // the last Ctrl-click puts its loop in edit
        EXPECT_EQ (view.getSelection(), juce::Array<int> ({ 1, 5, 3 }));
    }

    ~CorvelPage() override
    {
        // The page goes first and the message loop runs afterwards, because closing the page
        // leaves its slider listeners to be deleted by a later message. The base fixture still
        // exists at this point; leaving the page to its member destructor would be too late for
        // the pumping.
        page.reset();
        pumpMessagesFor (10);
    }

    /** The page as the CORVEL editor shows it: inside the loop editor, bound by its connector. */
    CorvelTabView& openPage()
    {
        // The page gets its parent and size before it is connected, and the pumping then delivers
        // the initial parameter values. Callers can thus expect the box, labels and matrix to show
        // loop 3 as soon as this returns.
        page = std::make_unique<CorvelTabView> (makeValueFont());
        wavelens().addAndMakeVisible (*page);
        page->setBounds (0, 0, 300, 450);
        page->connectParameters (*connector, *player);
        pumpMessagesFor (20);
        return *page;
    }

    std::vector<int> mapPoints (int loop)
    {
        std::vector<int> points;
        for (int i = 0; i < 12; ++i)
            points.push_back (parameter ("loop" + juce::String (loop) + ".corvel.mapPoint" + juce::String (i)).getValue()->getInt());
        return points;
    }

    // Writes the engine's parameters directly, past the page, so nothing is copied to linked
    // loops. The vector must hold at least 12 points, since the index is not checked.
    void setMapPoints (int loop, const std::vector<int>& points)
    {
        for (int i = 0; i < 12; ++i)
            parameter ("loop" + juce::String (loop) + ".corvel.mapPoint" + juce::String (i)).getValue()->setInt (points[(size_t) i]);
    }

    /** Opens the box's menu and answers it as a user would (0: closed without a choice); the
        answer arrives with the next messages. */
    void pick (juce::ComboBox& box, int itemId)
    {
        // The answer is set before the menu opens. The id is captured by value because the answer
        // may be asked for after this function has returned.
        user.menuAnswer = [itemId] (const juce::PopupMenu&) { return itemId; };
        box.showPopup();
    }

    void click (juce::Component& component)
    {
        const auto centre = component.getLocalBounds().getCentre().toFloat();
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        component.mouseDown (mouseAt (component, centre, mods));
        component.mouseUp (mouseAt (component, centre, mods));
    }

    std::unique_ptr<CorvelTabView> page;
};
} // namespace

TEST (CorvelTabViewAlone, AFreshViewListsTheTableAndShowsCustom)
{
    CorvelTabView page (makeValueFont());
    EXPECT_EQ (page.getName(), "CorvelTabView");

    auto& box = page.getScaleBox();
    ASSERT_EQ (box.getNumItems(), 19);
    for (int i = 0; i < 19; ++i)
    {
        // Ids start at 1 because a combo box uses 0 for no selection, which is what CUSTOM stands
        // on below.
        EXPECT_EQ (box.getItemId (i), i + 1);
        EXPECT_EQ (box.getItemText (i), scaleTable[(size_t) i].name);
    }
    EXPECT_EQ (box.getItemText (0), "major");
    EXPECT_EQ (box.getItemText (18), "one note");

    // The identity map is no scale of the table.
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getTextWhenNothingSelected(), "CUSTOM");
    EXPECT_EQ (page.getTabs().getSelectedIndex(), 0) << "the matrix first";
    EXPECT_EQ (page.getTabs().getNumTabs(), 2);
}

TEST (CorvelTabViewAlone, ButtonsShowTheirStates)
{
    CorvelTabView page (makeValueFont());
    page.setSize (300, 450);
    page.getOnButton().setToggleState (true, juce::sendNotification);

    const auto pixel = [] (juce::Component& c, int x, int y) {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f).getPixelAt (x, y).getARGB();
    };

    EXPECT_FALSE (page.getOffButton().getToggleState()) << "one radio group";
    EXPECT_EQ (pixel (page.getOnButton(), 1, 1), OnOffButtonLookAndFeel::onFaceColour);
    EXPECT_EQ (pixel (page.getOffButton(), 1, 1), OnOffButtonLookAndFeel::offFaceColour);
    EXPECT_EQ (page.getOnButton().getButtonText(), "ON");
    EXPECT_EQ (page.getOffButton().getButtonText(), "OFF");

    // Discs: the shown tab light, the other grey, nothing in the corners.
    auto& shown = *page.getTabs().getTabButton (0);
    auto& other = *page.getTabs().getTabButton (1);
    // One number serves as x and y because the tab buttons are square: at 300 × 450 they are 15 ×
    // 15, so c is 7.
    const int c = shown.getWidth() / 2;
    EXPECT_EQ (pixel (shown, c, c), TabButtonLookAndFeel::onColour);
    EXPECT_EQ (pixel (other, c, c), TabButtonLookAndFeel::offColour);
    EXPECT_EQ (juce::Colour (pixel (shown, 0, 0)).getAlpha(), 0);
}

TEST_F (CorvelPage, PickingAScaleWritesItsPointsToEverySelectedLoop)
{
    const auto untouched = mapPoints (2);
    auto& tabView = openPage();
    EXPECT_EQ (tabView.getScaleBox().getText(), "major") << "the engine's default points";

    pick (tabView.getScaleBox(), 2);
    // Only loop 1 is waited for. Loops 3 and 5 are read without another wait, so they must have
    // their points by the time loop 1 shows all twelve.
    ASSERT_TRUE (await ([&] { return mapPoints (1) == minorPoints; }));
    for (int loop : { 1, 3, 5 })
        EXPECT_EQ (mapPoints (loop), minorPoints) << loop;
    EXPECT_EQ (mapPoints (2), untouched);
    EXPECT_EQ (tabView.getScaleBox().getText(), "minor");
    EXPECT_TRUE (tabView.getPitchMatrix().getCell (4, 3)->isLit());

    // The menu ticked the scale shown when it opened.
    ASSERT_FALSE (user.menus.empty());
    // Item 1 is major, the scale shown before the pick. The recorded menu keeps that tick although
    // the box reads minor by now.
    for (juce::PopupMenu::MenuItemIterator it (user.menus.back()); it.next();)
        EXPECT_EQ (it.getItem().isTicked, it.getItem().itemID == 1) << it.getItem().text;
}

TEST_F (CorvelPage, PickingTheShownScaleAgainCopiesTheWholeMapAndClosingTheMenuNothing)
{
    // The linked loops start out different from loop 3, which stays at major. Picking major then
    // changes nothing in the edit loop, so a page that sent only differences would leave loops 1
    // and 5 at minor.
    setMapPoints (1, minorPoints);
    setMapPoints (5, minorPoints);
    auto& tabView = openPage();
    ASSERT_EQ (tabView.getScaleBox().getText(), "major");

    pick (tabView.getScaleBox(), 0);
    // That nothing happens cannot be awaited, so the messages simply run for a fixed time before
    // the check.
    pumpMessagesFor (50);
    EXPECT_EQ (mapPoints (1), minorPoints) << "a closed menu sends nothing";

    pick (tabView.getScaleBox(), 1);
    ASSERT_TRUE (await ([&] { return mapPoints (1) == majorPoints && mapPoints (5) == majorPoints; }));
    EXPECT_EQ (mapPoints (3), majorPoints);
    EXPECT_EQ (tabView.getScaleBox().getText(), "major");
}

TEST_F (CorvelPage, OnOffAndTheBoxesFollowTheEnabledParameter)
{
    auto& tabView = openPage();
    auto& enabled = parameter ("editLoop.corvel.isEnabled");
    EXPECT_FALSE (tabView.getOnButton().getToggleState());
    EXPECT_TRUE (tabView.getOffButton().getToggleState());
    EXPECT_FALSE (tabView.getScaleBox().isEnabled()) << "off by default";

    // Set through the parameter, not the button, to show that the view follows changes it did not
    // make itself.
    enabled.getValue()->setBool (true);
    ASSERT_TRUE (await ([&] { return tabView.getOnButton().getToggleState(); }));
    EXPECT_FALSE (tabView.getOffButton().getToggleState());
    for (auto* box : { &tabView.getRootPitchBox(), &tabView.getScaleBox(), &tabView.getTransposeBox() })
        EXPECT_TRUE (box->isEnabled());

    enabled.getValue()->setBool (false);
    ASSERT_TRUE (await ([&] { return tabView.getOffButton().getToggleState(); }));
    EXPECT_FALSE (tabView.getOnButton().getToggleState());
    for (auto* box : { &tabView.getRootPitchBox(), &tabView.getScaleBox(), &tabView.getTransposeBox() })
        EXPECT_FALSE (box->isEnabled());

    // A click on ON switches every selected loop on; OFF switches them off again.
    tabView.getOnButton().triggerClick();
    // triggerClick only posts the click, so its effect has to be awaited. Loops 1 and 5 prove the
    // copying to linked loops, and loop 2 that it stops at the selection.
    ASSERT_TRUE (await ([&] { return flag ("loop1.corvel.isEnabled") && flag ("loop5.corvel.isEnabled"); }));
    EXPECT_TRUE (flag ("loop3.corvel.isEnabled"));
    EXPECT_FALSE (flag ("loop2.corvel.isEnabled"));

    tabView.getOffButton().triggerClick();
    ASSERT_TRUE (await ([&] { return ! flag ("loop1.corvel.isEnabled") && ! flag ("loop5.corvel.isEnabled"); }));
    EXPECT_FALSE (flag ("loop3.corvel.isEnabled"));
}

TEST_F (CorvelPage, RootAndTranspositionSetTheMatrixLabels)
{
    auto& tabView = openPage();
    auto& matrix = tabView.getPitchMatrix();
    EXPECT_EQ (tabView.getTransposeBox().getText(), "0") << "no transposition yet";
    EXPECT_EQ (tabView.getRootPitchBox().getText(), "C");

    parameter ("editLoop.corvel.rootPitch").getValue()->setInt (5);
    parameter ("editLoop.corvel.pitchOffsetInSemitones").getValue()->setInt (-7);
    // The matrix offset is root plus transposition, wrapped into 0 … 11: 5 − 7 = −2 becomes 10, so
    // target label 0 reads A#. The input labels follow the root alone and start at F.
    ASSERT_TRUE (await ([&] { return matrix.getRootPitch() == 5 && matrix.getPitchOffset() == 10; }));
    EXPECT_EQ (matrix.getInputLabel (0)->getText(), "F");
    EXPECT_EQ (matrix.getTargetLabel (0)->getText(), "A#");
    ASSERT_TRUE (await ([&] { return tabView.getTransposeBox().getText() == "-7"; }));
    EXPECT_EQ (tabView.getRootPitchBox().getText(), "F");

    // The root box lists the note names; a pick reaches every selected loop.
    parameter ("editLoop.corvel.isEnabled").getValue()->setBool (true);
    auto& rootBox = tabView.getRootPitchBox();
    ASSERT_EQ (rootBox.getNumItems(), 12);
    EXPECT_EQ (rootBox.getItemText (9), "A");
    // Item ids are one above the pitch class, so id 10 is the item at index 9, "A", and the
    // parameter becomes 9.
    pick (rootBox, 10);
    ASSERT_TRUE (await ([&] { return parameter ("loop1.corvel.rootPitch").getValue()->getInt() == 9; }));
    EXPECT_EQ (parameter ("loop5.corvel.rootPitch").getValue()->getInt(), 9);
    EXPECT_EQ (parameter ("loop3.corvel.rootPitch").getValue()->getInt(), 9);
    ASSERT_TRUE (await ([&] { return matrix.getRootPitch() == 9; }));
    // The transposition is still −7, so the new root alone moves the offset: 9 − 7 = 2.
    EXPECT_EQ (matrix.getPitchOffset(), 2);
}

TEST_F (CorvelPage, MapPointsFromTheEngineUpdateTheViewButAreCopiedNowhere)
{
    // Inputs 0 to 6 go to 0 and 7 to 11 go to 7, so column 11 lights row 7 here, row 10 in minor
    // and row 11 in major.
    const std::vector<int> fifthPoints { 0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7 };
    setMapPoints (3, minorPoints);
    auto& tabView = openPage();

    EXPECT_EQ (tabView.getScaleBox().getText(), "minor") << "loaded at connection";
    EXPECT_TRUE (tabView.getPitchMatrix().getCell (11, 10)->isLit());
    EXPECT_EQ (mapPoints (1), majorPoints);
    EXPECT_EQ (mapPoints (5), majorPoints);

    // Another edit loop with 3 and 5 still selected: its points arrive through the same parameters.
    setMapPoints (1, fifthPoints);
    // Loop 1 is clicked last to become the edit loop. The three loops now hold three different
    // maps, so a copy in any direction would show.
    editLoop (5);
    ctrlClick (3);
    ctrlClick (1);
    ASSERT_TRUE (await ([&] { return tabView.getScaleBox().getText() == "fifth"; }));
    // Leaves time for an unwanted copy to the linked loops to arrive before they are read.
    pumpMessagesFor (50);
    EXPECT_TRUE (tabView.getPitchMatrix().getCell (11, 7)->isLit());
    EXPECT_EQ (mapPoints (3), minorPoints);
    EXPECT_EQ (mapPoints (5), majorPoints);
}

TEST_F (CorvelPage, AMatrixClickReachesEverySelectedLoopAndRepaintsOnlyWhatChanged)
{
    auto& tabView = openPage();
    auto& matrix = tabView.getPitchMatrix();
    MatrixRepaints repaints (matrix);

    click (*matrix.getCell (4, 2));
    ASSERT_TRUE (await ([&] { return mapPoints (1)[4] == 2 && mapPoints (5)[4] == 2; }));
    EXPECT_EQ (mapPoints (3)[4], 2);
    EXPECT_EQ (mapPoints (2)[4], 4);
    EXPECT_EQ (tabView.getScaleBox().getSelectedId(), 0) << "no scale of the table any more";

    // The new point also comes back to the page as a parameter change. The messages run first so
    // that components wrongly repainted by this are counted too.
    pumpMessagesFor (20);
    const juce::Array<juce::Component*> expected { matrix.getCell (4, 2), matrix.getCell (4, 4), matrix.getInputLabel (4),
                                                   matrix.getTargetLabel (4), matrix.getTargetLabel (2) };
    EXPECT_TRUE (repaints.repaintedExactly (expected));
}

TEST_F (CorvelPage, ResetRestoresTheEngineDefaults)
{
    auto& tabView = openPage();
    parameter ("editLoop.corvel.rootPitch").getValue()->setInt (4);
    parameter ("editLoop.corvel.pitchOffsetInSemitones").getValue()->setInt (3);
    parameter ("editLoop.corvel.isEnabled").getValue()->setBool (true);
    parameter ("editLoop.corvel.smoothingFactor").getValue()->setFloat (120.0);
    setMapPoints (3, minorPoints);
    // The box showed major when the page opened. Without waiting for minor here, the wait for
    // major after the reset could succeed before the page had followed any of these changes.
    ASSERT_TRUE (await ([&] { return tabView.getScaleBox().getText() == "minor"; }));

    tabView.resetParametersToDefaults();
    ASSERT_TRUE (await ([&] { return tabView.getScaleBox().getText() == "major"; }));
    EXPECT_EQ (mapPoints (3), majorPoints);
    EXPECT_EQ (parameter ("loop3.corvel.rootPitch").getValue()->getInt(), 0);
    EXPECT_EQ (parameter ("loop3.corvel.pitchOffsetInSemitones").getValue()->getInt(), 0);
    EXPECT_FALSE (flag ("loop3.corvel.isEnabled"));
    EXPECT_DOUBLE_EQ (number ("loop3.corvel.smoothingFactor"), 46.0);
    EXPECT_EQ (mapPoints (1), majorPoints) << "a reset is the edit loop's";

    // The labels follow by message, so the row whose value was changed above is awaited before all
    // five are compared.
    ASSERT_TRUE (await ([&] { return tabView.getSettings().getValueLabel (2)->getText() == "46ms"; }));
    const juce::StringArray texts { "50%", "100%", "46ms", "0%", "100%" };
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ (tabView.getSettings().getValueLabel (row)->getText(), texts[row]) << row;
}

TEST_F (CorvelPage, SectionsTakeTheirSizesFromTheView)
{
    auto& tabView = openPage(); // 300 × 450: s = 5
    // Looks a section up by its path in the layout tree. A path that is not found gives an empty
    // rectangle, so the size checks fail instead of a null pointer being followed.
    const auto sectionBounds = [&] (const juce::String& path) {
        auto* section = tabView.getLayout().getContentRoot()->findSection (path);
        return section != nullptr ? section->getBounds() : juce::Rectangle<int>();
    };

    const auto onOff = sectionBounds ("Top/OnOff");
    EXPECT_EQ (onOff.getWidth(), 81);
    EXPECT_EQ (onOff.getHeight(), 31);
    EXPECT_NEAR (onOff.getCentreX(), 150, 1) << "centred";
    const auto off = tabView.getOffButton().getBounds(), on = tabView.getOnButton().getBounds();
    EXPECT_LT (off.getX(), on.getX()) << "OFF left of ON";
    // Integer division: 5 / 2 gives 2.
    EXPECT_EQ (on.getX() - off.getRight(), 2) << "s / 2 between them";

    const auto content = tabView.getTabs().getContentComponent()->getBounds();
    EXPECT_EQ (content.getHeight(), 300) << "square page area";
    EXPECT_EQ (content.getWidth(), 300);
    EXPECT_EQ (tabView.getPitchMatrix().getBounds().getHeight(), 300);

    const auto global = sectionBounds ("Bottom/GlobalSettings");
    EXPECT_EQ (global.getWidth(), 240);
    EXPECT_EQ (global.getHeight(), 40);
    const auto root = tabView.getRootPitchBox().getBounds(), scale = tabView.getScaleBox().getBounds(),
               transpose = tabView.getTransposeBox().getBounds();
    EXPECT_EQ (scale.getWidth(), 120);
    EXPECT_EQ (scale.getX() - root.getRight(), 10) << "2 s between the boxes";
    EXPECT_EQ (transpose.getX() - scale.getRight(), 10);
    EXPECT_EQ (scale.getY(), global.getY() + 5) << "padding s";
    // The section's height of 40 less a padding of 5 above and below.
    EXPECT_EQ (scale.getHeight(), 30);

    EXPECT_EQ (sectionBounds ("Bottom/Tabs/Buttons").getWidth(), 60);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (tabView.getTabs().getTabButton (i)->getBounds().getWidth(), 15) << i;
    EXPECT_EQ (tabView.getTabs().getTabButton (0)->getBounds().getHeight(), 15);
}

TEST_F (CorvelPage, AMenuAnsweredAfterThePageClosedDoesNothing)
{
    auto& tabView = openPage();
    // No messages may run between the pick and the closing, because the answer would then reach a
    // page that is still open.
    pick (tabView.getScaleBox(), 2);
    page.reset(); // closed with its menu open
    pumpMessagesFor (50);
    EXPECT_EQ (mapPoints (3), majorPoints);
    // Shows that the menu did open; otherwise the unchanged points would prove nothing.
    EXPECT_EQ (user.menus.size(), 1u);
}

TEST_F (CorvelPage, APlayingCorrectedLoopLightsTheMatrixFromTheEnginesChroma)
{
    auto& tabView = openPage();
    auto& matrix = tabView.getPitchMatrix();
    parameter ("editLoop.corvel.isEnabled").getValue()->setBool (true);
    parameter ("editLoop.corvel.rootPitch").getValue()->setInt (3);
    // The identity map lights one cell in every column (column c targets c).
    for (int i = 0; i < 12; ++i)
        parameter ("editLoop.corvel.mapPoint" + juce::String (i)).getValue()->setInt (i);
    // Cell (1, 1) tells the identity from the default map: major sends input 1 to 0, so the cell
    // lights only once the new point has arrived.
    ASSERT_TRUE (await ([&] { return matrix.getRootPitch() == 3 && matrix.getCell (1, 1)->isLit(); }));
    EXPECT_FALSE (matrix.isTimerRunning()) << "not playing";

    auto& chroma = parameter ("editLoop.corvel.chroma");
    const auto element = [&] (int k) { return (float) chroma.getValueList()->getValue (k)->getFloat(); };
    const auto maxChroma = [&] {
        float m = 0.0f;
        for (int k = 0; k < 12; ++k)
            m = juce::jmax (m, element (k));
        return m;
    };

    trigger (editedLoop, true);
    // Blocks are rendered inside the condition because playback advances only with them. Each try
    // therefore moves the loop on until it plays and its chroma has some content.
    ASSERT_TRUE (await ([&] {
        renderBlocks (8);
        return flag ("editLoop.playing") && maxChroma() > 0.0f;
    }));
    ASSERT_TRUE (await ([&] { return matrix.isTimerRunning(); }));

    // With the rendering paused the levels settle on the chroma shifted by the root.
    const auto levelsMatch = [&] (const std::function<float (int)>& expectedOfColumn) {
        // Looks at the diagonal alone, which holds the lit cells under the identity map.
        for (int c = 0; c < 12; ++c)
            if (std::abs (matrix.getCell (c, c)->level - expectedOfColumn (c)) > 1.0e-6f)
                return false;
        return true;
    };
    // Column c takes element (c + 3) % 12, since chroma counts from C and the columns from the
    // root.
    ASSERT_TRUE (await ([&] { return levelsMatch ([&] (int c) { return juce::jlimit (0.0f, 1.0f, element ((c + 3) % 12)); }); }));
    EXPECT_GT (maxChroma(), 0.0f);

    // Column 0 takes element 3, column 11 element 2; levels are kept within 0 … 1.
    auto* values = chroma.getValueList();
    // With no blocks being rendered, these hand-set values are not replaced by the engine. Column
    // 0 reads 1.7 and is limited to 1, column 11 reads element 14 % 12 = 2, which is −0.4 and
    // becomes 0, and column 1 reads element 4, 0.05 × 4 = 0.2.
    for (int k = 0; k < 12; ++k)
        values->getValue (k)->setFloat (0.05 * k);
    values->getValue (3)->setFloat (1.7);
    values->getValue (2)->setFloat (-0.4);
    // Column 0 is awaited and the other two are read at once, so one update has to set all the
    // columns.
    ASSERT_TRUE (await ([&] { return matrix.getCell (0, 0)->level == 1.0f; }));
    EXPECT_EQ (matrix.getCell (11, 11)->level, 0.0f);
    EXPECT_FLOAT_EQ (matrix.getCell (1, 1)->level, 0.2f);

    // Stopping puts every cell out and stops the timer.
    trigger (editedLoop, false);
    // The stop also needs rendered blocks to take effect, so the condition keeps rendering until
    // the timer has ended.
    ASSERT_TRUE (await ([&] {
        renderBlocks (4);
        return ! matrix.isTimerRunning();
    }));
    // All 144 cells are checked, not just the lit diagonal, so that no level is left behind
    // anywhere.
    for (int c = 0; c < 12; ++c)
        for (int r = 0; r < 12; ++r)
            EXPECT_EQ (matrix.getCell (c, r)->level, 0.0f);
}

TEST (CorvelSettingsAlone, RowsAreSpacedAndLabelsSizedFromThePanel)
{
    CorvelComponents::Settings settings;
    settings.setSize (300, 400);

    const juce::StringArray titles { "SENSITIVITY", "TRANSIENTS", "SMOOTHING", "PITCH CORRECT", "DRY/WET" };
    juce::Array<juce::Rectangle<int>> rowBounds;
    for (int row = 0; row < 5; ++row)
    {
        auto* section = settings.getLayout().getContentRoot()->findSection (settings.getRows()[(size_t) row].sectionName);
        ASSERT_NE (section, nullptr);
        rowBounds.add (section->getBounds());
        EXPECT_EQ (settings.getTitleLabel (row)->getText(), titles[row]);
        EXPECT_EQ (settings.getTitleLabel (row)->getHeight(), 29) << "2 × int(400 × 0.035) + 1";
        EXPECT_EQ (settings.getValueLabel (row)->getHeight(), 29);
        EXPECT_EQ (settings.getSlider (row)->getWidth(), 261) << "int(300 × 0.87)";
        // A right or bottom edge is exclusive, so the + 1 lets neighbours touch but not overlap.
        EXPECT_LT (settings.getSlider (row)->getRight(), settings.getValueLabel (row)->getX() + 1) << "slider, then value";
        EXPECT_LT (settings.getTitleLabel (row)->getBottom(), settings.getSlider (row)->getY() + 1) << "title above";
    }

    for (int row = 1; row < 5; ++row)
        EXPECT_EQ (rowBounds[row].getY() - rowBounds[row - 1].getBottom(), 20) << "int(400 × 0.05) between rows " << row;
}

TEST_F (CorvelPage, ASettingsDragChangesTheEditLoopAtOnceAndTheLinkedLoopsOnRelease)
{
    auto& tabView = openPage();
    tabView.getTabs().getTabButton (1)->triggerClick();
    auto& settings = tabView.getSettings();
    // The tab click is only posted, so the panel has to be showing before its slider is used.
    ASSERT_TRUE (await ([&] { return settings.isShowing(); }));
    EXPECT_FALSE (tabView.getPitchMatrix().isShowing());

    auto* slider = settings.getSlider (2); // smoothing, 0 … 300 ms
    ASSERT_NE (slider, nullptr);
    ASSERT_EQ (slider->getNumListeners(), 1);
    ASSERT_TRUE (await ([&] { return settings.getValueLabel (2)->getText() == "46ms"; }));

    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const float y = (float) slider->getHeight() * 0.5f;
    // Finds the first pixel whose proportion reaches the wanted one by asking the slider itself,
    // so the test does not depend on how the track lies within the slider's width. If no pixel
    // reaches it, the right edge is used.
    const auto at = [&] (float proportion) {
        for (int x = 0; x < slider->getWidth(); ++x)
            if (slider->getProportionForX (x) >= proportion)
                return (float) x;
        return (float) slider->getWidth();
    };

    slider->mouseDown (mouseAt (*slider, { at (0.25f), y }, mods));
    slider->mouseDrag (mouseAt (*slider, { at (0.5f), y }, mods));
    // Read straight after the drag without running messages: the edit loop's parameter must
    // already be written.
    const double dragged = number ("loop3.corvel.smoothingFactor");
    // The value is the one under the pointer, half of 0 … 300. Adding the distance dragged to the
    // old value would give 46 + 75 = 121. The tolerance allows for whole pixels.
    EXPECT_NEAR (dragged, 150.0, 2.0);
    EXPECT_DOUBLE_EQ (number ("loop1.corvel.smoothingFactor"), 46.0) << "during the drag only the edit loop";
    ASSERT_TRUE (await ([&] { return settings.getValueLabel (2)->getText() == juce::String (juce::roundToInt (dragged)) + "ms"; }));

    slider->mouseUp (mouseAt (*slider, { at (0.5f), y }, mods));
    // The linked loops get the edit loop's value itself, not the rounded one on the label, so an
    // exact comparison holds.
    ASSERT_TRUE (await ([&] { return number ("loop1.corvel.smoothingFactor") == dragged; }))
        << number ("loop1.corvel.smoothingFactor") << " " << number ("loop3.corvel.smoothingFactor") << " " << dragged;
    EXPECT_DOUBLE_EQ (number ("loop5.corvel.smoothingFactor"), dragged);
    EXPECT_DOUBLE_EQ (number ("loop2.corvel.smoothingFactor"), 46.0);
}

TEST_F (CorvelPage, TheSlidersListenersGoAfterThePanelOnTheMessageThread)
{
    // These handles do not keep the listeners alive; they read null once a listener is deleted, so
    // they can be asked after the panel has gone.
    const auto listeners = openPage().getSettings().getSliderListeners();
    ASSERT_EQ (listeners.size(), 5);

    page.reset();
    // No messages have run since the page was closed, so a null here would mean that a listener
    // was deleted together with the panel.
    for (auto& listener : listeners)
        EXPECT_NE (listener.get(), nullptr) << "still there right after the panel";

    pumpMessagesFor (20);
    for (auto& listener : listeners)
        EXPECT_EQ (listener.get(), nullptr) << "deleted by the message loop";
}
