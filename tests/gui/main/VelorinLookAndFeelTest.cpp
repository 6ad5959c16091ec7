/*
 * Checks the look-and-feel classes by calling their drawing and measuring methods directly,
 * without laying out a real interface. A typical test draws into a transparent software image and
 * compares exact ARGB pixels; others compare fonts, bounds and factory results with values worked
 * out by hand. Typefaces live in slots shared by the whole process, and the last test shows that
 * destroying a look replaces them, so a typeface pointer taken before a look dies does not match
 * one taken afterwards. The window manager's atoms are made during static initialisation, ahead of
 * the one test that opens a real window.
 */
#include "gui/main/VelorinLookAndFeel.h"
#include "settings/LegibleText.h"
#include "ui/assets/VelorinFonts.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
// The image is cleared on creation, so a pixel that nothing painted reads as 0 and tests can prove
// that an area was left alone. The software image type keeps the result apart from the platform's
// native image format, which matters because colours are compared exactly.
juce::Image canvas (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

// JUCE returns transparent for a position outside the image, so a coordinate in a check for 0 has
// to lie within the canvas to mean anything.
juce::uint32 argb (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

/** The framework only looks these atoms up, once, when it first opens the display; a private X
    server without a window manager has none of them yet, and a window's set-up would then fail on
    atom 0. So they are made before the framework starts (static initialisation). */
void makeWindowManagerAtoms()
{
    // A null name takes the server from the DISPLAY variable. Without a server this stays null and
    // the function does nothing, so tests that need no display can still run.
    static Display* keptOpen = XOpenDisplay (nullptr);

    if (auto* display = keptOpen)
    {
        // atexit takes a plain function pointer, so the lambda may capture nothing; it can reach
        // the connection only because keptOpen is static.
        std::atexit ([] { XCloseDisplay (keptOpen); });

        // False stands for only_if_exists: the server creates a missing atom instead of answering
        // None. XInternAtom waits for the server's reply, so the names exist by the end of the
        // loop and no flush is needed.
        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, name, False);

        // The connection stays open to the end of the run: an X server resets (and forgets the
        // atoms) when its last client goes.
    }
}

// The comma expression runs the function for its effect and then yields true, so the value says
// that the attempt was made, not that a display was found.
const bool windowManagerAtomsMade = (makeWindowManagerAtoms(), true);

// One exact match is enough. Blended edge pixels do not count, so a shape or text must cover at
// least one pixel completely for its colour to be found.
bool hasColour (const juce::Image& image, juce::uint32 colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (argb (image, x, y) == colour)
                return true;

    return false;
}
} // namespace

TEST (VelorinLookAndFeel, ColourTable)
{
    VelorinLookAndFeel lf;
    // The first number is the colour id and the second the ARGB value with alpha in the top byte:
    // 0x80292a2b is about half transparent, 0x00000000 draws nothing.
    const std::pair<int, juce::uint32> table[] = {
        { 0x1000281, 0xffffffff }, { 0x1000102, 0xffffffff }, { 0x1000103, 0xffff5c00 }, { 0x1000101, 0xff222324 },
        { 0x1000100, 0xff222324 }, { 0x1000201, 0xffb9b9a4 }, { 0x1000203, 0xff000000 }, { 0x1000206, 0x80292a2b },
        { 0x1000B00, 0xff222324 }, { 0x1000E00, 0xffbfbbb0 }, { 0x1000D00, 0xffbfbbb0 }, { 0x1000C00, 0x00000000 },
        { 0x1000700, 0xff0d0d0d }, { 0x1000600, 0xffbfbbb0 }, { 0x1000900, 0xffbfbbb0 }, { 0x1000800, 0xff0d0d0d },
        { 0x1002810, 0x00000000 }, { 0x1002800, 0xff222324 }, { 0x1002820, 0xffff5c00 }, { 0x1000300, 0xff292a2b },
        { 0x1000400, 0xff666667 }, { 0x1001800, 0xff292a2b }, { 0x1001810, 0xffffffff }, { 0x1001820, 0xff0d0d0d },
        { 0x1001A00, 0xffff5c00 }, { 0x1001900, 0xff0d0d0d }, { 0x1005815, 0xffffffff }, { 0x1005813, 0xffbfbbb0 },
        { 0x1005800, 0xff000000 }, { 0x1001C00, 0xffbfbbb0 }, { 0x1001B00, 0xff191919 }, { 0x1001C10, 0xffff5c00 },
    };

    for (const auto& [id, colour] : table)
        EXPECT_EQ (lf.findColour (id).getARGB(), colour) << juce::String::toHexString (id);

    // The odd text colour 0xff123456 occurs nowhere else in the table, so finding it under both
    // the label's and the combo box's text id shows that the constructor argument reaches both. A
    // null modifier is accepted here.
    ComboBoxLookAndFeel combo ("size", juce::Colour (0xff123456), nullptr, {});
    const std::pair<int, juce::uint32> comboColours[] = {
        { juce::PopupMenu::backgroundColourId, 0xff191919 }, { juce::Label::backgroundColourId, 0xff222324 },
        { juce::Label::textColourId, 0xff123456 },           { juce::ComboBox::textColourId, 0xff123456 },
        { juce::ComboBox::backgroundColourId, 0xff222324 },  { juce::ComboBox::arrowColourId, 0xffbfbbb0 },
        { juce::ComboBox::buttonColourId, 0xffbfbbb0 },      { juce::ComboBox::outlineColourId, 0x00000000 },
    };

    for (const auto& [id, colour] : comboColours)
        EXPECT_EQ (combo.findColour (id).getARGB(), colour) << juce::String::toHexString (id);
}

