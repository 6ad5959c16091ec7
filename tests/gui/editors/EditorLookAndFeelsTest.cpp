/*
 * Renders the editor looks into off-screen images and checks the result on single pixels, on the
 * bounds of the drawn ink, or against a second rendering that must match pixel for pixel. The
 * helpers prepare clear images and pick out the ink, so the tests can state colours and sizes
 * without knowing glyph shapes. Each test builds its own looks and components and shares no state
 * with the others. A look that a test holds as a local and sets on a component is taken off again
 * before the test ends.
 */
#include "gui/editors/EditorLookAndFeels.h"
#include "settings/LegibleText.h"
#include "tests/common/TestSupport.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"

#include <gtest/gtest.h>

using velorin::test::samePixels;

namespace
{
// The last argument clears the image, so a pixel that nothing was drawn on reads as alpha 0. The
// tests for transparent corners and empty items rest on this.
juce::Image blank (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true);
}

/** The pixel that differs most from the background: a fully covered part of what was drawn. */
juce::Colour strongestInk (const juce::Image& image, juce::Colour background)
{
    // Starting from the background at distance -1 means the first pixel replaces it, and an image
    // without pixels returns the background itself.
    juce::Colour best = background;
    int bestDistance = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // Alpha counts here, so opaque black on a transparent black background still has
            // distance 255 instead of vanishing.
            const int distance = std::abs (p.getRed() - background.getRed()) + std::abs (p.getGreen() - background.getGreen())
                                 + std::abs (p.getBlue() - background.getBlue()) + std::abs (p.getAlpha() - background.getAlpha());

            // The strict comparison keeps the first of several equally distant pixels, in row
            // order.
            if (distance > bestDistance)
            {
                bestDistance = distance;
                best = p;
            }
        }

    return best;
}

// Compares red, green and blue with a tolerance of 3 levels each. Alpha is not compared, so a test
// that cares about coverage has to check it separately.
void expectNear (juce::Colour actual, juce::Colour expected, const juce::String& what)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), 3) << what;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 3) << what;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 3) << what;
}

/** The bounds of the pixels that differ clearly from the background. */
juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Colour background)
{
    // An empty rectangle stands for "no ink found yet" and is also the result when no pixel passes
    // the threshold.
    juce::Rectangle<int> bounds;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // Unlike strongestInk this leaves alpha out, so it suits images with an opaque
            // background: opaque black on transparent black would count as distance 0.
            const int distance = std::abs (p.getRed() - background.getRed()) + std::abs (p.getGreen() - background.getGreen())
                                 + std::abs (p.getBlue() - background.getBlue());

            // The limit applies to the sum of the three channels. A faint edge pixel that is 8
            // levels off in each one adds up to 24 and still counts as background.
            if (distance > 24)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
        }

    return bounds;
}

// Draws one active item over a whole 200 × 24 image, without an icon or a text colour of its own,
// so that two results differ only through the arguments given here.
juce::Image drawItem (OrangePopupLookAndFeel& lookAndFeel, const juce::String& text, bool separator, bool highlighted,
                      bool ticked, bool subMenu, const juce::String& shortcut = {})
{
    auto image = blank (200, 24);
    juce::Graphics g (image);
    lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 24 }, separator, true, highlighted, ticked, subMenu, text, shortcut, nullptr,
                                   nullptr);
    return image;
}
} // namespace

// Both looks have to answer the shared table alike. The two ids checked after the loop are tested
// on the time look alone.
TEST (EditorLookAndFeels, ColourTablesById)
{
    OrangePopupLookAndFeel orange;
    TimeXYEditorLookAndFeel time;

    const struct
    {
        int id;
        juce::uint32 argb;
    } table[] = {
        { 0x1000a00, 0xffdfdfdf }, { 0x1000e00, 0xff838484 }, { 0x1000d00, 0xff838484 }, { 0x1000c00, 0xff353838 },
        { 0x1000b00, 0xff292a2b }, { 0x1000600, 0xffb9b9a4 }, { 0x1000700, 0xff000000 }, { 0x1000800, 0xff000000 },
        { 0x1000900, 0xffb9b9a4 }, { 0x1000281, 0xffdfdfdf }, { 0x1000280, 0xff292a2b }, { 0x1000200, 0xff353838 },
    };

    for (const auto& entry : table)
    {
        // Failures print the id in hex, the form in which the table lists it.
        EXPECT_EQ (orange.findColour (entry.id).getARGB(), entry.argb) << std::hex << entry.id;
        EXPECT_EQ (time.findColour (entry.id).getARGB(), entry.argb) << std::hex << entry.id;
    }

    EXPECT_EQ (time.findColour (0x1000103).getARGB(), 0xffff5c00u);
    EXPECT_EQ (time.findColour (0x1000102).getARGB(), 0xffbfbbb0u);
    EXPECT_EQ (orange.labelBorder, juce::BorderSize<float> (2.0f));
}

