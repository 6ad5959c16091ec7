/*
 * Renders the notice overlay into an image and checks single pixels and the extent of the text
 * against the geometry the overlay reports. It does this at a roomy size and again at one where
 * the text has to shrink.
 */
#include "gui/editors/CorvelMaxInstancesOverlay.h"

#include <gtest/gtest.h>

namespace
{
/** Pixels of the light text colour (the disc is black, the outside clear). */
bool isText (juce::Colour pixel)
{
    // Alpha above zero rules out the clear outside, and the red threshold rules out the black disc
    // along with the faintest text edges.
    return pixel.getAlpha() > 0 && pixel.getRed() > 0x30;
}

/** The bounds of every text pixel of the image. */
juce::Rectangle<int> textBounds (const juce::Image& image)
{
    // Stays empty when no pixel counts as text. The test checks for that first, so missing text is
    // not reported as misplaced text.
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (isText (image.getPixelAt (x, y)))
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
    return bounds;
}
} // namespace

TEST (CorvelNotice, FillsItsDiscAndKeepsTheTextInsideItsArea)
{
    EXPECT_STREQ (CorvelMaxInstancesOverlay::text,
                  "Maximum number of CORVEL instances reached!\n\nTo use more CORVEL instances deactivate CORVEL on other loops or "
                  "increase the maximum number of instances in preferences.");

    CorvelMaxInstancesOverlay overlay;
    overlay.setSize (170, 170);
    // At 170 the disc is inset by 10, giving centre 85 and radius 75; the text area lies another
    // 15 inside its bounds.
    const auto disc = CorvelMaxInstancesOverlay::getDiscBounds (170.0f, 170.0f);
    EXPECT_NEAR (disc.getX(), 10.0f, 1.0e-4f);
    EXPECT_NEAR (disc.getWidth(), 150.0f, 1.0e-4f);
    EXPECT_EQ (CorvelMaxInstancesOverlay::getTextArea (170.0f, 170.0f), juce::Rectangle<int> (25, 25, 120, 120));

    const auto image = overlay.createComponentSnapshot (overlay.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (85, 12).getARGB(), CorvelMaxInstancesOverlay::discColour) << "inside the disc, above the text";
    EXPECT_EQ (image.getPixelAt (12, 85).getARGB(), CorvelMaxInstancesOverlay::discColour);
    EXPECT_EQ (image.getPixelAt (85, 8).getAlpha(), 0) << "above the disc";
    // Within the disc's bounding square but about 100 from the centre, so a filled square would
    // fail here.
    EXPECT_EQ (image.getPixelAt (14, 14).getAlpha(), 0) << "the corner outside the circle";

    const auto text = textBounds (image);
    EXPECT_FALSE (text.isEmpty());
    EXPECT_TRUE (juce::Rectangle<int> (25, 25, 120, 120).contains (text)) << text.toString();

    // Too small for the text at its height: the text shrinks into more lines, still inside.
    overlay.setSize (80, 80);
    const auto area = CorvelMaxInstancesOverlay::getTextArea (80.0f, 80.0f);
    const auto small = textBounds (overlay.createComponentSnapshot (overlay.getLocalBounds(), true, 1.0f));
    EXPECT_FALSE (small.isEmpty());
    EXPECT_TRUE (area.contains (small)) << small.toString() << " in " << area.toString();
}
