/*
 * Draws combo boxes, buttons, toggles and sliders through their look-and-feels and checks single
 * pixels, pixel counts and child bounds. Fills, outlines and text get strongly different colours,
 * so that one pixel tells which part was drawn there. Some tests take a snapshot of a whole
 * component, while others call a drawing method on a cleared image to force a state. The popup
 * tests need a real desktop window and a running message loop, because the drawing depends on
 * where the open menu lies. Look-and-feels are detached from their components before the test
 * ends.
 */
#include "tests/common/TestSupport.h"
#include "tests/ui/toolkit/SnapshotSupport.h"
#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"
#include "ui/toolkit/lookandfeel/SliderLookAndFeels.h"
#include "ui/toolkit/lookandfeel/TogglePainters.h"
#include "ui/toolkit/lookandfeel/WidgetLookAndFeels.h"
#include "ui/toolkit/widgets/Labels.h"

#include <gtest/gtest.h>

namespace DH = quelmar::DrawHelpers;
using velorin::test::pixelIs;
using velorin::test::pumpMessagesUntil;
using velorin::test::snapshotOf;

namespace
{
constexpr juce::uint32 red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;

// An opaque black box with a green outline and no shading: what the look-and-feels draw shows.
DH::ConfigurationStack plainStack()
{
    DH::Style style;
    style.fillColour = juce::Colours::black;
    // One colour for all three outlines, so that hovering or toggling does not change what the
    // tests expect.
    style.outlineColour = style.highlightedOutlineColour = style.onOutlineColour = juce::Colour (green);
    style.cornerRadius = 4.0f;
    style.outlineThickness = 1.0f;
    // The inner pair forms a single configuration, as the size check in the button test shows.
    // Both of its styles are equal.
    return DH::ConfigurationStack ({ style, style });
}

// Looks at direct children only and returns the first match, or null. The pointer is borrowed from
// the parent.
juce::Component* findChild (juce::Component& parent, const std::function<bool (juce::Component&)>& match)
{
    for (auto* child : parent.getChildren())
        if (match (*child))
            return child;
    return nullptr;
}

// Brightness is the largest colour channel, so pure green or blue counts as much as white. Areas
// passed in must keep clear of the green outline when only text or a symbol is meant.
int countBrighterThan (const juce::Image& image, juce::Rectangle<int> area, int level)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() * 255.0f > (float) level)
                ++count;
    return count;
}
} // namespace

TEST (ComboBoxLookAndFeel, TextBoxFontAndPopupItemSizes)
{
    // The look-and-feel is given this box and is declared after it, so it dies first. The box must
    // let go of it at the end of the test.
    juce::ComboBox box;
    quelmar::ComboBoxLookAndFeel look (plainStack(), &box, 0, { 1, 2, 3, 4 });
    box.setLookAndFeel (&look);
    box.setSize (120, 20);

    auto* label = dynamic_cast<quelmar::MouseTransparentLabel*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    // The label leaves 120 - 105 = 15 pixels on the right for the arrow.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (0, 1, 105, 19));
    EXPECT_NEAR (label->getFont().getHeight(), 16.0f, 0.001f);
    EXPECT_EQ (label->getBorderSize(), juce::BorderSize<int> (1, 2, 3, 4));
    EXPECT_FALSE (label->hitTest (5, 5)) << "clicks go through to the box";

    look.setFont (juce::Font (11.0f));
    // The new font is checked after a new layout. The height changes by one pixel because setting
    // the same size again would not lay the box out.
    box.setSize (120, 21);
    EXPECT_NEAR (label->getFont().getHeight(), 11.0f, 0.001f);

    // Items are as high as the standard height and twice as wide, whatever the text.
    int w = 0, h = 0;
    look.getIdealPopupMenuItemSize ("A rather long item text", false, 24, w, h);
    // Twice the standard height: 2 * 24 = 48. The long text has no influence.
    EXPECT_EQ (w, 48);
    EXPECT_EQ (h, 24);

    // A ticked item is bold and has no tick mark: more ink, nothing left of the centred text.
    box.setColour (juce::PopupMenu::textColourId, juce::Colours::white);
    const auto item = [&] (bool ticked) {
        juce::Image image (juce::Image::ARGB, 200, 24, true);
        juce::Graphics g (image);
        g.setFont (juce::Font (16.0f));
        // The flags are, in order, separator, active, highlighted, ticked and submenu. The null
        // text colour leaves the choice to the look-and-feel, which takes it from the box.
        look.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, ticked, false, "Ab", {}, nullptr, nullptr);
        return image;
    };
    const auto plain = item (false), ticked = item (true);
    EXPECT_GT (countBrighterThan (ticked, { 0, 0, 200, 24 }, 128), countBrighterThan (plain, { 0, 0, 200, 24 }, 128));
    // The short text is centred near x = 100, so ink in the first 80 columns could only be a tick
    // mark.
    EXPECT_EQ (countBrighterThan (ticked, { 0, 0, 80, 24 }, 10), 0);

    box.setLookAndFeel (nullptr);
}

