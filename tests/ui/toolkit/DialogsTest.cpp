/*
 * Drives the toolkit's dialogs through modal loops and checks their layout, colours and modal
 * results. A typical test builds a dialog, sets its size so that the sections are laid out, and
 * hands an action to runModally, which queues it to run inside the loop. The action clicks a
 * button or posts a key, and the loop's return value is compared with the expected result. Child
 * widgets are reached by section paths that start at the content root. Effects that arrive through
 * queued messages are awaited with pumpMessagesUntil.
 */
#include "tests/common/TestSupport.h"
#include "tests/ui/toolkit/ModalWatchdog.h"
#include "tests/ui/toolkit/SnapshotSupport.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/toolkit/dialogs/DialogBase.h"
#include "ui/toolkit/dialogs/TextEditDialog.h"
#include "ui/toolkit/widgets/AttachedClearingTextEditorButton.h"

#include <gtest/gtest.h>

using quelmar::ChoiceDialog;
using quelmar::DialogBase;
using quelmar::DialogWindow;
using quelmar::TextEditDialog;
using velorin::test::pixelIs;
using velorin::test::pumpMessagesUntil;

namespace
{
// Differs from the results 0, 1 and 2 that the tests expect, so a timeout shows up as a failed
// comparison.
constexpr int timedOut = -99;

/** Runs the component's modal loop; `inside` is delivered once the loop runs. A dialog that
    never closes ends with timedOut after a few seconds instead of hanging the run. */
int runModally (juce::Component& dialog, std::function<void()> inside)
{
    // Must be queued before the loop starts: runModalLoop blocks until the dialog ends, so an
    // action placed after it could never close the dialog.
    juce::MessageManager::callAsync (std::move (inside));
    // A named local, so it stays alive for the whole loop and is destroyed only after the loop has
    // delivered its result.
    const velorin::test::ModalWatchdog watchdog (dialog, timedOut);
    return dialog.runModalLoop();
}

// Calls keyPressed on the target directly, so the test needs neither keyboard focus nor a native
// key event.
void postKey (juce::Component* target, juce::KeyPress key)
{
    // The target may be deleted while the key is still queued; the pointer is then null and the
    // key is dropped.
    juce::Component::SafePointer<juce::Component> safe (target);
    juce::MessageManager::callAsync ([safe, key] {
        if (safe != nullptr)
            safe->keyPressed (key);
    });
}

// The cast is unchecked, so the argument must be a ChoiceDialog or derive from it, and its layout
// must contain a Buttons section.
juce::TextButton* buttonOf (juce::Component& dialog, const juce::String& text, int index = 0)
{
    auto* buttons = static_cast<ChoiceDialog&> (dialog).getContentRoot()->findSection ("*/Buttons");
    int seen = 0;
    // Names may repeat, and index picks among equal ones. The counter moves only on a name match:
    // with two OK buttons and index 1, the first compares 0 and raises seen to 1, the second then
    // matches.
    for (auto* child : buttons->getChildren())
        if (child->getName() == text && seen++ == index)
            return dynamic_cast<juce::TextButton*> (child->getComponent());
    return nullptr;
}

// Returns null both for an unknown path and for a section whose component is not a label.
juce::Label* labelIn (ChoiceDialog& dialog, const juce::String& path)
{
    auto* section = dialog.getContentRoot()->findSection (path);
    return section != nullptr ? dynamic_cast<juce::Label*> (section->getComponent()) : nullptr;
}

// These have static storage, so lambdas use them without a capture.
const juce::KeyPress returnKey (juce::KeyPress::returnKey), escapeKey (juce::KeyPress::escapeKey);
} // namespace

