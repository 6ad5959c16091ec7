/*
 * Paints the toolkit's combo boxes with their menus, text editors and buttons from a stack of box
 * configurations, and maps Roboto font requests to embedded faces. JUCE calls the draw methods;
 * they work out hover, toggle state and joined edges, then pass these to the configuration stack
 * or build a path of their own. The combo box, its menu background and the popup's buttons ask for
 * the popup's position again at every paint, so that no stored copy can go stale. A change for one
 * draw call goes through a scoped configuration and has to be made before the style is read. The
 * Roboto look stands apart and uses no configuration.
 */
#include "ui/toolkit/lookandfeel/WidgetLookAndFeels.h"

#include "settings/LegibleText.h"
#include "ui/toolkit/lookandfeel/RobotoTypefaces.h"

#include <VelorinAssetData.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace quelmar
{
namespace
{
// Hovered parts are lightened towards white by this share of their distance to it.
constexpr float hoverKeep = 0.71428573f; // 5 / 7

// Keeps 5/7 of each channel's distance to 255, which moves it 2/7 of the way to white, and leaves
// alpha alone. The distance is cut to a whole number: 0 keeps 182 of 255 and becomes 73, while 255
// stays 255.
juce::Colour lightened (juce::Colour c)
{
    const auto channel = [] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((float) (255 - v) * hoverKeep)); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

juce::Rectangle<float> boundsOf (const juce::Component& c)
{
    return c.getLocalBounds().toFloat();
}
} // namespace

//==============================================================================
ComboBoxLookAndFeel::ComboBoxLookAndFeel (const DrawHelpers::ConfigurationStack& stack, juce::Component* source,
                                          int extraEdges, juce::BorderSize<int> border)
    : DrawHelperLookAndFeel (stack), colourSource (source), extraConnectedEdges (extraEdges), textBorder (border)
{
    // The menu window itself stays clear; only the shape drawn below shows.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0x00000000));
}

// Only stores the font. The label gets it the next time positionComboBoxText runs, for example
// when the box is resized.
void ComboBoxLookAndFeel::setFont (const juce::Font& newFont)
{
    font = newFont;
}

// The source is held by a safe pointer that turns null when the component is deleted, so the
// colour lookup still works if a menu is painted after its box has gone.
juce::Colour ComboBoxLookAndFeel::findSourceColour (int colourId) const
{
    return colourSource != nullptr ? colourSource->findColour (colourId) : findColour (colourId);
}

// Compares screen positions, since the menu and the box need not share a parent. A result with
// known == false makes callers draw the box or the menu as a shape of its own.
ComboBoxLookAndFeel::PopupAttachment ComboBoxLookAndFeel::getPopupAttachment() const
{
    // Index 0 is the modal component in front. It is recognised as a menu by its component name
    // alone.
    auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);

    if (modal == nullptr || modal->getName() != "menu" || colourSource == nullptr)
        return {};

    const auto popup = modal->getScreenBounds();
    const auto source = colourSource->getScreenBounds();

    // Rectangles that only touch have an empty intersection, so a menu placed flush against the
    // box still counts as attached.
    if (! popup.getIntersection (source).isEmpty())
        return {};

    // Compares the vertical centres. A box at y 100 with height 20 has its centre at 110; a menu
    // from 120 to 200 has its centre at 160, so it is below, while one from 20 to 100 has its
    // centre at 60, so it is above.
    return { true, source.getY() + source.getHeight() / 2 >= popup.getY() + popup.getHeight() / 2 };
}

void ComboBoxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                        int buttonW, int buttonH, juce::ComboBox& box)
{
    const auto open = box.isPopupActive();
    const auto attachment = open ? getPopupAttachment() : PopupAttachment();
    // The box stays highlighted while its menu is open, even when the mouse has moved off it into
    // the menu.
    const auto highlighted = box.isMouseOver (true) || open;

    // Adds the menu's side to the edges that are joined for good, so a box built as part of a row
    // keeps those joins while it is open.
    auto edges = extraConnectedEdges;
    if (attachment.known)
        edges |= attachment.popupAbove ? DrawHelpers::connectedTop : DrawHelpers::connectedBottom;

    configurations.drawBox (g, { 0.0f, 0.0f, (float) width, (float) height }, false, highlighted, true, edges);

    const auto style = configurations.getStyle (box.isEnabled());
    const auto arrowColour = highlighted ? style.highlightedOutlineColour : style.outlineColour;
    const auto pointsUp = attachment.known && ! attachment.popupAbove;

    constexpr float arrowScale = 0.4f, arrowHeightRatio = 0.707f;
    // The half-pixel offset and the size reduced by one keep the arrow centred on the pixel grid.
    // The arrow turns round only while a menu is known to hang below the box.
    DrawHelpers::fillTriangle (g,
                               { (float) buttonX + 0.5f, (float) buttonY + 0.5f, (float) juce::jmax (0, buttonW - 1),
                                 (float) juce::jmax (0, buttonH - 1) },
                               arrowColour, arrowScale, arrowHeightRatio, ! pointsUp);

    g.setColour (arrowColour);
    // A line one pixel thick centred on a half coordinate fills exactly one pixel column; on a
    // whole coordinate it would blur over two.
    const auto x = (float) buttonX + 0.5f;
    g.drawLine (x, 0.0f, x, (float) juce::jmax (0, buttonH - 1), configurations.getStyle (true).outlineThickness);
}

// Without a set font the text follows the box: a height of 25 gives a font height of 20.
juce::Font ComboBoxLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    if (font.has_value())
        return *font;

    return juce::Font (juce::String(), 0.8f * (float) box.getHeight(), juce::Font::plain);
}

// The combo box takes ownership of the returned label. As the label lets the mouse through, a
// click on the text reaches the box and opens the menu.
juce::Label* ComboBoxLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    return new MouseTransparentLabel();
}

// Leaves room for the arrow on the right, 0.8 times the label height. A box of 100 by 26 gives a
// label height of 25 and a width of 100 - 20 = 80. The inner minimum keeps the width from going
// negative in a very narrow box.
void ComboBoxLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto h = juce::jmax (0, box.getHeight() - 1);
    const auto w = box.getWidth();
    label.setBounds (0, 1, w - juce::jmin (w, (int) (0.8f * (float) h)), h);
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, findColour (juce::Label::textColourId));

    if (label.getBorderSize() != textBorder)
        label.setBorderSize (textBorder);
}

// Starts from JUCE's V2 defaults, which take the row height from the label, so the label height
// set in positionComboBoxText also decides how tall the menu rows are. The editor pointer is null
// when the box is not inside a plug-in editor.
juce::PopupMenu::Options ComboBoxLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    const auto defaults = LookAndFeel_V2::getOptionsForComboBoxPopupMenu (box, label);
    return createConfinedPopupMenuOptions (defaults, &box, { box.findParentComponentOfClass<juce::AudioProcessorEditor>(), true });
}

void ComboBoxLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto attachment = getPopupAttachment();
    const auto w = (float) width, h = (float) height;
    juce::Path shape;

    // The side facing the combo box stays open, so the two read as one shape.
    if (attachment.known && ! attachment.popupAbove)
    {
        // The open ends lie one pixel outside the menu, where they are clipped. Only the two
        // corners at the far side lie between two lines and get rounded; the path is never closed,
        // so its outline has no line towards the box.
        shape.startNewSubPath (0.0f, -1.0f);
        shape.lineTo (0.0f, h);
        shape.lineTo (w, h);
        shape.lineTo (w, -1.0f);
    }
    else if (attachment.known)
    {
        shape.startNewSubPath (0.0f, h + 1.0f);
        shape.lineTo (0.0f, 0.0f);
        shape.lineTo (w, 0.0f);
        shape.lineTo (w, h + 1.0f);
    }
    else
    {
        // A closed rectangle, so all four corners are rounded and the outline runs all the way
        // round.
        shape.addRectangle (0.0f, 0.0f, w, h);
    }

    const auto rounded = shape.createPathWithRoundedCorners (configurations.getStyle (true).cornerRadius);
    // The fill comes from the colour source, but corner radius and outline come from the
    // configuration.
    g.setColour (findSourceColour (juce::PopupMenu::backgroundColourId));
    g.fillPath (rounded);
    configurations.strokeOutline (g, rounded, false, true, true);
}

