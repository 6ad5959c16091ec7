/*
 * Pins down what the toolkit's look and feel chooses, measures and draws, from typefaces, colours
 * and version text to dialog headers, outlines, titles and stretched images. It also covers the
 * options that keep a popup menu inside a host component. Drawing tests go through paint(), which
 * runs a painter on a transparent image, and then read single pixels or ask isBlank() about an
 * area. Popup tests use PopupHost, which puts a window on the desktop and, on its way out,
 * dismisses the menus and waits for the modal components to go.
 */
#include "tests/common/TestSupport.h"
#include "tests/ui/toolkit/SnapshotSupport.h"
#include "ui/toolkit/lookandfeel/KvoxLookAndFeel.h"
#include "ui/toolkit/lookandfeel/WidgetLookAndFeels.h"
#include "ui/toolkit/widgets/ImageFrames.h"

#include <gtest/gtest.h>

#include <regex>

using velorin::test::pixelIs;
using velorin::test::pumpMessagesUntil;

namespace
{
// The image starts fully transparent, so a pixel with an alpha of 0 is one the painter left alone.
// juce::Image is a shared handle, and returning it copies no pixels.
juce::Image paint (int w, int h, const std::function<void (juce::Graphics&)>& painter)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    painter (g);
    return image;
}

// Only alpha counts: a white pixel makes an image non-blank, and an image without pixels is blank.
bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// The Debian Roboto files name their styles like this; the embedded faces keep those names.
juce::String styleOf (const juce::Typeface::Ptr& typeface)
{
    // A missing typeface gives a text that matches no style, so the comparison fails with a
    // readable message instead of a crash.
    return typeface != nullptr ? typeface->getStyle() : juce::String ("<none>");
}
} // namespace

TEST (KvoxLookAndFeel, TypefacesAreChosenByStyleIgnoringCase)
{
    quelmar::kvoxLookAndFeel look;

    struct Case
    {
        const char* name;
        const char* style;
        const char* chosen;
    };

    // Case is ignored, but the whole style has to match: "Bold Italic" is not taken for "Bold" and
    // falls back to "Regular", as "Italic" does. JUCE's placeholder name for the default
    // sans-serif font is served from the same faces.
    const Case cases[] = {
        { "Roboto", "BOLD", "Bold" },       { "Roboto", "bold", "Bold" },           { "Roboto", "Thin", "Thin" },
        { "Roboto", "light", "Light" },     { "Roboto", "Medium", "Medium" },       { "Roboto", "Bold Italic", "Regular" },
        { "Roboto", "Italic", "Regular" },  { "<Sans-Serif>", "Light", "Light" },
    };

    for (const auto& c : cases)
    {
        const auto typeface = look.getTypefaceForFont (juce::Font (c.name, c.style, 12.0f));
        EXPECT_EQ (styleOf (typeface), c.chosen) << c.name << " / " << c.style;
        EXPECT_EQ (typeface->getName(), "Roboto");
    }

    // Other families go to the framework: never one of the embedded faces.
    const auto arial = look.getTypefaceForFont (juce::Font ("Arial", "Bold", 12.0f));
    for (const auto* style : { "Regular", "Bold" })
        EXPECT_NE (arial.get(), look.getTypefaceForFont (juce::Font ("Roboto", style, 12.0f)).get());
}

TEST (RobotoTypefaceLookAndFeel, StylesMustMatchExactly)
{
    quelmar::RobotoTypefaceLookAndFeel look;

    // Here the styles are matched in lower case only: "bold" finds the bold face, while "Bold"
    // falls back to "Regular". The look and feel tested above gives "Bold" for both.
    const std::pair<const char*, const char*> cases[] = {
        { "bold", "Bold" }, { "Bold", "Regular" }, { "thin", "Thin" }, { "Light", "Regular" }, { "medium", "Medium" },
    };

    for (const auto& [style, chosen] : cases)
        EXPECT_EQ (styleOf (look.getTypefaceForFont (juce::Font ("Roboto", style, 12.0f))), chosen) << style;

    EXPECT_EQ (styleOf (look.getTypefaceForFont (juce::Font ("<Sans-Serif>", "light", 12.0f))), "Light");
    EXPECT_NE (look.getTypefaceForFont (juce::Font ("Arial", "bold", 12.0f)), nullptr);

    {
        // The argument makes the object the default look and feel for as long as it lives, hence
        // the inner scope.
        quelmar::RobotoTypefaceLookAndFeel defaultLook (true);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &defaultLook);
    }
    // look was built without that argument, so it must not have become the default when
    // defaultLook went away. If the default is of another type the cast gives null, which passes
    // as well.
    EXPECT_NE (dynamic_cast<quelmar::RobotoTypefaceLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), &look)
        << "a default look-and-feel going away hands the role back";
}

