/*
 * Operates the browser's sync bar through its buttons and boxes and checks that the prelisten
 * chain's parameters follow, and that changes to those parameters come back to the widgets.
 * connect() joins the two sides, so a test that needs a certain starting state sets the parameters
 * before it. Clicks and sample loads finish only while messages are pumped, which is why checks
 * wait for them, a load being complete when "prelisten.sampleUrl" changes. The last test goes
 * further and measures the tempo of the audition in the rendered sound.
 */
#include "tests/gui/browser/BrowserTestFixture.h"

#include "audio/engine/VelorinPrelistenChain.h"
#include "gui/main/KeyAreaStyles.h"
#include "tests/common/TestSupport.h"
#include "tools/engine-player/EnginePlayer.h"

#include <cmath>

namespace velorin::test
{
namespace
{
class SyncArea : public BrowserTest
{
protected:
    // Needs an engine that has a prelisten chain, as the pointer is dereferenced directly.
    VelorinPrelistenChain& chain() { return *engine().getPrelistenChain(); }

    /** A click as the user gives it, delivered. */
    void click (juce::Button& button)
    {
        // triggerClick only posts the click; the button's handlers run while the messages are
        // pumped, so a check straight after it would still see the old state.
        button.triggerClick();
        pumpMessagesFor (20);
    }

    std::vector<int> mapPoints()
    {
        // Reads the parameters mapPoint0 to mapPoint11 in order: the index is the pitch class
        // played, the value the one it is moved to.
        std::vector<int> points;

        for (int i = 0; i < 12; ++i)
            points.push_back (parameter ("prelisten.corvel.mapPoint" + juce::String (i)).getValue()->getInt());

        return points;
    }