// The plain item is the reference: an option that should draw nothing is proved by getting the
// same pixels with it switched on.
TEST (EditorLookAndFeels, PopupItemsShowOnlyTheirUpperCaseTextAndAHighlightInsideTheirArea)
{
    OrangePopupLookAndFeel lookAndFeel;
    // The font is 16 high unless the legible height of that font is greater, in which case the
    // greater one applies.
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), std::max (16.0f, legibleHeightOfFont (getRegularFont2 (16.0f))));

    const auto plain = drawItem (lookAndFeel, "ABC", false, false, false, false);
    EXPECT_TRUE (samePixels (drawItem (lookAndFeel, "abc", false, false, false, false), plain)) << "upper-cased";
    // Tick, submenu and shortcut are switched on together, so one comparison fails if any of them
    // leaves a mark or shifts the text.
    EXPECT_TRUE (samePixels (drawItem (lookAndFeel, "abc", false, false, true, true, "Ctrl+A"), plain))
        << "no tick, arrow or shortcut";
    EXPECT_TRUE (samePixels (drawItem (lookAndFeel, {}, true, false, true, false), blank (200, 24))) << "no separator";
    expectNear (strongestInk (plain, juce::Colours::transparentBlack), juce::Colour (0xffb9b9a4), "text");

    const auto highlighted = drawItem (lookAndFeel, "abc", false, true, false, false);
    // The highlight stays one pixel inside the item on all sides. In the 200 × 24 image it fills x
    // 1 to 198 and y 1 to 22, which leaves the corners at (0, 0) and (199, 23) transparent.
    EXPECT_EQ (highlighted.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (highlighted.getPixelAt (199, 23).getAlpha(), 0);
    EXPECT_EQ (highlighted.getPixelAt (1, 1).getARGB(), 0xffb9b9a4u);
    EXPECT_EQ (highlighted.getPixelAt (198, 22).getARGB(), 0xffb9b9a4u);
    // The clear rim has to be cut off first. Against the highlight colour a transparent pixel is
    // 185 + 185 + 164 + 255 = 789 away, but black text only 534, so the rim would be taken for the
    // strongest ink.
    expectNear (strongestInk (highlighted.getClippedImage ({ 1, 1, 198, 22 }), juce::Colour (0xffb9b9a4)), juce::Colours::black,
                "highlighted text");
}

