/*
 * Builds ready-styled widgets and hands each to the layout section named by a path, which then
 * owns it. createTextButton looks the section up before it builds anything; the other makers
 * configure the widget first, attach a look-and-feel where they use one, and leave the lookup to
 * place(). The returned raw pointer is borrowed from the section and is null for an unknown path,
 * so callers that cannot be sure of the path must check it.
 */
#include "gui/shell/ComponentFactory.h"

#include "settings/LegibleText.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"
#include "ui/toolkit/layout/Section.h"

namespace ComponentFactory
{
RectComponent::RectComponent (juce::Colour colourToFill)
    : colour (colourToFill)
{
    // An opaque component promises to cover all its pixels, which lets JUCE skip painting what
    // lies behind. A translucent colour must not make that promise, or stale pixels would show
    // through.
    setOpaque (colourToFill.isOpaque());
}

void RectComponent::paint (juce::Graphics& g)
{
    g.fillAll (colour);
}

juce::TextButton* createTextButton (quelmar::Layout::Section& layout, const juce::String& sectionPath,
                                    const juce::String& text, juce::Button::Listener* listener,
                                    const juce::String& tooltip, juce::Colour textColour)
{
    auto* section = layout.getSection (sectionPath);
    // An unknown path stops a debug build here; in a release build the test below turns it into a
    // null result.
    jassert (section != nullptr);

    if (section == nullptr)
        return nullptr;

    auto button = std::make_unique<juce::TextButton> (juce::String(), tooltip);
    button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button->setColour (juce::TextButton::textColourOffId, textColour);
    button->setButtonText (text);

    // The button keeps a plain pointer to the listener, which therefore has to outlive the button
    // or be removed from it first.
    if (listener != nullptr)
        button->addListener (listener);

    return section->setComponent (std::move (button));
}
namespace
{
constexpr float labelFontHeight = 18.0f;
constexpr float toggleSize = 30.0f;

/** Places the component, owned, into the section at the path; null and nothing made without one. */
template <typename ComponentType>
ComponentType* place (quelmar::Layout::Section& layout, const juce::String& sectionPath,
                      std::unique_ptr<ComponentType> component)
{
    // The component arrives by value, so when the path names no section it is destroyed on return
    // and the caller gets null.
    auto* section = layout.getSection (sectionPath);
    jassert (section != nullptr);
    return section != nullptr ? section->setComponent (std::move (component)) : nullptr;
}

/** Gives the component its own look-and-feel, deleted after the component. */
void giveLookAndFeel (juce::Component& component, std::unique_ptr<juce::LookAndFeel> lookAndFeel)
{
    // setLookAndFeel takes no ownership, which is why the object is also attached to the
    // component. The raw pointer must be read before the move in the next statement empties the
    // unique_ptr.
    component.setLookAndFeel (lookAndFeel.get());
    quelmar::ComponentOwnedObjectDeleteHelper<juce::LookAndFeel>::attach (component, std::move (lookAndFeel), true);
}
} // namespace

juce::Font LabelLookAndFeel::getLabelFont (juce::Label& label)
{
    // Only the height is replaced, so typeface and style (bold for a header) survive while the
    // height set by createLabel does not affect the drawing.
    return label.getFont().withHeight (legibleHeight ((float) label.getHeight()));
}

void LabelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // During editing the label's text editor shows the text; drawing it here as well would put two
    // copies on top of each other.
    if (label.isBeingEdited())
        return;

    // Keeps just the horizontal part of the label's justification, so a label set to top or bottom
    // is still centred vertically.
    const juce::Justification justification (label.getJustificationType().getOnlyHorizontalFlags() | juce::Justification::verticallyCentred);
    const auto font = getLabelFont (label);
    const auto bounds = label.getLocalBounds();
    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (font);

    // A line taller than the label is moved (by a fraction of a pixel where needed) so its ink stands centred.
    const juce::Graphics::ScopedSaveState state (g);
    // The text bounds are whole pixels, so the transform carries any fraction. If the ink area
    // starts at y = -1.5 and the bounds at 0, the text moves up by 1.5 pixels. The saved state
    // above undoes the shift when the method returns.
    g.addTransform (juce::AffineTransform::translation (0.0f, areaCentringInk (font, label.getText(), bounds.toFloat(), justification).getY()
                                                                  - (float) bounds.getY()));
    drawFittedTextLines (g, label.getText(), bounds, justification, 1);
}

