/*
 * Paints buttons, text editors, popup menus, dialog headers and an information page in one dark
 * style, and places popup menus inside a host component. The constructor loads the typefaces,
 * icons and logo that the drawing methods then reuse, while the version layout is built at its
 * first use. Controls share the same outline and inner shadow functions, and panels share a fill
 * and an outline. A confined menu gets a HiddenLayer as its parent, which limits its space and
 * asks for its own deletion once the last child it watched is deleted.
 */
#include "ui/toolkit/lookandfeel/KvoxLookAndFeel.h"

#include "settings/LegibleText.h"
#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"
#include "ui/toolkit/lookandfeel/DrawHelpers.h"
#include "ui/toolkit/lookandfeel/RobotoTypefaces.h"
#include "ui/toolkit/widgets/ImageFrames.h"

#include <BuildVersion.h>
#include <VelorinAssetData.h>

namespace quelmar
{
namespace
{
constexpr juce::uint32 panelGrey = 0xFF333333;
constexpr juce::uint32 brightText = 0xFFF1F1F1, midText = 0xFFA5A5A5, darkText = 0xFF666666;
constexpr juce::uint32 secondaryText = 0xFF9C9C9C;
constexpr juce::uint32 shadowColour = 0xFF171817;
constexpr float panelCorner = 6.0f, controlCorner = 4.0f;

// The information page keeps 30 pixels free left and right and 20 at the top and bottom.
constexpr int pageMarginX = 30, pageMarginY = 20;

// Dialog headers start 20 pixels from the left and 10 from the top.
constexpr int headerLeft = 20, headerTop = 10;

// Falls back to JUCE's default font at the same height when the typeface could not be created. The
// constructor passes typeface members to it while initialising the font members, so the typefaces
// must stay declared before the fonts in the class.
juce::Font fontOn (const juce::Typeface::Ptr& typeface, float height)
{
    return typeface != nullptr ? juce::Font (typeface).withHeight (height) : juce::Font (height);
}

juce::Image decode (const char* data, int size)
{
    return loadPngFromMemory (data, (size_t) size);
}

// Text layouts draw their lines wherever they fall; the page keeps each inside its area.
void drawLayoutIn (juce::Graphics& g, const juce::TextLayout& layout, juce::Rectangle<float> area)
{
    // The saved state brings the caller's clip region back on return. The clip is rounded outwards
    // to whole pixels, so glyphs at a fractional edge of the area are not cut.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer());
    layout.draw (g, area);
}

// An open polyline with rounded corners, closed; nothing for an empty result.
void fillRoundedPolyline (juce::Graphics& g, std::initializer_list<juce::Point<float>> points, float corner)
{
    juce::Path line;
    bool first = true;

    for (auto p : points)
    {
        if (first)
            line.startNewSubPath (p);
        else
            line.lineTo (p);
        first = false;
    }

    // The path is still open here, so only the inner points are rounded and the two end points
    // stay sharp. Closing it afterwards adds a straight edge between those ends, which is the side
    // where the shadows fade out.
    auto rounded = line.createPathWithRoundedCorners (corner);
    rounded.closeSubPath();

    if (! rounded.isEmpty())
        g.fillPath (rounded);
}
} // namespace

//==============================================================================
kvoxLookAndFeel::kvoxLookAndFeel()
    : thinTypeface (createRobotoTypeface (RobotoWeight::thin)),
      lightTypeface (createRobotoTypeface (RobotoWeight::light)),
      regularTypeface (createRobotoTypeface (RobotoWeight::regular)),
      mediumTypeface (createRobotoTypeface (RobotoWeight::medium)),
      boldTypeface (createRobotoTypeface (RobotoWeight::bold)),
      lightFont (fontOn (lightTypeface, 14.0f)),
      mediumFont (fontOn (mediumTypeface, 14.0f)),
      logo (createLogoDrawable (juce::Colour (0xFFFFA500), juce::Colour (0xFF808080))),
      informationIcon (decode (VelorinAssetData::dialog_information_png, VelorinAssetData::dialog_information_pngSize)),
      warningIcon (decode (VelorinAssetData::dialog_warning_png, VelorinAssetData::dialog_warning_pngSize)),
      errorIcon (decode (VelorinAssetData::dialog_error_png, VelorinAssetData::dialog_error_pngSize))
{
    setColour (pageBackgroundColourId, juce::Colour (0xFF363636));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFF363636));
    setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0x00000000));
    setColour (juce::Label::textColourId, juce::Colour (0xFFA5D2FF));
    setColour (juce::Label::outlineColourId, juce::Colour (0x00FFFFFF));
    setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0x00FFFFFF));
    setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xFFA5D2FF));
    // A menu window is opaque in JUCE only if this colour is, so alpha zero lets the area outside
    // the rounded corners of drawPopupMenuBackground show what lies behind the menu.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    // The border of an editor comes from drawRoundedOutline in fillTextEditorBackground, so JUCE's
    // own outline colours have alpha zero.
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00FFFFFF));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00FFFFFF));

    // Fonts resolved before this existed are looked up again.
    juce::Typeface::clearTypefaceCache();
}