    /** What the scale box shows (its style upper-cases the item's text). */
    juce::String shownScale()
    {
        auto& box = syncArea().getScaleComboBox();
        auto* style = dynamic_cast<ComboBoxStyle*> (&box.getLookAndFeel());
        // The box's own text stays as it was added, and only the style changes its case for
        // display. Without such a style or modifier the plain text is what shows.
        return style != nullptr && style->getModifier() != nullptr ? style->getModifier()->modify (box.getText()) : box.getText();
    }
};

/** Frame positions where the signal's magnitude rises above half its peak, at least minimumGap apart. */
std::vector<std::size_t> clickPositions (const std::vector<float>& signal, std::size_t minimumGap)
{
    float peak = 0.0f;

    for (auto value : signal)
        peak = std::max (peak, std::abs (value));

    std::vector<std::size_t> positions;

    // The comparison is strict, so a silent signal with a peak of 0 gives no positions. Of a click
    // 32 frames long only the first frame is kept, as the others lie closer to it than the minimum
    // gap.
    for (std::size_t i = 0; i < signal.size(); ++i)
        if (std::abs (signal[i]) > 0.5f * peak && (positions.empty() || i - positions.back() >= minimumGap))
            positions.push_back (i);

    return positions;
}
} // namespace

TEST_F (SyncArea, BpmInvertsTheChainsSyncAndTwiceGoesBack)
{
    connect();
    // The starting state is read instead of assumed, so the test holds whichever way the chain
    // begins.
    const bool first = chain().isSyncToMaster();
    EXPECT_EQ (syncArea().getTempoButton().getToggleState(), first) << "shows the chain's state as connected";

    click (syncArea().getTempoButton());
    EXPECT_EQ (chain().isSyncToMaster(), ! first);
    EXPECT_EQ (flag ("prelisten.syncToMaster"), ! first);
    EXPECT_EQ (syncArea().getTempoButton().getToggleState(), ! first);

    click (syncArea().getTempoButton());
    EXPECT_EQ (chain().isSyncToMaster(), first);
    EXPECT_EQ (syncArea().getTempoButton().getToggleState(), first);
}

TEST_F (SyncArea, CorvelSwitchesPitchCorrectionAndTheKeyAndScaleBoxes)
{
    // Switched off before connecting, so that the first click below turns it on, as the order of
    // the loop expects.
    parameter ("prelisten.enableCorvelOnPreListening").getValue()->setBool (false);
    connect();
    EXPECT_FALSE (syncArea().getKeyComboBox().isEnabled());
    EXPECT_FALSE (syncArea().getScaleComboBox().isEnabled());

    for (bool on : { true, false })
    {
        click (syncArea().getCorvelButton());
        EXPECT_EQ (flag ("prelisten.enableCorvelOnPreListening"), on);
        EXPECT_EQ (syncArea().getCorvelButton().getToggleState(), on);
        EXPECT_EQ (syncArea().getKeyComboBox().isEnabled(), on);
        EXPECT_EQ (syncArea().getScaleComboBox().isEnabled(), on);
    }

    // A change made elsewhere reaches the boxes too.
    parameter ("prelisten.enableCorvelOnPreListening").getValue()->setBool (true);
    // The boxes follow the parameter only once messages are pumped; in the loop above, click()
    // does this.
    pumpMessagesFor (20);
    EXPECT_TRUE (syncArea().getKeyComboBox().isEnabled());
    EXPECT_TRUE (syncArea().getCorvelButton().getToggleState());
}

TEST_F (SyncArea, TheKeyAndScaleBoxesWriteTheChainsRootAndMapPoints)
{
    connect();
    auto& key = syncArea().getKeyComboBox();
    ASSERT_EQ (key.getNumItems(), 12) << "the root pitch's choices";
    // The synchronous notification runs the box's handler before the call returns, so the
    // parameter can be read without pumping.
    key.setSelectedItemIndex (4, juce::sendNotificationSync);
    EXPECT_EQ (parameter ("prelisten.corvel.rootPitch").getValue()->getInt(), 4);

    // Ids are table rows plus one, so 2 picks the second row of scaleTable.
    syncArea().getScaleComboBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (shownScale(), "MINOR");
    // Every pitch class moves to the nearest minor pitch at or below it.
    EXPECT_EQ (mapPoints(), (std::vector<int> { 0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 10, 10 }));

    // In major 3 goes down to 2 and 10 to 9, both of which minor keeps. The points start at 0
    // although the root pitch is 4: they are counted from the root and do not shift with it.
    syncArea().getScaleComboBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (mapPoints(), (std::vector<int> { 0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11 }));
}

TEST_F (SyncArea, TheScaleBoxListsTheNamedScalesAndShowsTheOneTheMapPointsForm)
{
    // Before connection: the names only, nothing selected.
    auto& box = syncArea().getScaleComboBox();
    int named = 0;

    // Rows without a name get no item but still use up their id. An item's position can therefore
    // differ from its row, and the lookup goes through row + 1. The offset is needed because a
    // combo box reserves id 0 for "nothing selected".
    for (size_t i = 0; i < scaleTable.size(); ++i)
        if (scaleTable[i].name.isNotEmpty())
        {
            EXPECT_EQ (box.getItemText (box.indexOfItemId ((int) i + 1)), scaleTable[i].name);
            ++named;
        }

    EXPECT_EQ (box.getNumItems(), named);
    EXPECT_EQ (box.getSelectedId(), 0);

    // The default map points form "major".
    connect();
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (shownScale(), "MAJOR");
}

TEST_F (SyncArea, MapPointsThatFormNoScaleSelectNothing)
{
    // Targets {0, 1, 6}: no row of the table.
    for (int i = 0; i < 12; ++i)
        parameter ("prelisten.corvel.mapPoint" + juce::String (i)).getValue()->setInt (i < 4 ? 0 : (i < 8 ? 1 : 6));

    // Taken before connect(), the moment the box first reads the points, so that a write back
    // during connection would show.
    const auto before = mapPoints();
    connect();
    EXPECT_EQ (syncArea().getScaleComboBox().getSelectedId(), 0);
    EXPECT_EQ (mapPoints(), before) << "reading them writes nothing back";
}

TEST_F (SyncArea, TheAliasButtonTogglesAliasNames)
{
    connect();
    auto& alias = syncArea().getAliasButton();

    // Relies on the alias switch being off at the start, since a click only inverts it.
    for (bool on : { true, false })
    {
        click (alias);
        EXPECT_EQ (flag ("ShowAliasNamesOnOff"), on);
        EXPECT_EQ (alias.getToggleState(), on);
    }

    EXPECT_FALSE (alias.getWantsKeyboardFocus() && alias.getMouseClickGrabsKeyboardFocus());
    EXPECT_FALSE (syncArea().getTempoButton().getMouseClickGrabsKeyboardFocus());
    EXPECT_FALSE (syncArea().getCorvelButton().getMouseClickGrabsKeyboardFocus());
}

TEST_F (SyncArea, TheRightEndShowsOnlyInBrowserOnlyMode)
{
    // The three sections are looked up once and used across both mode changes, so the layout has
    // to keep the same section objects while it collapses and shows them.
    auto& root = *syncArea().getLayout().getContentRoot();
    auto* spacer1 = root.findSection ("*/Spacer_1");
    auto* spacer2 = root.findSection ("*/Spacer_2");
    auto* right = root.findSection ("*/RightSection");
    ASSERT_TRUE (spacer1 != nullptr && spacer2 != nullptr && right != nullptr);

    connect();
    screen->setBounds (0, 0, 600, 600);
    EXPECT_EQ (spacer2->getVisibility(), quelmar::Layout::Visibility::collapsed);
    EXPECT_EQ (right->getVisibility(), quelmar::Layout::Visibility::collapsed);
    EXPECT_FALSE (right->getComponent()->isVisible());

    // The main component widens the browser as it fills the window.
    setBrowserOnly (true);
    // The width check below needs a layout made after the section became visible, hence the new
    // bounds after the mode change.
    screen->setBounds (0, 0, 1200, 600);
    EXPECT_EQ (spacer2->getVisibility(), quelmar::Layout::Visibility::visible);
    EXPECT_EQ (right->getVisibility(), quelmar::Layout::Visibility::visible);
    EXPECT_TRUE (right->getComponent()->isVisible());
    EXPECT_GT (right->getBounds().getWidth(), 0);
    EXPECT_EQ (spacer1->getVisibility(), quelmar::Layout::Visibility::visible);

    setBrowserOnly (false);
    screen->setBounds (0, 0, 600, 600);
    EXPECT_EQ (right->getVisibility(), quelmar::Layout::Visibility::collapsed);
    EXPECT_EQ (spacer1->getVisibility(), quelmar::Layout::Visibility::visible);
}

TEST_F (SyncArea, TheCorvelButtonIsPlacedAndOwnedByItsSection)
{
    auto& root = *syncArea().getLayout().getContentRoot();
    // Placement needs bounds only; this test never connects the area.
    screen->setBounds (0, 0, 800, 600);
    auto* section = root.findSectionForComponent (&syncArea().getCorvelButton());
    ASSERT_NE (section, nullptr) << "placed";
    // The section is reached in two ways, from the button and by its path, and both must give the
    // same object.
    EXPECT_EQ (section, root.findSection ("*/Corvel/Content/Button"));
    EXPECT_TRUE (section->isComponentOwned());
    EXPECT_FALSE (syncArea().getCorvelButton().getBounds().isEmpty());
    EXPECT_TRUE (syncArea().getCorvelButton().isVisible());
}

TEST_F (SyncArea, PaintsTheBarAndItsLabel)
{
    connect();
    screen->setBounds (0, 0, 800, 600);
    auto& area = syncArea();
    const auto image = snapshot (area);
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (BrowserSyncArea::barColour));
    EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, 1), juce::Colour (BrowserSyncArea::barColour));

    auto* label = dynamic_cast<juce::Label*> (area.getLayout().getContentRoot()->findSection ("*/BrowserSync/Content/Label")->getComponent());
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "BROWSER SYNC");
    EXPECT_EQ (label->getName(), "BROWSER SYNC");
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xffbfbbb0));

    // The label's letters show in its light colour over the bar.
    const auto letters = label->getBounds();
    int light = 0;

    // The text colour has a brightness of 0xbf / 255, about 0.75, so fully covered letter pixels
    // pass 0.6 while faint edge pixels do not. A low minimum count leaves room for differences in
    // how fonts are drawn.
    for (int y = letters.getY(); y < letters.getBottom(); ++y)
        for (int x = letters.getX(); x < letters.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.6f)
                ++light;

    EXPECT_GT (light, 20);
}

