/*
 * Works out how large a font must be to be legible, centres text by its visible ink, and draws
 * text while optionally reporting it. The drawing functions first describe the text to
 * recordDrawnText, which passes it to the recorder if one is set, and then draw it through JUCE.
 * They take the font from the graphics context or from the attributed text, so a context's font
 * has to be set before the call.
 */
#include "settings/LegibleText.h"

#include <cmath>

float legibleHeightOfFont (const juce::Font& font)
{
    constexpr float probe = 100.0f;
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font.withHeight (probe), "H", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    const float cap = outline.getBounds().getHeight();
    // Scales the probe height so that a capital H reaches legibleCapHeight, rounding up to a tenth
    // so that it does not fall short. If the target were 7 and H measured 72 at height 100, 9.72
    // would become 9.8. A font that gives no outline for H gets twice the target instead.
    return cap > 0.0f ? std::ceil (legibleCapHeight * probe / cap * 10.0f) / 10.0f : legibleCapHeight * 2.0f;
}

juce::Font legibleFont (const juce::Font& font)
{
    const float legible = legibleHeightOfFont (font);
    // Fonts are only ever enlarged here; one that is tall enough comes back unchanged.
    return font.getHeight() < legible ? font.withHeight (legible) : font;
}

juce::Rectangle<float> areaCentringInk (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                                        juce::Justification justification)
{
    // Only a font taller than its area, with vertical centring asked for, needs the correction.
    if (font.getHeight() <= area.getHeight() || ! justification.testFlags (juce::Justification::verticallyCentred))
        return area;

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification, 1, 1.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    const auto ink = outline.getBounds();
    // Moves the area by the distance between the two centres and keeps its size: with the area
    // centred at 10 and the ink at 12, it moves up by 2. Text without ink, such as spaces, leaves
    // it as it was.
    return ink.isEmpty() ? area : area.translated (0.0f, area.getCentreY() - ink.getCentreY());
}

namespace
{
std::function<void (const DrawnText&)>& drawnTextRecorder()
{
    static std::function<void (const DrawnText&)> recorder;
    return recorder;
}
} // namespace

void setDrawnTextRecorder (std::function<void (const DrawnText&)> recorder)
{
    // An empty function turns recording off, since recordDrawnText tests the recorder before
    // calling it.
    drawnTextRecorder() = std::move (recorder);
}

void recordDrawnText (const juce::Graphics& g, DrawnText drawn)
{
    if (auto& recorder = drawnTextRecorder())
    {
        // The clip is filled in here, so callers need not set it.
        drawn.clip = g.getClipBounds();
        recorder (drawn);
    }
}

void drawTextLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, bool useEllipsesIfTooBig)
{
    recordDrawnText (g, { text, g.getCurrentFont(), area, justification, 1 });
    g.drawText (text, area, justification, useEllipsesIfTooBig);
}

void drawTextLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                   juce::Justification justification, bool useEllipsesIfTooBig)
{
    recordDrawnText (g, { text, g.getCurrentFont(), area.toFloat(), justification, 1 });
    g.drawText (text, area, justification, useEllipsesIfTooBig);
}

void drawTextLine (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height,
                   juce::Justification justification, bool useEllipsesIfTooBig)
{
    // The rectangle overload does the recording, so doing it here too would report the text twice.
    drawTextLine (g, text, juce::Rectangle<int> (x, y, width, height), justification, useEllipsesIfTooBig);
}

void drawFittedTextLines (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                          juce::Justification justification, int maximumLines, float minimumHorizontalScale)
{
    DrawnText drawn { text, g.getCurrentFont(), area.toFloat(), justification, maximumLines };
    drawn.minimumHorizontalScale = minimumHorizontalScale;
    recordDrawnText (g, drawn);
    g.drawFittedText (text, area, justification, maximumLines, minimumHorizontalScale);
}

void drawFittedTextLines (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height,
                          juce::Justification justification, int maximumLines, float minimumHorizontalScale)
{
    drawFittedTextLines (g, text, juce::Rectangle<int> (x, y, width, height), justification, maximumLines, minimumHorizontalScale);
}

void drawAttributedText (juce::Graphics& g, const juce::AttributedString& text, juce::Rectangle<float> area, int maximumLines)
{
    // The fonts are searched only when someone listens, and getAttribute (0) needs at least one
    // attribute. The record has room for one font, so the smallest stands for the whole text.
    if (drawnTextRecorder() && text.getNumAttributes() > 0)
    {
        auto smallest = text.getAttribute (0).font;
        for (int i = 1; i < text.getNumAttributes(); ++i)
            if (text.getAttribute (i).font.getHeight() < smallest.getHeight())
                smallest = text.getAttribute (i).font;
        recordDrawnText (g, { text.getText(), smallest, area, text.getJustification(), maximumLines });
    }
    // maximumLines goes only into the record; the drawing itself is bounded by the area.
    text.draw (g, area);
}