kvoxLookAndFeel::~kvoxLookAndFeel() = default;

// Maps "Roboto" and JUCE's default sans-serif name to the typefaces loaded by the constructor;
// other names go to the base class. The style picks the weight regardless of case, and a style not
// listed here, such as "Bold Italic", gets the regular one.
juce::Typeface::Ptr kvoxLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto name = font.getTypefaceName();

    if (name != "Roboto" && name != juce::Font::getDefaultSansSerifFontName())
        return juce::LookAndFeel::getTypefaceForFont (font);

    const auto style = font.getTypefaceStyle();
    juce::Typeface::Ptr chosen = regularTypeface;

    if (style.equalsIgnoreCase ("thin"))
        chosen = thinTypeface;
    else if (style.equalsIgnoreCase ("light"))
        chosen = lightTypeface;
    else if (style.equalsIgnoreCase ("bold"))
        chosen = boldTypeface;
    else if (style.equalsIgnoreCase ("medium"))
        chosen = mediumTypeface;

    // A typeface that failed to load is null, and the base class then supplies a system font
    // instead.
    return chosen != nullptr ? chosen : juce::LookAndFeel::getTypefaceForFont (font);
}

// Draws a border and a shadow but no fill, so the button's background colour is ignored. The
// shadow rectangle is inset by one pixel to stay inside the border: a button of 100 by 30 gives {
// 1, 1, 98, 28 }. The limits at zero keep the size from going negative for buttons smaller than
// two pixels.
void kvoxLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool highlighted, bool down)
{
    drawRoundedOutline (g, button, highlighted, down);
    drawInnerShadow (g, { 1.0f, 1.0f, (float) juce::jmax (0, button.getWidth() - 2), (float) juce::jmax (0, button.getHeight() - 2) },
                     controlCorner);
}

void kvoxLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    // The size comes from the editor and not from the parameters. Passing false leaves hovering
    // over the editor's child components out of the highlight, and as the down state is never set,
    // the border does not reach its brightest colour.
    drawRoundedOutline (g, editor, editor.isMouseOver (false), false);
    drawInnerShadow (g, { 1.0f, 1.0f, (float) juce::jmax (0, editor.getWidth() - 2), (float) juce::jmax (0, editor.getHeight() - 2) },
                     controlCorner);
}

void kvoxLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    fillPanelBackground (g, width, height);
    drawPanelOutline (g, width, height);
}

