#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** The lowest capital letter a text of the player's and the downloader's screens is drawn with,
    in pixels at 1x. */
constexpr float legibleCapHeight = 10.0f;

/** The height at which the font's capital H stands legibleCapHeight high, measured on the letter's
    outline and rounded up to a tenth of a pixel (the share is the same at any height). */
float legibleHeightOfFont (const juce::Font& font);

/** The font, raised to legibleHeightOfFont where it is lower. */
juce::Font legibleFont (const juce::Font& font);

/** The area a single line in the font is laid out in so that its ink, rather than its line, stands
    centred in the area where the line is taller than the area (its ascent and descent would push the
    ink of a text that fits out at the bottom); elsewhere, and for a text not centred vertically, the
    area itself. */
juce::Rectangle<float> areaCentringInk (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                                        juce::Justification justification);

/** A text a component draws itself: the text, its font, the area it is laid out in, its justification
    and the lines it may take; clip is the part of the painting Graphics that shows (all in the
    Graphics' coordinates; set by recordDrawnText). A text shortened by design is one the screen
    cuts on purpose where it is too long (with the whole text elsewhere, as in a tooltip). The
    minimum horizontal scale is the one a fitted text is drawn with (0: the framework's default). */
struct DrawnText
{
    juce::String text;
    juce::Font font;
    juce::Rectangle<float> area;
    juce::Justification justification = juce::Justification::centredLeft;
    int maximumLines = 1;
    juce::Rectangle<int> clip {};
    bool shortenedByDesign = false;
    float minimumHorizontalScale = 0.0f;
};

/** Installs the function told of every text drawn through drawTextLine, recordDrawnText and the
    player's drawTextInArea, or removes it (an empty function). Only the text-fit test installs one;
    without it nothing is recorded. Message thread only. */
void setDrawnTextRecorder (std::function<void (const DrawnText&)> recorder);

/** Tells the recorder, if one is installed, of a text drawn: the font is the one the text shows in
    (for a text path scaled into its place, the scaled font). */
void recordDrawnText (const juce::Graphics& g, DrawnText drawn);

/** Graphics::drawText in the context's current font on one line, told to the recorder. */
void drawTextLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, bool useEllipsesIfTooBig);
void drawTextLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                   juce::Justification justification, bool useEllipsesIfTooBig);
void drawTextLine (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height,
                   juce::Justification justification, bool useEllipsesIfTooBig);

/** AttributedString::draw into the area, told to the recorder in the smallest of the text's fonts. */
void drawAttributedText (juce::Graphics& g, const juce::AttributedString& text, juce::Rectangle<float> area, int maximumLines);

/** Graphics::drawFittedText in the context's current font, told to the recorder. */
void drawFittedTextLines (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                          juce::Justification justification, int maximumLines, float minimumHorizontalScale = 0.0f);
void drawFittedTextLines (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height,
                          juce::Justification justification, int maximumLines, float minimumHorizontalScale = 0.0f);