TEST (ChoiceDialog, LaysOutHeadlineMessageAndButtonsInTheMiddle)
{
    auto dialog = ChoiceDialog::createTwoButtonDialog ("Delete Folder", "Really delete it?", "YES", "NO");
    ChoiceDialog::addButton (dialog.get(), "Later", 3);
    dialog->setSize (800, 600);
    auto& choice = static_cast<ChoiceDialog&> (*dialog);

    auto* title = labelIn (choice, "*/Title");
    auto* text = labelIn (choice, "*/Text");
    ASSERT_NE (title, nullptr);
    ASSERT_NE (text, nullptr);
    // The headline is shown in capitals, while the message keeps its spelling.
    EXPECT_EQ (title->getText(), "DELETE FOLDER");
    EXPECT_EQ (text->getText(), "Really delete it?");
    EXPECT_EQ (title->getJustificationType().getFlags(), juce::Justification::centred);
    EXPECT_EQ (text->getJustificationType().getFlags(), juce::Justification::centredLeft);
    EXPECT_EQ (title->findColour (juce::Label::textColourId), juce::Colour (0xFFDFDFDF));
    EXPECT_EQ (text->findColour (juce::Label::textColourId), juce::Colour (0xFFB9B9A4));
    EXPECT_EQ (title->getFont().getTypefacePtr(), getRegularTypeface());
    // 18 and 16 px, raised to legible capitals (18.6 px).
    EXPECT_FLOAT_EQ (title->getFont().getHeight(), legibleHeight (18.0f));
    EXPECT_FLOAT_EQ (text->getFont().getHeight(), legibleHeight (16.0f));
    EXPECT_NE (dynamic_cast<juce::LookAndFeel_V1*> (&title->getLookAndFeel()), nullptr);

    // The block is 40 % of 800 wide; 20 + 27 + 46 + 22 + 20 high (1.5 and 2.5 lines of 18.6 px),
    // centred in 600.
    auto* content = choice.getContentRoot()->findSection ("Content");
    // Left edge (800 - 320) / 2 = 240; top edge (600 - 135) / 2 = 232.5, cut to 232.
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (240, 232, 320, 135));
    // The 20 px padding moves the title to 260, 252 and leaves 320 - 40 = 280 of width. The text
    // follows at 252 + 27 = 279, and the buttons at 279 + 46 = 325.
    EXPECT_EQ (title->getBounds(), juce::Rectangle<int> (260, 252, 280, 27));
    EXPECT_EQ (text->getBounds(), juce::Rectangle<int> (260, 279, 280, 46));

    // Buttons in adding order, 2 px apart, one 22 px row.
    auto* yes = buttonOf (*dialog, "YES");
    auto* no = buttonOf (*dialog, "NO");
    auto* later = buttonOf (*dialog, "Later");
    ASSERT_TRUE (yes != nullptr && no != nullptr && later != nullptr);
    // The component ID carries the modal result as text: 1 for the first button, and for an added
    // button the number given to addButton.
    EXPECT_EQ (yes->getComponentID(), "1");
    EXPECT_EQ (later->getComponentID(), "3");
    EXPECT_EQ (yes->getY(), 325);
    EXPECT_EQ (yes->getHeight(), 22);
    EXPECT_EQ (no->getX(), yes->getRight() + 2);
    EXPECT_EQ (later->getX(), no->getRight() + 2);
    EXPECT_EQ (later->getY(), yes->getY());

    const auto image = velorin::test::snapshotOf (*dialog);
    // This point lies inside the block but in its padding, left of and above the title, so only
    // the panel colour shows. The next one is outside the block, where the dialog paints nothing.
    EXPECT_TRUE (pixelIs (image, 245, 240, juce::Colour (0xFF292A2B)));
    EXPECT_TRUE (pixelIs (image, 100, 100, juce::Colours::transparentBlack));
}

TEST (ChoiceDialog, MessageLinesSetTheTextHeight)
{
    // A line takes 2.5 x 18.6 = 46.5 px and the product is cut only at the end: three lines give
    // 139.5, hence 139 and not 3 x 46 = 138. An empty message still takes the height of one line.
    const std::pair<const char*, int> cases[] = { { "", 46 }, { "one line", 46 }, { "a\nb\nc", 139 } };
    for (const auto& [message, height] : cases)
    {
        ChoiceDialog dialog ("h", message);
        dialog.setSize (800, 600);
        EXPECT_EQ (dialog.getContentRoot()->findSection ("*/Text")->getBounds().getHeight(), height) << message;
        EXPECT_EQ (labelIn (dialog, "*/Text")->getText(), message);
    }
}

TEST (ChoiceDialog, TwoButtonsWithOneTextGetTwoSections)
{
    // A component that is not a choice dialog is handed back unchanged, with no button added.
    juce::Component plain;
    EXPECT_EQ (ChoiceDialog::addButton (&plain, "OK", 1), &plain);
    EXPECT_EQ (plain.getNumChildComponents(), 0);

    auto dialog = ChoiceDialog::createMessageDialog ("t", "m");
    ChoiceDialog::addButton (dialog.get(), "OK", 5);
    // Both buttons are named OK, so only the index and the component ID tell them apart. The
    // dialog's own button comes first.
    EXPECT_EQ (buttonOf (*dialog, "OK", 0)->getComponentID(), "1");
    EXPECT_EQ (buttonOf (*dialog, "OK", 1)->getComponentID(), "5");
}