TEST (KvoxLookAndFeel, ColourTable)
{
    quelmar::kvoxLookAndFeel look;

    // The ids are written as numbers, and the checks below the loop tie four of them to JUCE's
    // names. 0x00000000 and 0x00FFFFFF are both invisible but compare as different colours, so the
    // table tells them apart.
    const std::pair<int, juce::uint32> table[] = {
        { 0xFEE, 0xFF363636 },     { 0x1000B00, 0xFF363636 }, { 0x1000280, 0x00000000 }, { 0x1000283, 0x00000000 },
        { 0x1000281, 0xFFA5D2FF }, { 0x1000282, 0x00FFFFFF }, { 0x1000285, 0x00FFFFFF }, { 0x1000284, 0xFFA5D2FF },
        { 0x1000700, 0x00000000 }, { 0x1000200, 0x00000000 }, { 0x1000205, 0x00FFFFFF }, { 0x1000206, 0x00FFFFFF },
    };

    for (const auto& [id, argb] : table)
    {
        // Asked separately because findColour returns a colour for an unset id too.
        EXPECT_TRUE (look.isColourSpecified (id)) << std::hex << id;
        EXPECT_EQ (look.findColour (id), juce::Colour (argb)) << std::hex << id;
    }

    EXPECT_EQ (juce::ComboBox::backgroundColourId, 0x1000B00);
    EXPECT_EQ (juce::Label::textColourId, 0x1000281);
    EXPECT_EQ (juce::PopupMenu::backgroundColourId, 0x1000700);
    EXPECT_EQ (juce::TextEditor::focusedOutlineColourId, 0x1000206);
}

TEST (KvoxLookAndFeel, VersionTextIsOurBuildsAndBuiltOnce)
{
    quelmar::kvoxLookAndFeel look;
    const auto& layout = look.getVersionTextLayout();
    // The same address twice: the layout is kept by the look and feel and not built again for each
    // call.
    EXPECT_EQ (&layout, &look.getVersionTextLayout());
    ASSERT_EQ (layout.getNumLines(), 2);

    for (int i = 0; i < layout.getNumLines(); ++i)
        for (auto* run : layout.getLine (i).runs)
        {
            EXPECT_NEAR (run->font.getHeight(), 11.0f, 0.001f);
            EXPECT_EQ (run->colour, juce::Colour (0xFF9C9C9C));
            EXPECT_EQ (run->font.getTypefaceStyle(), "Medium");
        }

    // The numbers are the CMake project's; the revision is the 7-digit one of the configured tree.
    const auto text = quelmar::kvoxLookAndFeel::getVersionText().toStdString();
    // The version goes into a regular expression, where a bare dot would match any character;
    // 3.0.0 becomes 3\.0\.0.
    const auto version = juce::String (VELORIN_TEST_PROJECT_VERSION).replace (".", "\\.");
    const std::regex pattern (("^Version: " + version + " \\(([0-9a-f]{7}|unknown)\\) - x64\nDate: \\d\\d-\\d\\d-\\d{4}$").toStdString());
    EXPECT_TRUE (std::regex_match (text, pattern)) << text;
    // The pattern checks only the shape of the date; this checks the day itself.
    EXPECT_TRUE (text.find (juce::Time::getCompilationDate().formatted ("%d-%m-%Y").toStdString()) != std::string::npos);
}