TEST (VelorinLookAndFeel, TypefacesByStyleAndFonts)
{
    VelorinLookAndFeel lf;
    // The style name alone decides. "SemiBold" and "Bold Italic" both give the bold face, italic
    // by itself has no effect, and case counts: "Medium" gives the medium face but "medium" falls
    // back to regular. The table holds getters rather than typefaces, so the slot is read at the
    // moment of comparison.
    const std::pair<const char*, juce::Typeface::Ptr (*)()> styles[] = {
        { "Bold", getBoldTypeface },       { "Bold Italic", getBoldTypeface }, { "SemiBold", getBoldTypeface },
        { "Medium", getMediumTypeface },   { "medium", getRegularTypeface },   { "Regular", getRegularTypeface },
        { "Italic", getRegularTypeface },
    };

    for (const auto& [style, slot] : styles)
        EXPECT_EQ (lf.getTypefaceForFont (juce::Font ("Any Family", style, 12.0f)), slot()) << style;

    // The menu font's height, raised to the legible height where lower.
    for (const float height : { 12.0f, 24.0f })
    {
        lf.menuFontHeight = height;
        EXPECT_EQ (lf.getPopupMenuFont().getTypefacePtr(), getBoldTypeface());
        EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), std::max (height, legibleHeightOfFont (getBoldFont (height)))) << height;
    }
    lf.menuFontHeight = 18.0f;

    juce::MenuBarComponent bar;
    bar.setSize (200, 30);
    // The font takes 0.67 of the bar's height, here 20.1 px of 30.
    EXPECT_FLOAT_EQ (lf.getMenuBarFont (bar, 0, "File").getHeight(), 30.0f * 0.67f);
    EXPECT_EQ (lf.getMenuBarFont (bar, 0, "File").getTypefacePtr(), getBoldTypeface());

    juce::Label label;
    label.setSize (100, 30);
    // The border is given as top, left, bottom, right. The label's font fills what is left of the
    // height: 30 - 4 - 6 = 20.
    label.setBorderSize ({ 4, 2, 6, 2 });
    EXPECT_EQ (lf.getLabelFont (label).getHeight(), 20.0f);
    EXPECT_EQ (lf.getLabelFont (label).getTypefacePtr(), getMediumTypeface());

    // The look asks this replaceable function where it runs, so one process can test both answers.
    // A standalone program gets the plain message font, a plug-in a bold one.
    lf.isStandaloneProgram = [] { return true; };
    // The framework's 16 and 17 px, raised to legible capitals.
    EXPECT_FLOAT_EQ (lf.getAlertWindowMessageFont().getHeight(), std::max (16.0f, legibleHeightOfFont (getRegularFont2 (16.0f))));
    EXPECT_FLOAT_EQ (lf.getAlertWindowTitleFont().getHeight(), std::max (17.0f, legibleHeightOfFont (getBoldFont (17.0f))));
    EXPECT_EQ (lf.getAlertWindowTitleFont().getTypefacePtr(), getBoldTypeface());
    EXPECT_FALSE (lf.getAlertWindowMessageFont().isBold());
    lf.isStandaloneProgram = [] { return false; };
    EXPECT_TRUE (lf.getAlertWindowMessageFont().isBold());
    // In the plug-in case the font carries only a bold style, so the typeface is found by passing
    // it through getTypefaceForFont, the same mapping as in the style table above.
    EXPECT_EQ (lf.getTypefaceForFont (lf.getAlertWindowMessageFont()), getBoldTypeface());
}

