/*
 * Opens and closes the plug-in's editor and checks what belongs to the editor and what outlives
 * it. The main component, with its browser, stays alive between editors: each new editor takes the
 * same one in, and a closing editor lets go of it. Size changes run both ways, as the main
 * component's growth resizes the editor and a size asked for by the host is turned into an allowed
 * step. The width preference lives in the process-wide settings, so the test that changes it puts
 * it back.
 */
#include "tests/app/plugin/PluginTestSupport.h"

#include "app/plugin/VelorinPluginEditor.h"
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/browser/BrowserSyncArea.h"
#include "gui/browser/LibraryFilterArea.h"
#include "gui/main/MainCommandIds.h"
#include "gui/shell/VelorinBoundsConstrainer.h"
#include "gui/shell/VelorinMainComponent.h"
#include "settings/VelorinSettings.h"
#include "tests/common/TestSupport.h"

namespace velorin::test
{
namespace
{
// createEditor returns a raw pointer that the caller owns; the unique_ptr takes it over, and
// resetting that is what closing the editor means in these tests.
std::unique_ptr<VelorinPluginEditor> openEditor (VelorinPluginProcessor& processor)
{
    auto* editor = dynamic_cast<VelorinPluginEditor*> (processor.createEditor());
    EXPECT_NE (editor, nullptr);
    return std::unique_ptr<VelorinPluginEditor> (editor);
}
} // namespace

using PluginEditor = PluginTest;

TEST_F (PluginEditor, ShowsTheSameMainComponentEachTimeWithItsState)
{
    EXPECT_TRUE (processor->hasEditor());
    auto editor = openEditor (*processor);
    auto* main = editor->getMainComponent();
    ASSERT_NE (main, nullptr);
    EXPECT_EQ (main->getParentComponent(), editor.get());
    EXPECT_TRUE (main->isVisible());
    EXPECT_EQ (editor->getConstrainer(), main->getBoundsConstrainer());

    // What the user typed in the browser's search field stays.
    auto& search = main->getBrowserScreen()->getFilterArea().getSearchEditor();
    // With false, the search field's listeners are not told of the new text; here the text just
    // has to survive.
    search.setText ("bass groove", false);
    editor.reset();
    EXPECT_EQ (main->getParentComponent(), nullptr) << "detached, not deleted";
    EXPECT_EQ (main->getBoundsConstrainer(), nullptr);

    editor = openEditor (*processor);
    EXPECT_EQ (editor->getMainComponent(), main);
    EXPECT_EQ (main->getBrowserScreen()->getFilterArea().getSearchEditor().getText(), "bass groove");

    // The plug-in's commands: no "Quit" here.
    juce::Array<juce::CommandID> commands;
    editor->getAllCommands (commands);
    EXPECT_FALSE (commands.isEmpty());
    EXPECT_FALSE (commands.contains (MainCommandIds::quit));
}

TEST_F (PluginEditor, ItsSizeFollowsTheMainComponentAndAHostResizeSnapsToASizeStep)
{
    auto editor = openEditor (*processor);
    auto* main = editor->getMainComponent();
    EXPECT_EQ (editor->getWidth(), 1176);
    EXPECT_EQ (editor->getHeight(), 785);
    EXPECT_EQ (main->getBounds(), editor->getLocalBounds());

    // The main component grows (a larger preferred width): the editor follows.
    auto* preferences = VelorinSettings::getInstance();
    // The width on screen is twice the preference: 672 gives 1344, and the usual 588 gives 1176.
    preferences->guiWidthOnStartup = 672;
    // Applies the new preference at once; the editor then follows the main component's new size.
    main->updateBoundsConstrainer();
    EXPECT_EQ (main->getWidth(), 1344);
    EXPECT_EQ (editor->getWidth(), 1344);
    EXPECT_EQ (editor->getHeight(), 897);

    // A host asks for any size: it gets the step that fits (the display is 1920 × 1080).
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The flags mark the bottom and right edges as the ones dragged. The 1000 × 700 asked for is
    // not taken over: the editor stays at the 1344 × 897 step.
    constrainer->setBoundsForComponent (editor.get(), { 0, 0, 1000, 700 }, false, false, true, true);
    EXPECT_EQ (editor->getBounds().getWidth(), 1344);
    EXPECT_EQ (editor->getBounds().getHeight(), 897);
    EXPECT_EQ (main->getBounds(), editor->getLocalBounds());

    // A host that sizes the view past the constrainer ends at the step too.
    editor->setSize (1000, 668);
    EXPECT_EQ (editor->getWidth(), 1344);
    EXPECT_EQ (editor->getHeight(), 897);
    EXPECT_EQ (main->getBounds(), editor->getLocalBounds());

    // The settings outlive this editor, so 672 would otherwise still be in force for whatever
    // reads them next.
    preferences->guiWidthOnStartup = 588;
    main->updateBoundsConstrainer();
    EXPECT_EQ (editor->getWidth(), 1176);
}

TEST_F (PluginEditor, TakesTheFocusAtTheFirstTickWithBothVisibleAndNeverWhileHidden)
{
    auto hidden = openEditor (*processor);
    // Three poll periods give the focus timer several chances to act while the editor is hidden;
    // it must use none of them.
    pumpMessagesFor (3 * VelorinPluginEditor::focusPollMs);
    EXPECT_FALSE (hidden->hasKeyboardFocus (true));
    hidden.reset();

    auto editor = openEditor (*processor);
    // Keyboard focus needs a native window, which this call creates. The focus itself arrives
    // through the message loop, so the wait below allows up to five seconds.
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    editor->toFront (false);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return editor->hasKeyboardFocus (true); }, 5000));
    editor->removeFromDesktop();
}

TEST_F (PluginEditor, ClosingStopsPrelisteningAndTheResizeListenerOutlivesItSafely)
{
    auto editor = openEditor (*processor);
    auto* main = editor->getMainComponent();
    auto& browser = *main->getBrowserScreen();
    // Both are switched on first so that closing has something to switch off.
    browser.getPrelistenArea().setPrelistenEnabled (true);
    browser.getSyncArea().setPrelistenActive (true);

    editor.reset();
    EXPECT_FALSE (browser.getPrelistenArea().isPrelistenEnabled());
    EXPECT_FALSE (browser.getSyncArea().isPrelistenActive());

    // The editor's resize listener goes through the message loop after the editor: a resize of
    // the main component before that reaches nothing freed.
    main->setSize (1008, 673);
    pumpMessagesFor (20);
    main->setSize (1176, 785);
}
} // namespace velorin::test
