#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kvoxControllableToolbox
{
class EditorConnectionListener;

/** Edits a text editor's text in a temporary desktop window over it, for plug-in hosts that
    keep keystrokes from plug-in windows. A click on the (enabled, writable) target editor
    shows a modal overlay editor with the same text, font and colours; Return applies the
    text through the target editor's own Return, Escape makes the target report an Escape,
    a click outside keeps what was typed, and any other loss of focus drops it.
    Message thread only; editing runs a nested modal loop inside the click. */
class TextEditorDesktopOverlay : public juce::TextEditor::Listener, public juce::ComponentListener
{
public:
    /** The overlay editor: a click outside it while it is modal counts as Return. */
    class TextEditorModal : public juce::TextEditor
    {
    public:
        explicit TextEditorModal (const juce::String& name) : juce::TextEditor (name) {}
        void inputAttemptWhenModal() override;
    };

    /** Where an overlay reports its result. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void applyText (TextEditorDesktopOverlay& overlay, const juce::String& text) = 0;
        virtual void cancelEditing (TextEditorDesktopOverlay& overlay) = 0;
    };

    TextEditorDesktopOverlay (const juce::String& overlayName, juce::TextEditor& target);
    ~TextEditorDesktopOverlay() override;

    /** Hides the component and edits the text over it until the overlay editor leaves its
        modal state. */
    void startEditing (juce::Component* componentToHide, const juce::String& text);

    TextEditorModal& getOverlayEditor() noexcept { return *overlayEditor; }
    juce::TextEditor* getTargetEditor() const noexcept { return textEditor.getComponent(); }
    bool isEditing() const noexcept { return overlayEditor->isCurrentlyModal(); }

    /** The mouse listener on the target editor that starts editing and applies the result. */
    EditorConnectionListener& getConnectionListener() noexcept { return *connectionListener; }

    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

private:
    void finish (int result);

    std::unique_ptr<TextEditorModal> overlayEditor;
    juce::Component::SafePointer<juce::Component> hiddenComponent;
    juce::Component::SafePointer<juce::TextEditor> textEditor;
    std::unique_ptr<EditorConnectionListener> connectionListener;
    bool finishing = false;
};

/** Starts editing on a click on the target editor and carries the result back to it. Holds
    the target by juce::Component::SafePointer, so a target deleted meanwhile is skipped. */
class EditorConnectionListener : public TextEditorDesktopOverlay::Listener, public juce::MouseListener
{
public:
    EditorConnectionListener (TextEditorDesktopOverlay& overlay, juce::TextEditor& target);

    void mouseDown (const juce::MouseEvent&) override;
    void applyText (TextEditorDesktopOverlay&, const juce::String& text) override;
    void cancelEditing (TextEditorDesktopOverlay&) override;

private:
    TextEditorDesktopOverlay& overlay;
    juce::Component::SafePointer<juce::TextEditor> textEditor;
};
} // namespace kvoxControllableToolbox