TEST (VelorinLookAndFeel, ScrollbarGripLines)
{
    VelorinLookAndFeel lf;
    EXPECT_EQ (lf.getDefaultScrollbarWidth(), 10);
    juce::ScrollBar bar (true);
    bar.setLookAndFeel (&lf);
    EXPECT_EQ (lf.getScrollbarButtonSize (bar), 0);

    // Each pair is a thumb length and the number of grip lines expected for it. The count is even,
    // is 0 for a one-pixel thumb and goes no higher than 10, however long the thumb gets.
    const std::pair<int, int> cases[] = { { 1, 0 }, { 3, 2 }, { 5, 2 }, { 19, 10 }, { 40, 10 } };

    for (const auto& [thumb, expectedLines] : cases)
    {
        auto image = canvas (10, 100);
        juce::Graphics g (image);
        lf.drawScrollbar (g, bar, 0, 0, 10, 100, true, 30, thumb, false, false);

        std::vector<int> rows;

        // Walks down column 5, the middle of the 10 px wide bar, and collects the rows in the
        // light line colour. The rows come out in ascending order, which the spacing check below
        // relies on.
        for (int y = 0; y < 100; ++y)
            if (argb (image, 5, y) == 0xff919192)
                rows.push_back (y);

        EXPECT_EQ ((int) rows.size(), expectedLines) << thumb;
        // Row 10 lies well above the thumb, which starts at 30, so it must show the bar's
        // background.
        EXPECT_EQ (argb (image, 5, 10), 0xff292a2bu);

        for (size_t i = 1; i < rows.size(); ++i)
            EXPECT_EQ (rows[i] - rows[i - 1], 2);

        if (! rows.empty())
        {
            EXPECT_EQ (argb (image, 5, rows[0] + 1), 0xff666667u);
            // Lines are two rows apart, so n lines take 2n rows and start n rows above the thumb's
            // middle. For a thumb of 40 the middle is 30 + 20 = 50, and ten lines run from row 40
            // to row 58.
            EXPECT_EQ (rows.front(), 30 + thumb / 2 - expectedLines) << thumb; // centred on the thumb
        }
    }

    // The bar does not own its look, so the link is cut while both still exist.
    bar.setLookAndFeel (nullptr);
}