TEST (ComboBoxLookAndFeel, OpenPopupBelowJoinsTheBoxAndTurnsTheArrow)
{
    // The popup needs a window on the desktop to be placed against. The box sits near its top,
    // which leaves room for the menu below.
    juce::Component window;
    window.setBounds (100, 100, 300, 300);
    window.addToDesktop (0);
    window.setVisible (true);

    juce::ComboBox box;
    quelmar::ComboBoxLookAndFeel look (plainStack(), &box, 0, {});
    box.setLookAndFeel (&look);
    box.setBounds (10, 10, 100, 20);
    box.addItemList ({ "One", "Two", "Three" }, 1);
    window.addAndMakeVisible (box);

    EXPECT_FALSE (look.getPopupAttachment().known);
    // Taken before the popup opens, as the reference for the corners and the arrow.
    const auto closed = snapshotOf (box);
    EXPECT_EQ (closed.getPixelAt (0, 19).getAlpha(), 0) << "rounded bottom-left corner";

    box.showPopup();
    // The menu opens as a modal component named "menu". Its place is known only once it is
    // showing, and without it the checks below would mean nothing, hence the assertion.
    ASSERT_TRUE (pumpMessagesUntil ([] {
        auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        return modal != nullptr && modal->getName() == "menu" && modal->isShowing();
    }));

    const auto attachment = look.getPopupAttachment();
    EXPECT_TRUE (attachment.known);
    EXPECT_FALSE (attachment.popupAbove);

    const auto open = snapshotOf (box);
    EXPECT_TRUE (pixelIs (open, 0, 19, juce::Colour (green), 3)) << "square bottom corners while attached below";
    EXPECT_TRUE (pixelIs (open, 99, 19, juce::Colour (green), 3));
    EXPECT_EQ (open.getPixelAt (0, 0).getAlpha(), 0) << "the top keeps its corners";

    // The arrow points up now: its top row inside the button is wider than its bottom row.
    const auto arrowRows = [] (const juce::Image& image) {
        // Measures the arrow row by row within the 15 pixels at the right. The box is filled
        // black, so any brighter pixel in x 87 to 96 belongs to the arrow.
        juce::Array<int> widths;
        for (int y = 5; y < 15; ++y)
            widths.add (countBrighterThan (image, { 87, y, 10, 1 }, 20));
        return widths;
    };
    // Gives the width of the topmost row with ink, or 0 without any; its counterpart below
    // searches from the bottom. With no arrow at all both give 0 and the strict comparisons fail.
    const auto firstRow = [] (const juce::Array<int>& rows) { for (auto w : rows) if (w > 0) return w; return 0; };
    const auto lastRow = [] (const juce::Array<int>& rows) { for (int i = rows.size(); --i >= 0;) if (rows[i] > 0) return rows[i]; return 0; };
    const auto upRows = arrowRows (open), downRows = arrowRows (closed);

    // With the popup open the first row is narrower than the last, so the tip is at the top;
    // closed, it is the other way round.
    EXPECT_LT (firstRow (upRows), lastRow (upRows));
    EXPECT_GT (firstRow (downRows), lastRow (downRows));

    // The popup's background is open at the top.
    juce::Image background (juce::Image::ARGB, 100, 60, true);
    {
        juce::Graphics g (background);
        // Must be drawn while the popup is still open, because the open side depends on the
        // attachment.
        look.drawPopupMenuBackground (g, 100, 60);
    }
    EXPECT_TRUE (pixelIs (background, 0, 1, juce::Colour (green), 3)) << "no rounded top corner";
    EXPECT_LT (background.getPixelAt (50, 0).getGreen(), 128) << "no line along the top";
    EXPECT_EQ (background.getPixelAt (0, 59).getAlpha(), 0) << "rounded bottom corner";

    // Dismissing takes effect through the message loop. The wait keeps the look-and-feel alive
    // until no menu can use it any more.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    box.setLookAndFeel (nullptr);
}