TEST (KvoxLookAndFeel, DialogHeaderCentresTheShorterOfIconAndText)
{
    quelmar::kvoxLookAndFeel look;
    juce::Component dialog;
    dialog.setSize (300, 200);

    // Font height and number of lines together set how tall the text is, which decides whether the
    // text or the icon gets moved.
    const auto header = [] (float height, int lines) {
        juce::AttributedString text;
        juce::StringArray parts;
        for (int i = 0; i < lines; ++i)
            parts.add ("Header");
        text.append (parts.joinIntoString ("\n"), juce::Font (height));
        return text;
    };

    juce::Image image (juce::Image::ARGB, 300, 200, true);
    juce::Graphics g (image);

    // No icon: the text starts at the left margin, 20 pixels in.
    const auto plain = look.drawDialogHeader (g, dialog, 3, header (14.0f, 1));
    EXPECT_FLOAT_EQ (plain.getX(), 20.0f);
    EXPECT_FLOAT_EQ (plain.getY(), 10.0f);
    EXPECT_FLOAT_EQ (plain.getWidth(), 260.0f);

    // A text taller than the 24-pixel icon starts at the top; the icon moves down instead.
    const auto tall = look.drawDialogHeader (g, dialog, 0, header (20.0f, 3));
    EXPECT_FLOAT_EQ (tall.getX(), 44.0f);
    EXPECT_FLOAT_EQ (tall.getY(), 10.0f);
    EXPECT_FLOAT_EQ (tall.getWidth(), 236.0f);
    EXPECT_GT (tall.getHeight(), 24.0f);

    // A short text is centred against the icon.
    const auto shortText = look.drawDialogHeader (g, dialog, 1, header (10.0f, 1));
    EXPECT_FLOAT_EQ (shortText.getX(), 48.0f) << "the warning icon is 28 pixels wide at half size";
    // Half the icon's height is 12. A text 10 high, for example, would move down by 12 - 5 = 7
    // from the top margin of 10.
    EXPECT_FLOAT_EQ (shortText.getY(), 10.0f + (float) juce::roundToInt (12.0f - shortText.getHeight() / 2.0f));

    // Icons are stored at twice the size they are drawn at, so 48 pixels here are the 24 of the
    // header.
    EXPECT_EQ (look.getDialogIcon (2).getBounds(), juce::Rectangle<int> (0, 0, 48, 48));
    // A kind without an icon gives an invalid image, and callers have to cope with that.
    EXPECT_FALSE (look.getDialogIcon (5).isValid());
    // The title area keeps 3 pixels between icon and text: 20 + 28 + 3 = 51, and 300 - 20 - 51 =
    // 229. Without an icon the same sum gives 23 and 257.
    EXPECT_EQ (look.getDialogTitleArea (dialog, 1), juce::Rectangle<int> (51, 10, 229, 180));
    EXPECT_EQ (look.getDialogTitleArea (dialog, 7), juce::Rectangle<int> (23, 10, 257, 180));
    EXPECT_EQ (quelmar::getHalfSizeBounds (look.getDialogIcon (1)), juce::Rectangle<float> (0.0f, 0.0f, 28.0f, 24.0f));
}

TEST (KvoxLookAndFeel, OutlinesPanelsAndShadowsByPixel)
{
    juce::Component widget;
    widget.setSize (40, 20);

    struct Case
    {
        bool highlighted, down;
        juce::uint32 outline;
    };

    // Being pressed wins over being highlighted, so the last two cases share a colour.
    const Case cases[] = { { false, false, 0xFF666666 }, { true, false, 0xFFA5A5A5 }, { false, true, 0xFFF1F1F1 }, { true, true, 0xFFF1F1F1 } };

    for (const auto& c : cases)
    {
        const auto image = paint (40, 20, [&] (juce::Graphics& g) { quelmar::drawRoundedOutline (g, widget, c.highlighted, c.down); });
        EXPECT_TRUE (pixelIs (image, 20, 0, juce::Colour (c.outline), 2));
        EXPECT_TRUE (pixelIs (image, 0, 10, juce::Colour (c.outline), 2));
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "corner size 4 leaves the corner pixel out";
        // The two flags come in the opposite order to drawRoundedOutline: down first, then
        // highlighted.
        EXPECT_EQ (quelmar::getOutlineColour (c.down, c.highlighted), juce::Colour (c.outline));
    }

    const auto panel = paint (60, 40, [] (juce::Graphics& g) { quelmar::fillPanelBackground (g, 60, 40); });
    EXPECT_TRUE (pixelIs (panel, 30, 20, juce::Colour (0xFF333333)));
    EXPECT_EQ (panel.getPixelAt (0, 0).getAlpha(), 0);

    // The inner shadow darkens a field under its top edge and along its sides, never the middle.
    const auto field = paint (60, 40, [] (juce::Graphics& g) {
        // White first, so that any darkening shows as a red value below 255.
        g.fillAll (juce::Colours::white);
        quelmar::drawInnerShadow (g, { 1.0f, 1.0f, 58.0f, 38.0f }, 4.0f);
    });
    // The field covers x 1 to 59 and y 1 to 39, so these three points lie just inside the top,
    // left and right edges. The top has the stricter limit, as the shadow is strongest there.
    EXPECT_LT (field.getPixelAt (30, 2).getRed(), 200);
    EXPECT_LT (field.getPixelAt (2, 20).getRed(), 250);
    EXPECT_LT (field.getPixelAt (57, 20).getRed(), 250);
    EXPECT_TRUE (pixelIs (field, 30, 30, juce::Colours::white));
}

