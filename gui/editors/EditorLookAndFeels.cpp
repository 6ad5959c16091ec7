/*
 * Draws the combo boxes, popup items, labels, text buttons and linear sliders of two
 * look-and-feels, the second of which builds on the first. The constructors fill the
 * look-and-feel's colour table, and the drawing methods read it back, either directly or through
 * the component being drawn. Text heights pass through the legibility helpers before a font
 * reaches the graphics context, so the drawn text can be larger than the share computed here. The
 * two factory functions at the end are independent of both classes and set up a
 * ComboBoxLookAndFeel.
 */
#include "gui/editors/EditorLookAndFeels.h"

#include "settings/LegibleText.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"

namespace
{
// Opaque ARGB values: the leading ff is the alpha.
constexpr std::uint32_t valueText = 0xffdfdfdf, grey = 0xff838484, darkFace = 0xff353838, darkerFace = 0xff292a2b,
                        warmGrey = 0xffb9b9a4, black = 0xff000000, orange = 0xffff5c00, lightText = 0xffbfbbb0,
                        darkOrange = 0xffb64100;

constexpr float popupFontHeight = 16.0f, popupTextIndent = 5.0f, minimumHorizontalScale = 0.7f;
/** The combo-box arrow's width and height as shares of the current font's height. */
constexpr float arrowShare = 0.5f, arrowThickness = 1.1f;
/** Label text height as a share of the area inside the label border; the framework's font-height
    limits. */
constexpr float labelFontShare = 0.9f, minimumFontHeight = 0.1f, maximumFontHeight = 10000.0f;
/** Button text height as a share of the button's height. */
constexpr float buttonFontShare = 0.8f;
/** The linear slider: ring inset from half the height, ring and track thickness, and the centre
    mark's top and the height it leaves. */
constexpr int sliderRingInset = 4, centreMarkTop = 3, centreMarkShortening = 7, minimumMarkRoom = 3;
constexpr float sliderRingThickness = 3.0f, sliderTrackThickness = 2.0f;
} // namespace

//==============================================================================
OrangePopupLookAndFeel::OrangePopupLookAndFeel()
{
    // These are defaults for the whole look-and-feel. A colour set on a single component wins only
    // where a drawing method asks the component (label.findColour); where it asks the
    // look-and-feel (plain findColour), the value from this table is used regardless.
    setColour (juce::ComboBox::textColourId, juce::Colour (valueText));
    setColour (juce::ComboBox::arrowColourId, juce::Colour (grey));
    setColour (juce::ComboBox::buttonColourId, juce::Colour (grey));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (darkFace));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (darkerFace));
    setColour (juce::PopupMenu::textColourId, juce::Colour (warmGrey));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (black));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (black));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (warmGrey));
    setColour (juce::Label::textColourId, juce::Colour (valueText));
    setColour (juce::Label::backgroundColourId, juce::Colour (darkerFace));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (darkFace));
}

void OrangePopupLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor&)
{
    g.fillAll (findColour (juce::TextEditor::backgroundColourId));
}

void OrangePopupLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The constructor sets no outline colour, so this one comes from the editor itself or from the
    // base look-and-feel.
    g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
    g.drawRect (0, 0, width, height, 1);
}

juce::Font OrangePopupLookAndFeel::getPopupMenuFont()
{
    return legibleFont (getRegularFont2 (popupFontHeight));
}

void OrangePopupLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool,
                                                bool isHighlighted, bool, bool, const juce::String& text,
                                                const juce::String&, const juce::Drawable*, const juce::Colour* textColour)
{
    // The highlight ignores an item's own text colour, so the text keeps its contrast with the
    // light bar. The bar is one pixel smaller on each side: a 100 by 20 item gets a 98 by 18 bar.
    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (area.reduced (1));
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId));
    }

    g.setFont (getPopupMenuFont());
    // The indent is added to the left edge and taken off the width, so the right edge stays put:
    // an item 120 wide at x 0 has its text between 5 and 120.
    drawTextInRect (g, text.toUpperCase(), (float) area.getX() + popupTextIndent, (float) area.getY(),
                    (float) area.getWidth() - popupTextIndent, (float) area.getHeight(), juce::Justification::centredLeft, 1,
                    minimumHorizontalScale);
}