TEST (ChoiceDialog, ModalResultsComeFromButtonsAndKeys)
{
    {
        auto dialog = ChoiceDialog::createTwoButtonDialog ("t", "m", "First", "Second");
        auto* second = buttonOf (*dialog, "Second");
        // The second button's ID is 2, and the click turns it into the loop's result.
        EXPECT_EQ (runModally (*dialog, [second] { second->triggerClick(); }), 2);
    }
    {
        auto dialog = ChoiceDialog::createMessageDialog ("t", "m");
        auto* raw = dialog.get();
        EXPECT_EQ (runModally (*dialog, [raw] { postKey (raw, escapeKey); }), 0);
    }
    {
        // No application object here: Ctrl+Q only closes, and the loop keeps running.
        auto dialog = ChoiceDialog::createMessageDialog ("t", "m");
        auto* raw = dialog.get();
        const juce::KeyPress quit ('q', juce::ModifierKeys::commandModifier, 0);
        EXPECT_EQ (runModally (*dialog, [raw, quit] { postKey (raw, quit); }), 0);
        // The same letter without the modifier is not consumed, so the shortcut depends on the
        // command key.
        EXPECT_FALSE (raw->keyPressed (juce::KeyPress ('q')));
        bool delivered = false;
        // A message posted after the dialog has closed must still arrive; a quit request would
        // have stopped the dispatching.
        juce::MessageManager::callAsync ([&] { delivered = true; });
        EXPECT_TRUE (pumpMessagesUntil ([&] { return delivered; }));
    }
    {
        auto dialog = ChoiceDialog::createMessageDialog ("t", "m");
        auto* ok = buttonOf (*dialog, "OK");
        // An ID without a number in it ends the dialog with 0, the same result as escape.
        ok->setComponentID ("not a number");
        EXPECT_EQ (runModally (*dialog, [ok] { ok->triggerClick(); }), 0);
    }
}

TEST (ChoiceDialog, ButtonInsideAnotherModalDialogClosesTheTopMostOfItsChain)
{
    // Declared before inner, so inner is destroyed first and leaves its parent while that is still
    // alive.
    DialogBase outer (true);
    outer.setSize (400, 300);
    auto inner = ChoiceDialog::createTwoButtonDialog ("t", "m", "A", "B");
    inner->setBounds (outer.getLocalBounds());
    outer.addAndMakeVisible (*inner);

    auto* b = buttonOf (*inner, "B");
    // No loop runs yet, so there is no modal dialog to find. Inside the loop the search goes up
    // from the button, passes inner, which is not modal itself, and ends at outer.
    EXPECT_EQ (DialogBase::findActiveModalDialog (b), nullptr);
    EXPECT_EQ (runModally (outer, [b, &outer] {
                   EXPECT_EQ (DialogBase::findActiveModalDialog (b), &outer);
                   b->triggerClick();
               }),
               2);
    // The result 2 of button B ended the outer loop; inner only supplied the button.
    EXPECT_FALSE (inner->isCurrentlyModal());
}

TEST (TextEditDialog, ReturnEscapeAndOkEndTheDialog)
{
    // Return and the OK button both accept with 1, and escape cancels with 0.
    const std::tuple<const char*, int> cases[] = { { "return", 1 }, { "escape", 0 }, { "ok", 1 } };
    for (const auto& [how, expected] : cases)
    {
        TextEditDialog dialog ("Create Folder", "Name");
        dialog.setSize (800, 600);
        dialog.setText ("Drums");
        const juce::String action (how);
        auto* editor = &dialog.editor;
        auto* ok = buttonOf (dialog, "OK");
        EXPECT_EQ (runModally (dialog,
                               [=] {
                                   if (action == "ok")
                                       ok->triggerClick();
                                   else
                                       postKey (editor, action == "return" ? returnKey : escapeKey);
                               }),
                   expected)
            << how;
        // The text stays readable after the loop, and even escape does not discard or restore it.
        EXPECT_EQ (dialog.getText(), "Drums");
    }

    // Return accepts an empty text too, so callers have to deal with an empty string alongside
    // result 1.
    TextEditDialog empty ("Tags", {});
    EXPECT_EQ (runModally (empty, [e = &empty.editor] { postKey (e, returnKey); }), 1);
    EXPECT_EQ (empty.getText(), "");
}