TEST (VelorinLookAndFeel, PopupMenuItems)
{
    VelorinLookAndFeel lf;
    const juce::Rectangle<int> area (0, 0, 120, 20);

    // Draws one item on a fresh canvas. The fixed arguments make it inactive, with a submenu and a
    // shortcut text, so that the checks below can show which of these leave no mark. The width
    // narrows only the item's area, not the canvas.
    const auto item = [&] (bool highlighted, bool ticked, bool separator, int width = 120) {
        auto image = canvas (120, 20);
        juce::Graphics g (image);
        lf.drawPopupMenuItem (g, area.withWidth (width), separator, false, highlighted, ticked, true, "Item", "Ctrl+X",
                              nullptr, nullptr);
        return image;
    };

    const auto highlighted = item (true, false, false);
    // A ticked item looks exactly like a highlighted one; there is no separate tick mark to draw.
    EXPECT_TRUE (velorin::test::samePixels (item (false, true, false), highlighted));
    // The highlight is inset by one pixel: the corner stays transparent and the fill begins at (1,
    // 1).
    EXPECT_EQ (argb (highlighted, 0, 0), 0u);
    EXPECT_EQ (argb (highlighted, 1, 1), 0xffbfbbb0u);
    EXPECT_TRUE (hasColour (highlighted, 0xff0d0d0d));

    // Inactive items are not dimmed, and nothing but the text is drawn at the right end.
    const auto plain = item (false, false, false);
    EXPECT_TRUE (hasColour (plain, 0xffbfbbb0));

    // Columns 80 to 119 would hold the shortcut text or a submenu arrow if either were drawn.
    for (int y = 0; y < 20; ++y)
        for (int x = 80; x < 120; ++x)
            EXPECT_EQ (argb (plain, x, y), 0u);

    const auto separator = item (false, false, true);

    // A separator is a single row at half the item's height, 10 of 20, with nothing above or below
    // it.
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ (argb (separator, 60, y), y == 10 ? 0xffbfbbb0u : 0u) << y;

    // With no width to fill, the separator must draw no line at all.
    const auto empty = item (false, false, true, 0);
    EXPECT_FALSE (hasColour (empty, 0xffbfbbb0));

    int width = 0, height = 0;
    // 1.1 font heights high (half that for a separator), the text and a font height wide, in the
    // font as drawn (14 px raised to the legible height).
    const float fontHeight = lf.getPopupMenuFont().getHeight();
    // Makes sure that the raising took place; otherwise the size checks below would pass just as
    // well with the unraised 14 px font.
    EXPECT_GT (fontHeight, 14.0f);
    lf.getIdealPopupMenuItemSize ("Load Userbank", false, 40, width, height);
    EXPECT_EQ (height, (int) (fontHeight * 1.1f));
    EXPECT_EQ (width, (int) (std::ceil (lf.getPopupMenuFont().getStringWidthFloat ("Load Userbank")) + fontHeight));
    lf.getIdealPopupMenuItemSize ({}, true, 40, width, height);
    // The fraction is dropped before halving, and the halving drops one again: a font height of 15
    // would give 16.5, then 16, then 8. The standard height of 40 passed in plays no part in the
    // result.
    EXPECT_EQ (height, (int) (fontHeight * 1.1f) / 2);
}

TEST (VelorinLookAndFeel, TooltipPlacement)
{
    VelorinLookAndFeel lf;
    const juce::Rectangle<int> parent (0, 0, 800, 600);
    // The expected size comes from the same layout call and font height as the look's own, plus 14
    // px of width and 6 px of height as padding, so the test does not depend on exact glyph
    // measures.
    const auto layout = lf.createTooltipLayout ("Shows the loop", juce::Colours::black, lf.menuFontHeight);
    const int w = (int) (layout.getWidth() + 14.0f), h = (int) (layout.getHeight() + 6.0f);

    // Near the top left the tooltip goes to the right of and below the point: 100 + 24 = 124 and
    // 100 + 6 = 106.
    EXPECT_EQ (lf.getTooltipBounds ("Shows the loop", { 100, 100 }, parent), juce::Rectangle<int> (124, 106, w, h));
    // Near the bottom right it changes sides: its right edge ends 12 px left of the point and its
    // bottom edge 6 px above it, so it does not cover the pointer.
    EXPECT_EQ (lf.getTooltipBounds ("Shows the loop", { 700, 500 }, parent),
               juce::Rectangle<int> (700 - w - 12, 500 - h - 6, w, h));

    // Near an edge it stays inside the parent area.
    const auto corner = lf.getTooltipBounds ("Shows the loop", { 2, 598 }, parent);
    EXPECT_TRUE (parent.contains (corner));
    // Sixty repeats cannot fit on one line of the parent, so the text has to wrap, which shows as
    // more than twice the height of the short tooltip.
    EXPECT_GT (lf.getTooltipBounds (juce::String::repeatedString ("long text ", 60), { 10, 10 }, parent).getHeight(),
               2 * h);
}