void OrangePopupLookAndFeel::drawComboBox (juce::Graphics& g, int, int, bool, int buttonX, int buttonY, int buttonW,
                                           int buttonH, juce::ComboBox& box)
{
    g.setColour (findColour (juce::ComboBox::backgroundColourId));
    g.fillRect (0, 0, box.getWidth(), box.getHeight());

    // The arrow follows whatever font the graphics context holds on entry, not the box's height.
    // With a font 14 high and a button 20 wide at x 100, the arrow is 7 by 7, starts at x 106.5
    // and has its tip at x 110.
    const float fontHeight = g.getCurrentFont().getHeight();
    const float arrowHeight = fontHeight * arrowShare, arrowWidth = fontHeight * arrowShare;
    const float left = (float) buttonX + ((float) buttonW - arrowWidth) * 0.5f;
    const float top = (float) buttonY + ((float) buttonH - arrowHeight) * 0.5f;
    const juce::Point<float> tip (left + arrowWidth * 0.5f, top + arrowHeight);

    // Two open strokes that both end at the tip; a closed triangle would add a line across the
    // top.
    juce::Path arrow;
    arrow.startNewSubPath (left, top);
    arrow.lineTo (tip);
    arrow.startNewSubPath (left + arrowWidth, top);
    arrow.lineTo (tip);

    g.setColour (findColour (juce::ComboBox::buttonColourId));
    g.strokePath (arrow, juce::PathStrokeType (arrowThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void OrangePopupLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.setColour (label.findColour (juce::Label::textColourId));

    // A label 24 high leaves 20 inside the border and gets a font height of 18. At a height of 4
    // or less nothing is left inside, and the lower limit keeps the font height above zero.
    const auto area = labelBorder.subtractedFrom (label.getLocalBounds().toFloat());
    const float height = juce::jlimit (minimumFontHeight, maximumFontHeight, area.getHeight() * labelFontShare);
    const auto font = legibleFont (label.getFont().withHeight (height));
    g.setFont (font);
    drawTextLine (g, label.getText(), areaCentringInk (font, label.getText(), area, label.getJustificationType()),
                  label.getJustificationType(), false);
}

//==============================================================================
juce::TextEditor* TimeXYEditorLookAndFeel::RestrictedLabel::createEditorComponent()
{
    auto* textEditor = juce::Label::createEditorComponent();
    // The filter checks single characters, not the number as a whole: "-5" becomes "5", but
    // "1.2.3" passes, so code reading the text must cope with that. The true hands the filter to
    // the editor, which deletes it.
    textEditor->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (maximumLength, "0123456789."), true);
    return textEditor;
}

TimeXYEditorLookAndFeel::TimeXYEditorLookAndFeel()
{
    setColour (juce::TextButton::textColourOnId, juce::Colour (orange));
    setColour (juce::TextButton::textColourOffId, juce::Colour (lightText));
}

void TimeXYEditorLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                                    bool shouldDrawButtonAsDown)
{
    // A button held down takes the "on" face at once, while its text colour follows the toggle
    // state alone and changes only when that does.
    g.setColour (juce::Colour (button.getToggleState() || shouldDrawButtonAsDown ? darkFace : darkerFace));
    g.fillRect (0, 0, button.getWidth(), button.getHeight());
}

void TimeXYEditorLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // A button 20 high asks for text 16 high; the legibility step works on this number before the
    // font is made.
    g.setFont (getRegularFont2 (legibleHeight ((float) button.getHeight() * buttonFontShare)));
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId));
    drawTextInArea (g, button.getButtonText().toUpperCase(), button.getLocalBounds().toFloat(), juce::Justification::centred,
                    1, minimumHorizontalScale);
}

juce::Label* TimeXYEditorLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    // The combo box takes ownership of the returned label, hence the plain new.
    return new RestrictedLabel();
}

void TimeXYEditorLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    OrangePopupLookAndFeel::drawLabel (g, label);
}

void TimeXYEditorLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int, int width, int height, float sliderPos, float,
                                                float, juce::Slider::SliderStyle, juce::Slider&)
{
    // The integer division keeps the centre on a whole pixel: heights 20 and 21 both give a centre
    // of 10 and a ring radius of 6. The y argument is not used, so everything is measured from the
    // top of the component.
    const float cy = (float) (height / 2), r = cy - (float) sliderRingInset;

    g.setColour (juce::Colour (darkOrange));
    g.drawLine ((float) x, cy, (float) (x + width), cy, sliderTrackThickness);

    // The mark needs a height of at least 8, where it is 1 pixel high; at 20 it runs from 3 to 16.
    // It is drawn before the ring so that the ring covers it at the middle position.
    if (height - sliderRingInset > minimumMarkRoom)
        g.fillRect (x + width / 2, centreMarkTop, 1, height - centreMarkShortening);

    g.setColour (juce::Colour (orange));
    g.drawEllipse (sliderPos - r, cy - r, 2.0f * r, 2.0f * r, sliderRingThickness);
}

int TimeXYEditorLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    // JUCE's stock slider layout shortens the track by this radius at both ends. At height 20 that
    // is 10, more than the ring's outer radius of 7.5 (6 plus half the stroke), so the ring is not
    // cut off at the end positions.
    return slider.getHeight() / 2;
}

//==============================================================================
std::unique_ptr<ComboBoxLookAndFeel> makeUpperCaseComboBoxLookAndFeel()
{
    return makeUpperCaseComboBoxLookAndFeel (std::make_unique<ComboBoxLookAndFeel::ToUpperCaseModifier>());
}

std::unique_ptr<ComboBoxLookAndFeel> makeUpperCaseComboBoxLookAndFeel (std::unique_ptr<ComboBoxLookAndFeel::ComboBoxStringModifier> modifier)
{
    constexpr int marginTop = 4, marginLeft = 5, marginBottom = 4, marginRight = 5;
    // After release() the smart pointer no longer deletes the modifier; its lifetime rests with
    // the look-and-feel that receives the raw pointer.
    return std::make_unique<ComboBoxLookAndFeel> (juce::String(), juce::Colour (0xffffffff), modifier.release(),
                                                  juce::BorderSize<int> (marginTop, marginLeft, marginBottom, marginRight));
}
