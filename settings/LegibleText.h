#pragma once

#include <juce_graphics/juce_graphics.h>

/** The lowest capital letter a text of the player's and the downloader's screens is drawn with,
    in pixels at 1x. */
constexpr float legibleCapHeight = 10.0f;

/** The height at which the font's capital H stands legibleCapHeight high, measured on the letter's
    outline and rounded up to a tenth of a pixel (the share is the same at any height). */
float legibleHeightOfFont (const juce::Font& font);
