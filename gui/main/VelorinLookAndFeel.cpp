/*
 * Replaces JUCE's drawing of the program's widgets: the base look fills a colour table in its
 * constructor and overrides the callbacks JUCE uses to paint, measure and place them, and further
 * looks adapt combo boxes, toggle buttons and sliders. Font heights mostly derive from the
 * widget's height, are raised to a legible minimum and, where the text may be too wide, pass
 * through fittedToWidth. Measuring and drawing share the same font and layout helpers, so a size
 * has to be changed in the helper, not in a drawing method, or the text stops matching its space.
 */
#include "gui/main/VelorinLookAndFeel.h"

#include "settings/LegibleText.h"
#include "settings/VelorinColours.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"

#include <cmath>

namespace
{
juce::Colour palette (std::uint32_t argb)
{
    return juce::Colour (argb);
}

// Scales the alpha the colour already has, so a translucent colour stays in proportion: 0x80
// becomes 0x40.
juce::Colour halfAlphaWhen (bool disabled, juce::Colour colour)
{
    return disabled ? colour.withMultipliedAlpha (0.5f) : colour;
}

// The dimmed grip lines: the thumb colour brightened by 0.4.
constexpr float gripBrightening = 0.4f;
constexpr int maximumGripLines = 10;

// Widest tooltip text before it wraps.
constexpr float tooltipMaximumWidth = 400.0f;

// The alert icons' fill: orange at alpha 0x40, the character cut out of it.
constexpr std::uint32_t alertIconColour = 0x40ff5c00;
// How far the message moves right to clear the icon, in pixels; a box without an icon uses no
// indent.
constexpr int alertTextIndent = 80;

constexpr std::uint32_t titleTextColour = 0xff8c8c8c;
constexpr std::uint32_t windowButtonColour = 0x4c000000;

// Turns one line of text into a shape, so it can be cut out of another path (the alert icons) or
// serve as a button's outline (the close button). The area only guides the fitting and placement
// of the glyphs.
juce::Path textOutline (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                        juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification, 1);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}
} // namespace

//==============================================================================
juce::Font fittedToWidth (const juce::Font& font, const juce::String& text, float width)
{
    // The height shrinks by the ratio of the widths and is rounded down to a quarter, so rounding
    // cannot make the text too wide again: height 20, text 150 wide, box 100 gives 13.33, then
    // 13.25. As the legible minimum may raise that result, callers must still cope with text wider
    // than the box by wrapping or squeezing it.
    const float needed = font.getStringWidthFloat (text);
    // Besides text that fits, this catches empty text and a box without width, which would
    // otherwise divide by zero or ask for a font of no height.
    if (needed <= width || needed <= 0.0f || width <= 0.0f)
        return font;

    // Never below legible capitals: a box too narrow for them must be widened, not its text shrunk.
    return font.withHeight (legibleHeight (std::floor (font.getHeight() * width / needed * 4.0f) / 4.0f));
}

//==============================================================================
VelorinLookAndFeel::VelorinLookAndFeel()
{
    using namespace VelorinColours;

    // Defaults by JUCE colour id; a colour set on a component itself takes precedence in its
    // findColour. The on and off backgrounds of text buttons are equal, so a toggled button is
    // told apart by its orange text alone.
    const std::pair<int, std::uint32_t> colourTable[] = {
        { juce::Label::textColourId, white },
        { juce::TextButton::textColourOffId, white },
        { juce::TextButton::textColourOnId, orange },
        { juce::TextButton::buttonOnColourId, graphite },
        { juce::TextButton::buttonColourId, graphite },
        { juce::TextEditor::textColourId, sand },
        { juce::TextEditor::highlightedTextColourId, 0xff000000 },
        { juce::TextEditor::focusedOutlineColourId, withAlpha (slate, 0x80) },
        { juce::ComboBox::backgroundColourId, graphite },
        { juce::ComboBox::arrowColourId, stone },
        { juce::ComboBox::buttonColourId, stone },
        { juce::ComboBox::outlineColourId, transparent },
        { juce::PopupMenu::backgroundColourId, black },
        { juce::PopupMenu::textColourId, stone },
        { juce::PopupMenu::highlightedBackgroundColourId, stone },
        { juce::PopupMenu::highlightedTextColourId, black },
        { juce::ListBox::outlineColourId, transparent },
        { juce::ListBox::backgroundColourId, graphite },
        { juce::ListBox::textColourId, orange },
        { juce::ScrollBar::backgroundColourId, slate },
        { juce::ScrollBar::thumbColourId, brighter (slate, 0.4f) },
        { juce::AlertWindow::backgroundColourId, slate },
        { juce::AlertWindow::textColourId, white },
        { juce::AlertWindow::outlineColourId, black },
        { juce::ProgressBar::foregroundColourId, orange },
        { juce::ProgressBar::backgroundColourId, black },
        { juce::TabbedButtonBar::frontTextColourId, white },
        { juce::TabbedButtonBar::tabTextColourId, stone },
        { juce::TabbedComponent::backgroundColourId, 0xff000000 },
        { juce::TooltipWindow::textColourId, stone },
        { juce::TooltipWindow::backgroundColourId, charcoal },
        { juce::TooltipWindow::outlineColourId, orange },
    };

    // Ids missing from the table keep what the base class gave them.
    for (const auto& [id, argb] : colourTable)
        setColour (id, palette (argb));
}