TEST (VelorinLookAndFeel, WindowButtons)
{
    VelorinLookAndFeel lf;
    // The factory hands over a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<juce::Button> close (lf.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    ASSERT_NE (dynamic_cast<juce::ShapeButton*> (close.get()), nullptr);
    EXPECT_EQ (close->getName(), "close");

    close->setSize (40, 40);
    const auto normal = close->createComponentSnapshot (close->getLocalBounds());
    EXPECT_TRUE (hasColour (normal, 0xffb64100));
    // The state is forced, so no mouse is needed. Only the hovered button is bright orange; the
    // normal and the pressed one share the darker shade.
    close->setState (juce::Button::buttonOver);
    EXPECT_TRUE (hasColour (close->createComponentSnapshot (close->getLocalBounds()), 0xffff5c00));
    close->setState (juce::Button::buttonDown);
    EXPECT_TRUE (hasColour (close->createComponentSnapshot (close->getLocalBounds()), 0xffb64100));

    for (auto [type, name] : { std::pair { juce::DocumentWindow::minimiseButton, "minimise" },
                               std::pair { juce::DocumentWindow::maximiseButton, "maximise" } })
    {
        std::unique_ptr<juce::Button> button (lf.createDocumentWindowButton (type));
        auto* drawable = dynamic_cast<juce::DrawableButton*> (button.get());
        ASSERT_NE (drawable, nullptr);
        EXPECT_EQ (drawable->getName(), name);
        // The fill can be read only if the button's image is a single path. The expected colour is
        // black with alpha 0x4c, about 30 percent.
        auto* path = dynamic_cast<juce::DrawablePath*> (drawable->getNormalImage());
        ASSERT_NE (path, nullptr);
        EXPECT_EQ (path->getFill().colour.getARGB(), 0x4c000000u);
    }

    // JUCE's button types are 1, 2 and 4; for any other value the factory returns null instead of
    // a default button.
    EXPECT_EQ (lf.createDocumentWindowButton (8), nullptr);

    juce::DocumentWindow window ("Title", juce::Colours::black, 0, false);
    // Missing minimise and maximise buttons are passed as null and must be skipped. The close
    // button was 40 by 40 until now, so the call has to resize it as well as move it; its right
    // edge lands at 93, seven pixels short of the title bar's end.
    lf.positionDocumentWindowButtons (window, 0, 0, 100, 20, nullptr, nullptr, close.get(), false);
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (85, 5, 8, 8));
}

TEST (VelorinLookAndFeel, ButtonsAndBoxes)
{
    VelorinLookAndFeel lf;

    // Disabled button text is drawn at half alpha.
    juce::TextButton button ("OK");
    button.setLookAndFeel (&lf);
    button.setSize (80, 30);
    button.setEnabled (false);
    auto image = canvas (80, 30);
    {
        juce::Graphics g (image);
        lf.drawButtonText (g, button, false, false);
    }
    button.setLookAndFeel (nullptr);

    // The strongest pixel is used because the edges of the text are only partly covered. Text at
    // full strength would reach 0xff and fail the upper bound, and missing text would leave 0 and
    // fail the lower one.
    int mostOpaque = 0;

    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
            mostOpaque = juce::jmax (mostOpaque, (int) image.getPixelAt (x, y).getAlpha());

    // Half alpha; where the thin outline stroke overlaps the fill the coverage adds up a little.
    EXPECT_GE (mostOpaque, 0x80);
    EXPECT_LT (mostOpaque, 0x90);

    // Tick box: white brackets, orange x.
    juce::ToggleButton toggle;
    auto tick = canvas (60, 20);
    {
        juce::Graphics g (tick);
        // drawTickBox takes no font, so one is set on the graphics context before the call.
        g.setFont (getBoldFont (18.0f));
        lf.drawTickBox (g, toggle, 5.0f, 0.0f, 20.0f, 20.0f, true, true, false, false);
    }
    EXPECT_TRUE (hasColour (tick, 0xffffffff));
    EXPECT_TRUE (hasColour (tick, 0xffff5c00));

    // The toggle look: "[x] " and the text, no taller than the maximum.
    ToggleButtonLookAndFeel toggleLook (30.0f);
    toggle.setButtonText ("Sync");
    toggle.setToggleState (true, juce::dontSendNotification);
    toggle.setSize (100, 40);
    // The x is expected in orange even though the tick colour is white, while cyan can come only
    // from the text colour set on the button. The two results therefore show which part follows
    // the component's own colours.
    toggle.setColour (juce::ToggleButton::tickColourId, juce::Colours::white);
    toggle.setColour (juce::ToggleButton::textColourId, juce::Colours::cyan);
    auto toggled = canvas (100, 40);
    {
        juce::Graphics g (toggled);
        toggleLook.drawToggleButton (g, toggle, false, false);
    }
    EXPECT_TRUE (hasColour (toggled, 0xffff5c00));
    EXPECT_TRUE (hasColour (toggled, 0xff00ffff));

}