TEST (KvoxLookAndFeel, PopupItemsAndComboText)
{
    quelmar::kvoxLookAndFeel look;

    // A 0 x 0 item shows nothing, not even a separator.
    for (bool separator : { false, true })
    {
        const auto image = paint (20, 20, [&] (juce::Graphics& g) {
            look.drawPopupMenuItem (g, { 5, 5, 0, 0 }, separator, true, true, false, false, "Text", {}, nullptr, nullptr);
        });
        EXPECT_TRUE (isBlank (image));
    }

    // Checks only that something is drawn, which does not depend on how the font is rendered.
    const auto item = paint (100, 24, [&] (juce::Graphics& g) {
        look.drawPopupMenuItem (g, { 0, 0, 100, 24 }, false, true, false, false, false, "Item", {}, nullptr, nullptr);
    });
    EXPECT_FALSE (isBlank (item));

    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.setSize (100, 20);
    // The combo box gets its text label from the look and feel and holds it as its first child, so
    // it is there once the look has been set.
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    // Of the 100 x 20 box, 15 pixels stay free at the right and 1 at the top.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (0, 1, 85, 19));
    EXPECT_NEAR (label->getFont().getHeight(), 16.0f, 0.001f);
    EXPECT_EQ (label->getBorderSize(), juce::BorderSize<int> (0));
    box.setLookAndFeel (nullptr);
}

TEST (KvoxLookAndFeel, InformationPageBackground)
{
    quelmar::kvoxLookAndFeel look;

    juce::AttributedString headerText;
    headerText.append ("Header", juce::Font (16.0f), juce::Colours::white);
    juce::TextLayout header;
    header.createLayout (headerText, 500.0f);

    quelmar::UnityBackgroundComponent page (header);
    EXPECT_GT (page.getFooterLayout().getHeight(), 20.0f);
    // The page keeps the header it is given; a copy with the same height is enough here.
    EXPECT_NEAR (page.getHeader().getHeight(), header.getHeight(), 0.001f);

    // Smaller than the margins: nothing shows.
    page.setSize (59, 39);
    EXPECT_TRUE (isBlank (paint (59, 39, [&] (juce::Graphics& g) { look.drawUnityBackground (g, page, true); })));

    page.setSize (400, 300);
    // The header image is fully transparent, so it adds no pixels that the checks below could
    // find.
    look.setHeaderImages (juce::Array<juce::Image> { juce::Image (juce::Image::ARGB, 80, 40, true) });
    const auto full = paint (400, 300, [&] (juce::Graphics& g) { look.drawUnityBackground (g, page, true); });

    // The logo's orange bubbles sit at the right margin, one text line above the bottom margin.
    bool orange = false;
    // The searched area is 101 x 41 pixels, x 269 to 369 and y 225 to 265. One pixel with much red
    // and little blue is enough; white or grey text cannot pass, because its blue is as high as
    // its red.
    for (int y = 300 - 20 - 14 - 41; y < 300 - 20 - 14; ++y)
        for (int x = 400 - 30 - 101; x < 400 - 30; ++x)
            orange = orange || (full.getPixelAt (x, y).getRed() > 200 && full.getPixelAt (x, y).getBlue() < 60);
    EXPECT_TRUE (orange);
    // Between the side margins, from y 75 to 99.
    EXPECT_FALSE (isBlank (full.getClippedImage ({ 30, 75, 340, 25 }))) << "the version line";
    EXPECT_TRUE (isBlank (full.getClippedImage ({ 0, 0, 30, 300 }))) << "the left margin stays free";
}

