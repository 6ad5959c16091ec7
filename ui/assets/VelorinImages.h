#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The player's embedded pictures. The raw bytes of every embedded file (fonts, pictures, the
    toolkit logo SVG) are in <VelorinAssetData.h> (namespace VelorinAssetData), which this library
    passes on to its users. Message thread only (asserted).
*/

/** The 46 frames of the INSPIRE button (500 x 72 each), decoded anew on every call: 0 idle,
    1 ready (2 is the same picture), 2 … 45 the animation. */
juce::Array<juce::Image> getInspireButtonImages();

/** The framework's PNG decoder over the bytes; a null image for no bytes or bytes that are no PNG. */
juce::Image decodeEmbeddedPng (const void* data, size_t numBytes);

/** The number of INSPIRE button frames. */
inline constexpr int numInspireButtonImages = 46;