// Only the highlight, the tick and the text affect a row; the other item details are ignored.
void ComboBoxLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool,
                                             bool isHighlighted, bool isTicked, bool, const juce::String& text,
                                             const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    if (isHighlighted)
    {
        // Keeps the highlight off the menu's side outlines, which were painted earlier with the
        // background. The thickness is cut to whole pixels: 1.5 insets by 1, so a row 100 wide
        // gets a highlight 98 wide.
        const auto t = (int) configurations.getStyle (true).outlineThickness;
        g.setColour (findSourceColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (area.getX() + t, area.getY(), juce::jmax (0, area.getWidth() - 2 * t), juce::jmax (0, area.getHeight()));
    }

    g.setColour (findSourceColour (isHighlighted ? juce::PopupMenu::highlightedTextColourId : juce::PopupMenu::textColourId));

    if (isTicked)
        g.setFont (g.getCurrentFont().boldened());

    drawTextLine (g, text, area, juce::Justification::centred, true);
}

// The text's length plays no part: a row height of 20 asks for a width of 40. The V2 menu options
// ask for at least the width of the combo box.
void ComboBoxLookAndFeel::getIdealPopupMenuItemSize (const juce::String&, bool, int standardMenuItemHeight,
                                                     int& idealWidth, int& idealHeight)
{
    idealHeight = standardMenuItemHeight;
    idealWidth = 2 * standardMenuItemHeight;
}

//==============================================================================
void EditableComboBoxLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int, int width, int,
                                                 bool vertical, int thumbStart, int thumbSize, bool mouseOver,
                                                 bool mouseDown)
{
    auto colour = bar.findColour (juce::ScrollBar::thumbColourId);

    if (mouseOver || mouseDown)
        colour = lightened (colour);

    if (! vertical)
        return;

    // Draws the thumb alone, without a track, two pixels in from each side: a bar 12 wide gets a
    // thumb 8 wide. A horizontal bar has returned before this.
    g.setColour (colour);
    g.fillRect (x + 2, thumbStart, juce::jmax (0, width - 4), juce::jmax (0, thumbSize));
}

void EditableComboBoxLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    g.setColour (configurations.getStyle (true).fillColour);
    g.fillRect (0, 0, editor.getWidth(), editor.getHeight());
}

// Left empty on purpose of a flat look: the inherited outline would otherwise be drawn around the
// editor.
void EditableComboBoxLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

void EditableComboBoxLookAndFeel::drawPopupButtonA (juce::Graphics& g, juce::Button& button)
{
    drawPopupPart (g, button, 0);
}

void EditableComboBoxLookAndFeel::drawPopupButtonB (juce::Graphics& g, juce::Button& button)
{
    drawPopupPart (g, button, 1);
}

void EditableComboBoxLookAndFeel::drawPopupComponent (juce::Graphics& g, juce::Component& component)
{
    drawPopupPart (g, component, 2);
}