// Ticked items are marked by the highlighted text colour alone, without a tick. The active state,
// submenu flag, shortcut text and item colour are not used.
void kvoxLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool,
                                         bool isHighlighted, bool isTicked, bool, const juce::String& text,
                                         const juce::String&, const juce::Drawable* icon, const juce::Colour*)
{
    constexpr int inset = 4, iconGap = 4;
    auto x = area.getX() + inset, y = area.getY() + inset;
    auto w = juce::jmax (0, area.getWidth() - 2 * inset), h = juce::jmax (0, area.getHeight() - 2 * inset);

    g.setColour (findColour (isHighlighted || isTicked ? juce::PopupMenu::highlightedTextColourId
                                                       : juce::PopupMenu::textColourId));

    if (icon != nullptr)
    {
        // The icon gets a square as wide as the item's inner height, and smaller icons are not
        // enlarged. In an item of 200 by 24 at the origin the inner area is 192 by 16 at x = 4, so
        // the icon takes 16, the gap 4, and the text starts at x = 24 with 172 left. Limiting the
        // gap to w - s keeps the remaining width from going below zero.
        const auto s = juce::jmin (w, h);
        icon->drawWithin (g, juce::Rectangle<int> (x, y, s, h).toFloat(), juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        const auto gap = juce::jmin (iconGap, w - s);
        x += s + gap;
        w -= s + gap;
    }

    if (isSeparator)
    {
        // Measured from the item's top, not from the inset: separators sit at half the inner height.
        if (w > x)
            g.fillRect (x, h / 2, w - x, 1);
        return;
    }

    drawTextLine (g, text, x, y, w, h, juce::Justification::centredLeft, false);
}

void kvoxLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
{
    // A toolkit combo box shows only its text box.
}

juce::Font kvoxLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return juce::Font (juce::String(), 0.8f * (float) box.getHeight(), juce::Font::plain);
}

// The combo box takes ownership of the returned label. The border is removed so that the text can
// use the full bounds set by positionComboBoxText.
juce::Label* kvoxLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    auto* label = new juce::Label();
    label->setBorderSize ({ 0, 0, 0, 0 });
    return label;
}

// Keeps a strip at the right free of text, 0.8 times the label's height wide. A box of 100 by 26
// gives h = 25 and a strip of 20, so the label becomes { 0, 1, 80, 25 }. The strip is never wider
// than the box, so a very narrow box gets a label of width zero. The text colour is taken from
// this look-and-feel and replaces one set on the label before.
void kvoxLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto h = juce::jmax (0, box.getHeight() - 1);
    const auto arrow = (int) (0.8f * (float) h);
    label.setBounds (0, 1, box.getWidth() - juce::jmin (box.getWidth(), arrow), h);
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, findColour (juce::Label::textColourId));
}