TEST (EditableComboBoxLookAndFeel, ScrollBarsAndPopupParts)
{
    juce::ComboBox source;
    quelmar::EditableComboBoxLookAndFeel look (plainStack(), &source, 0, {});

    juce::ScrollBar bar (true);
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xFF8C8C8C));
    // The thumb starts at 5 and is 20 long, so it covers y 5 to 24. Row 10 lies inside it and row
    // 4 just above it.
    const auto drawBar = [&] (bool vertical, bool over) {
        juce::Image image (juce::Image::ARGB, 10, 50, true);
        juce::Graphics g (image);
        look.drawScrollbar (g, bar, 0, 0, 10, 50, vertical, 5, 20, over, false);
        return image;
    };

    const auto vertical = drawBar (true, false);
    EXPECT_EQ (vertical.getPixelAt (1, 10).getAlpha(), 0);
    EXPECT_TRUE (pixelIs (vertical, 2, 10, juce::Colour (0xFF8C8C8C)));
    EXPECT_TRUE (pixelIs (vertical, 7, 10, juce::Colour (0xFF8C8C8C)));
    EXPECT_EQ (vertical.getPixelAt (8, 10).getAlpha(), 0) << "a 10-pixel thumb is drawn 6 wide, 2 from the left";
    EXPECT_EQ (vertical.getPixelAt (5, 4).getAlpha(), 0);
    // Under the pointer the grey rises from 0x8C to 0xAD.
    EXPECT_TRUE (pixelIs (drawBar (true, true), 5, 10, juce::Colour (0xFFADADAD))) << "lightened under the pointer";

    // A horizontal bar leaves row 10 empty even with the pointer over it, where the vertical one
    // has its thumb.
    const auto horizontal = drawBar (false, true);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ (horizontal.getPixelAt (x, 10).getAlpha(), 0);

    // An active plus button takes the source's first colour and a black plus; an active minus
    // button takes the second colour and a white minus.
    source.setColour (quelmar::EditableComboBoxLookAndFeel::activeButtonAColourId, juce::Colour (blue));
    source.setColour (quelmar::EditableComboBoxLookAndFeel::activeButtonBColourId, juce::Colour (red));
    // The toggle state is what makes these two buttons active.
    juce::TextButton a, b;
    a.setSize (20, 20);
    b.setSize (20, 20);
    a.setToggleState (true, juce::dontSendNotification);
    b.setToggleState (true, juce::dontSendNotification);

    const auto drawButton = [&] (juce::TextButton& button, bool first) {
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        juce::Graphics g (image);
        first ? look.drawPopupButtonA (g, button) : look.drawPopupButtonB (g, button);
        return image;
    };

    const auto plus = drawButton (a, true), minus = drawButton (b, false);
    // (4, 4) is inside the margin but away from the symbol, so it shows the fill alone.
    EXPECT_TRUE (pixelIs (plus, 4, 4, juce::Colour (blue)));
    EXPECT_TRUE (pixelIs (plus, 10, 6, juce::Colours::black, 2)) << "vertical stroke of the plus";
    EXPECT_TRUE (pixelIs (minus, 4, 4, juce::Colour (red)));
    EXPECT_TRUE (pixelIs (minus, 6, 10, juce::Colours::white, 2));
    // (10, 6) is straight above the centre (10, 10): the plus has its stroke there, while the
    // minus still shows its fill.
    EXPECT_TRUE (pixelIs (minus, 10, 6, juce::Colour (red))) << "a minus has no vertical stroke";
    EXPECT_EQ (plus.getPixelAt (1, 1).getAlpha(), 0) << "active parts keep a 2-pixel margin";
}

