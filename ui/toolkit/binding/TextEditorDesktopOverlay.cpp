#include "ui/toolkit/binding/TextEditorDesktopOverlay.h"

namespace kvoxControllableToolbox
{
namespace
{
// The text editor's colour ids the overlay copies: background, text, highlight,
// highlighted text, outline, focused outline and shadow.
constexpr int copiedColourIds[] = {
    juce::TextEditor::backgroundColourId, juce::TextEditor::textColourId, juce::TextEditor::highlightColourId,
    juce::TextEditor::highlightedTextColourId, juce::TextEditor::outlineColourId,
    juce::TextEditor::focusedOutlineColourId, juce::TextEditor::shadowColourId
};

/** Makes the editor report a key to its listeners, as a press of that key would. */
void postKey (juce::TextEditor& editor, int keyCode)
{
    juce::Component::SafePointer<juce::TextEditor> safe (&editor);
    juce::MessageManager::callAsync ([safe, keyCode]
    {
        if (safe != nullptr)
            safe->keyPressed (juce::KeyPress (keyCode));
    });
}
} // namespace

void TextEditorDesktopOverlay::TextEditorModal::inputAttemptWhenModal()
{
    // Posted first, so the Return arrives after the modal state ended: a click elsewhere
    // keeps what was typed.
    postKey (*this, juce::KeyPress::returnKey);
    exitModalState (0);
}

TextEditorDesktopOverlay::TextEditorDesktopOverlay (const juce::String& overlayName, juce::TextEditor& target)
    : overlayEditor (std::make_unique<TextEditorModal> (overlayName)), textEditor (&target)
{
    overlayEditor->addListener (this);
    connectionListener = std::make_unique<EditorConnectionListener> (*this, target);
    target.addMouseListener (connectionListener.get(), false);

    overlayEditor->setSelectAllWhenFocused (true);
    target.setSelectAllWhenFocused (false);
    target.setWantsKeyboardFocus (false);
}

TextEditorDesktopOverlay::~TextEditorDesktopOverlay()
{
    if (auto* target = textEditor.getComponent())
        target->removeMouseListener (connectionListener.get());
    connectionListener.reset();

    overlayEditor->removeListener (this);
    if (overlayEditor->isCurrentlyModal())
        overlayEditor->exitModalState (0);
    overlayEditor.reset();
}

void TextEditorDesktopOverlay::startEditing (juce::Component* componentToHide, const juce::String& text)
{
    auto* target = textEditor.getComponent();
    if (componentToHide == nullptr || target == nullptr || overlayEditor->isCurrentlyModal())
        return;

    auto& m = *overlayEditor;
    hiddenComponent = componentToHide;
    componentToHide->setVisible (false);

    if (&m.getLookAndFeel() != &target->getLookAndFeel())
        m.setLookAndFeel (&target->getLookAndFeel());
    m.setFont (target->getFont());

    for (auto id : copiedColourIds)
        m.setColour (id, target->findColour (id));

    juce::Component::SafePointer<juce::Component> focused (juce::Component::getCurrentlyFocusedComponent());
    juce::Component::SafePointer<juce::Component> topLevel (focused != nullptr ? focused->getTopLevelComponent() : nullptr);

    m.setWantsKeyboardFocus (true);
    m.setBounds (componentToHide->getScreenBounds());
    m.setAlwaysOnTop (true);
    m.setText (text, true);
    m.selectAll();

    m.setVisible (true);
    m.grabKeyboardFocus();
    m.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    m.enterModalState (false, nullptr, false);
    m.grabKeyboardFocus();
    finishing = false;

    juce::WeakReference<juce::Component> alive (&m);
    m.runModalLoop();

    if (alive == nullptr)
        return;

    if (topLevel != nullptr)
        topLevel->toFront (true);
    if (focused != nullptr)
        focused->grabKeyboardFocus();
}

void TextEditorDesktopOverlay::finish (int result)
{
    if (finishing)
        return;
    finishing = true;

    auto& m = *overlayEditor;
    if (m.isCurrentlyModal())
        m.exitModalState (result);
    m.removeFromDesktop();
    m.setVisible (false);

    if (auto* hidden = hiddenComponent.getComponent())
        hidden->setVisible (true);
}

void TextEditorDesktopOverlay::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Also the Return that a click outside posted, which may arrive after the overlay
    // closed on the loss of focus that followed the click.
    if (connectionListener != nullptr)
        connectionListener->applyText (*this, overlayEditor->getText());
    finish (1);
}

void TextEditorDesktopOverlay::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    if (connectionListener != nullptr)
        connectionListener->cancelEditing (*this);
    finish (0);
}

void TextEditorDesktopOverlay::textEditorFocusLost (juce::TextEditor&)
{
    if (finishing || ! overlayEditor->isOnDesktop())
        return;

    finish (0);
    if (auto* target = textEditor.getComponent())
        target->setHighlightedRegion ({});
}

//==============================================================================
EditorConnectionListener::EditorConnectionListener (TextEditorDesktopOverlay& owner, juce::TextEditor& target)
    : overlay (owner), textEditor (&target)
{
}

void EditorConnectionListener::mouseDown (const juce::MouseEvent&)
{
    auto* target = textEditor.getComponent();
    if (target == nullptr || ! target->isEnabled() || target->isReadOnly())
        return;

    overlay.startEditing (target, target->getText());
}

void EditorConnectionListener::applyText (TextEditorDesktopOverlay&, const juce::String& text)
{
    if (auto* target = textEditor.getComponent())
    {
        target->setText (text, true);
        postKey (*target, juce::KeyPress::returnKey);
    }
}

void EditorConnectionListener::cancelEditing (TextEditorDesktopOverlay&)
{
    if (auto* target = textEditor.getComponent())
        postKey (*target, juce::KeyPress::escapeKey);
}
} // namespace kvoxControllableToolbox