// Paints the page from back to front: header image, logo, footer, header and version, so that the
// texts stay on top where they overlap the pictures. W and H are the size inside the margins,
// which makes W + pageMarginX the right edge of the content and H + pageMarginY its bottom edge.
void kvoxLookAndFeel::drawUnityBackground (juce::Graphics& g, UnityBackgroundComponent& page, bool showVersion)
{
    const auto W = juce::jmax (0, page.getWidth() - 2 * pageMarginX);
    const auto H = juce::jmax (0, page.getHeight() - 2 * pageMarginY);

    if (headerImages != nullptr && headerImages->getNumFrames() > 0)
    {
        const auto frames = headerImages->getBounds();
        // The image is shown at half its pixel size and aligned to the right margin. On a page 600
        // wide W is 540, so a frame 200 wide is drawn 100 wide from x = 470 to 570. If W is
        // smaller than that, the picture is squeezed in width and keeps its height.
        const auto a = juce::jmin (W, frames.getWidth() / 2);
        g.drawImage (headerImages->getFrame (0),
                     juce::Rectangle<int> (W + pageMarginX - a, pageMarginY, a, juce::jmax (0, frames.getHeight() / 2)).toFloat(),
                     juce::RectanglePlacement::stretchToFit);
    }

    if (logo != nullptr)
    {
        // The logo sits at the right margin, one text line above the bottom margin.
        constexpr int logoWidth = 101, logoHeight = 41;
        // With a page height of 400, H is 360 and the 14-pixel font puts the logo's top at 360 +
        // 20 - 41 - 14 = 325. The free line below it leaves room for a single line of footer text.
        const auto lw = juce::jmin (W, logoWidth), lh = juce::jmin (H, logoHeight);
        const auto f = mediumFont.getHeight();
        logo->drawWithin (g, { (float) (W + pageMarginX - lw), (float) (H + pageMarginY - lh) - f, (float) lw, (float) lh },
                          juce::RectanglePlacement::centred, 1.0f);
    }

    const auto& footer = page.getFooterLayout();
    // The footer grows upwards from the bottom margin. One taller than H starts at the top margin,
    // and drawLayoutIn cuts off what does not fit.
    const auto t = juce::jmin ((float) H, footer.getHeight());
    drawLayoutIn (g, footer, { (float) pageMarginX, (float) (H + pageMarginY) - t, (float) W, t });

    const auto& header = page.getHeader();
    drawLayoutIn (g, header, { (float) pageMarginX, (float) pageMarginY, (float) W, juce::jmin ((float) H, header.getHeight()) });

    if (showVersion)
    {
        // The version has a fixed place that does not follow the header's height, so a long header
        // can run into it. The height leaves room for the two lines of 11 pixels from
        // getVersionTextLayout.
        constexpr float versionTop = 75.0f, versionHeight = 25.0f;
        drawLayoutIn (g, getVersionTextLayout(), { (float) pageMarginX, versionTop, (float) W, versionHeight });
    }
}

// Returns an invalid image for an unknown kind, which the header methods treat as an icon of size
// zero. The returned image shares its pixels with the member, so drawing into it would change the
// icon for later dialogs too.
juce::Image kvoxLookAndFeel::getDialogIcon (int dialogKind) const
{
    switch (dialogKind)
    {
        case informationDialog: return informationIcon;
        case warningDialog:     return warningIcon;
        case errorDialog:       return errorIcon;
        default:                return {};
    }
}

// The icon counts with half its pixel width, as drawDialogHeader draws it. For a dialog 400 wide
// and an icon 64 wide, x is 23 + 32 = 55 and the width 360 - 3 - 32 = 325, so the area ends at
// 380, which is 20 pixels from the right edge.
juce::Rectangle<int> kvoxLookAndFeel::getDialogTitleArea (const juce::Component& dialog, int dialogKind) const
{
    const auto icon = getDialogIcon (dialogKind);
    const auto iw = icon.isValid() ? icon.getWidth() : 0;
    const auto W = juce::jmax (0, dialog.getWidth() - 2 * headerLeft);
    return { 23 + iw / 2, headerTop, juce::jmax (0, W - 3 - iw / 2), juce::jmax (0, dialog.getHeight() - 2 * headerTop) };
}