TEST (ButtonLookAndFeels, BoxesFollowEdgesAndIconsFollowTheJoin)
{
    const auto stack = plainStack();

    // The text editor and unit button of a TextEditorWithUnit join in the middle.
    quelmar::TextEditorWithUnitLookAndFeel unitLook (stack);
    juce::TextButton unitButton;
    unitButton.setSize (30, 20);
    juce::Image unit (juce::Image::ARGB, 30, 20, true);
    {
        juce::Graphics g (unit);
        // Only the shape counts here: the corner pixels tell a square corner, which is green, from
        // a rounded one, which is transparent.
        unitLook.drawButtonBackground (g, unitButton, juce::Colours::red, false, false);
    }
    EXPECT_TRUE (pixelIs (unit, 0, 0, juce::Colour (green), 3)) << "joined on the left: square";
    EXPECT_EQ (unit.getPixelAt (29, 0).getAlpha(), 0) << "free on the right: rounded";

    // A button's own background colour is used only when the configured fill is switched off.
    quelmar::ButtonLookAndFeel buttonLook (stack);
    juce::TextButton button;
    button.setSize (40, 20);
    // The same blue is passed in both rounds. The centre pixel stays black, the stack's fill,
    // until the configured fill is switched off.
    for (bool configured : { true, false })
    {
        buttonLook.setUseConfiguredFill (configured);
        juce::Image image (juce::Image::ARGB, 40, 20, true);
        juce::Graphics g (image);
        buttonLook.drawButtonBackground (g, button, juce::Colour (blue), false, false);
        EXPECT_TRUE (pixelIs (image, 20, 10, configured ? juce::Colours::black : juce::Colour (blue)));
    }
    EXPECT_EQ (buttonLook.getConfigurationStack().size(), 1u);

    struct Case
    {
        int edges;
        bool icon;
    };

    quelmar::ProductInformationLookAndFeel infoLook (stack);
    // The values are JUCE's connected-edge flags, 1 for left and 2 for right. The icon goes only
    // when both sides are joined, 1 + 2 = 3.
    for (const auto& c : { Case { 0, true }, Case { 2, true }, Case { 1, true }, Case { 3, false } })
    {
        button.setConnectedEdges (c.edges);
        juce::Image image (juce::Image::ARGB, 40, 20, true);
        juce::Graphics g (image);
        infoLook.drawButtonBackground (g, button, {}, false, false);
        // The area stays inside the green outline, so anything brighter than the black fill is the
        // icon.
        EXPECT_EQ (countBrighterThan (image, { 5, 3, 30, 14 }, 40) > 0, c.icon) << c.edges;
    }
}