VelorinLookAndFeel::~VelorinLookAndFeel()
{
    releaseSharedTypefaces();
}

//==============================================================================
juce::Typeface::Ptr VelorinLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The style alone picks the face and the font's family name plays no part. "Bold Italic"
    // counts as bold because the test is for containing the word, "Medium" must match exactly, and
    // anything else, such as "Italic", gets the regular face.
    const auto style = font.getTypefaceStyle();
    juce::Typeface::Ptr typeface;

    if (style.contains ("Bold"))
        typeface = getBoldTypeface();
    else if (style == "Medium")
        typeface = getMediumTypeface();
    else
        typeface = getRegularTypeface();

    // A slot that cannot be filled must not give null: the framework dereferences the answer.
    return typeface != nullptr ? typeface : juce::LookAndFeel_V1::getTypefaceForFont (font);
}

//==============================================================================
void VelorinLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    // The track is painted first because the thumb lies on top of it. The thumb's position already
    // counts from the bar's edge, so x and y serve the track alone.
    g.setColour (bar.findColour (juce::ScrollBar::backgroundColourId));
    g.fillRect (x, y, width, height);

    const auto thumbColour = bar.findColour (juce::ScrollBar::thumbColourId);
    g.setColour (thumbColour);

    if (isScrollbarVertical)
        g.fillRect (0, thumbStartPosition, width, thumbSize);
    else
        g.fillRect (thumbStartPosition, 0, thumbSize, height);

    // Halves round to even (the default rounding mode): 1 px gets none, 3 and 5 px get two.
    const int lines = juce::jmin (maximumGripLines, (int) std::nearbyint (thumbSize * 0.5));
    // Centres the grip: the lines stand two pixels apart, so a group of n covers about 2n pixels
    // and starts n before the middle. A thumb of 40 gets 10 lines from 10 to 28 pixels past its
    // start; one of 5 gets two, at 0 and 2.
    const int first = thumbStartPosition + thumbSize / 2 - lines;
    // Derived from the thumb's current colour, so the grip follows a bar that sets its own.
    g.setColour (juce::Colour (VelorinColours::brighter (thumbColour.getARGB(), gripBrightening)));

    for (int i = 0; i < lines; ++i)
    {
        const int position = first + 2 * i;

        if (isScrollbarVertical && width > 0)
            g.fillRect (0, position, width, 1);
        else if (! isScrollbarVertical && height > 0)
            g.fillRect (position, 0, 1, height);
    }
}

//==============================================================================
void VelorinLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button&, const juce::Colour& backgroundColour,
                                               bool, bool)
{
    // Hovering and pressing do not change the background. The on or off colour has already been
    // chosen by the button when it calls this.
    g.setColour (backgroundColour);
    g.fillAll();
}

void VelorinLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The toggle state shows in this colour, as the two default backgrounds are the same.
    const auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                   : juce::TextButton::textColourOffId);
    const int w = button.getWidth(), h = button.getHeight();
    g.setColour (halfAlphaWhen (! button.isEnabled(), colour));
    g.setFont (getTextButtonFont (button, h));
    // The text gets the middle 80 percent of the button: 100 by 30 gives an area of 80 by 24 at
    // (10, 3), as high as the font of 30 * 0.8 = 24 from getTextButtonFont. The two factors belong
    // together. The 0.7 is the minimum horizontal scale, in the place where drawLabelWithText
    // passes the label's own.
    drawTextInArea (g, button.getButtonText(),
                    juce::Rectangle<int> ((int) (w * 0.1), (int) (h * 0.1), (int) (w * 0.8), (int) (h * 0.8)).toFloat(),
                    juce::Justification::centred, 1, 0.7f);
}

void VelorinLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float, float h,
                                      bool ticked, bool, bool, bool)
{
    // The box is made of characters, so its size comes from the font the caller has set on the
    // graphics context, not from the width passed in.
    const auto font = g.getCurrentFont();
    juce::AttributedString box;
    box.append ("[", font, juce::Colour (VelorinColours::white));
    box.append (ticked ? "x" : " ", font, juce::Colour (VelorinColours::orange));
    box.append ("]", font, juce::Colour (VelorinColours::white));
    box.setJustification (juce::Justification::centredLeft);
    box.setWordWrap (juce::AttributedString::none);

    // Moves the box five pixels left but not past the edge: x = 12 gives 7, x = 3 gives 0. The
    // width is measured from the same characters that are drawn, so the closing bracket has room.
    const juce::Rectangle<float> area ((float) juce::roundToInt (juce::jmax (0.0f, x - 5.0f)), (float) juce::roundToInt (y),
                                       font.getStringWidthFloat (box.getText()), h);
    box.draw (g, area);
}

void VelorinLookAndFeel::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW,
                                          int imageH, const juce::Colour& overlayColour, float imageOpacity,
                                          juce::ImageButton& button)
{
    // ImageButton has no background colour id of its own, so DrawableButton's is used; set that id
    // on the button to change the fill.
    drawButtonBackground (g, button, button.findColour (juce::DrawableButton::backgroundColourId), button.isOver(),
                          button.isDown());

    // Shifts the image by a pixel while pressed. It comes after the background, which therefore
    // stays in place.
    if (button.isDown())
        g.setOrigin (1, 1);

    // The image takes 55 percent of its given area with 22.5 percent free on either side: one 40
    // wide starts 9 in and is 22 wide.
    juce::LookAndFeel_V1::drawImageButton (g, image, juce::roundToInt (imageX + imageW * 0.225),
                                           juce::roundToInt (imageY + imageH * 0.225), juce::roundToInt (imageW * 0.55),
                                           juce::roundToInt (imageH * 0.55), overlayColour, imageOpacity, button);
}

//==============================================================================
void VelorinLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                       juce::TextLayout& layout)
{
    g.fillAll (alert.findColour (juce::AlertWindow::backgroundColourId));

    // The icon may be a little taller than the window, up to 130, as it is meant to run over the
    // edges.
    int size = juce::jmin (130, alert.getHeight() + 20);

    // Extra components or a third button need the space below the text, so the icon is also held
    // to the text's height plus 50: a text area 40 high limits it to 90.
    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        size = juce::jmin (size, textArea.getHeight() + 50);

    // The negative origin pushes a tenth of the icon past the top left corner; a size of 130
    // starts at -13.
    const juce::Rectangle<int> iconArea (size / -10, size / -10, size, size);
    int indent = 0;

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        juce::Path icon;
        juce::String character;

        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            icon.addTriangle ((float) iconArea.getX() + (float) size * 0.5f, (float) iconArea.getY(),
                              (float) iconArea.getRight(), (float) iconArea.getBottom(), (float) iconArea.getX(),
                              (float) iconArea.getBottom());
            // Rounded before the character is added, so the triangle's corners become soft while
            // the letter keeps its shape.
            icon = icon.createPathWithRoundedCorners (5.0f);
            character = "!";
        }
        else
        {
            icon.addEllipse (iconArea.toFloat());
            character = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
        }

        icon.addPath (textOutline (getBoldFont ((float) size * 0.9f), character, iconArea.toFloat(), juce::Justification::centred));
        // Even-odd filling leaves the area covered twice, by the symbol and the character,
        // unpainted. With non-zero winding the character could vanish into the fill.
        icon.setUsingNonZeroWinding (false);
        g.setColour (juce::Colour (alertIconColour));
        g.fillPath (icon);
        indent = alertTextIndent;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The layout has already been broken into lines and is not wrapped again here; the indented
    // area just places it beside the icon.
    layout.draw (g, juce::Rectangle<int> (textArea.getX() + indent, textArea.getY(), textArea.getWidth() - indent,
                                          textArea.getHeight())
                        .toFloat());

    // The outline comes last so that the icon, which reaches past the corner, cannot cover it.
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (0, 0, alert.getWidth(), alert.getHeight());
}