TEST (EditorLookAndFeels, TheComboArrowIsHalfTheFontHighAndWideAndCentredInTheButton)
{
    OrangePopupLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setSize (120, 30);
    // The button takes the right-hand 30 pixels of the 120 × 30 box, which puts the arrow's
    // expected centre at (105, 15).
    const juce::Rectangle<int> button (90, 0, 30, 30);

    for (const float fontHeight : { 14.0f, 20.0f })
    {
        auto image = blank (120, 30);
        {
            // The inner scope ends the graphics context before the pixels are read.
            juce::Graphics g (image);
            // The height is set on the context and not on the box, and the expected arrow size
            // follows it. A change that sets another font before the arrow is measured would break
            // this test.
            g.setFont (fontHeight);
            lookAndFeel.drawComboBox (g, 120, 30, false, button.getX(), button.getY(), button.getWidth(), button.getHeight(), box);
        }

        const juce::Colour background (0xff292a2b);
        EXPECT_EQ (image.getPixelAt (0, 0), background);
        EXPECT_EQ (image.getPixelAt (119, 29), background);

        // The V's stroke (1.1 wide, round ends) adds about half a pixel on each side.
        const auto ink = inkBounds (image, background);
        // A font height of 14 gives a side of 7 and allows 7 to 9 pixels of ink; 20 gives 10 and
        // allows 10 to 12.
        const int side = juce::roundToInt (fontHeight * 0.5f);
        EXPECT_GE (ink.getWidth(), side) << fontHeight;
        EXPECT_LE (ink.getWidth(), side + 2) << fontHeight;
        EXPECT_GE (ink.getHeight(), side) << fontHeight;
        EXPECT_LE (ink.getHeight(), side + 2) << fontHeight;
        EXPECT_NEAR (ink.toFloat().getCentreX(), button.toFloat().getCentreX(), 1.0f) << fontHeight;
        EXPECT_NEAR (ink.toFloat().getCentreY(), button.toFloat().getCentreY(), 1.0f) << fontHeight;

        // A 1.1-wide line covers no pixel in full: the strongest pixel lies between the
        // background and the button colour.
        const auto arrow = strongestInk (image, background);
        for (const auto& [channel, low, high] : { std::tuple (arrow.getRed(), 0x29, 0x83), std::tuple (arrow.getGreen(), 0x2a, 0x84),
                                                  std::tuple (arrow.getBlue(), 0x2b, 0x84) })
        {
            // The strongest pixel has to be past the middle between the two colours. For red that
            // is 41 + (131 - 41) / 2 = 86, so 87 to 131 pass.
            EXPECT_GT (channel, low + (high - low) / 2) << fontHeight;
            EXPECT_LE (channel, high) << fontHeight;
        }

        // A downward V: its top row is wider than its bottom row.
        const auto rowInk = [&] (int y) { return inkBounds (image.getClippedImage ({ 0, y, 120, 1 }), background).getWidth(); };
        // getBottom() is one past the last inked row, hence the - 1. Each row is measured as a
        // strip one pixel high across the whole image.
        EXPECT_GT (rowInk (ink.getY()), rowInk (ink.getBottom() - 1)) << fontHeight;
    }
}