TEST (ToggleButtonLookAndFeel, TextsAndDisabledAlpha)
{
    struct Case
    {
        const char *on, *off;
        bool enabled;
        // For disabled text 77 is 0.3 * 255 rounded: the text is drawn at 30 % over an opaque
        // black fill, so its alpha shows up as a level.
        int maxTextLevel; // brightest channel inside, 0 when no text
    };

    const Case cases[] = { { "", "", true, 0 }, { "on", "off", true, 255 }, { "on", "off", false, 77 } };

    for (const auto& c : cases)
    {
        quelmar::ToggleButtonLookAndFeel look (plainStack(), c.on, c.off);
        juce::Component parent;
        juce::ToggleButton button;
        button.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
        button.setLookAndFeel (&look);
        button.setSize (60, 24);
        parent.addAndMakeVisible (button);
        // Disabling the parent is enough, since a JUCE component counts as disabled when its
        // parent is.
        parent.setEnabled (c.enabled);

        const auto image = snapshotOf (button);
        int brightest = 0;
        // Skips a rim of 3 pixels and reads the red channel, which the green outline does not
        // have, so only the white text can raise the level.
        for (int y = 3; y < 21; ++y)
            for (int x = 3; x < 57; ++x)
                brightest = juce::jmax (brightest, (int) image.getPixelAt (x, y).getRed());

        EXPECT_NEAR (brightest, c.maxTextLevel, 3) << c.on << " enabled " << c.enabled;
        button.setLookAndFeel (nullptr);
    }

    // Built without texts of its own, unlike the first case above, which passes empty ones and
    // draws none.
    quelmar::ToggleButtonLookAndFeel defaults (plainStack());
    juce::ToggleButton off;
    off.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    off.setLookAndFeel (&defaults);
    off.setSize (60, 24);
    EXPECT_GT (countBrighterThan (snapshotOf (off), { 3, 3, 54, 18 }, 100), 0) << "\"off\" by default";
    off.setLookAndFeel (nullptr);
}

TEST (RotarySliderLookAndFeel, LayoutRingAndDoubleClicks)
{
    DH::Configuration plain;
    // Removes the shading at the top.
    plain.enabled.topShadingColour = juce::Colour (0x00000000);
    quelmar::RotarySliderLookAndFeel look (DH::ConfigurationStack { plain });
    EXPECT_FLOAT_EQ (look.getConfigurationStack().getStyle (true).cornerRadius, 2.5f);

    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    slider.setLookAndFeel (&look);
    slider.setBounds (0, 0, 100, 60);
    // Angles in radians, clockwise from twelve o'clock. The range 0 to 1 is spread over 4.8
    // radians, so value 0.5 points straight up: -2.4 + 0.5 * 4.8 = 0.
    slider.setRotaryParameters (-2.4f, 2.4f, true);

    auto* box = findChild (slider, [] (juce::Component& c) { return dynamic_cast<quelmar::LabelWithoutTextEditorPopup*> (&c) != nullptr; });
    ASSERT_NE (box, nullptr);
    // The text box is centred in the 60 x 60 square at the left, where the ring lies: 12 + 36 / 2
    // = 30 and 13 + 34 / 2 = 30.
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (12, 13, 36, 34));

    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (red));
    slider.setColour (juce::Slider::trackColourId, juce::Colour (green));
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (blue));
    slider.setRange (0.0, 1.0);

    // A point on the middle of the ring: angle clockwise from twelve o'clock.
    const auto ringPixel = [] (const juce::Image& image, float angle) {
        // The radius is about 25.1. Screen y grows downwards, hence the minus before the cosine:
        // angle 0 reads pixel (30, 4), at the top of the ring.
        const float cx = 30.0f, cy = 30.0f, radius = 0.85f * 29.5f;
        return image.getPixelAt ((int) (cx + std::sin (angle) * radius), (int) (cy - std::cos (angle) * radius));
    };

    struct Case
    {
        double value;
        float angle;
        juce::uint32 colour;
    };

    // Angles below the value's own angle are covered by the track colour and those beyond it show
    // the background. The last three rows share value 0.5 and so read the ring before, at and
    // after angle 0.
    const Case cases[] = {
        { 1.0, 2.3f, green },  // at the end: the arc covers the whole track, the thumb is empty
        { 0.0, 0.0f, red },    // nothing covered yet
        { 0.5, -0.5f, green }, // before the value
        { 0.5, 0.02f, blue },  // the thumb marker just past the value
        { 0.5, 0.5f, red },    // past the value
    };

    for (const auto& c : cases)
    {
        slider.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (ringPixel (snapshotOf (slider), c.angle), juce::Colour (c.colour)) << c.value << " at " << c.angle;
    }

    slider.setLookAndFeel (nullptr);
}

