#include "gui/editors/CorvelMaxInstancesOverlay.h"

#include "settings/LegibleText.h"
#include "ui/assets/VelorinFonts.h"

const char* const CorvelMaxInstancesOverlay::text =
    "Maximum number of CORVEL instances reached!\n\n"
    "To use more CORVEL instances deactivate CORVEL on other loops or increase the maximum number of instances in preferences.";

namespace
{
/** The disc's inset as a share of each side (1/17). */
constexpr float discInset = 0.05882354f;
/** The text's margin inside the disc as a share of the disc's width. */
constexpr float textMargin = 0.1f;
} // namespace

juce::Rectangle<float> CorvelMaxInstancesOverlay::getDiscBounds (float width, float height)
{
    return { width * discInset, height * discInset, juce::jmax (0.0f, width - 2.0f * width * discInset),
             juce::jmax (0.0f, height - 2.0f * height * discInset) };
}

juce::Rectangle<int> CorvelMaxInstancesOverlay::getTextArea (float width, float height)
{
    const auto disc = getDiscBounds (width, height);
    const float m = textMargin * disc.getWidth();
    return { juce::roundToInt (disc.getX() + m), juce::roundToInt (disc.getY() + m),
             juce::roundToInt (juce::jmax (0.0f, disc.getWidth() - 2.0f * m)),
             juce::roundToInt (juce::jmax (0.0f, disc.getHeight() - 2.0f * m)) };
}

juce::GlyphArrangement CorvelMaxInstancesOverlay::layOutText (juce::Rectangle<int> area, juce::Font* chosenFont)
{
    // The framework's fitted text does not shrink a text that holds line breaks: it would run out
    // of the disc on a small page. The height comes down in half-pixel steps until the wrapped
    // text takes at most maximumLines lines and fits the area's height.
    constexpr float step = 0.5f, smallestHeight = 1.0f;
    const auto x = (float) area.getX(), width = (float) area.getWidth();

    for (float height = fontHeight;; height -= step)
    {
        const auto font = getMediumFont (juce::jmax (smallestHeight, height));
        juce::GlyphArrangement glyphs;
        glyphs.addJustifiedText (font, text, x, 0.0f, width, juce::Justification::horizontallyCentred);

        const int n = glyphs.getNumGlyphs();
        const float first = n > 0 ? glyphs.getGlyph (0).getBaselineY() : 0.0f;
        const float last = n > 0 ? glyphs.getGlyph (n - 1).getBaselineY() : 0.0f;
        const int lines = n > 0 ? juce::roundToInt ((last - first) / font.getHeight()) + 1 : 0;
        const float textHeight = (float) lines * font.getHeight();

        if ((lines <= maximumLines && textHeight <= (float) area.getHeight()) || height <= smallestHeight)
        {
            // Centred vertically: the first line's top at the top of the block.
            const float top = (float) area.getY() + ((float) area.getHeight() - textHeight) * 0.5f;
            glyphs.moveRangeOfGlyphs (0, -1, 0.0f, top + font.getAscent() - first);
            if (chosenFont != nullptr)
                *chosenFont = font;
            return glyphs;
        }
    }
}

void CorvelMaxInstancesOverlay::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setColour (juce::Colour (discColour));
    g.fillEllipse (getDiscBounds (w, h));

    g.setColour (juce::Colour (textColour));
    const auto area = getTextArea (w, h);
    juce::Font font;
    const auto glyphs = layOutText (area, &font);
    recordDrawnText (g, { text, font, area.toFloat(), juce::Justification::centred, maximumLines });
    glyphs.draw (g);
}
