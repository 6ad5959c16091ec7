/*
 * Builds SVG buttons from two inline 20 x 10 boxes and checks where their images land, which
 * colour they take and which image each state shows. Placement is read from getImageBounds;
 * colours are read from the middle pixel of an image that is either drawn directly or painted by
 * the button. The placement cases run on SvgButton and again on Legacy::IconButton, so both must
 * agree when the scale is 1. Adding a button to a parent matters in two tests, because colours and
 * the fade setter arrive with that step.
 */
#include "tests/ui/toolkit/SnapshotSupport.h"
#include "ui/toolkit/support/HoverEffects.h"
#include "ui/toolkit/widgets/BlurredPath.h"
#include "ui/toolkit/widgets/SvgButtons.h"

#include <gtest/gtest.h>

using quelmar::SvgButton;

namespace
{
// A 20 x 10 red box.
const char* const redBox = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10" viewBox="0 0 20 10">
<rect x="0" y="0" width="20" height="10" fill="#ff0000"/></svg>)";
const char* const blueBox = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10" viewBox="0 0 20 10">
<rect x="0" y="0" width="20" height="10" fill="#0000ff"/></svg>)";

// Transparent and of radius 0, so that no blurred copy is put behind the image and the boxes can
// be read on their own.
const juce::DropShadow noShadow (juce::Colours::transparentBlack, 0, {});
constexpr int customColourId = 0x7000001;

// Draws at the drawable's own coordinates, so (10, 5) is the middle of a box that starts at the
// origin. The reference must be valid: callers dereference the button's image pointer, and a
// missing image would crash here instead of failing a check.
juce::Colour centreOf (juce::Drawable& drawable)
{
    // The last argument clears the image, so a drawable that paints nothing reads as transparent
    // and not as leftover memory.
    juce::Image image (juce::Image::ARGB, 20, 10, true);
    juce::Graphics g (image);
    drawable.draw (g, 1.0f);
    return image.getPixelAt (10, 5);
}
} // namespace

TEST (SvgButton, ImageBoundsFollowTheJustification)
{
    // Button 100 x 50 with edge indent 5: inner 90 x 40; the image is 20 x 10 at the origin.
    const std::pair<int, juce::Rectangle<float>> cases[] = {
        { 9, { 5, 5, 20, 10 } },   { 10, { 75, 5, 20, 10 } },  { 17, { 5, 35, 20, 10 } }, { 18, { 75, 35, 20, 10 } },
        { 33, { 5, 20, 20, 10 } }, { 34, { 70, 20, 20, 10 } }, { 36, { 40, 20, 20, 10 } }, { 12, { 0, 0, 20, 10 } },
    };

    // The numbers are JUCE justification flags added up: 1 left, 2 right, 4 centred across, 8 top,
    // 16 bottom, 32 centred down. For 18 the right edge gives x = 95 - 20 = 75 and the bottom
    // gives y = 45 - 10 = 35; for 36 the image sits at 5 + (90 - 20) / 2 = 40 and 5 + (40 - 10) /
    // 2 = 20. Two entries have places of their own: 34 is held at x = 70 and 12 at the origin.
    for (const auto& [justification, expected] : cases)
    {
        SvgButton button ({ "b", redBox, nullptr, -1, -1, noShadow, false, justification });
        button.setEdgeIndent (5);
        button.setSize (100, 50);
        EXPECT_EQ (button.getImageBounds(), expected) << justification;

        // Scale 1 places exactly like the plain button.
        quelmar::Legacy::IconButton legacy ({ "b", redBox, nullptr, -1, -1, noShadow, false, justification });
        legacy.setEdgeIndent (5);
        legacy.setSize (100, 50);
        EXPECT_EQ (legacy.getImageBounds(), expected) << justification;
    }

    // Doubled about its centre (-10, -5, 40, 20): centred from the scaled box, corners from the unscaled one.
    using Legacy = quelmar::Legacy::IconButton;
    Legacy centred (Legacy::Options ("b", redBox, -1, noShadow).withScale (2.0f));
    centred.setEdgeIndent (5);
    centred.setSize (100, 50);
    // The 40 x 20 box is centred in the inner area: x = 5 + (90 - 40) / 2 = 30, y = 5 + (40 - 20)
    // / 2 = 15.
    EXPECT_EQ (centred.getImageBounds(), juce::Rectangle<float> (30, 15, 40, 20));

    Legacy corner (Legacy::Options ("b", redBox, nullptr, -1, -1, noShadow, false, 9).withScale (2.0f));
    corner.setEdgeIndent (5);
    corner.setSize (100, 50);
    // The unscaled image goes to (5, 5), and doubling about its centre then moves the corner by
    // (-10, -5), which gives (-5, 0). A scaled image may therefore reach past the button's edge.
    EXPECT_EQ (corner.getImageBounds(), juce::Rectangle<float> (-5, 0, 40, 20));
}