TEST (LinearSliderLookAndFeel, TrackMarginsBarFromTheOriginAndTextOnTheFreeSide)
{
    // The 0.5 puts the bar's origin in the middle of the track and the 6 is the thumb width.
    quelmar::LinearSliderLookAndFeel::Settings settings ("MMMMMM", true, 0.5f, true, 6);
    quelmar::LinearSliderLookAndFeel look (plainStack(), settings);

    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&look);
    slider.setRange (0.0, 1.0);
    slider.setBounds (0, 0, 200, 30);

    // A thumb width of 6 keeps the track 6 pixels from both ends.
    EXPECT_NEAR (slider.getPositionOfValue (0.0), 6.0, 0.001);
    EXPECT_NEAR (slider.getPositionOfValue (1.0), 194.0, 0.001);

    slider.setColour (juce::Slider::trackColourId, juce::Colour (green));
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (blue));
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    slider.setValue (0.2, juce::dontSendNotification);

    // Value 0.2 sits at x = 6 + 0.2 * 188 = 43.6; the origin at 100: the bar runs between them
    // and the text goes right of the origin, the side the bar leaves free.
    const auto image = snapshotOf (slider);
    EXPECT_TRUE (pixelIs (image, 70, 20, juce::Colour (green)));
    // The thumb's centre at 43.6 falls between whole pixels, so this check has a much wider
    // tolerance than the others.
    EXPECT_TRUE (pixelIs (image, 43, 20, juce::Colour (blue), 80));
    // Left of both the thumb and the origin only the black fill is left.
    EXPECT_TRUE (pixelIs (image, 30, 20, juce::Colours::black));
    // More than 20 bright pixels right of the origin. The area stops short of the outline, which
    // would count as bright too.
    EXPECT_GT (countBrighterThan (image, { 101, 2, 97, 26 }, 200), 20);
    // Tests all three channels instead of using countBrighterThan, because the green bar and the
    // blue thumb lie in this half and would count as bright.
    int whiteLeftOfOrigin = 0;
    for (int y = 2; y < 28; ++y)
        for (int x = 2; x < 99; ++x)
            if (auto p = image.getPixelAt (x, y); p.getRed() > 200 && p.getGreen() > 200 && p.getBlue() > 200)
                ++whiteLeftOfOrigin;
    EXPECT_EQ (whiteLeftOfOrigin, 0);

    slider.setLookAndFeel (nullptr);
}

TEST (SliderMouseListeners, ResetListenerIsOwnedByTheSliderAndReadsItsDefault)
{
    // On the heap, so that the slider can be destroyed before the message loop runs for the last
    // time.
    auto slider = std::make_unique<juce::Slider>();
    slider->setRange (0.0, 10.0);
    quelmar::installResetSliderMouseListener (*slider, true, 3.0);
    // The default travels as a property of the slider, so that a listener can look it up from the
    // slider alone.
    EXPECT_EQ ((double) slider->getProperties()["defaultValue"], 3.0);

    // Installing with false removes the property, and the 5.0 passed along is not kept.
    quelmar::installResetSliderMouseListener (*slider, false, 5.0);
    EXPECT_TRUE (slider->getProperties()["defaultValue"].isVoid());

    // The gesture itself: a double-click with Shift resets, one without does nothing.
    slider->getProperties().set ("defaultValue", 4.0);
    // Never attached to the slider: it is called directly and finds the slider through the event.
    quelmar::ResetSliderMouseListener reset;
    // Two clicks are reported in the event. It points at the slider, so it may only be called
    // while the slider exists.
    const auto click = [&] (juce::ModifierKeys mods) {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        return juce::MouseEvent (source, {}, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, slider.get(), slider.get(),
                                 juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 2, false);
    };
    reset.mouseDoubleClick (click (juce::ModifierKeys()));
    // Unchanged: 0 is the slider's value since its range was set.
    EXPECT_EQ (slider->getValue(), 0.0);
    reset.mouseDoubleClick (click (juce::ModifierKeys (juce::ModifierKeys::shiftModifier)));
    // Resets to 4, the property set just above, so the default is read at the moment of the click.
    EXPECT_EQ (slider->getValue(), 4.0);

    slider.reset();
    velorin::test::pumpMessagesFor (20); // the listeners die after the slider, on the message thread
}

