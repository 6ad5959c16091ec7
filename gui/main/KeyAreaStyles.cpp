/*
 * Lays out and draws combo boxes with a fixed title and a chevron, and image buttons with a
 * background per toggle state. For a combo box, drawComboBox paints the background, title and
 * chevron, while the chosen item is a separate label that positionComboBoxText fits between the
 * two. Both work from relativeTextArea and getComboBoxFont, so a change to one of these moves
 * title, label and chevron together. The modifier is applied at the moment of drawing or
 * measuring, so the stored texts stay as they are.
 */
#include "gui/main/KeyAreaStyles.h"

#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"
#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"

#include <cmath>

namespace
{
constexpr juce::uint32 popupBackground = 0xFF191919, boxBackground = 0xFF222324, chevronColour = 0xFFBFBBB0;

/** Font height and chevron size as shares of the box and its font. */
constexpr float fontShareOfHeight = 0.6f, chevronShareOfFont = 0.4f, chevronThickness = 1.5f;
} // namespace

ComboBoxStyle::ComboBoxStyle (const juce::String& newTitle, juce::Colour textColour,
                              std::unique_ptr<ComboBoxStringModifier> newModifier)
    : title (newTitle.toUpperCase()), modifier (std::move (newModifier))
{
    // drawComboBox asks the box for its colours and the box falls back to these, so a colour set
    // on a single box still wins.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (popupBackground));
    setColour (juce::Label::backgroundColourId, juce::Colour (boxBackground));
    setColour (juce::Label::textColourId, textColour);
    setColour (juce::ComboBox::textColourId, textColour);
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (boxBackground));
    setColour (juce::ComboBox::arrowColourId, juce::Colour (chevronColour));
    setColour (juce::ComboBox::buttonColourId, juce::Colour (chevronColour));
    setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
}

void ComboBoxStyle::applyTo (juce::ComboBox& box, juce::Colour textColour, const juce::String& title,
                             std::unique_ptr<ComboBoxStringModifier> modifier)
{
    // The style goes to the box before the justification is set, and the modifier moves on into
    // it, so the caller's pointer is empty afterwards.
    quelmar::setOwnedLookAndFeel (box, std::make_unique<ComboBoxStyle> (title, textColour, std::move (modifier)));

    if (box.getJustificationType().getFlags() != juce::Justification::centred)
        box.setJustificationType (juce::Justification::centred);
}

void ComboBoxStyle::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY, int buttonW,
                                  int buttonH, juce::ComboBox& box)
{
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));

    const juce::Rectangle<float> area (relativeTextArea.getX() * (float) width, relativeTextArea.getY() * (float) height,
                                       relativeTextArea.getWidth() * (float) width, relativeTextArea.getHeight() * (float) height);
    const auto font = getComboBoxFont (box);
    auto colour = box.findColour (juce::ComboBox::textColourId);

    if (! box.isEnabled()) // also false when a parent is disabled
        colour = colour.withAlpha (colour.getFloatAlpha() * 0.5f);

    g.setFont (font);
    g.setColour (colour);
    drawTextInArea (g, title, area, juce::Justification::centredLeft, 1, 0.7f);

    // A downward chevron where the text area meets the button, at the text area's right edge.
    const auto meeting = area.getIntersection (juce::Rectangle<int> (buttonX, buttonY, buttonW, buttonH).toFloat());
    // The chevron is a square of side s, limited by the overlap so that it stays inside both
    // areas. A font height of 18 gives 7.2, cut to 7. No overlap between text area and button
    // gives 0, and then no chevron is drawn.
    const int s = (int) juce::jmin (chevronShareOfFont * font.getHeight(), juce::jmin (meeting.getWidth(), meeting.getHeight()));

    if (s <= 0)
        return;

    const float left = area.getRight() - (float) s;
    // Centres the square vertically and nudges it down by 1 pixel for an even side or 2 for an odd
    // one. With an overlap from y = 6, 18 high, and s = 7, top is 6 + 5.5 + 2 = 13.5.
    const float top = meeting.getY() + (meeting.getHeight() - (float) s) / 2.0f + (s % 2 == 0 ? 1.0f : 2.0f);
    g.drawLine (left, top, left + (float) s / 2.0f, top + (float) s, chevronThickness);
    g.drawLine (left + (float) s, top, left + (float) s / 2.0f, top + (float) s, chevronThickness);
}

