// Gallery page "assets": the faces and pictures the player draws its screens with, as it loads
// them: the Roboto Mono faces through the fonts the screens use, and the INSPIRE button's 46
// frames. (The tutorial pages are pictured in the tutorial overlay's pages; the toolkit's own
// faces, dialog icons and logo belong to toolkit parts no screen of the product uses.)

#include "GalleryPages.h"

#include "settings/VelorinColours.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinImages.h"

namespace
{
constexpr int pageWidth = 2400, margin = 40;

juce::Image paintAssetsPage()
{
    juce::Image page (juce::Image::ARGB, pageWidth, 2000, true);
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

    y += 20;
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
    return page.getClippedImage ({ 0, 0, pageWidth, y });
}

const GalleryPageRegistration assetsPage { "assets", paintAssetsPage };
} // namespace
