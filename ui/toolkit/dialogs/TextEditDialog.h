#pragma once

#include "ui/toolkit/dialogs/DialogBase.h"

namespace quelmar
{
/** Asks for one line of text: a choice dialog whose message area also holds a single-line
    editor with a clearing button, and a button "OK" (1). Return in the editor gives 1,
    Escape 0; the text is not checked and can be read after the modal state ends. Message
    thread only. */
class TextEditDialog : public ChoiceDialog, public juce::TextEditor::Listener
{
public:
    static constexpr juce::uint32 editorTextColour = 0xffbfbbb0;
    static constexpr juce::uint32 editorBackgroundColour = 0xff292a2b;

    TextEditDialog (const juce::String& headline, const juce::String& message);
    ~TextEditDialog() override;

    /** Replaces the editor's text, telling the editor's listeners. */
    void setText (const juce::String& text);
    juce::String getText() const;

    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    /** The editor, for presetting and reading the text directly. */
    juce::TextEditor editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextEditDialog)
};
} // namespace quelmar