TEST (KvoxLookAndFeel, TwoPartTitleSplitsAtTheFirstCapital)
{
    struct Case
    {
        const char* second;
        int runs;
        juce::uint32 lastColour;
    };

    // The first text (bright) plus the second's lower-case start (light face) and its rest.
    const Case cases[] = { { "proPlayer", 3, 0xFF9C9C9C }, { "Player", 2, 0xFF9C9C9C }, { "player", 2, 0xFF9C9C9C } };

    for (const auto& c : cases)
    {
        const auto layout = quelmar::createTwoPartTitleLayout ("Velorin", c.second);
        // Has to hold before getLine (0) is used.
        ASSERT_EQ (layout.getNumLines(), 1) << c.second;
        const auto& runs = layout.getLine (0).runs;
        ASSERT_EQ (runs.size(), c.runs) << c.second;
        EXPECT_EQ (runs.getFirst()->colour, juce::Colour (0xFFF1F1F1));
        EXPECT_EQ (runs.getFirst()->font.getTypefaceStyle(), "Medium");
        EXPECT_EQ (runs.getLast()->colour, juce::Colour (c.lastColour));
        EXPECT_NEAR (runs.getFirst()->font.getHeight(), 17.0f, 0.001f);
    }

    // All cases end in the same colour, so the style of the middle run is what proves the split.
    const auto split = quelmar::createTwoPartTitleLayout ("Velorin", "proPlayer");
    EXPECT_EQ (split.getLine (0).runs[1]->font.getTypefaceStyle(), "Light");
    // "Velorin" fills 0 to 6, and "pro" with its space takes the next four characters, 7 to 10;
    // the end of a Range is not included.
    EXPECT_EQ (split.getLine (0).runs[1]->stringRange, juce::Range<int> (7, 11)) << "\"pro \" with its space";
}

namespace
{
// A window with a component inside it to open menus from. The host has to be on the desktop, since
// a popup without an explicit parent is placed by the target's window.
struct PopupHost
{
    PopupHost()
    {
        host.setBounds (100, 100, 400, 300);
        host.addToDesktop (0);
        host.setVisible (true);
        host.addAndMakeVisible (target);
    }

    ~PopupHost()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        // Dismissed menus finish through messages, so the loop has to run before host and target
        // are destroyed.
        pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    }

    // Finds the first layer among the host's direct children, or null if no menu has been confined
    // there or the layer has already gone.
    HiddenLayer* findLayer() const
    {
        for (auto* child : host.getChildren())
            if (auto* layer = dynamic_cast<HiddenLayer*> (child))
                return layer;
        return nullptr;
    }

    juce::Component host, target;
};
} // namespace

TEST (ConfinedPopupMenus, DirectionAndLayerFollowTheRoomAroundTheTarget)
{
    struct Case
    {
        juce::Rectangle<int> target;
        bool upwards;
        juce::Rectangle<int> layer; // before the menu border is added
    };

    // Upwards, the layer runs from the host's top to the target's bottom: 250 + 20 = 270.
    // Downwards, it starts at the target's bottom and fills the rest: 20 + 20 = 40 and 300 - 40 =
    // 260. In the last case the target's centre is 140 + 10 = 150, exactly half of 300, and the
    // menu still opens downwards.
    const Case cases[] = {
        { { 10, 250, 100, 20 }, true, { 0, 0, 400, 270 } },  // lower half, little room below
        { { 10, 20, 100, 20 }, false, { 0, 40, 400, 260 } },  // upper half, room below
        { { 10, 140, 100, 20 }, false, { 0, 160, 400, 140 } }, // centre: counts as the upper half
    };

    for (const auto& c : cases)
    {
        PopupHost fixture;
        fixture.target.setBounds (c.target);
        const auto border = fixture.target.getLookAndFeel().getPopupMenuBorderSize();

        const auto options = quelmar::createConfinedPopupMenuOptions (juce::PopupMenu::Options(), &fixture.target, { &fixture.host, true });
        EXPECT_EQ (options.getPreferredPopupDirection() == juce::PopupMenu::Options::PopupDirection::upwards, c.upwards);

        auto* layer = fixture.findLayer();
        ASSERT_NE (layer, nullptr);
        EXPECT_EQ (options.getParentComponent(), layer);
        // The layer is larger than the room by the border on every side, so it may reach past the
        // host's edges.
        EXPECT_EQ (layer->getBounds(), c.layer.expanded (border));
        EXPECT_TRUE (layer->isAlwaysOnTop());
        EXPECT_EQ (fixture.host.getIndexOfChildComponent (layer), fixture.host.getNumChildComponents() - 1);

        // Both start with the opposite of what is expected, so values that are never written fail
        // the test.
        bool interceptsSelf = true, interceptsChildren = false;
        layer->getInterceptsMouseClicks (interceptsSelf, interceptsChildren);
        // A click beside the menu goes through the layer to the components below it, while the
        // menus inside still receive theirs.
        EXPECT_FALSE (interceptsSelf);
        EXPECT_TRUE (interceptsChildren);
        // A layer deletes itself after its last menu; without one it would stay in the host.
        delete layer; // no menu was opened in it
    }

    // Without confinement the host is the parent; without a host the target's window is.
    PopupHost fixture;
    fixture.target.setBounds (10, 20, 100, 20);
    EXPECT_EQ (quelmar::createConfinedPopupMenuOptions ({}, &fixture.target, { &fixture.host, false }).getParentComponent(), &fixture.host);
    EXPECT_EQ (quelmar::createConfinedPopupMenuOptions ({}, &fixture.target, {}).getParentComponent(), &fixture.host);
    // Neither of the two calls above may have made a layer.
    EXPECT_EQ (fixture.findLayer(), nullptr);
}