TEST (TogglePainters, PushStyleColoursAndHalfBrightnessWhenDisabled)
{
    using Role = quelmar::ToggleColourRole;
    auto button = quelmar::createPushToggleButton ("ON", "OFF");

    struct Case
    {
        bool on;
        Role role;
        juce::uint32 colour;
    };

    // Outline and text are light when on and grey when off, while the fill is transparent in both
    // states.
    const Case cases[] = {
        { true, Role::outline, 0xFFF1F1F1 },  { false, Role::outline, 0xFF666666 },
        { true, Role::outlineUnderPointer, 0xFFACACAC }, { false, Role::outlineUnderPointer, 0xFF919191 },
        { true, Role::text, 0xFFF1F1F1 },     { false, Role::text, 0xFF666666 },
        { true, Role::fill, 0x00000000 },     { false, Role::fill, 0x00000000 },
        { false, Role::innerShadow, 0xFF171817 }, { true, Role::verticalKnob, 0xFFFFFFFF },
    };

    for (const auto& c : cases)
    {
        button->setToggleState (c.on, juce::dontSendNotification);
        EXPECT_EQ (quelmar::findToggleColour (*button, c.role), juce::Colour (c.colour)) << (int) c.role << " on " << c.on;
    }

    // A component on which no toggle colours were set still gets an answer, a built-in fallback.
    EXPECT_EQ (quelmar::findToggleColour (juce::Component(), Role::text, true), juce::Colour (0xFFA5D2FF));
    EXPECT_EQ (button->getProperties()["kvox::ShadowWidthInPxId"], juce::var (5.0));
    EXPECT_EQ (button->getProperties()["kvox::roundedOutlineCornerRadiusInPx"], juce::var (4.0));

    // The pixels: outline by state, and every colour at half brightness when disabled.
    button->setSize (60, 20);
    button->setToggleState (true, juce::dontSendNotification);
    // (30, 0) is the middle of the top edge, clear of the rounded corners and of the text.
    EXPECT_TRUE (pixelIs (snapshotOf (*button), 30, 0, juce::Colour (0xFFF1F1F1), 2));
    button->setEnabled (false);
    EXPECT_TRUE (pixelIs (snapshotOf (*button), 30, 0, juce::Colour (0xFFF1F1F1).withMultipliedBrightness (0.5f), 2));
    // The lookup itself halves the brightness, so callers must not do it a second time.
    EXPECT_EQ (quelmar::findToggleColour (*button, Role::text), juce::Colour (0xFFF1F1F1).withMultipliedBrightness (0.5f));
}

