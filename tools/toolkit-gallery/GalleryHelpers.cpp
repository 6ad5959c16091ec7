/*
 * Drawing and file helpers for the gallery pages: they point HOME at the gallery's folder, paint
 * components and captions, and write a test sound. Component painting ignores the component's own
 * alpha.
 */
#include "GalleryPages.h"
#include "GalleryPlayerScene.h"
#include "tools/engine-player/EnginePlayer.h"

#include "settings/VelorinColours.h"
#include "ui/assets/VelorinFonts.h"

#include <cmath>
#include <cstdlib>

void useGalleryHome()
{
    const auto home = galleryHome();
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
}

void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float fontHeight,
                  juce::Justification justification, int maximumLines)
{
    g.setColour (juce::Colour (VelorinColours::lightBeige));
    g.setFont (getRegularFont2 (fontHeight));
    g.drawFittedText (text, area, justification, maximumLines, 0.8f);
}

void paintComponentAt (juce::Graphics& g, juce::Component& component, juce::Point<int> at)
{
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (at);
    // Clipping follows the origin shift because the bounds are in the component's coordinates; the
    // saved state undoes both.
    g.reduceClipRegion (component.getLocalBounds());
    component.paintEntireComponent (g, true);
}

juce::Image paintComponentImage (juce::Component& component, float scale, juce::Colour background)
{
    // The size is rounded after scaling: 1176 x 785 at 2 gives 2352 x 1570.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true);
    juce::Graphics g (image);
    if (! background.isTransparent())
        g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

juce::File writeSwellingSine (const juce::String& fileName, int frames, float frequency, float floor, float depth)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (fileName);
    return writeStereoWav (file, frames, [=] (int i) {
        const float position = (float) i / (float) frames;
        // The level peaks a quarter and three quarters through: floor 0.2 and depth 0.6 swing
        // between 0.2 and 0.8.
        const float swell = floor + depth * std::abs (std::sin (juce::MathConstants<float>::twoPi * position));
        return swell * std::sin (juce::MathConstants<float>::twoPi * frequency * (float) i / 44100.0f);
    });
}