// Lays out the header beside the half-size icon, draws both and returns the area of the text, so
// that the caller can tell where the header ends. The text wraps 10 pixels before the right end of
// that area.
juce::Rectangle<float> kvoxLookAndFeel::drawDialogHeader (juce::Graphics& g, const juce::Component& dialog,
                                                          int dialogKind, const juce::AttributedString& header)
{
    const auto icon = getDialogIcon (dialogKind);
    const auto W = (float) juce::jmax (0, dialog.getWidth() - 2 * headerLeft);
    const auto H = (float) juce::jmax (0, dialog.getHeight() - 2 * headerTop);
    const auto iw = icon.isValid() ? (float) juce::roundToInt (icon.getWidth() / 2.0f) : 0.0f;
    const auto ih = icon.isValid() ? (float) juce::roundToInt (icon.getHeight() / 2.0f) : 0.0f;

    juce::TextLayout layout;
    layout.createLayout (header, juce::jmax (0.0f, W - iw - 10.0f), 10000000.0f);
    layout.recalculateSize(); // shrinks it to its lines, moved to x = 0

    const auto th = layout.getHeight();
    // Half the difference in height, rounded so that it adds whole pixels. An icon 32 high next to
    // text 18 high gives 7, so the text starts at y = 17 and the icon at 10. With text 50 high the
    // offset is 9, and the icon moves to y = 19 while the text starts at 10.
    const auto off = (float) juce::roundToInt (std::abs (ih / 2.0f - th / 2.0f));
    const auto iconTransform = [] (float x, float y) { return juce::AffineTransform::scale (0.5f).translated (x, y); };
    juce::Rectangle<float> area;

    // The shorter of icon and text is centred against the taller.
    if (th > ih)
    {
        if (icon.isValid())
            g.drawImageTransformed (icon, iconTransform ((float) headerLeft, (float) headerTop + off));
        area = { iw + headerLeft, (float) headerTop, juce::jmax (0.0f, W - iw), juce::jmin (H, th) };
    }
    else
    {
        if (icon.isValid())
            g.drawImageTransformed (icon, iconTransform ((float) headerLeft, (float) headerTop));
        area = { iw + headerLeft, headerTop + off, juce::jmax (0.0f, W - iw), juce::jmin (juce::jmax (0.0f, H - off), th) };
    }

    layout.draw (g, area);
    return area;
}

juce::String kvoxLookAndFeel::getVersionLine()
{
    return "Version: " + juce::String (build::versionMajor) + "." + juce::String (build::versionMinor) + "."
         + juce::String (build::versionPatch) + " (" + build::revision + ")" + " - " + build::architecture;
}

// The leading line break is what separates this from the version line, both in getVersionText and
// in the layout. JUCE takes the date from the compilation of its core module, so a build that does
// not recompile that module keeps the earlier date.
juce::String kvoxLookAndFeel::getDateLine()
{
    return "\nDate: " + juce::Time::getCompilationDate().formatted ("%d-%m-%Y");
}

juce::String kvoxLookAndFeel::getVersionText()
{
    return getVersionLine() + getDateLine();
}

const juce::TextLayout& kvoxLookAndFeel::getVersionTextLayout()
{
    // The text consists of build constants, so one layout can serve all later calls. The width of
    // 1000 is far more than the lines need, which leaves the break in getDateLine as the only one.
    if (versionText == nullptr)
    {
        const auto font = mediumFont.withHeight (11.0f);
        const juce::Colour colour (secondaryText);

        juce::AttributedString text;
        text.append (getVersionLine(), font, colour);
        text.append (getDateLine(), font, colour);

        versionText = std::make_unique<juce::TextLayout>();
        versionText->createLayout (text, 1000.0f);
    }

    return *versionText;
}

// Replaces the earlier set as a whole and does not add to it. An empty array leaves a set without
// frames, for which drawUnityBackground draws no header image.
void kvoxLookAndFeel::setHeaderImages (const juce::Array<juce::Image>& images)
{
    auto frames = std::make_unique<ImageFrames>();

    for (const auto& image : images)
        frames->addFrame (image);

    headerImages = std::move (frames);
}

// Takes over the frames. Null is allowed and removes the header image, since drawUnityBackground
// tests for it.
void kvoxLookAndFeel::setHeaderImages (std::unique_ptr<ImageFrames> frames)
{
    headerImages = std::move (frames);
}

//==============================================================================
void fillPanelBackground (juce::Graphics& g, int width, int height)
{
    // Both ends have the same grey, so the panel looks flat.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (panelGrey), 0.0f, juce::Colour (panelGrey), (float) height));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, panelCorner);
}

