/*
 * Checks the pictures, logo and fonts compiled into the binary by decoding them and comparing
 * sizes, pixels, part names and styles with fixed expectations. Pictures are looked up by name
 * through embedded() or taken straight from their data symbols, then passed to the decoder that
 * fits them. The numbers here must change together with the assets, since a replaced picture of
 * another size fails even if it decodes well.
 */
#include "tests/common/TestSupport.h"
#include "ui/assets/VelorinImages.h"

#include <VelorinAssetData.h>

#include <gtest/gtest.h>

namespace
{
// An unknown name yields a null pointer and size 0, which the decoder turns into a null image, so
// a wrong name shows up as an invalid image. The jmax keeps a negative size from turning into a
// huge size_t.
juce::Image embedded (const char* resourceName)
{
    int size = 0;
    const auto* data = VelorinAssetData::getNamedResource (resourceName, size);
    return decodeEmbeddedPng (data, (size_t) juce::jmax (0, size));
}
} // namespace

TEST (VelorinImages, InspireFramesAndTheirRelations)
{
    auto frames = getInspireButtonImages();
    // Fatal, because the comparisons below index frames up to 45.
    ASSERT_EQ (frames.size(), 46);

    for (auto& frame : frames)
    {
        ASSERT_TRUE (frame.isValid());
        EXPECT_EQ (frame.getWidth(), 500);
        EXPECT_EQ (frame.getHeight(), 72);
    }

    // Frames 1, 2 and 45 are the same picture, and frame 0 is a different one. Frames 17 to 26
    // each differ from that picture and from their direct neighbour.
    EXPECT_TRUE (velorin::test::samePixels (frames[1], frames[2]));
    EXPECT_TRUE (velorin::test::samePixels (frames[1], frames[45]));
    EXPECT_FALSE (velorin::test::samePixels (frames[0], frames[1]));

    for (int loopFrame = 17; loopFrame <= 26; ++loopFrame)
        EXPECT_FALSE (velorin::test::samePixels (frames[loopFrame], frames[1])) << loopFrame;

    // Stops at 25, since each step also reads the next frame. The wrap from 26 back to 17 is not
    // compared.
    for (int loopFrame = 17; loopFrame < 26; ++loopFrame)
        EXPECT_FALSE (velorin::test::samePixels (frames[loopFrame], frames[loopFrame + 1])) << loopFrame;

    // Every call decodes anew: drawing into one result leaves the next one as it was.
    const auto untouched = frames[1].createCopy();
    // The deep copy above is needed: a plain juce::Image copy shares its pixels and would turn red
    // as well.
    juce::Graphics (frames[1]).fillAll (juce::Colours::red);
    EXPECT_TRUE (velorin::test::samePixels (getInspireButtonImages()[1], untouched));
}

// Covers a null pointer, a valid pointer with length 0, and foreign bytes. The 40-byte cut is the
// subtle case: signature and header chunk take 8 + 25 = 33 bytes, so the data starts as a proper
// PNG and breaks off in the next chunk.
TEST (VelorinImages, DecoderRefusesWhatIsNoPng)
{
    const char notPng[] = "GIF89a nothing like a PNG";
    EXPECT_TRUE (decodeEmbeddedPng (nullptr, 0).isNull());
    EXPECT_TRUE (decodeEmbeddedPng (notPng, 0).isNull());
    EXPECT_TRUE (decodeEmbeddedPng (notPng, sizeof (notPng)).isNull());

    // A PNG cut short is refused too.
    EXPECT_TRUE (decodeEmbeddedPng (VelorinAssetData::icon_gear_png, 40).isNull());
}

TEST (VelorinImages, EveryEmbeddedPictureLoadsAtItsSize)
{
    // These names are looked up at run time, so a renamed asset fails here and not in the build,
    // unlike the tutorial symbols below.
    const std::tuple<const char*, int, int> pictures[] = {
        { "dialog_information_png", 48, 48 }, { "dialog_warning_png", 56, 48 }, { "dialog_error_png", 48, 48 },
        { "icon_gear_png", 28, 28 },          { "icon_question_png", 28, 28 },
    };

    for (const auto& [name, width, height] : pictures)
    {
        const auto image = embedded (name);
        ASSERT_TRUE (image.isValid()) << name;
        EXPECT_EQ (image.getWidth(), width) << name;
        EXPECT_EQ (image.getHeight(), height) << name;
        EXPECT_TRUE (image.hasAlphaChannel()) << name;
    }

    const std::pair<const char*, int> pages[] = {
        { VelorinAssetData::tutorial_1_png, VelorinAssetData::tutorial_1_pngSize },
        { VelorinAssetData::tutorial_2_png, VelorinAssetData::tutorial_2_pngSize },
        { VelorinAssetData::tutorial_3_png, VelorinAssetData::tutorial_3_pngSize },
    };

    for (const auto& [data, size] : pages)
    {
        const auto page = juce::ImageCache::getFromMemory (data, size);
        ASSERT_TRUE (page.isValid());
        EXPECT_EQ (page.getWidth(), 3024);
        EXPECT_EQ (page.getHeight(), 1974);
    }
}

TEST (VelorinImages, ToolkitLogoHasItsTwoRecolourableParts)
{
    auto xml = juce::parseXML (juce::String::fromUTF8 (VelorinAssetData::toolkit_logo_svg,
                                                       VelorinAssetData::toolkit_logo_svgSize));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 250 100");
    // The lettering must not be a text element, which would depend on the fonts installed on the
    // machine.
    EXPECT_EQ (xml->getChildByAttribute ("id", "quelmar")->getChildByName ("text"), nullptr);

    auto drawable = juce::Drawable::createFromSVG (*xml);
    ASSERT_NE (drawable, nullptr);
    juce::StringArray ids;

    for (auto* child : drawable->getChildren())
    {
        ids.add (child->getComponentID());
        // Empty bounds would mean a part that was parsed but draws nothing.
        EXPECT_FALSE (dynamic_cast<juce::Drawable*> (child)->getDrawableBounds().isEmpty()) << child->getComponentID();
    }

    // The SVG ids arrive as component IDs. Both the exact set and its order are pinned.
    EXPECT_EQ (ids, juce::StringArray ({ "bubbles", "quelmar" }));
}

TEST (VelorinImages, EachRobotoFaceLoadsWithItsStyle)
{
    const std::tuple<const char*, int, const char*> faces[] = {
        { VelorinAssetData::RobotoThin_ttf, VelorinAssetData::RobotoThin_ttfSize, "Thin" },
        { VelorinAssetData::RobotoLight_ttf, VelorinAssetData::RobotoLight_ttfSize, "Light" },
        { VelorinAssetData::RobotoRegular_ttf, VelorinAssetData::RobotoRegular_ttfSize, "Regular" },
        { VelorinAssetData::RobotoMedium_ttf, VelorinAssetData::RobotoMedium_ttfSize, "Medium" },
        { VelorinAssetData::RobotoBold_ttf, VelorinAssetData::RobotoBold_ttfSize, "Bold" },
    };

    for (const auto& [data, size, style] : faces)
    {
        auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        ASSERT_NE (face, nullptr);
        // Name and style are read from the loaded face, so two swapped font files would be
        // noticed.
        EXPECT_EQ (face->getName(), "Roboto");
        EXPECT_EQ (face->getStyle(), style);
    }
}