// The expected picture is drawn with the same text call, using a font and area worked out by hand,
// so the comparison covers size, position and colour at once.
TEST (EditorLookAndFeels, LabelsDrawAtNineTenthsOfTheHeightInsideTheirBorderNeverBelowLegibleCapitals)
{
    OrangePopupLookAndFeel lookAndFeel;
    juce::Label label ({}, "Tempo");
    // This height of 30 appears in neither case below: the drawn size has to come from the label's
    // height. A 30-pixel label gives 0.9 × (30 - 4) = 23.4.
    label.setFont (getRegularFont2 (30.0f));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setLookAndFeel (&lookAndFeel);

    // The width is 120 - 2 - 2 = 116. The height is a placeholder that each case replaces with its
    // label height less 4, so 26 or 16.
    const juce::Rectangle<float> border (2.0f, 2.0f, 116.0f, 0.0f);
    const auto legible = legibleFont (getRegularFont2 (14.4f));

    // 0.9 × (height − 2 − 2) inside the border, in the look's label colour, no background; a 20-px
    // label's 14.4 is raised to legible capitals, and the taller line is placed by its ink.
    const struct
    {
        int height;
        juce::Font font;
        juce::Rectangle<float> area;
    } cases[] = {
        { 30, getRegularFont2 (23.4f), border.withHeight (26.0f) },
        { 20, legible, areaCentringInk (legible, "Tempo", border.withHeight (16.0f), juce::Justification::centredLeft) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        // The size must be set before drawing, because the text height and area are both derived
        // from it.
        label.setSize (120, c.height);
        auto drawn = blank (120, c.height);
        {
            juce::Graphics g (drawn);
            lookAndFeel.drawLabel (g, label);
        }

        auto expected = blank (120, c.height);
        {
            juce::Graphics g (expected);
            g.setColour (juce::Colour (0xffdfdfdf));
            g.setFont (c.font);
            // The final false turns off the ellipsis, so text that is too wide is cut instead of
            // ending in dots.
            g.drawText ("Tempo", c.area, juce::Justification::centredLeft, false);
        }

        EXPECT_TRUE (samePixels (drawn, expected));
        EXPECT_EQ (drawn.getPixelAt (119, 0).getAlpha(), 0);
    }
    label.setLookAndFeel (nullptr);
}

TEST (EditorLookAndFeels, TextButtonsAreFlatWithUpperCaseTextInTheirStateColours)
{
    TimeXYEditorLookAndFeel lookAndFeel;
    juce::TextButton button ("sync");
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (80, 20);

    // Taking a snapshot runs the button's own painting through the look. The scale of 1.0 keeps
    // the image at 80 × 20, so (79, 19) is its last pixel.
    const auto snapshot = [&] { return button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f); };

    const struct
    {
        bool on;
        juce::uint32 face, text;
    } states[] = { { true, 0xff353838, 0xffff5c00 }, { false, 0xff292a2b, 0xffbfbbb0 } };

    for (const auto& state : states)
    {
        button.setToggleState (state.on, juce::dontSendNotification);
        // The previous round left the text in capitals, so the lower-case text has to be put back
        // before the reference image is taken.
        button.setButtonText ("sync");
        const auto image = snapshot();
        EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), state.face) << state.on;
        EXPECT_EQ (image.getPixelAt (79, 19).getARGB(), state.face) << state.on;
        expectNear (strongestInk (image, juce::Colour (state.face)), juce::Colour (state.text), state.on ? "on" : "off");

        button.setButtonText ("SYNC");
        EXPECT_TRUE (samePixels (snapshot(), image)) << "upper-cased";
    }

    // Held down, an off button takes the on face.
    auto down = blank (80, 20);
    {
        juce::Graphics g (down);
        // The button is still off from the last round of the loop. Red is passed as the background
        // colour, yet the expected face shows that the look goes by the button's state and not by
        // this argument.
        lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, false, true);
    }
    EXPECT_EQ (down.getPixelAt (40, 10).getARGB(), 0xff353838u);

    // A button's own colours win.
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff00ff00));
    // Only the off colour was overridden, and the button is still off, so this is the colour its
    // text must take.
    expectNear (strongestInk (snapshot(), juce::Colour (0xff292a2b)), juce::Colour (0xff00ff00), "own colour");
    button.setLookAndFeel (nullptr);
}

// Characters are handed straight to the text editor as key presses, so the test needs neither
// keyboard focus nor a window on the desktop.
TEST (EditorLookAndFeels, TheComboTextBoxTakesOnlyDigitsAndPointsUpToTwentyCharacters)
{
    TimeXYEditorLookAndFeel lookAndFeel;
    juce::Component window;
    window.setSize (200, 40);
    juce::ComboBox box;
    // Setting the look makes the combo box create its text label anew through that look, so this
    // has to come before the search for the label.
    box.setLookAndFeel (&lookAndFeel);
    box.setEditableText (true);
    window.addAndMakeVisible (box);
    box.setBounds (0, 0, 200, 30);

    TimeXYEditorLookAndFeel::RestrictedLabel* label = nullptr;
    // The pointer stays null if the look supplied a label of another type, and the assertion then
    // ends the test before it is used.
    for (auto* child : box.getChildren())
        if (auto* restricted = dynamic_cast<TimeXYEditorLookAndFeel::RestrictedLabel*> (child))
            label = restricted;

    ASSERT_NE (label, nullptr);

    box.showEditor();
    // A label has a text editor only while it is being edited, so showEditor() has to come first.
    auto* editor = label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);

    const auto type = [editor] (const juce::String& text) {
        for (auto c : text)
            editor->keyPressed (juce::KeyPress ((int) c, {}, c));
    };

    type ("1.5");
    EXPECT_EQ (editor->getText(), "1.5");
    type ("a-x,");
    EXPECT_EQ (editor->getText(), "1.5") << "a letter, a minus sign or a comma is refused";

    // The 3 characters already there and these 17 make exactly 20, so the next one is the first
    // over the limit.
    type ("12345678901234567"); // 20 characters
    EXPECT_EQ (editor->getTotalNumChars(), 20);
    type ("9");
    EXPECT_EQ (editor->getText(), "1.512345678901234567") << "the 21st character is refused";

    // Passing true discards the typed text instead of committing it to the label.
    label->hideEditor (true);
    box.setLookAndFeel (nullptr);
}