TEST (VelorinLookAndFeel, ComboBoxLook)
{
    // Reports its own destruction through a reference, so the flag has to be declared outside the
    // block in which the look lives.
    struct CountingModifier : ComboBoxLookAndFeel::ComboBoxStringModifier
    {
        explicit CountingModifier (bool& flag) : deleted (flag) {}
        ~CountingModifier() override { deleted = true; }
        juce::String modify (const juce::String& text) override { return "<" + text + ">"; }
        bool& deleted;
    };

    bool deleted = false;
    {
        // The look takes over the raw modifier pointer and deletes it when the block ends, which
        // the check after the block confirms. The border is again top, left, bottom, right.
        ComboBoxLookAndFeel lf ("size", juce::Colours::white, new CountingModifier (deleted), { 2, 4, 3, 5 });
        EXPECT_EQ (lf.caption, "SIZE");
        EXPECT_EQ (lf.stringModifier->modify ("a"), "<a>");

        juce::ComboBox box;
        box.setSize (120, 25);
        std::unique_ptr<juce::Label> label (lf.createComboBoxTextBox (box));
        EXPECT_EQ (label->getBorderSize(), juce::BorderSize<int> (0));
        lf.positionComboBoxText (box, *label);
        const int cw = (int) std::ceil (lf.getComboBoxFont (box).getStringWidthFloat ("SIZE"));
        // The caption comes first, so the text starts at the left border plus the caption's width.
        // From the 120 px the chevron takes 0.4 * 20 = 8 and the borders 5 and 4, leaving 103
        // minus the caption. The height is 25 - 2 - 3 = 20, which is also the font height.
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (4 + cw, 2, 120 - (int) (0.4 * 20) - 5 - 4 - cw, 20));
        EXPECT_EQ (lf.getComboBoxFont (box).getHeight(), 20.0f);
    }
    EXPECT_TRUE (deleted);

    ComboBoxLookAndFeel noCaption ({}, juce::Colours::white, new ComboBoxLookAndFeel::ToUpperCaseModifier(), { 2, 4, 3, 5 });
    juce::ComboBox box;
    box.setLookAndFeel (&noCaption);
    box.setSize (120, 25);
    juce::Label label;
    noCaption.positionComboBoxText (box, label);
    // Without a caption there is nothing to make room for, and the text starts right at the left
    // border.
    EXPECT_EQ (label.getX(), 4);
    EXPECT_EQ (noCaption.stringModifier->modify ("small"), "SMALL");

    // The chevron: two lines in the text colour at the right end.
    auto image = canvas (120, 25);
    {
        juce::Graphics g (image);
        noCaption.drawComboBox (g, 120, 25, false, 95, 0, 25, 25, box);
    }
    EXPECT_EQ (argb (image, 2, 2), 0xff222324u);
    bool chevron = false;

    // The background's brightness is about 0.14, so anything over 0.5 must belong to the chevron.
    // A threshold is used because thin slanted lines may not cover any pixel completely.
    for (int y = 0; y < 25; ++y)
        for (int x = 100; x < 120; ++x)
            chevron = chevron || image.getPixelAt (x, y).getBrightness() > 0.5f;

    EXPECT_TRUE (chevron);
    box.setLookAndFeel (nullptr);
}