juce::Font VelorinLookAndFeel::getAlertWindowMessageFont()
{
    auto font = getRegularFont2 (16.0f);

    // Inside a plug-in host the message is bold.
    if (! isStandaloneProgram())
        font.setBold (true);

    return legibleFont (font);
}

juce::Font VelorinLookAndFeel::getAlertWindowTitleFont()
{
    // The framework's 17-px bold title, in the program's bold face and legible capitals.
    return legibleFont (getBoldFont (17.0f));
}

//==============================================================================
void VelorinLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The frame takes the text colour, so changing that colour for the menu changes its border
    // too.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (findColour (juce::PopupMenu::textColourId));
    g.drawRect (0, 0, width, height);
}

void VelorinLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool,
                                            bool isHighlighted, bool isTicked, bool, const juce::String& text,
                                            const juce::String&, const juce::Drawable*, const juce::Colour* textColour)
{
    // An item's own colour wins over the menu's, until highlighting replaces it below.
    auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);

    // Separators return before the highlight is considered: one line across the middle, and
    // nothing at all in an area without width.
    if (isSeparator)
    {
        if (area.getWidth() > 0)
        {
            g.setColour (colour);
            g.fillRect (area.getX(), area.getY() + area.getHeight() / 2, area.getWidth(), 1);
        }

        return;
    }

    // A ticked item looks like a highlighted one: no tick mark is drawn.
    if (isHighlighted || isTicked)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        // A pixel stays free on every side, so a ticked row and a highlighted one next to it
        // remain apart by two pixels.
        g.fillRect (area.getX() + 1, area.getY() + 1, area.getWidth() - 2, area.getHeight() - 2);
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }

    g.setColour (colour);
    g.setFont (getPopupMenuFont());
    // Seven pixels of margin left and right; the limit keeps the width from going negative in an
    // area narrower than 14.
    drawTextInArea (g, text,
                    juce::Rectangle<int> (area.getX() + 7, area.getY(), juce::jmax (0, area.getWidth() - 14), area.getHeight())
                        .toFloat(),
                    juce::Justification::centredLeft, 1, 0.7f);
}

juce::Font VelorinLookAndFeel::getPopupMenuFont()
{
    // The window's share of its height is below legible capitals in all but the largest windows.
    return legibleFont (getBoldFont (menuFontHeight));
}

void VelorinLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth,
                                                    int& idealHeight)
{
    // The same font as in drawPopupMenuItem, so the measured width fits the text drawn later.
    const auto font = getPopupMenuFont();
    const auto fontHeight = font.getHeight();
    // A font height of 20 gives rows of 22 and separators of 11. The standard item height JUCE
    // offers is not used.
    idealHeight = (int) (fontHeight * 1.1f);

    if (isSeparator)
        idealHeight /= 2;

    // One font height is added as side margin. The drawing insets the text by 14 pixels in total,
    // so a font lower than that would get its text squeezed.
    idealWidth = (int) (std::ceil (font.getStringWidthFloat (text)) + fontHeight);
}

juce::Font VelorinLookAndFeel::getMenuBarFont (juce::MenuBarComponent& menuBar, int, const juce::String&)
{
    // Follows the bar's height directly, without the legible minimum that the popup items get.
    return getBoldFont ((float) menuBar.getHeight() * 0.67f);
}

void VelorinLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                          const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen, bool,
                                          juce::MenuBarComponent& menuBar)
{
    // Tested first, so a disabled bar shows no highlight even under the mouse.
    if (! menuBar.isEnabled())
    {
        g.setColour (menuBar.findColour (juce::PopupMenu::textColourId).withMultipliedAlpha (0.5f));
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        g.fillAll (menuBar.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.setColour (menuBar.findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        // No fill here: an item at rest leaves what the bar has already painted behind it.
        g.setColour (menuBar.findColour (juce::PopupMenu::textColourId));
    }

    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
    drawTextInArea (g, itemText, { 0.0f, 0.0f, (float) width, (float) height }, juce::Justification::centred, 1, 0.7f);
}

//==============================================================================
void VelorinLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // An empty text tells drawLabelWithText to use the label's own.
    drawLabelWithText (g, label, {});
}

// Lets a subclass show another text than the label holds, without changing the label. Empty means
// "use the label's text", so a replacement that comes out empty shows the original.
void VelorinLookAndFeel::drawLabelWithText (juce::Graphics& g, juce::Label& label, const juce::String& text)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // During editing the label's text editor shows the text; drawing it here too would put it on
    // screen twice.
    if (label.isBeingEdited())
    {
        if (label.isEnabled())
        {
            g.setColour (label.findColour (juce::Label::outlineColourId));
            g.drawRect (label.getLocalBounds());
        }

        return;
    }

    const float factor = label.isEnabled() ? 1.0f : 0.5f;
    const auto font = getLabelFont (label);
    // The conditional produces a temporary string, which this reference keeps alive to the end of
    // the method.
    const auto& shown = text.isEmpty() ? label.getText() : text;
    auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds()).toFloat();
    // Rounded up, so as soon as the font has been lowered below the label's height a second line
    // is allowed: 20 / 15 = 1.33 gives 2. A font taller than the label still gets one.
    const int maxLines = juce::jmax (1, (int) std::ceil (area.getHeight() / font.getHeight()));

    // Centring by the visible ink suits a single line; several lines keep the full area, which
    // they need.
    if (maxLines == 1)
        area = areaCentringInk (font, shown, area, label.getJustificationType());

    // Disabling halves the alpha of the text and the outline but leaves the background as it is.
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (factor));
    g.setFont (font);
    drawTextInArea (g, shown, area, label.getJustificationType(), maxLines, label.getMinimumHorizontalScale());

    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (factor));
    g.drawRect (label.getLocalBounds());
}

juce::Font VelorinLookAndFeel::getLabelFont (juce::Label& label)
{
    // The label's height, lowered (never below the legible height) where the text is wider than
    // the label: a longer text then wraps onto the lines the height holds.
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    // Measures the label's own text. A look that draws a different text must override this as
    // well, as ComboBoxLookAndFeel does, or the font is fitted to the wrong width.
    return fittedToWidth (getMediumFont2 (legibleHeight ((float) area.getHeight())), label.getText(), (float) area.getWidth());
}

juce::Font VelorinLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Goes with the text area of 80 percent of the height in drawButtonText.
    return getMediumFont2 (legibleHeight ((float) buttonHeight * 0.8f));
}

//==============================================================================
void VelorinLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int,
                                                     int, const juce::Image*, bool)
{
    g.fillAll (window.findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colour (titleTextColour));
    // The font and the text area both take 80 percent of the bar: a bar 30 high gives a 24 high
    // title, 3 from the top and 12 from the left.
    g.setFont (getMediumFont2 ((float) (int) (h * 0.8)));
    const int left = (int) (0.4 * h);
    drawTextLine (g, window.getName(), left, (int) (0.1 * h), juce::jmax (0, w - left), (int) (0.8 * h),
                  juce::Justification::centredLeft, true);
}