// Shared painter for the popup's parts: kind 0 is the plus button, 1 the minus button and 2 a
// component with a minus sign. A button is active while toggled on, kind 2 while the mouse is over
// its parent.
void EditableComboBoxLookAndFeel::drawPopupPart (juce::Graphics& g, juce::Component& component, int kind)
{
    // The smaller radius goes into a copy that is dropped on return. Both getStyle calls below see
    // it: a configured radius of 8 is used as 6.
    DrawHelpers::ScopedConfiguration scoped (configurations);
    scoped.get().enabled.cornerRadius -= 2.0f;
    const auto style = configurations.getStyle (true);

    bool active = false;

    if (kind < 2)
    {
        if (auto* button = dynamic_cast<juce::Button*> (&component))
            active = button->getToggleState();
    }
    else if (auto* parent = component.getParentComponent())
    {
        // Passing true counts the parent's children as well, this component included, so the part
        // does not switch off when the mouse moves onto it.
        active = parent->isMouseOver (true);
    }

    const auto overItself = component.isMouseOver (false);
    auto colour = style.fillColour;

    if (overItself && component.isEnabled())
        colour = lightened (colour);

    if (active)
    {
        // Replaces the hover-lightened fill, so hovering over an active button changes nothing. An
        // active kind 2 under the mouse gets more saturated instead: 0.5 becomes 0.75, and 0.8
        // stops at 1.
        colour = findSourceColour (kind == 0 ? activeButtonAColourId : activeButtonBColourId);

        if (kind == 2 && overItself)
            colour = colour.withSaturation (juce::jmin (1.0f, colour.getSaturation() * 1.5f));
    }

    const auto sign = juce::Colour (active && kind >= 1 ? 0xFFFFFFFF : 0xFF000000);
    const auto width = component.getWidth(), height = component.getHeight();
    const auto attachedBelow = [this] {
        const auto a = getPopupAttachment();
        return a.known && ! a.popupAbove;
    }();

    juce::Rectangle<int> area;
    float radii[4] = {}; // top-left, top-right, bottom-right, bottom-left
    const auto r = configurations.getStyle (true).cornerRadius;

    if (active || kind == 2)
    {
        // An odd size adds one pixel to the margin on both sides, which keeps them equal: a width
        // of 21 gives 3 + 15 + 3, a width of 20 gives 2 + 16 + 2.
        const auto ox = width % 2, oy = height % 2;
        area = { 2 + ox, 2 + oy, juce::jmax (0, width - 2 * ox - 4), juce::jmax (0, height - 2 * oy - 4) };
    }
    else
    {
        // Only inactive buttons get here. At a width of 20, kind 0 covers 3 to 19 and kind 1
        // covers 1 to 17, so each has its wide margin on the opposite side.
        const auto h = juce::jmax (0, height - (attachedBelow ? 3 : 2));
        area = { kind == 0 ? 3 : 1, 0, juce::jmax (0, width - 4), h };

        // With the menu below the box, kind 0 rounds its bottom-left corner and kind 1 its
        // bottom-right; the others stay square.
        if (attachedBelow)
            radii[kind == 0 ? 3 : 2] = r;
    }

    g.setColour (colour);
    g.fillPath (DrawHelpers::createRoundedRectanglePath (area.toFloat(), radii[0], radii[1], radii[2], radii[3]));

    // A plus sign for the first button, minus signs for the others.
    constexpr float signShare = 0.35f, signThickness = 2.0f;
    // Half the sign's length, from the shorter side: an area of 16 by 20 gives 5.6, rounded to 6,
    // so each line is 12 long.
    const auto s = (float) juce::roundToInt (signShare * (float) juce::jmin (area.getWidth(), area.getHeight()));
    const auto cx = (float) (area.getX() + area.getWidth() / 2), cy = (float) (area.getY() + area.getHeight() / 2);
    g.setColour (sign);

    if (kind == 0)
        g.drawLine (cx, cy - s, cx, cy + s, signThickness);

    g.drawLine (cx - s, cy, cx + s, cy, signThickness);
}

//==============================================================================
void TextEditorWithUnitLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                          bool highlighted, bool)
{
    configurations.drawBox (g, boundsOf (button), false, highlighted, true, DrawHelpers::connectedLeft);
}

void TextEditorWithUnitLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    // JUCE passes no hover flag for editors, so it is worked out here, child components included.
    // A disabled editor is not highlighted.
    configurations.drawBox (g, boundsOf (editor), false, editor.isMouseOver (true) && editor.isEnabled(), true,
                            DrawHelpers::connectedRight);
}

