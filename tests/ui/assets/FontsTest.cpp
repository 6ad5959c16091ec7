/*
 * Checks the shared typeface slots and the fonts built on them: each slot keeps one object until
 * it is released, and bytes that are no font never fill it. Faces are compared by identity, and
 * their glyphs by drawing the same text into small images. The slots are shared by the whole
 * process, so tests that count on fresh ones call releaseSharedTypefaces() first.
 */
#include "tests/common/TestSupport.h"
#include "ui/assets/VelorinFonts.h"

#include <VelorinAssetData.h>

#include <gtest/gtest.h>

namespace
{
// Draws onto a clear software image of fixed size, so that two fonts with equal glyphs give equal
// pixels. The baseline at 30 of 40 rows leaves room below for descenders.
juce::Image render (const juce::Font& font, const juce::String& text = "Velorin 3: 0123 loops")
{
    juce::Image image (juce::Image::ARGB, 300, 40, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawSingleLineText (text, 2, 30);
    return image;
}

// Guards the pixel comparisons, since two blank images would also count as equal.
bool hasInk (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;

    return false;
}
} // namespace

TEST (VelorinFonts, SlotsHoldOneRobotoMonoObjectEach)
{
    // Empties the slots, so that the result does not depend on which tests ran before.
    releaseSharedTypefaces();

    const std::tuple<const char*, juce::Typeface::Ptr (*)(), const char*> slots[] = {
        { "bold", getBoldTypeface, "Bold" },
        { "medium", getMediumTypeface, "Regular" },
        { "regular", getRegularTypeface, "Regular" },
    };

    for (const auto& [slot, accessor, style] : slots)
    {
        SCOPED_TRACE (slot);
        auto first = accessor();
        ASSERT_NE (first, nullptr);
        // A second call must return the very same object, not just an equal face.
        EXPECT_EQ (accessor(), first);
        EXPECT_EQ (first->getName(), "Roboto Mono");
        EXPECT_EQ (first->getStyle(), style);
    }

    // Medium and regular are two objects with the same glyphs.
    EXPECT_NE (getMediumTypeface(), getRegularTypeface());
    const auto medium = render (getMediumFont2 (18.0f));
    EXPECT_TRUE (hasInk (medium));
    EXPECT_TRUE (velorin::test::samePixels (medium, render (getRegularFont2 (18.0f))));
    // Bold has to differ, which shows that the comparison can tell two faces apart.
    EXPECT_FALSE (velorin::test::samePixels (medium, render (getBoldFont (18.0f))));

    const auto bold = getBoldFont (20.0f);
    EXPECT_EQ (bold.getHeight(), 20.0f);
    EXPECT_EQ (bold.getTypefacePtr(), getBoldTypeface());
    EXPECT_EQ (getRegularFont (12.0f).getTypefacePtr(), getRegularTypeface());
    EXPECT_EQ (getMediumFont (12.0f).getTypefacePtr(), getMediumTypeface());
}

TEST (VelorinFonts, EmptiedSlotsMakeNewFacesAndEarlierFontsStillDraw)
{
    // Holding the old face keeps it alive after the release. A new object can then not reuse its
    // address, which makes the later inequality meaningful.
    const auto oldTypeface = getBoldTypeface();
    const auto oldFont = getBoldFont (16.0f);
    const auto before = render (oldFont);

    releaseSharedTypefaces();

    const auto newTypeface = getBoldTypeface();
    ASSERT_NE (newTypeface, nullptr);
    EXPECT_NE (newTypeface, oldTypeface);
    EXPECT_EQ (newTypeface->getName(), "Roboto Mono");
    EXPECT_TRUE (velorin::test::samePixels (render (oldFont), before));
    EXPECT_TRUE (velorin::test::samePixels (render (getBoldFont (16.0f)), before));
}

TEST (VelorinFonts, BytesThatAreNoFontNeverReachAFont)
{
    const char notAFont[] = "this is not a TrueType file at all";
    juce::Typeface::Ptr slot;

    // The second attempt shows that a failure leaves the slot empty and usable, so a later call
    // can still fill it.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        EXPECT_EQ (velorin::assets::loadTypefaceSlot (slot, notAFont, sizeof (notAFont)), nullptr);
        EXPECT_EQ (slot, nullptr);
    }

    EXPECT_EQ (velorin::assets::loadTypefaceSlot (slot, nullptr, 0), nullptr);

    // The next call with usable bytes fills the slot.
    const auto filled = velorin::assets::loadTypefaceSlot (slot, VelorinAssetData::RobotoMono_700Bold_ttf,
                                                           (size_t) VelorinAssetData::RobotoMono_700Bold_ttfSize);
    ASSERT_NE (filled, nullptr);
    EXPECT_EQ (slot, filled);

    // Without a typeface the font falls back to the default sans serif and keeps the requested
    // height.
    const auto fallback = velorin::assets::fontOnTypeface (nullptr, 13.0f);
    EXPECT_EQ (fallback.getHeight(), 13.0f);
    EXPECT_EQ (fallback.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_NE (fallback.getTypefacePtr(), nullptr);
}