TEST (ConfinedPopupMenus, LayerDeletesItselfWhenItsLastMenuIsGone)
{
    PopupHost fixture;
    fixture.target.setBounds (10, 250, 100, 20);
    const auto options = quelmar::createConfinedPopupMenuOptions (juce::PopupMenu::Options().withTargetComponent (&fixture.target),
                                                                  &fixture.target, { &fixture.host, true });
    // A plain pointer would dangle once the layer deletes itself; this one turns null and can be
    // waited on.
    juce::Component::SafePointer<juce::Component> layer (fixture.findLayer());
    ASSERT_NE (layer, nullptr);

    juce::PopupMenu menu;
    menu.addItem (1, "One");
    menu.addItem (2, "Two");
    menu.showMenuAsync (options);

    // The menu opens asynchronously, and its window becomes the layer's only child.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return layer != nullptr && layer->getNumChildComponents() == 1; }));
    auto* window = layer->getChildComponent (0);
    EXPECT_EQ (window->getName(), "menu");
    EXPECT_LE (window->getBottom(), layer->getHeight()) << "the menu opens upwards inside the layer";

    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return layer == nullptr; }));
}

TEST (KvoxLookAndFeel, ThreePartImageStretchesTheMiddleAndTintsByTheColour)
{
    const auto solid = [] (int w, juce::Colour c) {
        juce::Image image (juce::Image::ARGB, w, 10, true);
        image.clear (image.getBounds(), c);
        return image;
    };
    // Three different widths and colours, so a swapped part or a wrong scale shows up at the
    // sampled points.
    const auto left = solid (4, juce::Colours::red), middle = solid (2, juce::Colours::lime), right = solid (6, juce::Colours::blue);

    struct Case
    {
        juce::uint32 colour;
        juce::uint32 atLeft, atMiddle, atRight;
    };

    // Transparent: the pictures as they are; opaque: only the tint; in between: the tint over them.
    const Case cases[] = {
        { 0x00000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF },
        { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF },
        { 0x80FFFFFF, 0xFFFF7F7F, 0xFF7FFF7F, 0xFF7F7FFF },
    };

    for (const auto& c : cases)
    {
        // With scale 2 the ends are 8 and 12 wide; the middle fills 8 .. 28.
        const auto image = paint (40, 10, [&] (juce::Graphics& g) {
            quelmar::drawThreePartImage (g, left, middle, right, { 0.0f, 0.0f, 40.0f, 10.0f }, 2.0f, juce::Colour (c.colour));
        });
        // Points that depend on the scale: at scale 1 the left part would end at 4 and the right
        // one start at 34, so x = 6 and x = 30 would both show the middle.
        EXPECT_TRUE (pixelIs (image, 6, 5, juce::Colour (c.atLeft), 2));
        EXPECT_TRUE (pixelIs (image, 18, 5, juce::Colour (c.atMiddle), 2));
        EXPECT_TRUE (pixelIs (image, 30, 5, juce::Colour (c.atRight), 2));
    }

    // A null middle image is skipped and the ends stay in place. At scale 1 they cover 0 to 4 and
    // 34 to 40, so x = 20 lies in the empty gap.
    const auto noMiddle = paint (40, 10, [&] (juce::Graphics& g) {
        quelmar::drawThreePartImage (g, left, {}, right, { 0.0f, 0.0f, 40.0f, 10.0f }, 1.0f, juce::Colour (0x00000000));
    });
    EXPECT_EQ (noMiddle.getPixelAt (20, 5).getAlpha(), 0);
}