TEST (TextEditDialog, MessageSitsCentredAboveTheEditorInADoubleTextSection)
{
    TextEditDialog dialog ("Rename Folder", "New name");
    dialog.setSize (800, 600);
    auto* text = dialog.getContentRoot()->findSection ("*/Text");
    ASSERT_EQ (text->getNumChildren(), 2);
    // Twice the 46 px of a single text section: one half for the label, one for the editor.
    EXPECT_EQ (text->getBounds().getHeight(), 92);
    auto* label = dynamic_cast<juce::Label*> (text->findSection ("Label")->getComponent());
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "New name");
    EXPECT_EQ (label->getJustificationType().getFlags(), juce::Justification::centred);
    auto* editorSection = text->findSection ("Editor");
    EXPECT_EQ (editorSection->getComponent(), &dialog.editor);
    EXPECT_LT (label->getBottom(), dialog.editor.getY());
    EXPECT_EQ (dialog.editor.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff292a2b));
    EXPECT_EQ (dialog.editor.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0x00000000));
    EXPECT_EQ (dialog.editor.getBorder(), juce::BorderSize<int> (2));

    // Without a message there is no label, so the Text section has no children and holds the
    // editor itself at the single height.
    TextEditDialog noMessage ("Tags", {});
    noMessage.setSize (800, 600);
    auto* plainText = noMessage.getContentRoot()->findSection ("*/Text");
    EXPECT_EQ (plainText->getNumChildren(), 0);
    EXPECT_EQ (plainText->getComponent(), &noMessage.editor);
    EXPECT_EQ (plainText->getBounds().getHeight(), 46);
}

TEST (TextEditDialog, EditorInsetsFollowItsSectionAtTheNextPass)
{
    TextEditDialog dialog ("h", {});
    auto* section = dialog.getContentRoot()->findSection ("*/Text");
    // The first pass places the editor with the old border and only then computes the new one, so
    // the editor still fills the section.
    section->setBounds ({ 0, 0, 200, 40 });
    EXPECT_EQ (section->getComponentBorder(), juce::BorderSize<int> (8, 30, 8, 30));
    EXPECT_EQ (dialog.editor.getBounds(), juce::Rectangle<int> (0, 0, 200, 40)); // placed before the callback
    // Repeating the same bounds must still run a layout pass. It applies the stored border: 200 -
    // 2 x 30 = 140 wide and 40 - 2 x 8 = 24 high, starting at 30, 8.
    section->setBounds ({ 0, 0, 200, 40 });
    EXPECT_EQ (dialog.editor.getBounds(), juce::Rectangle<int> (30, 8, 140, 24));
}

TEST (TextEditDialog, ClearingButtonShowsWithTextAndClearsWithoutAKey)
{
    // Counts return keys that reach the editor's listeners, to prove that clearing by mouse does
    // not simulate one.
    struct KeyCounter : juce::TextEditor::Listener
    {
        void textEditorReturnKeyPressed (juce::TextEditor&) override { ++returns; }
        int returns = 0;
    };

    TextEditDialog dialog ("h", "m");
    dialog.setSize (800, 600);
    KeyCounter keys;
    dialog.editor.addListener (&keys);
    AttachedClearingTextEditorButton* button = nullptr;
    for (auto* child : dialog.editor.getChildren())
        if (auto* b = dynamic_cast<AttachedClearingTextEditorButton*> (child))
            button = b;
    ASSERT_NE (button, nullptr);
    EXPECT_FALSE (button->isVisible());
    // A square at the right end of the editor, with the editor's height as its side.
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (dialog.editor.getWidth() - dialog.editor.getHeight(), 0,
                                                          dialog.editor.getHeight(), dialog.editor.getHeight()));

    dialog.editor.insertTextAtCaret ("abc");
    // The button does not have to appear at once after the insertion, so messages are pumped until
    // it does.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return button->isVisible(); }));

    const auto image = velorin::test::snapshotOf (*button);
    EXPECT_TRUE (pixelIs (image, 1, 1, juce::Colour (0xff292a2b).withAlpha ((juce::uint8) 0xE6), 2));

    // Calls the handler directly with a synthetic event in which the button is both the event
    // component and the originator: one click, no drag.
    button->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                         button, button, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(),
                                         1, false));
    // The text must be gone as soon as the handler returns, whereas the hiding of the button may
    // need further messages.
    EXPECT_TRUE (dialog.getText().isEmpty());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! button->isVisible(); }));
    EXPECT_EQ (keys.returns, 0);
    // The counter is declared after the dialog and dies before it, so it has to be unregistered
    // first.
    dialog.editor.removeListener (&keys);
}