TEST_F (SyncArea, KeepsTheSelectionAndStopsOrResumesTheAudition)
{
    connect();
    const auto a = TestBank::url (0), b = TestBank::url (1), c = TestBank::url (2);

    // With nothing chosen before, the first address becomes the current one. Later lists keep the
    // current address wherever it stands in them and fall back to their first entry only when it
    // is gone.
    syncArea().setSelectedSamples ({ a, b }, { 1, 2 });
    EXPECT_EQ (syncArea().getCurrentUrl(), a);
    syncArea().setSelectedSamples ({ c, a }, { 3, 1 });
    EXPECT_EQ (syncArea().getCurrentUrl(), a) << "kept while still selected";
    syncArea().setSelectedSamples ({ b, c }, { 2, 3 });
    EXPECT_EQ (syncArea().getCurrentUrl(), b);
    syncArea().setSelectedSample (c, 3);
    EXPECT_EQ (syncArea().getCurrentUrl(), c);
    EXPECT_EQ (text ("prelisten.sampleUrl"), "") << "the selection alone plays nothing";

    // Activation loads the current address in the background, so the parameter is awaited and not
    // read at once.
    syncArea().setPrelistenActive (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return text ("prelisten.sampleUrl") == c; }, 10000));

    // The active flag drops immediately, whereas the sample is unloaded later, while messages are
    // pumped.
    syncArea().setPrelistenActive (false);
    EXPECT_FALSE (syncArea().isPrelistenActive());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return text ("prelisten.sampleUrl").isEmpty(); }, 10000));

    syncArea().setSelectedSamples ({}, {});
    EXPECT_EQ (syncArea().getCurrentUrl(), "");
}