TEST (TogglePainters, LayoutsOfTheSwitches)
{
    // A vertical switch taller than wide draws no text; an empty off text leaves a push toggle bare.
    const auto sameWithAndWithoutTexts = [] (quelmar::Components::ToggleButton::PaintRoutine routine, int w, int h, bool on) {
        // The pair differs only in its texts. Style, size and state are the same, so any differing
        // pixel must come from the text.
        quelmar::Components::ToggleButton withTexts (routine, "ON", "OFF"), without (routine, "", "");
        for (auto* b : { &withTexts, &without })
        {
            quelmar::applySwitchToggleStyle (*b);
            b->setSize (w, h);
            b->setToggleState (on, juce::dontSendNotification);
        }
        const auto a = snapshotOf (withTexts), b = snapshotOf (without);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    // 20 x 40 is taller than wide, so the texts change nothing; at 80 x 30 they do.
    EXPECT_TRUE (sameWithAndWithoutTexts (&quelmar::paintVerticalSwitchToggle, 20, 40, true));
    EXPECT_FALSE (sameWithAndWithoutTexts (&quelmar::paintVerticalSwitchToggle, 80, 30, true));

    quelmar::Components::ToggleButton push (&quelmar::paintPushToggle, "ON", "");
    quelmar::applyPushToggleStyle (push);
    push.setSize (60, 20);
    const auto bare = snapshotOf (push);
    // The area leaves out 4 pixels on each side, so the outline is not counted.
    EXPECT_EQ (countBrighterThan (bare, { 4, 4, 52, 12 }, 40), 0) << "off with an empty off text: only the box";

    // Horizontal switch without texts: the body spans 80 % of the width, the knob moves right when on.
    quelmar::Components::ToggleButton horizontal (&quelmar::paintHorizontalSwitchToggle, "", "");
    // Gives the body's edge a colour of its own, so that it can be found by its pixels.
    horizontal.setColour (0x200002, juce::Colour (green));
    horizontal.setSize (100, 20);
    const auto offImage = snapshotOf (horizontal);
    // With 10 % free on either side, the body of a 100-pixel switch covers x 10 to 89.
    EXPECT_TRUE (pixelIs (offImage, 10, 10, juce::Colour (green), 3)) << "left edge of the body at 10 %";
    EXPECT_TRUE (pixelIs (offImage, 89, 10, juce::Colour (green), 3)) << "right edge at 90 %";
    EXPECT_EQ (offImage.getPixelAt (8, 10).getAlpha(), 0);
    // Starts 2 pixels inside the body's edge and uses only the middle rows, because the green edge
    // would count as bright.
    EXPECT_GT (countBrighterThan (offImage, { 12, 7, 10, 6 }, 200), 0) << "knob on the left when off";

    horizontal.setToggleState (true, juce::dontSendNotification);
    const auto onImage = snapshotOf (horizontal);
    EXPECT_EQ (countBrighterThan (onImage, { 12, 7, 10, 6 }, 200), 0);
    // The mirror image of the left area: x 78 to 87 against 12 to 21 in a width of 100.
    EXPECT_GT (countBrighterThan (onImage, { 78, 7, 10, 6 }, 200), 0) << "and on the right when on";
}

// The counterpart of the test with the popup below: the square corners and the open side of the
// menu swap ends.
TEST (ComboBoxLookAndFeel, OpenPopupAboveJoinsTheBoxAtItsTop)
{
    juce::Component window;
    window.setBounds (100, 100, 300, 300);
    window.addToDesktop (0);
    window.setVisible (true);

    juce::ComboBox box;
    quelmar::ComboBoxLookAndFeel look (plainStack(), &box, 0, {});
    box.setLookAndFeel (&look);
    box.setBounds (10, 270, 100, 20); // lower half: the menu opens upwards
    box.addItemList ({ "One", "Two", "Three" }, 1);
    window.addAndMakeVisible (box);

    box.showPopup();
    ASSERT_TRUE (pumpMessagesUntil ([] {
        // The drawing depends on the popup's place, so the test waits until the menu is really on
        // screen.
        auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        return modal != nullptr && modal->getName() == "menu" && modal->isShowing();
    }));

    const auto attachment = look.getPopupAttachment();
    EXPECT_TRUE (attachment.known);
    EXPECT_TRUE (attachment.popupAbove);

    const auto open = snapshotOf (box);
    EXPECT_TRUE (pixelIs (open, 0, 0, juce::Colour (green), 3)) << "square top corners while attached above";
    EXPECT_EQ (open.getPixelAt (0, 19).getAlpha(), 0) << "the bottom keeps its corners";

    juce::Image background (juce::Image::ARGB, 100, 60, true);
    {
        juce::Graphics g (background);
        look.drawPopupMenuBackground (g, 100, 60);
    }
    // One pixel above the bottom row: the side outline runs on to the edge instead of curving
    // inwards.
    EXPECT_TRUE (pixelIs (background, 0, 58, juce::Colour (green), 3)) << "no rounded bottom corner";
    EXPECT_LT (background.getPixelAt (50, 59).getGreen(), 128) << "no line along the bottom";
    EXPECT_EQ (background.getPixelAt (0, 0).getAlpha(), 0) << "rounded top corner";

    // The box and its look-and-feel are about to go, so the menu has to be closed first.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    box.setLookAndFeel (nullptr);
}