TEST (EditorLookAndFeels, TheLinearSliderHasARingOnATrackAcrossItsMiddle)
{
    TimeXYEditorLookAndFeel lookAndFeel;
    juce::Slider slider;
    slider.setSize (100, 24);
    EXPECT_EQ (lookAndFeel.getSliderThumbRadius (slider), 12);

    auto image = blank (100, 24);
    {
        juce::Graphics g (image);
        // The thumb position is given directly as x = 30 within 0 to 100, so the slider's own
        // value plays no part in the expected points.
        lookAndFeel.drawLinearSlider (g, 0, 0, 100, 24, 30.0f, 0.0f, 100.0f, juce::Slider::LinearHorizontal, slider);
    }

    const juce::uint32 ring = 0xffff5c00, track = 0xffb64100;

    // Ring of radius 8 (line 3) around (30, 12): pixels 7 … 9 away on both axes.
    for (const auto& point : { juce::Point<int> (38, 11), juce::Point<int> (21, 11), juce::Point<int> (29, 3), juce::Point<int> (29, 20) })
        EXPECT_EQ (image.getPixelAt (point.x, point.y).getARGB(), ring) << point.toString();

    // The track (y 11 … 13) outside the ring and inside it, the centre mark at x 50 from y 3.
    for (const auto& point : { juce::Point<int> (5, 11), juce::Point<int> (30, 12), juce::Point<int> (90, 12), juce::Point<int> (50, 3),
                               juce::Point<int> (50, 19) })
        EXPECT_EQ (image.getPixelAt (point.x, point.y).getARGB(), track) << point.toString();

    // The centre mark ends at rows 3 and 19, so rows 2 and 20 are the first clear ones on either
    // side.
    EXPECT_EQ (image.getPixelAt (50, 2).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 20).getAlpha(), 0);
    // This pixel's centre is 3.5 above the ring's centre: clear of the track, and well inside the
    // stroke, whose inner edge is at 8 - 1.5 = 6.5.
    EXPECT_EQ (image.getPixelAt (30, 8).getAlpha(), 0) << "the ring is hollow";
}

// The modifier argument has three cases: left out it gives upper case, null leaves texts as they
// are, and an object passed in is taken over.
TEST (EditorLookAndFeels, TheUpperCaseComboLookHasNoCaptionWhiteTextAndItsMargins)
{
    auto upper = makeUpperCaseComboBoxLookAndFeel();
    EXPECT_TRUE (upper->caption.isEmpty());
    EXPECT_EQ (upper->findColour (juce::ComboBox::textColourId).getARGB(), 0xffffffffu);
    EXPECT_EQ (upper->findColour (juce::Label::textColourId).getARGB(), 0xffffffffu);
    EXPECT_EQ (upper->textBorder, juce::BorderSize<int> (4, 5, 4, 5));
    ASSERT_NE (upper->stringModifier, nullptr);
    EXPECT_EQ (upper->stringModifier->modify ("Low Pass"), "LOW PASS");

    EXPECT_EQ (makeUpperCaseComboBoxLookAndFeel (nullptr)->stringModifier, nullptr) << "texts unchanged";

    auto own = std::make_unique<ComboBoxLookAndFeel::ToUpperCaseModifier>();
    // The address is noted before the move, since own is null afterwards. Comparing it shows that
    // the very same object is kept and not a copy.
    auto* ownPointer = own.get();
    EXPECT_EQ (makeUpperCaseComboBoxLookAndFeel (std::move (own))->stringModifier.get(), ownPointer);

    // Owned by the combo box it is set on, and used by it.
    auto box = std::make_unique<juce::ComboBox>();
    auto lookAndFeel = makeUpperCaseComboBoxLookAndFeel();
    auto* pointer = lookAndFeel.get();
    quelmar::setOwnedLookAndFeel (*box, std::move (lookAndFeel));
    EXPECT_EQ (&box->getLookAndFeel(), pointer);
    // Destroying the box also ends the look it owns. Messages still queued are then handled with
    // both gone.
    box.reset();
    velorin::test::pumpMessagesFor (10);
}