TEST (TextEditDialog, ClearingButtonDiesAfterItsEditor)
{
    juce::WeakReference<juce::Component> button;
    {
        juce::TextEditor editor;
        // The test keeps only a weak reference and never deletes the button. The button survives
        // the end of the editor's scope and then goes away by itself once messages are pumped.
        button = new AttachedClearingTextEditorButton (editor, juce::KeyPress (juce::KeyPress::returnKey));
    }
    EXPECT_NE (button.get(), nullptr);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return button.get() == nullptr; }));
}

TEST (TextEditDialog, InsideAModalWindowKeysEndTheWindow)
{
    // The modal component is the window, not the dialog inside it, so a key pressed in the editor
    // has to end the window with the dialog's result.
    for (const auto& [key, expected] : { std::pair { returnKey, 1 }, std::pair { escapeKey, 0 } })
    {
        DialogWindow window ("Tags", false);
        window.setSize (600, 400);
        auto* dialog = new TextEditDialog ("Tags", {});
        window.setContent (dialog, true);
        // The key is copied with an initialiser because C++17 lambdas cannot capture a structured
        // binding by name.
        EXPECT_EQ (runModally (window, [e = &dialog->editor, k = key] { postKey (e, k); }), expected);
        EXPECT_FALSE (dialog->isCurrentlyModal());
    }
}

TEST (DialogWindow, HeaderTitleCloseButtonAndContent)
{
    DialogWindow window ("Preferences", true);
    window.setSize (1000, 800);
    auto* root = window.getContentRoot();
    for (auto path : { "WINDOWCONTENT/HEADER/TEXT", "WINDOWCONTENT/HEADER/CLOSE", "WINDOWCONTENT/SPACER", "WINDOWCONTENT/CONTENT" })
        EXPECT_NE (root->findSection (path), nullptr) << path;

    auto* title = dynamic_cast<juce::Label*> (root->findSection ("*/TEXT")->getComponent());
    ASSERT_NE (title, nullptr);
    EXPECT_EQ (title->getName(), "Title");
    EXPECT_EQ (title->getText(), "Preferences");
    EXPECT_EQ (title->findColour (juce::Label::textColourId), juce::Colour (0xFFBFBBB0));
    EXPECT_EQ (title->getFont().getTypefacePtr(), getBoldTypeface());
    // Exactly 10 px: unlike the headline of a choice dialog, this title is not raised to the
    // legible height.
    EXPECT_FLOAT_EQ (title->getFont().getHeight(), 10.0f);

    // Padding 0.008 x 800 = 6 and the close insets come from the callbacks of the last pass.
    auto* column = root->findSection ("WINDOWCONTENT");
    EXPECT_EQ (column->getPadding(), juce::BorderSize<int> (6));
    auto* close = root->findSection ("*/CLOSE");
    const auto area = close->getCurrentBounds();
    const float w = (float) area.getWidth(), h = (float) area.getHeight();
    // The insets leave a strip as wide as the header is high, near the right edge. With w = 100
    // and h = 20 they are 3 at the top and bottom, 77 on the left and 2 on the right.
    EXPECT_EQ (close->getComponentBorder(), juce::BorderSize<int> ((int) (0.165f * h), (int) (w - h - 0.11f * h),
                                                                   (int) (0.165f * h), (int) (0.11f * h)));

    juce::Component content;
    // The content is a local of the test, so the flag is false here, in contrast to the
    // heap-allocated dialog of the previous test.
    window.setContent (&content, false);
    EXPECT_EQ (root->findSection ("*/CONTENT")->getComponent(), &content);
    // The point 2, 2 falls into the 6 px padding, where no child covers the window's background.
    EXPECT_TRUE (pixelIs (velorin::test::snapshotOf (window), 2, 2, juce::Colour (0xFF292A2B)));

    auto* closeButton = dynamic_cast<juce::Button*> (close->getComponent());
    ASSERT_NE (closeButton, nullptr);
    EXPECT_EQ (runModally (window, [closeButton] { closeButton->triggerClick(); }), 0);
    // Runs the same window a second time: a window that has been closed can go modal again.
    EXPECT_EQ (runModally (window, [w = &window] { postKey (w, escapeKey); }), 0);
}