TEST (VelorinLookAndFeel, SliderTrackAndHandle)
{
    SliderLookAndFeel lf;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setSize (200, 44);
    auto image = canvas (200, 44);
    {
        juce::Graphics g (image);
        lf.drawLinearSlider (g, 0, 0, 200, 44, 100.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
    }

    // The handle's measure follows from the slider's height: 44 / 2.2 = 20. The ring is then
    // sampled at 22 - 0.74 * 20 * 0.84 = 9.57, that is row 9, in column 100, where the handle is
    // centred.
    const float d = 44.0f / 2.2f;
    EXPECT_EQ (argb (image, 50, 22), 0xffb9b9a4u);                               // the track
    EXPECT_EQ (argb (image, 100, (int) (22 - 0.74f * d * 0.84f)), 0xffff5c00u);  // the ring
    EXPECT_EQ (argb (image, 100, 22), 0xffb9b9a4u);                              // the track through its hole
    EXPECT_EQ (argb (image, 100, 17), 0u);                                       // the hole above the track
    EXPECT_EQ (argb (image, 100, 2), 0xffff5c00u);                               // the top tick
    // 0.9 * 20 = 18, so this looks at column 118, six rows above the middle and therefore clear of
    // the track.
    EXPECT_EQ (argb (image, (int) (100 + 0.9f * d), 16), 0u);                    // no side tick
}

TEST (VelorinLookAndFeel, TableHeaderAndTitleBar)
{
    VelorinLookAndFeel lf;
    juce::TableHeaderComponent header;
    auto image = canvas (100, 24);
    {
        juce::Graphics g (image);
        lf.drawTableHeaderBackground (g, header);
        // Checked before the column is drawn, so it speaks for the background alone: no black line
        // may be in it.
        EXPECT_FALSE (hasColour (image, 0xff000000));
        lf.drawTableHeaderColumn (g, header, "name", 1, 100, 24, true, true, 0);
    }
    EXPECT_TRUE (hasColour (image, 0xffbfbbb0));
    // Neither the background nor the column paints the top right corner, where a divider between
    // columns would show.
    EXPECT_EQ (argb (image, 99, 0), 0u);
}

TEST (VelorinLookAndFeel, DestroyingALookEmptiesTheSlotsAndTextStaysRobotoMono)
{
    // Holding this reference keeps the old typeface alive. Its address cannot be reused, so the
    // later comparison of pointers really tells two objects apart.
    const auto before = getRegularTypeface();
    const auto earlierFont = getRegularFont2 (14.0f);

    {
        // A dialog that owns its look opens and closes.
        ASSERT_TRUE (windowManagerAtomsMade);
        // The look is created before the dialog, so the dialog is destroyed first when the block
        // ends. It is also detached by hand before that, after the window has been shown and
        // hidden with messages running in between.
        auto lf = std::make_unique<VelorinLookAndFeel>();
        juce::DocumentWindow dialog ("Setup", juce::Colours::black, juce::DocumentWindow::closeButton, true);
        dialog.setLookAndFeel (lf.get());
        dialog.setSize (300, 200);
        dialog.setVisible (true);
        velorin::test::pumpMessagesFor (20);
        dialog.setVisible (false);
        dialog.setLookAndFeel (nullptr);
    }

    // The getter fills an emptied slot again, so callers get a new typeface of the same family
    // rather than null.
    const auto after = getRegularTypeface();
    ASSERT_NE (after, nullptr);
    EXPECT_NE (after, before);
    EXPECT_EQ (after->getName(), "Roboto Mono");
    // A font made earlier holds on to its own typeface and is not affected by the emptied slot.
    EXPECT_EQ (earlierFont.getTypefacePtr(), before);

    auto earlier = canvas (200, 30), later = canvas (200, 30);
    {
        juce::Graphics g (earlier);
        g.setColour (juce::Colours::white);
        g.setFont (earlierFont);
        g.drawSingleLineText ("Roboto Mono 123", 2, 20);
    }
    {
        juce::Graphics g (later);
        g.setColour (juce::Colours::white);
        g.setFont (getRegularFont2 (14.0f));
        g.drawSingleLineText ("Roboto Mono 123", 2, 20);
    }
    // The two fonts use different typeface objects, yet the text must come out identical pixel for
    // pixel.
    EXPECT_TRUE (velorin::test::samePixels (earlier, later));
}
