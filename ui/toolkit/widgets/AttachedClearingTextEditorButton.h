#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A small "X" inside the right end of a text editor that empties it. It shows only while
    the editor holds text (from the editor's next text change on), takes its bounds from the
    editor's next move or resize, and is deleted, later on the message thread, when the
    editor is deleted. Create it with new; the editor owns it. Message thread only. */
class AttachedClearingTextEditorButton : public juce::Component,
                                         public juce::ComponentListener,
                                         public juce::TextEditor::Listener
{
public:
    /** Attaches a hidden button to the editor. After clearing, keyAfterClear is sent to the
        editor unless its key code is 0. */
    AttachedClearingTextEditorButton (juce::TextEditor& editorToClear, juce::KeyPress keyAfterClear);
    ~AttachedClearingTextEditorButton() override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    juce::TextEditor* editor;
    juce::KeyPress keyAfterClear;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AttachedClearingTextEditorButton)
};
