// Gallery page "assets": every embedded face, picture and the toolkit logo.

#include "GalleryPages.h"

#include "settings/VelorinColours.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinImages.h"

#include <VelorinAssetData.h>

namespace
{
constexpr int pageWidth = 2400, margin = 40;

juce::Image paintAssetsPage()
{
    juce::Image page (juce::Image::ARGB, pageWidth, 4200, true);
    juce::Graphics g (page);
    g.fillAll (juce::Colour (VelorinColours::charcoal));
    int y = margin;

    const auto heading = [&] (const juce::String& text) {
        g.setColour (juce::Colour (VelorinColours::orange));
        g.setFont (getBoldFont (28.0f));
        g.drawSingleLineText (text, margin, y + 28);
        y += 50;
    };

    heading ("Faces at 12, 16 and 24 px");
    const std::pair<const char*, juce::Font (*) (float)> monoFaces[] = {
        { "Roboto Mono Bold (getBoldFont)", getBoldFont },
        { "Roboto Mono Regular (getMediumFont2)", getMediumFont2 },
        { "Roboto Mono Regular (getRegularFont2)", getRegularFont2 },
    };

    g.setColour (juce::Colour (VelorinColours::stone));

    for (const auto& [label, font] : monoFaces)
    {
        for (float height : { 12.0f, 16.0f, 24.0f })
        {
            g.setFont (font (height));
            g.drawSingleLineText (juce::String (label) + " " + juce::String ((int) height) + " px: INSPIRE loops 0123456789",
                                  margin, y + (int) height);
            y += (int) height + 10;
        }
    }

    const std::pair<const char*, int> robotoFaces[] = {
        { VelorinAssetData::RobotoThin_ttf, VelorinAssetData::RobotoThin_ttfSize },
        { VelorinAssetData::RobotoLight_ttf, VelorinAssetData::RobotoLight_ttfSize },
        { VelorinAssetData::RobotoRegular_ttf, VelorinAssetData::RobotoRegular_ttfSize },
        { VelorinAssetData::RobotoMedium_ttf, VelorinAssetData::RobotoMedium_ttfSize },
        { VelorinAssetData::RobotoBold_ttf, VelorinAssetData::RobotoBold_ttfSize },
    };

    for (const auto& [data, size] : robotoFaces)
    {
        auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);

        for (float height : { 12.0f, 16.0f, 24.0f })
        {
            juce::Font font (face);
            font.setHeight (height);
            g.setFont (font);
            g.drawSingleLineText (face->getName() + " " + face->getStyle() + " " + juce::String ((int) height)
                                      + " px: The toolkit's widgets 0123456789",
                                  margin, y + (int) height);
            y += (int) height + 10;
        }
    }

    y += 20;
    heading ("Dialog icons, gear and question mark at their size; the toolkit logo at 250 x 100");
    int x = margin;

    for (auto name : { "dialog_information_png", "dialog_warning_png", "dialog_error_png", "icon_gear_png", "icon_question_png" })
    {
        int size = 0;
        const auto* data = VelorinAssetData::getNamedResource (name, size);
        const auto image = decodeEmbeddedPng (data, (size_t) size);
        g.drawImageAt (image, x, y);
        x += image.getWidth() + 40;
    }

    if (auto logo = juce::Drawable::createFromImageData (VelorinAssetData::toolkit_logo_svg, VelorinAssetData::toolkit_logo_svgSize))
        logo->drawWithin (g, juce::Rectangle<float> ((float) x, (float) y, 250.0f, 100.0f), juce::RectanglePlacement::centred, 1.0f);

    y += 130;
    heading ("INSPIRE button, frames 0 to 45");
    const auto frames = getInspireButtonImages();

    for (int i = 0; i < frames.size(); ++i)
    {
        const int column = i % 4, row = i / 4;
        const int fx = margin + column * 580, fy = y + row * 84;
        g.setColour (juce::Colour (VelorinColours::grey));
        g.setFont (getRegularFont2 (14.0f));
        g.drawSingleLineText (juce::String (i), fx, fy + 40);
        g.drawImageAt (frames[i], fx + 40, fy);
    }

    y += ((frames.size() + 3) / 4) * 84 + 30;
    heading ("Tutorial pages at a quarter of their size, hot spots outlined");
    const std::pair<const char*, int> pages[] = {
        { VelorinAssetData::tutorial_1_png, VelorinAssetData::tutorial_1_pngSize },
        { VelorinAssetData::tutorial_2_png, VelorinAssetData::tutorial_2_pngSize },
        { VelorinAssetData::tutorial_3_png, VelorinAssetData::tutorial_3_pngSize },
    };
    x = margin;

    for (const auto& [data, size] : pages)
    {
        const auto image = juce::ImageCache::getFromMemory (data, size);
        const int w = image.getWidth() / 4, h = image.getHeight() / 4;
        g.drawImage (image, x, y, w, h, 0, 0, image.getWidth(), image.getHeight());

        // The overlay's hot spots for an overlay of this size.
        g.setColour (juce::Colours::cyan);
        const int hotY = y + juce::roundToInt (h * 0.02) - 15;

        for (double fraction : { 0.477, 0.52, 0.5488 })
            g.drawRect (x + juce::roundToInt (w * fraction) - 15, hotY, 30, 30, 2);

        x += w + 30;
    }

    y += 520;
    return page.getClippedImage ({ 0, 0, pageWidth, y });
}

const GalleryPageRegistration assetsPage { "assets", paintAssetsPage };
} // namespace