juce::Button* VelorinLookAndFeel::createDocumentWindowButton (int buttonType)
{
    if (buttonType == juce::DocumentWindow::closeButton)
    {
        // Orange while the mouse is over it; pressed, it returns to the dark shade, which is
        // passed for both other states.
        const auto normal = juce::Colour (VelorinColours::orangeDark), over = juce::Colour (VelorinColours::orange);
        auto* close = new juce::ShapeButton ("close", normal, over, normal);
        // The flags let the shape follow the button's size, keep its proportions and leave out the
        // drop shadow.
        close->setShape (textOutline (getBoldFont (20.0f), "x", { 0.0f, 0.0f, 20.0f, 20.0f }, juce::Justification::centredLeft),
                         true, true, false);
        // The window that asked for the button takes ownership of it, here and below.
        return close;
    }

    if (buttonType == juce::DocumentWindow::minimiseButton || buttonType == juce::DocumentWindow::maximiseButton)
    {
        const bool minimise = buttonType == juce::DocumentWindow::minimiseButton;
        juce::Path shape;
        // Drawn in a unit square because ImageFitted scales the image to the button, so only
        // proportions count: the bar is a quarter as thick as it is long. The second bar turns the
        // minus into a plus.
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, 0.25f);

        if (! minimise)
            shape.addLineSegment ({ 0.5f, 0.0f, 0.5f, 1.0f }, 0.25f);

        juce::DrawablePath image;
        image.setPath (shape);
        image.setFill (juce::Colour (windowButtonColour));

        auto* button = new juce::DrawableButton (minimise ? "minimise" : "maximise", juce::DrawableButton::ImageFitted);
        // The button makes its own copy of the image, so the local one may go out of scope.
        button->setImages (&image);
        return button;
    }

    return nullptr;
}

void VelorinLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW,
                                                        int titleBarH, juce::Button*, juce::Button*, juce::Button* closeButton,
                                                        bool)
{
    // The pointer is null for a window without a close button. The other two buttons are not
    // placed here.
    if (closeButton == nullptr)
        return;

    // The button sits in a square at the right end of the bar. For a bar of 200 by 40 at the
    // origin s is 40, which puts a 16 by 16 button at (171, 11), 13 pixels from the right edge.
    const int s = juce::jmin (titleBarW, titleBarH);
    closeButton->setBounds (titleBarX + titleBarW - s + (int) (0.275 * s), titleBarY + (int) (0.275 * titleBarH),
                            (int) (0.4 * s), (int) (0.4 * titleBarH));
}

//==============================================================================
juce::TextLayout VelorinLookAndFeel::createTooltipLayout (const juce::String& text, juce::Colour colour, float height)
{
    // Used for measuring in getTooltipBounds and for painting in drawTooltip. Both must pass the
    // same text and height, or the lines break differently from the window made for them.
    juce::AttributedString string;
    string.setJustification (juce::Justification::centred);
    string.append (text, legibleFont (getRegularFont2 (height)), colour);

    juce::TextLayout layout;
    // The width limit makes long text wrap; the very large height means that no lines are cut off.
    layout.createLayout (string, tooltipMaximumWidth, 10000000.0f);
    return layout;
}

juce::Rectangle<int> VelorinLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                           juce::Rectangle<int> parentArea)
{
    // The colour has no effect on the size, so any would do for measuring.
    const auto layout = createTooltipLayout (tipText, juce::Colours::black, menuFontHeight);
    // Leaves 7 pixels left and right and 3 above and below the centred text.
    const int w = (int) (layout.getWidth() + 14.0f);
    const int h = (int) (layout.getHeight() + 6.0f);
    // The tip opens towards the middle of the area, away from the nearer edge. In an area from 0
    // to 1200 a tip 100 wide starts at 124 for a mouse at 100, and at 888 for one at 1000, ending
    // 12 pixels before the pointer.
    const int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
    const int y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;
    // A tip that still reaches outside is moved back in.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void VelorinLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (0, 0, width, height);
    // Centred in the whole window, which yields the margins that getTooltipBounds added.
    createTooltipLayout (text, findColour (juce::TooltipWindow::textColourId), menuFontHeight)
        .draw (g, { 0.0f, 0.0f, (float) width, (float) height });
}

//==============================================================================
void VelorinLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&,
                                                const juce::String& columnName, int, int width, int height, bool, bool,
                                                int)
{
    g.setColour (juce::Colour (VelorinColours::stone));
    g.setFont (legibleFont (getBoldFont ((float) height * 0.5f)));
    // Capitals are for display; the header's stored name stays unchanged. The width loses 8, four
    // pixels at either end.
    drawFittedTextLines (g, columnName.toUpperCase(), 4, 0, width - 8, height, juce::Justification::centredLeft, 1);
}