juce::Font ComboBoxStyle::getComboBoxFont (juce::ComboBox& box)
{
    // The height is cut to whole pixels before the legibility adjustment: a box 31 high gives
    // 18.6, so 18 goes in.
    return getRegularFont2 (legibleHeight ((float) (int) ((float) box.getHeight() * fontShareOfHeight)));
}

juce::Label* ComboBoxStyle::createComboBoxTextBox (juce::ComboBox&)
{
    // The combo box takes ownership of the label. It has no border, so its text can use the full
    // bounds that positionComboBoxText works out.
    auto* label = new juce::Label();
    label->setBorderSize (juce::BorderSize<int> (0));
    return label;
}

void ComboBoxStyle::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const float w = (float) box.getWidth(), h = (float) box.getHeight();
    // Measured in the same font that drawComboBox uses for the title and rounded up, so the item's
    // label cannot begin on top of the title.
    const int titleWidth = (int) std::ceil (getComboBoxFont (box).getStringWidthFloat (title));
    const int labelHeight = juce::roundToInt (relativeTextArea.getHeight() * h);
    // For a box of 200 x 30 and a title 40 wide, the label starts at x = 60 and is 160 - 7 - 40 =
    // 113 wide, which leaves 7 pixels for the chevron before the text area ends at 180. A title
    // too long for the box gives a width of 0, not a negative one.
    label.setBounds (titleWidth + juce::roundToInt (relativeTextArea.getX() * w), juce::roundToInt (relativeTextArea.getY() * h),
                     juce::jmax (0, juce::roundToInt (relativeTextArea.getWidth() * w) - (int) (chevronShareOfFont * (float) labelHeight)
                                        - titleWidth),
                     labelHeight);
}

void ComboBoxStyle::drawLabel (juce::Graphics& g, juce::Label& label)
{
    drawLabelWithText (g, label, modifier != nullptr ? modifier->modify (label.getText()) : label.getText());
}

juce::Font ComboBoxStyle::getLabelFont (juce::Label& label)
{
    // The font is fitted to the modified text, the one drawLabel shows: capitals usually run wider
    // than the stored text, and fitting the latter could let them overflow.
    const auto text = modifier != nullptr ? modifier->modify (label.getText()) : label.getText();
    return fittedToWidth (getMediumFont2 (legibleHeight ((float) label.getHeight())), text, (float) label.getWidth());
}

void ComboBoxStyle::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                       bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                       const juce::String& text, const juce::String& shortcutKeyText,
                                       const juce::Drawable* icon, const juce::Colour* textColour)
{
    VelorinLookAndFeel::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                           modifier != nullptr ? modifier->modify (text) : text, shortcutKeyText, icon,
                                           textColour);
}

//==============================================================================
ImageButtonStyle::ImageButtonStyle (juce::Colour colourWhenOn, juce::Colour colourWhenOff, juce::BorderSize<int> newBorder,
                                    int placementFlags)
    : onColour (colourWhenOn), offColour (colourWhenOff), border (newBorder), placement (placementFlags)
{
}

void ImageButtonStyle::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW,
                                        int imageH, const juce::Colour& overlayColour, float imageOpacity,
                                        juce::ImageButton& button)
{
    drawButtonBackground (g, button, button.getToggleState() ? onColour : offColour, button.isOver(), button.isDown());

    const juce::Rectangle<float> space ((float) border.getLeft(), (float) border.getTop(),
                                        (float) (button.getWidth() - border.getLeft() - border.getRight()),
                                        (float) (button.getHeight() - border.getTop() - border.getBottom()));
    // With a border of 8, 10, 8, 10 (top, left, bottom, right) a button of 60 x 40 leaves a space
    // of 40 x 24 at (10, 8). The placement flags decide how the image rectangle is scaled and
    // aligned in it.
    const auto placed = placement.appliedTo (juce::Rectangle<int> (imageX, imageY, imageW, imageH).toFloat(), space);

    // The framework's own image drawing: the player's base look would inset and shrink it again.
    juce::LookAndFeel_V2::drawImageButton (g, image, (int) placed.getX(), (int) placed.getY(), (int) placed.getWidth(),
                                           (int) placed.getHeight(), overlayColour, imageOpacity, button);
}