void drawPanelOutline (juce::Graphics& g, int width, int height)
{
    const juce::Colour grey (panelGrey);
    // The panel grey has a brightness of 0.2, so the line is lighter than the panel at the top and
    // darker at the bottom, which makes the panel look raised.
    g.setGradientFill (juce::ColourGradient::vertical (grey.withBrightness (0.5f), 0.0f, grey.withBrightness (0.1f), (float) height));

    juce::Path outline;
    outline.addRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1), panelCorner);
    g.strokePath (outline, juce::PathStrokeType (0.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

// The fill has to come first, as it would otherwise cover the inner half of the outline.
void drawPanel (juce::Graphics& g, const juce::Component& component)
{
    fillPanelBackground (g, component.getWidth(), component.getHeight());
    drawPanelOutline (g, component.getWidth(), component.getHeight());
}

// Pressed wins over highlighted when both are set.
juce::Colour getOutlineColour (bool down, bool highlighted)
{
    return juce::Colour (down ? brightText : highlighted ? midText : darkText);
}

void drawRoundedOutline (juce::Graphics& g, const juce::Component& component, bool highlighted, bool down)
{
    juce::Path outline;
    // The half-pixel offset centres the line on the outermost pixels. At a width of 100 the path
    // runs from 0.5 to 99.5, and its stroke of one pixel covers exactly 0 to 100 without being cut
    // at the edges.
    outline.addRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, component.getWidth() - 1),
                                 (float) juce::jmax (0, component.getHeight() - 1), controlCorner);
    g.setColour (getOutlineColour (down, highlighted));
    g.strokePath (outline, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Makes a control look sunken with strips that fade inwards: a strong one along the top and
// fainter ones at the right and left. The bottom gets none, as if light came from above. For r = {
// 1, 1, 98, 28 } the strips lie between x = 1.5 and 98.5, and the right one starts at 95.5.
void drawInnerShadow (juce::Graphics& g, juce::Rectangle<float> r, float corner)
{
    constexpr float topDepth = 5.0f, sideDepth = 3.0f;
    const juce::Colour shadow (shadowColour);
    const auto clear = juce::Colour (0x00000000);
    const auto ex = r.getX() + 0.5f, ey = r.getY() + 0.5f;
    const auto w1 = juce::jmax (0.0f, r.getWidth() - 1.0f), h1 = juce::jmax (0.0f, r.getHeight() - 1.0f);

    // The gradient must span exactly the strip filled next. JUCE continues the end colours beyond
    // a gradient's ends, so a strip reaching further would show a hard edge.
    g.setGradientFill (juce::ColourGradient::vertical (shadow.withAlpha ((juce::uint8) 0x99), ey, clear, ey + topDepth));
    fillRoundedPolyline (g, { { ex, ey + topDepth }, { ex, ey }, { ex + w1, ey }, { ex + w1, ey + topDepth } }, corner);

    const auto xr = ex + w1 - sideDepth;
    g.setGradientFill (juce::ColourGradient::horizontal (clear, xr, shadow.withAlpha ((juce::uint8) 0x33), xr + sideDepth));
    fillRoundedPolyline (g, { { xr, ey + 1 }, { xr, ey + h1 - 1 }, { xr + sideDepth, ey + h1 - 1 }, { xr + sideDepth, ey + 1 } }, corner);

    g.setGradientFill (juce::ColourGradient::horizontal (shadow.withAlpha ((juce::uint8) 0x33), ex, clear, ex + sideDepth));
    fillRoundedPolyline (g, { { ex, ey + 1 }, { ex, ey + h1 - 1 }, { ex + sideDepth, ey + h1 - 1 }, { ex + sideDepth, ey + 1 } }, corner);
}

juce::Path createUniformRoundedRectanglePath (juce::Rectangle<float> area, int cornerSize)
{
    juce::Path path;
    path.addRoundedRectangle (area, (float) cornerSize);
    return path;
}

juce::Path createUniformRoundedRectanglePath (juce::Rectangle<float> area)
{
    return createUniformRoundedRectanglePath (area, (int) panelCorner);
}

// Gives the size at which an image with doubled resolution is shown. Odd sizes keep their half
// pixel, so a width of 25 gives 12.5, and an invalid image gives an empty rectangle.
juce::Rectangle<float> getHalfSizeBounds (const juce::Image& image)
{
    if (! image.isValid())
        return {};

    return { 0.0f, 0.0f, (float) image.getWidth() / 2.0f, (float) image.getHeight() / 2.0f };
}

// Draws the end pieces at their scaled width and stretches the middle over what remains, all at
// the full height of the area. With an area 200 wide, ends of 20 pixels and a scale of 0.5, the
// ends take 10 each and the middle 180. If the ends need more than the area has, the middle
// shrinks to zero and the ends overlap.
void drawThreePartImage (juce::Graphics& g, const juce::Image& left, const juce::Image& middle,
                         const juce::Image& right, juce::Rectangle<float> area, float scale, juce::Colour colour)
{
    const auto lw = left.isValid() ? (float) left.getWidth() * scale : 0.0f;
    const auto rw = right.isValid() ? (float) right.getWidth() * scale : 0.0f;
    const juce::Rectangle<float> leftArea (area.getX(), area.getY(), lw, area.getHeight());
    const juce::Rectangle<float> rightArea (area.getRight() - rw, area.getY(), rw, area.getHeight());
    const juce::Rectangle<float> middleArea (leftArea.getRight(), area.getY(),
                                             juce::jmax (0.0f, rightArea.getX() - leftArea.getRight()), area.getHeight());

    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto drawAll = [&] (bool asMask) {
        const std::pair<const juce::Image*, juce::Rectangle<float>> parts[] = { { &left, leftArea },
                                                                                 { &middle, middleArea },
                                                                                 { &right, rightArea } };
        for (const auto& [image, where] : parts)
            if (image->isValid())
                g.drawImage (*image, where, juce::RectanglePlacement::stretchToFit, asMask);
    };

    // The colour's alpha decides how much of the original shows: transparent draws the images
    // alone, opaque draws only their shape in the colour, and values between lay the tint over the
    // images.
    if (! colour.isOpaque())
    {
        // Images are drawn with the opacity of the current colour, so one left by the caller could
        // make them fade.
        g.setOpacity (1.0f);
        drawAll (false);
    }

    if (! colour.isTransparent())
    {
        g.setColour (colour);
        // As a mask, each image contributes only its alpha channel, which is filled with the
        // colour set above.
        drawAll (true);
    }
}

// Splits the second part at its first capital: "proView" becomes "pro " in light and "View" in
// medium. A leading capital leaves out the light piece, and text without capitals is light
// throughout. No space is added between first and second. JUCE resolves fonts by name through the
// default look-and-feel, so the loaded weights are used only while a kvoxLookAndFeel is the
// default.
juce::TextLayout createTwoPartTitleLayout (const juce::String& first, const juce::String& second)
{
    constexpr float height = 17.0f;
    const juce::Font medium ("Roboto", "Medium", height), light ("Roboto", "Light", height);

    int i = 0;
    while (i < second.length() && ! juce::CharacterFunctions::isUpperCase (second[i]))
        ++i;

    juce::AttributedString text;
    text.append (first, medium, juce::Colour (brightText));

    if (i > 0)
        text.append (second.substring (0, i) + " ", light, juce::Colour (secondaryText));

    text.append (second.substring (i), medium, juce::Colour (secondaryText));

    juce::TextLayout layout;
    layout.createLayout (text, 1000.0f);
    return layout;
}

// Returns a copy of the options with a parent, and with a direction if there is a target. A
// confined call creates a layer that goes away only after a child of it is deleted, so call this
// when the menu is about to be shown.
juce::PopupMenu::Options createConfinedPopupMenuOptions (const juce::PopupMenu::Options& options,
                                                         juce::Component* target, const PopupMenuHost& host)
{
    auto result = options;

    if (host.confine && host.component != nullptr && target != nullptr)
    {
        auto& hostComponent = *host.component;
        const auto t = hostComponent.getLocalArea (target, target->getLocalBounds());
        const auto above = t.getY();
        const auto below = hostComponent.getHeight() - t.getY() - t.getHeight();

        // Takes the side of the target with more room, and the lower one if both are equal. In a
        // host 300 high with a target from y = 200 to 230, there are 200 above and 70 below, so
        // the area runs from 0 to 230 and includes the target's own height.
        auto area = below < above ? juce::Rectangle<int> (0, 0, hostComponent.getWidth(), t.getBottom())
                                  : juce::Rectangle<int> (0, t.getBottom(), hostComponent.getWidth(),
                                                          juce::jmax (0, hostComponent.getHeight() - t.getBottom()));

        // Growing the area by the menu's border on every side lets the items use the full space,
        // while the border itself may lie outside it.
        const auto b = target->getLookAndFeel().getPopupMenuBorderSize();
        area = { area.getX() - b, area.getY() - b, juce::jmax (0, area.getWidth() + 2 * b), juce::jmax (0, area.getHeight() + 2 * b) };

        // The host does not own the layer; it stays alive until its own componentBeingDeleted
        // schedules its deletion.
        result = result.withParentComponent (new HiddenLayer (hostComponent, area));
    }
    else
    {
        result = result.withParentComponent (host.component);
    }

    if (target != nullptr)
    {
        auto* top = target->getTopLevelComponent();
        const auto topCentre = top->getScreenBounds().getCentreY();
        const auto targetCentre = target->getScreenBounds().getCentreY();
        // Screen coordinates grow downwards, so a target at or above the middle of its window
        // opens the menu downwards. With the window's centre at 400, a target centred at 300 opens
        // down and one at 500 opens up.
        result = result.withPreferredPopupDirection (topCentre >= targetCentre ? juce::PopupMenu::Options::PopupDirection::downwards
                                                                               : juce::PopupMenu::Options::PopupDirection::upwards);

        // Without a host the menu becomes a child of the target's window. If there is no target
        // either, the parent stays null and JUCE opens the menu in a desktop window of its own.
        if (result.getParentComponent() == nullptr)
            result = result.withParentComponent (top);
    }

    return result;
}
} // namespace quelmar

//==============================================================================
HiddenLayer::HiddenLayer (juce::Component& parent, juce::Rectangle<int> bounds)
{
    setAlwaysOnTop (true);
    // The layer itself lets clicks through to the components below, while the menus inside it
    // still receive theirs.
    setInterceptsMouseClicks (false, true);
    setVisible (true);
    setBounds (bounds);
    // Adding a child this way leaves its visibility alone, hence the setVisible above, and -1 puts
    // the layer in front of its siblings. The parent only refers to the layer and does not delete
    // it.
    parent.addChildComponent (this, -1);
}

HiddenLayer::~HiddenLayer()
{
    // Children that outlive the layer would otherwise keep calling a listener that no longer
    // exists.
    for (auto* c : watched)
        c->removeComponentListener (this);
}

void HiddenLayer::childrenChanged()
{
    for (auto* child : getChildren())
    {
        // JUCE also calls this when a child is removed or reordered, so known children have to be
        // skipped. An entry added twice would remain after componentBeingDeleted removed the
        // first, and the layer would never be deleted.
        if (! watched.contains (child))
        {
            watched.add (child);
            child->addComponentListener (this);
        }
    }
}

void HiddenLayer::componentBeingDeleted (juce::Component& component)
{
    watched.removeFirstMatchingValue (&component);

    // With a menu and a submenu in the layer, it stays until both are gone. The deletion is
    // deferred because this runs inside the destructor of the child, which still has to detach
    // itself from the layer.
    if (watched.isEmpty())
        quelmar::deleteComponentAsync (this);
}
