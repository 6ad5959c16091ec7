/*
 * Builds a text prompt on top of a finished choice dialog: the constructor sets up the editor,
 * finds the section that holds the message and rearranges it to hold the editor as well. Return
 * and Escape end the dialog with their own result codes, and the text stays in the editor member,
 * where getText reads it.
 */
#include "ui/toolkit/dialogs/TextEditDialog.h"

#include "ui/assets/VelorinFonts.h"
#include "ui/toolkit/widgets/AttachedClearingTextEditorButton.h"

namespace quelmar
{
namespace
{
constexpr int editorBorder = 2;
// The editor covers the middle 70 % of its section's width and 60 % of its height.
constexpr float editorVerticalInset = 0.2f, editorHorizontalInset = 0.15f;
} // namespace

TextEditDialog::TextEditDialog (const juce::String& headline, const juce::String& message)
    : ChoiceDialog (headline, message), editor (juce::String(), 0)
{
    editor.addListener (this);
    editor.setMultiLine (false, false);
    editor.setReturnKeyStartsNewLine (false);
    editor.setReadOnly (false);
    editor.setScrollbarsShown (false);
    editor.setCaretVisible (true);
    editor.setPopupMenuEnabled (false);
    editor.setText ({}, false);
    editor.setBorder (juce::BorderSize<int> (editorBorder));
    editor.setFont (getRegularFont2 (legibleFontHeight()));

    const std::pair<int, juce::uint32> colours[] = {
        { juce::TextEditor::textColourId, editorTextColour },
        { juce::TextEditor::backgroundColourId, editorBackgroundColour },
        { juce::TextEditor::focusedOutlineColourId, 0x00000000 },
        { juce::TextEditor::outlineColourId, editorTextColour },
        { juce::TextEditor::highlightedTextColourId, editorBackgroundColour },
        { juce::TextEditor::highlightColourId, editorTextColour },
        { juce::CaretComponent::caretColourId, editorTextColour },
        { juce::Label::outlineColourId, editorTextColour },
    };

    for (const auto& [id, colour] : colours)
        editor.setColour (id, juce::Colour (colour));

    new AttachedClearingTextEditorButton (editor, juce::KeyPress());

    auto* text = getContentRoot()->findSection ("*/Text");

    if (text == nullptr)
        return;

    // Taking the label out frees the section for two children or for the editor alone. With an
    // empty message this pointer keeps the label and deletes it when the constructor ends.
    std::unique_ptr<juce::Component> label (text->releaseComponent());
    Layout::Section* editorSection = text;

    if (message.isNotEmpty())
    {
        // Two children now share the height that held one label, so the minimum is doubled: 40
        // becomes 80.
        text->setMinimumHeight (juce::jmax (0, 2 * text->getSizeLimits().minHeight));

        if (auto* l = dynamic_cast<juce::Label*> (label.get()))
            l->setJustificationType (juce::Justification::centred);

        text->addChildNamed ("Label")->setComponent (std::move (label));
        editorSection = text->addChildNamed ("Editor");
    }

    // The editor is a member of the dialog and dies with it, unlike the label, whose ownership was
    // moved away above.
    editorSection->setComponent (&editor, false);
    editorSection->addLayoutCallback ([] (Layout::Section& section) {
        const auto area = section.getCurrentBounds();
        // A section of 200 by 50 gets borders of 30 left and right and 10 above and below, which
        // leaves the editor 140 by 30.
        const int vertical = (int) ((float) area.getHeight() * editorVerticalInset);
        const int horizontal = (int) ((float) area.getWidth() * editorHorizontalInset);
        section.setComponentBorder (juce::BorderSize<int> (vertical, horizontal, vertical, horizontal));
    });

    addResultButton ("OK", 1);
}

TextEditDialog::~TextEditDialog()
{
    editor.removeListener (this);
}

void TextEditDialog::setText (const juce::String& text)
{
    editor.setText (text, true);
}

juce::String TextEditDialog::getText() const
{
    return editor.getText();
}

void TextEditDialog::textEditorReturnKeyPressed (juce::TextEditor&)
{
    closeDialogOf (this, 1);
}

void TextEditDialog::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    closeDialogOf (this, 0);
}
} // namespace quelmar