void LineComponent::paint (juce::Graphics& g)
{
    if (getWidth() <= 0)
        return;

    g.setColour (juce::Colour (lineColour));
    // Integer division picks the row: a height of 5 gives y = 2 with two rows on either side,
    // while a height of 4 also gives y = 2 and leaves two rows above and one below.
    g.fillRect (0, getHeight() / 2, getWidth(), 1);
}

juce::Label* createLabel (quelmar::Layout::Section& layout, const juce::String& sectionPath, const juce::String& text,
                          bool isHeader)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setFont (isHeader ? getBoldFont (labelFontHeight) : getRegularFont2 (labelFontHeight));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setBorderSize ({});
    label->setEditable (false, false);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    // Attached while the label is still held here, because the next statement moves it away and
    // leaves this pointer null.
    giveLookAndFeel (*label, std::make_unique<LabelLookAndFeel>());
    return place (layout, sectionPath, std::move (label));
}

juce::ToggleButton* createToggleButton (quelmar::Layout::Section& layout, const juce::String& sectionPath,
                                        const juce::String& text)
{
    auto toggle = std::make_unique<juce::ToggleButton> (text);
    toggle->setColour (juce::ToggleButton::tickColourId, juce::Colours::white);
    toggle->setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    giveLookAndFeel (*toggle, std::make_unique<ToggleButtonLookAndFeel> (toggleSize));
    return place (layout, sectionPath, std::move (toggle));
}

juce::Slider* createSlider (quelmar::Layout::Section& layout, const juce::String& sectionPath, double minimum,
                            double maximum)
{
    auto slider = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    // An interval of 0.0 means continuous values. The range replaces the slider's default one, so
    // callers should set a value only after this.
    slider->setRange (minimum, maximum, 0.0);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    giveLookAndFeel (*slider, std::make_unique<SliderLookAndFeel>());
    return place (layout, sectionPath, std::move (slider));
}

namespace
{
/** A value field whose text follows its height, so values read as large as their labels. */
class ValueTextEditor : public juce::TextEditor
{
public:
    ValueTextEditor()
    {
        setJustification (juce::Justification::centredLeft);
        // Four pixels of indent on the left and none at the top, so the vertical centring is not
        // pushed off by a top margin.
        setIndents (4, 0);
    }

    void resized() override
    {
        // The base class lays out its own inner parts first; the font is then adapted to the new
        // height.
        juce::TextEditor::resized();
        // A field 25 pixels high asks legibleHeight for 25 * 0.8 = 20.
        const float height = legibleHeight ((float) getHeight() * valueTextShare);
        // The tolerance avoids an exact float comparison and skips restyling the text when a
        // resize leaves the height practically unchanged, for instance when only the width
        // differs.
        if (std::abs (getFont().getHeight() - height) > 0.1f)
        {
            setFont (getRegularFont2 (height));
            // setFont affects text entered from now on; text already in the field keeps its old
            // size unless the font is applied to it too.
            applyFontToAllText (getFont());
        }
    }

    /** The text's height against the field's. */
    static constexpr float valueTextShare = 0.8f;
};
} // namespace

juce::TextEditor* createTextEditor (quelmar::Layout::Section& layout, const juce::String& sectionPath)
{
    auto editor = std::make_unique<ValueTextEditor>();
    editor->setMultiLine (false, false);
    editor->setReadOnly (false);
    editor->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (textEditorBackground));
    return place (layout, sectionPath, std::move (editor));
}

juce::ComboBox* createComboBox (quelmar::Layout::Section& layout, const juce::String& sectionPath,
                                std::unique_ptr<juce::ComboBox> comboBox)
{
    // The box is dereferenced at once, so a caller passing its own must not pass null. The
    // look-and-feel set here replaces one the caller may have set on it before.
    giveLookAndFeel (*comboBox, std::make_unique<ComboBoxLookAndFeel> (juce::String(), juce::Colours::white, nullptr,
                                                                       juce::BorderSize<int> (2, 4, 2, 4)));
    comboBox->setEditableText (false);
    comboBox->setJustificationType (juce::Justification::centredLeft);
    comboBox->setTextWhenNothingSelected ({});
    comboBox->setTextWhenNoChoicesAvailable (" (no choices)");
    return place (layout, sectionPath, std::move (comboBox));
}

LineComponent* createLine (quelmar::Layout::Section& layout, const juce::String& sectionPath)
{
    return place (layout, sectionPath, std::make_unique<LineComponent>());
}
} // namespace ComponentFactory