TEST (SvgButton, ColourIdsRecolourAndNegativeIdsKeepTheSvgColours)
{
    SvgButton kept ({ "kept", redBox, -1, noShadow });
    // Stops the test here, since the next check dereferences the image.
    ASSERT_NE (kept.getNormalImage(), nullptr);
    EXPECT_EQ (centreOf (*kept.getNormalImage()), juce::Colours::red);
    EXPECT_EQ (kept.findColour (juce::DrawableButton::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (kept.getButtonText(), "kept");

    SvgButton tinted ({ "tinted", redBox, customColourId, noShadow });
    // Declared after the button, so it is destroyed first; a JUCE component lets go of its
    // children when it dies, and the button is left without a dangling parent.
    juce::Component parent;
    parent.setColour (customColourId, juce::Colours::lime);
    parent.addChildComponent (tinted); // the parent's colour arrives with the rebuild on the hierarchy change
    // The image is asked for only now, after the rebuild; a pointer taken before the button joined
    // the parent might be stale.
    EXPECT_EQ (centreOf (*tinted.getNormalImage()), juce::Colours::lime);

    // A visible shadow puts a blurred copy of the outline behind the image.
    SvgButton shadowed ({ "s", redBox, -1, juce::DropShadow (juce::Colours::black, 4, {}) });
    auto* composite = dynamic_cast<juce::DrawableComposite*> (shadowed.getNormalImage());
    ASSERT_NE (composite, nullptr);
    // Child 0 is the rearmost in JUCE's drawing order, so finding the blurred path there also
    // proves that the shadow lies behind the box.
    EXPECT_NE (dynamic_cast<quelmar::BlurredPath*> (composite->getChildComponent (0)), nullptr);
}

// The flag after the shadow decides what the second SVG is for: true makes it the hover image,
// false the image of the toggled-on state.
TEST (SvgButton, SecondImageIsHoverOrOnImage)
{
    SvgButton hover ({ "h", redBox, blueBox, -1, -1, noShadow, true, 36 });
    EXPECT_NE (hover.getOverImage(), nullptr);
    EXPECT_NE (hover.getDownImage(), nullptr);
    hover.setToggleState (true, juce::dontSendNotification); // no on image: the normal one
    EXPECT_EQ (centreOf (*hover.getCurrentImage()), juce::Colours::red);
    EXPECT_EQ (centreOf (*hover.getOverImage()), juce::Colours::blue);

    SvgButton onImage ({ "o", redBox, blueBox, -1, -1, noShadow, false, 36 });
    onImage.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (centreOf (*onImage.getCurrentImage()), juce::Colours::blue);

    // A null first SVG is allowed: the button then has no normal image, but its hover image is
    // still made.
    SvgButton secondOnly ({ "s", nullptr, blueBox, -1, -1, noShadow, true, 36 });
    EXPECT_EQ (secondOnly.getNormalImage(), nullptr);
    EXPECT_NE (secondOnly.getOverImage(), nullptr);
}

// The setter is kept in the button's properties, and it appears when the button is added to a
// parent, not in the constructor.
TEST (LegacyIconButton, FadesThroughTheHoverSetterOncePlaced)
{
    quelmar::Legacy::IconButton button ({ "b", redBox, -1, noShadow });
    EXPECT_FALSE (button.getProperties().contains (quelmar::HoverAndDisableStateEffectSetter::propertyKey));
    juce::Component parent;
    parent.addAndMakeVisible (button);
    // The property owns the setter and this is a borrowed pointer. If the property is missing,
    // getObject returns null and the cast passes that on to the assertion below.
    auto* setter = dynamic_cast<quelmar::HoverAndDisableStateEffectSetter*> (
        button.getProperties()[quelmar::HoverAndDisableStateEffectSetter::propertyKey].getObject());
    ASSERT_NE (setter, nullptr);
    EXPECT_FLOAT_EQ (setter->getAlphaFactor(), 0.7f);
}

// Calls paintButton directly, so that the hovered state can be chosen without a real mouse.
TEST (IconButton, PaintsNothingWithoutImagesAndRecoloursWithItsIds)
{
    quelmar::IconButton empty;
    empty.setSize (30, 30);
    for (bool hovered : { false, true })
    {
        juce::Image image (juce::Image::ARGB, 30, 30, true);
        juce::Graphics g (image);
        empty.paintButton (g, hovered, false);
        // Counts every pixel with any alpha at all, so even a faint background or outline would
        // fail the check.
        int painted = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                painted += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_EQ (painted, 0) << hovered;
    }
    EXPECT_EQ (empty.getName(), "");

    // Both drawables are declared before the buttons that get their raw pointers, so they outlive
    // them whether or not setImages copies. The dereference relies on the two SVG texts being
    // well-formed, as parseXML returns null otherwise.
    auto red = juce::Drawable::createFromSVG (*juce::parseXML (redBox));
    auto blue = juce::Drawable::createFromSVG (*juce::parseXML (blueBox));
    quelmar::IconButton button;
    button.setSize (40, 30);
    button.setImages (red.get(), blue.get());

    // Each call paints into a new cleared image, so a colour from an earlier state cannot show
    // through.
    const auto paintedCentre = [&button] (bool hovered) {
        juce::Image image (juce::Image::ARGB, 40, 30, true);
        juce::Graphics g (image);
        button.paintButton (g, hovered, false);
        return image.getPixelAt (20, 15);
    };

    EXPECT_EQ (paintedCentre (false), juce::Colours::red); // no ids set: the SVG's colours, at its size, centred
    // At its own size the 20 x 10 image covers x 10 to 29 of the 40-pixel button, so x = 5 stays
    // empty. An image stretched to the button's width would cover it.
    EXPECT_EQ (velorin::test::snapshotOf (button).getPixelAt (5, 15).getAlpha(), 0);
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (paintedCentre (false), juce::Colours::blue);

    // The button is still toggled on, so it is the ids of the on state that count from here.
    button.setColour (quelmar::IconButton::iconOnColourId, juce::Colours::yellow);
    EXPECT_EQ (paintedCentre (false), juce::Colours::yellow);
    EXPECT_EQ (paintedCentre (true), juce::Colours::yellow); // no hover id: the plain one
    button.setColour (quelmar::IconButton::iconHoverOnColourId, juce::Colours::cyan);
    EXPECT_EQ (paintedCentre (true), juce::Colours::cyan);

    // Without an on image the normal one serves both states.
    quelmar::IconButton single;
    single.setSize (40, 30);
    single.setImages (red.get());
    single.setToggleState (true, juce::dontSendNotification);
    juce::Image image (juce::Image::ARGB, 40, 30, true);
    juce::Graphics g (image);
    single.paintButton (g, false, false);
    EXPECT_EQ (image.getPixelAt (20, 15), juce::Colours::red);
}
