#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace velorin
{
/** Decodes UTF-16 code units held as bytes, big- or little-endian, into a string.

    Decoding stops at the first zero unit or after numUnits units, whichever comes first.
    Surrogate pairs become one code point; a surrogate without its partner becomes U+FFFD,
    so the result is always valid text. Any thread.
*/
juce::String decodeUtf16 (const void* bytes, size_t numUnits, bool bigEndian);
} // namespace velorin
