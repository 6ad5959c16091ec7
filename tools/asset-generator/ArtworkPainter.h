#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Draws the player's artwork (INSPIRE button frames, tutorial pages, dialog icons, the gear and
    question icons, the toolkit logo) from code. Everything depends only on the given Roboto Mono
    faces and the framework's software renderer, so the same faces give the same pixels.
    Message thread (the framework's font machinery).
*/
class ArtworkPainter
{
public:
    ArtworkPainter (juce::Typeface::Ptr monoRegular, juce::Typeface::Ptr monoBold);

    static constexpr int numInspireFrames = 46;

    /** Frame 0 … 45 of the INSPIRE button, 500 x 72. */
    juce::Image paintInspireFrame (int frame) const;

    /** Tutorial page 1 … 3, 3024 x 1974. */
    juce::Image paintTutorialPage (int page) const;

    juce::Image paintInformationIcon() const;
    juce::Image paintWarningIcon() const;
    juce::Image paintErrorIcon() const;
    juce::Image paintGearIcon() const;
    juce::Image paintQuestionIcon() const;

    /** The toolkit logo: an SVG document with the groups "bubbles" and "quelmar". */
    juce::String makeLogoSvg() const;

    /** The file name and picture of every image, in a fixed order. */
    std::vector<std::pair<juce::String, juce::Image>> paintAllImages() const;

private:
    juce::Path textPath (const juce::String& text, bool bold, float capHeight, float tracking = 0.0f) const;

    juce::Typeface::Ptr regular, bold;
};