TEST_F (SyncArea, TheAuditionFollowsTheMasterTempoWithBpmOn)
{
    // A one-bar loop at 120 bpm (two seconds) with a click at its start.
    constexpr int loopFrames = 88200;
    // The folder's name is unique, so the file cannot meet one left by another run, while the file
    // name itself keeps the pattern of the bank's samples with their 120.
    const auto file = testHomeFolder().getChildFile ("sync-area-" + juce::Uuid().toString()).getChildFile ("01drm120_Click_1.wav");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    writeStereoWav (file, loopFrames, [] (int i) { return i < 32 ? 0.9f : 0.0f; });
    ASSERT_TRUE (file.existsAsFile());

    parameter ("prelisten.enableCorvelOnPreListening").getValue()->setBool (false);
    connect();
    // The tempo has to differ from the loop's 120 bpm, otherwise synced and unsynced playback
    // would sound the same.
    setTempo (90.0);

    for (bool sync : { true, false })
    {
        // The button inverts the state, so it is clicked only when the chain is not yet where this
        // round needs it.
        if (chain().isSyncToMaster() != sync)
            click (syncArea().getTempoButton());

        ASSERT_EQ (chain().isSyncToMaster(), sync);
        // Both rounds load the same file. Without unloading it first, the second wait would be met
        // at once by the address left from the first round.
        chain().loadSampleAsync ({});
        ASSERT_TRUE (pumpMessagesUntil ([&] { return text ("prelisten.sampleUrl").isEmpty(); }, 10000));
        chain().loadSampleAsync (file.getFullPathName());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return text ("prelisten.sampleUrl") == file.getFullPathName(); }, 10000));

        // At 90 bpm the bar lasts 4/3 of the loop's own length.
        const double expected = sync ? loopFrames * 120.0 / 90.0 : loopFrames;
        // Synced, the loop lasts 88200 * 120 / 90 = 117600 frames, and 3.6 loops make 826 whole
        // blocks. That leaves room for three clicks even when the first comes late.
        const auto signal = renderBlocks ((int) (expected * 3.6 / 512.0));
        const auto clicks = clickPositions (signal, (std::size_t) (expected / 2));
        // Three clicks give at least two distances; with fewer than two clicks the loop below
        // would compare nothing and pass.
        ASSERT_GE (clicks.size(), 3u) << (sync ? "synced" : "own tempo");

        // One percent is 1176 frames when synced, far less than the 29400 frames between the two
        // possible loop lengths, so the wrong tempo cannot pass.
        for (size_t i = 1; i < clicks.size(); ++i)
            EXPECT_NEAR ((double) (clicks[i] - clicks[i - 1]), expected, expected * 0.01) << (sync ? "synced" : "own tempo") << ", click " << i;
    }

    file.getParentDirectory().deleteRecursively();
}
} // namespace velorin::test