//==============================================================================
void TextEditorLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    configurations.drawBox (g, boundsOf (editor), false, editor.isMouseOver (true), true, 0);

    if (caption.isEmpty())
        return;

    // The caption sits under the editor's own text, slightly inset.
    constexpr int captionX = 4, captionY = 5;
    // Restores the origin and colour on return, so the shift for the caption does not move what
    // the caller draws next.
    juce::Graphics::ScopedSaveState state (g);
    g.setColour (editor.findColour (juce::TextEditor::textColourId));
    g.setOrigin (captionX, captionY);
    drawTextLine (g, caption, 0, 0, editor.getWidth(), editor.getHeight(), juce::Justification::topLeft, false);
}

//==============================================================================
void ButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                              bool highlighted, bool)
{
    DrawHelpers::ScopedConfiguration scoped (configurations);

    // The button's colour is written into the scoped copy, so it lasts for this draw only and
    // cannot leak into the next button that shares this look.
    if (! useConfiguredFill)
        scoped.get().enabled.fillColour = background;

    configurations.drawBox (g, boundsOf (button), button.getToggleState(), highlighted, true, button.getConnectedEdgeFlags());
}

//==============================================================================
ProductInformationLookAndFeel::ProductInformationLookAndFeel (const DrawHelpers::ConfigurationStack& stack)
    : DrawHelperLookAndFeel (stack),
      gearIcon (loadPngFromMemory (VelorinAssetData::icon_gear_png, (size_t) VelorinAssetData::icon_gear_pngSize)),
      questionIcon (loadPngFromMemory (VelorinAssetData::icon_question_png, (size_t) VelorinAssetData::icon_question_pngSize))
{
}

void ProductInformationLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                          bool highlighted, bool)
{
    const auto on = button.getToggleState();
    const auto edges = button.getConnectedEdgeFlags();
    configurations.drawBox (g, boundsOf (button), on, highlighted, true, edges);

    const auto joinedLeft = (edges & DrawHelpers::connectedLeft) != 0;
    const auto joinedRight = (edges & DrawHelpers::connectedRight) != 0;
    // A button joined on both sides gets neither icon, just the box.
    const auto* icon = ! joinedRight ? &questionIcon : ! joinedLeft ? &gearIcon : nullptr;

    if (icon == nullptr)
        return;

    g.setColour (configurations.getOutlineColour (on, highlighted, button.isEnabled()));
    DrawHelpers::drawImageShrunkToFit (g, *icon, { 0, 1, button.getWidth(), juce::jmax (0, button.getHeight() - 1) });
}

//==============================================================================
RobotoTypefaceLookAndFeel::RobotoTypefaceLookAndFeel (bool makeDefault)
    : thinTypeface (createRobotoTypeface (RobotoWeight::thin)),
      lightTypeface (createRobotoTypeface (RobotoWeight::light)),
      regularTypeface (createRobotoTypeface (RobotoWeight::regular)),
      mediumTypeface (createRobotoTypeface (RobotoWeight::medium)),
      boldTypeface (createRobotoTypeface (RobotoWeight::bold))
{
    // Makes this look's default sans-serif name resolve to Roboto as well.
    setDefaultSansSerifTypefaceName ("Roboto");

    if (makeDefault)
        juce::LookAndFeel::setDefaultLookAndFeel (this);
}

RobotoTypefaceLookAndFeel::~RobotoTypefaceLookAndFeel()
{
    // JUCE does not own the default look, so it must be withdrawn before this object goes. The
    // check leaves a default that was set later by someone else in place.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// "<Sans-Serif>" is JUCE's placeholder name for the default sans-serif font. A style outside the
// four compared names, such as JUCE's "Regular", gets the regular face.
juce::Typeface::Ptr RobotoTypefaceLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto name = font.getTypefaceName();

    if (name == "Roboto" || name == "<Sans-Serif>")
    {
        const auto style = font.getTypefaceStyle();
        return style == "thin" ? thinTypeface
             : style == "light" ? lightTypeface
             : style == "bold" ? boldTypeface
             : style == "medium" ? mediumTypeface
             : regularTypeface;
    }

    // Other font names go to JUCE's own lookup; the regular Roboto face stands in when that finds
    // nothing.
    if (auto typeface = juce::LookAndFeel::getTypefaceForFont (font))
        return typeface;

    return regularTypeface;
}
} // namespace quelmar
