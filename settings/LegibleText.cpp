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
    return cap > 0.0f ? std::ceil (legibleCapHeight * probe / cap * 10.0f) / 10.0f : legibleCapHeight * 2.0f;
}