//==============================================================================
ComboBoxLookAndFeel::ComboBoxLookAndFeel (const juce::String& newCaption, juce::Colour textColour,
                                          ComboBoxStringModifier* modifier, const juce::BorderSize<int>& border)
    : caption (newCaption.toUpperCase()), textBorder (border), stringModifier (modifier)
{
    using namespace VelorinColours;
    // These replace the base look's entries for this look alone, so menus opened from such a box
    // are charcoal instead of black.
    setColour (juce::PopupMenu::backgroundColourId, palette (charcoal));
    setColour (juce::Label::backgroundColourId, palette (graphite));
    setColour (juce::Label::textColourId, textColour);
    setColour (juce::ComboBox::textColourId, textColour);
    setColour (juce::ComboBox::backgroundColourId, palette (graphite));
    setColour (juce::ComboBox::arrowColourId, palette (stone));
    setColour (juce::ComboBox::buttonColourId, palette (stone));
    setColour (juce::ComboBox::outlineColourId, palette (transparent));
}

juce::Font ComboBoxLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // The caption, the chevron and the label's start are all measured with this font, so a change
    // here moves all three.
    return getMediumFont2 (legibleHeight ((float) (box.getHeight() - textBorder.getBottom() - textBorder.getTop())));
}

juce::Label* ComboBoxLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    auto* label = new juce::Label();
    // A JUCE label has a border by default; without it the bounds set in positionComboBoxText are
    // exactly the text's space.
    label->setBorderSize ({ 0, 0, 0, 0 });
    return label;
}

void ComboBoxLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const int t = textBorder.getTop(), l = textBorder.getLeft(), b = textBorder.getBottom(), r = textBorder.getRight();
    const int W = box.getWidth(), H = box.getHeight();
    // Rounded up, so the value cannot overlap the end of the caption that drawComboBox paints at
    // the left border.
    const int captionWidth = (int) std::ceil (getComboBoxFont (box).getStringWidthFloat (caption));
    // Leaves out the caption, the borders and room for the chevron. A box of 200 by 30 with
    // borders of 5 above and below and 8 at the sides, and a caption 60 wide, gives a label from
    // 68 to 184; with a font of 20 the chevron then starts at 184.
    label.setBounds (l + captionWidth, t, W - (int) (0.4 * (H - b - t)) - r - l - captionWidth, H - b - t);
}

void ComboBoxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int buttonY, int buttonW,
                                        int buttonH, juce::ComboBox& box)
{
    const int t = textBorder.getTop(), l = textBorder.getLeft(), b = textBorder.getBottom(), r = textBorder.getRight();
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));

    const auto colour = halfAlphaWhen (! box.isEnabled(), box.findColour (juce::ComboBox::textColourId));
    g.setFont (getComboBoxFont (box));
    g.setColour (colour);
    // Only the caption is painted here; the selected value is the label's part.
    drawTextInArea (g, caption, juce::Rectangle<int> (l, t, width - r - l, height - b - t).toFloat(),
                    juce::Justification::centredLeft, 1, 0.7f);

    // A downward chevron of two 1.5 px lines at the right.
    const int available = juce::jmax (0, buttonW - r);
    // The smallest of the room left, the button's height and 0.4 of the font height. That factor
    // matches the space reserved in positionComboBoxText, so both must change together.
    const int s = (int) juce::jmin ((float) available, (float) buttonH, 0.4f * g.getCurrentFont().getHeight());
    const int x0 = width - r - s;
    // Centres the chevron and lowers it by one pixel, or two for an odd size: height 30 and s = 8
    // give 11 + 1 = 12, so it runs from 12 to 20.
    const int y0 = buttonY + (buttonH - s) / 2 + 1 + s % 2;
    g.drawLine ((float) x0, (float) y0, (float) x0 + (float) s / 2.0f, (float) (y0 + s), 1.5f);
    g.drawLine ((float) (x0 + s), (float) y0, (float) x0 + (float) s / 2.0f, (float) (y0 + s), 1.5f);
}

void ComboBoxLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    g.setColour (halfAlphaWhen (! box.isEnabled(), box.findColour (juce::ComboBox::textColourId)));
    const auto font = label.getLookAndFeel().getLabelFont (label);
    g.setFont (font);
    // The drawing takes place in the combo box's coordinates, so it needs the label's bounds
    // within its parent, not its local ones.
    const auto area = label.getBorderSize().subtractedFrom (label.getBounds());
    // Rounded down, with at least one line: unlike in drawLabelWithText, a second line needs its
    // full height.
    drawFittedTextLines (g, box.getTextWhenNothingSelected(), area, label.getJustificationType(),
                         juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                         label.getMinimumHorizontalScale());
}

void ComboBoxLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                             bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                             const juce::String& text, const juce::String& shortcutKeyText,
                                             const juce::Drawable* icon, const juce::Colour* textColour)
{
    // The modifier changes what is shown, while the item keeps its text and id. Without a modifier
    // the text passes through.
    VelorinLookAndFeel::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                           stringModifier != nullptr ? stringModifier->modify (text) : text,
                                           shortcutKeyText, icon, textColour);
}

void ComboBoxLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    drawLabelWithText (g, label, stringModifier != nullptr ? stringModifier->modify (label.getText()) : juce::String());
}

juce::Font ComboBoxLookAndFeel::getLabelFont (juce::Label& label)
{
    // Measures the modified text, the one drawLabel shows. The full label size can be used because
    // createComboBoxTextBox removed the border.
    const auto text = stringModifier != nullptr ? stringModifier->modify (label.getText()) : label.getText();
    return fittedToWidth (getMediumFont2 (legibleHeight ((float) label.getHeight())), text, (float) label.getWidth());
}

//==============================================================================
juce::Font ToggleButtonLookAndFeel::getToggleFont (juce::ToggleButton& button) const
{
    const auto font = getRegularFont2 (legibleHeight (juce::jmin ((float) button.getHeight(), maxFontHeight)));
    // Measured with the "x" in both states, so ticking the button does not change its font size.
    return fittedToWidth (font, "[x] " + button.getButtonText(), (float) button.getWidth());
}

int ToggleButtonLookAndFeel::getToggleLines (juce::ToggleButton& button) const
{
    const auto font = getToggleFont (button);
    // After the fitting, text is still too wide only where the legible minimum stopped the
    // shrinking.
    if (font.getStringWidthFloat ("[x] " + button.getButtonText()) <= (float) button.getWidth())
        return 1;
    // As many lines as fit, at most two: with a font of 12 a button 30 high gets two, one 20 high
    // gets one.
    return juce::jlimit (1, 2, (int) ((float) button.getHeight() / font.getHeight()));
}

void ToggleButtonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto font = getToggleFont (button);
    // Colours the brackets only; the mark between them is orange whatever the button sets.
    const auto tick = button.findColour (juce::ToggleButton::tickColourId);

    juce::AttributedString text;
    text.append ("[", font, tick);
    // The space keeps a place for the mark between the brackets when the button is off.
    text.append (button.getToggleState() ? "x" : " ", font, juce::Colour (VelorinColours::orange));
    text.append ("] ", font, tick);
    text.append (button.getButtonText(), font, button.findColour (juce::ToggleButton::textColourId));
    text.setJustification (juce::Justification::centredLeft);
    // One line, unless the line in legible capitals is wider than the button and its height holds
    // a second one.
    text.setWordWrap (getToggleLines (button) > 1 ? juce::AttributedString::byWord : juce::AttributedString::none);
    text.draw (g, button.getLocalBounds().toFloat());
}

//==============================================================================
void SliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int, int, int, int, float sliderPos, float, float,
                                          juce::Slider::SliderStyle, juce::Slider& slider)
{
    // Sizes come from the slider itself, not from the area passed in, so the handle scales with
    // the height: 22 gives a centre at 11, a radius of 10 and a track 1.1 thick.
    const float height = (float) slider.getHeight();
    const float centre = height * 0.5f, handleRadius = height / 2.2f;
    g.setColour (juce::Colour (VelorinColours::sand));
    // The track ends one radius short of either edge, leaving the handle room at both ends of its
    // travel.
    g.drawLine (handleRadius, centre, (float) slider.getWidth() - handleRadius, centre, centre * 0.1f);
    // Drawn after the track so that it covers the line. The position is used as the handle's
    // centre, as the slider supplies it.
    fillRingHandle (g, { sliderPos, centre }, handleRadius, juce::Colour (VelorinColours::orange), false, true);
}
