#include "ui/toolkit/widgets/AttachedClearingTextEditorButton.h"

#include "settings/LegibleText.h"
#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"

namespace
{
constexpr juce::uint8 backgroundAlpha = 0xE6;
constexpr float crossHeightShare = 0.8f;
} // namespace

AttachedClearingTextEditorButton::AttachedClearingTextEditorButton (juce::TextEditor& editorToClear, juce::KeyPress key)
    : editor (&editorToClear), keyAfterClear (key)
{
    // The editor owns the button: it dies after the editor, through the message loop.
    quelmar::ComponentOwnedObjectDeleteHelper<juce::Component>::attach (editorToClear, std::unique_ptr<juce::Component> (this),
                                                                        true);
    editorToClear.addComponentListener (this);
    editorToClear.addListener (this);
    setVisible (false);
    editorToClear.addChildComponent (this);
}

AttachedClearingTextEditorButton::~AttachedClearingTextEditorButton()
{
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        editor->removeListener (this);
    }
}

void AttachedClearingTextEditorButton::textEditorTextChanged (juce::TextEditor& e)
{
    setVisible (! e.isEmpty());

    if (isVisible())
        toFront (false);
}

void AttachedClearingTextEditorButton::componentMovedOrResized (juce::Component& c, bool, bool)
{
    const int side = juce::jmin (c.getWidth(), c.getHeight());
    setBounds (c.getWidth() - side, 0, side, c.getHeight());
}

void AttachedClearingTextEditorButton::componentBeingDeleted (juce::Component& c)
{
    // Called from the component base's destructor: the text editor part (and its listener list)
    // is gone already, so only the component part may be touched.
    c.removeComponentListener (this);
    editor = nullptr;
}

void AttachedClearingTextEditorButton::mouseDown (const juce::MouseEvent&)
{
    if (editor == nullptr)
        return;

    juce::Component::SafePointer<juce::TextEditor> target (editor);
    editor->setText ({}, true);

    if (target != nullptr && keyAfterClear.getKeyCode() != 0)
        target->keyPressed (keyAfterClear);
}

void AttachedClearingTextEditorButton::paint (juce::Graphics& g)
{
    if (editor == nullptr)
        return;

    g.fillAll (editor->findColour (juce::TextEditor::backgroundColourId).withAlpha (backgroundAlpha));

    const auto textArea = editor->getBorder().subtractedFrom (editor->getLocalBounds());
    const auto area = getLocalArea (editor, textArea).getIntersection (getLocalBounds());
    auto font = editor->getFont();
    font.setHeight (juce::jlimit (0.1f, 10000.0f, crossHeightShare * (float) area.getHeight()));
    g.setFont (font);
    g.setColour (editor->findColour (juce::TextEditor::textColourId));
    // The cross is the button's icon, drawn with a glyph: not a text to read.
    g.drawText ("X", area, juce::Justification::centredBottom, true);
}
