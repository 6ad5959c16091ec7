#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** What one tutorial page explains: a picture of the real screen at the page's size, the parts of
    it the page is about (left bright, the rest dimmed) and numbered notes, each pointing at a
    place with its label and a line of text beside the number (moved left where the text would
    leave the page). Page pixels. */
struct TutorialScreen
{
    struct Note
    {
        juce::Point<float> target, at;
        juce::String label, text;
    };

    juce::Image screen;
    juce::String title;
    juce::Point<float> titleAt; // the title's left end on its baseline
    std::vector<juce::Rectangle<float>> spots;
    std::vector<Note> notes;
};

/**
    Draws the player's artwork (INSPIRE button frames, tutorial pages over pictures of the real
    screens, dialog icons, the gear and question icons, the toolkit logo) from code. Everything
    depends only on the given Roboto Mono faces, the pictures given and the framework's software
    renderer, so the same faces and pictures give the same pixels.
    Message thread (the framework's font machinery).
*/
class ArtworkPainter
{
public:
    ArtworkPainter (juce::Typeface::Ptr monoRegular, juce::Typeface::Ptr monoBold);

    static constexpr int numInspireFrames = 46;

    /** Frame 0 … 45 of the INSPIRE button, 500 x 72. */
    juce::Image paintInspireFrame (int frame) const;

    static constexpr int tutorialPageWidth = 3024, tutorialPageHeight = 1974, numTutorialPages = 3;

    /** Tutorial page 1 … 3, 3024 x 1974: the screen with its spots and notes, the title, and at
        the top centre the previous and next marks around the page counter and the close mark,
        where the tutorial overlay's hot spots lie. */
    juce::Image paintTutorialPage (int page, const TutorialScreen& screen) const;

    juce::Image paintInformationIcon() const;
    juce::Image paintWarningIcon() const;
    juce::Image paintErrorIcon() const;
    juce::Image paintGearIcon() const;
    juce::Image paintQuestionIcon() const;

    /** The toolkit logo: an SVG document with the groups "bubbles" and "quelmar". */
    juce::String makeLogoSvg() const;

    /** True when both pictures are valid, of one size and equal in every pixel. */
    static bool samePixels (const juce::Image& a, const juce::Image& b);

    /** The file name and picture of every image but the tutorial pages, in a fixed order. */
    std::vector<std::pair<juce::String, juce::Image>> paintAllImages() const;

private:
    juce::Path textPath (const juce::String& text, bool bold, float capHeight, float tracking = 0.0f) const;

    juce::Typeface::Ptr regular, bold;
};
