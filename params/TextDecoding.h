#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace velorin
{
/** Decodes UTF-16 text held as bytes, big- or little-endian, into a string.

    Reads the units byte by byte, so the bytes need no alignment. Decoding stops at the first zero
    unit or at the end of the bytes, whichever comes first. Surrogate pairs become one code point;
    a surrogate without its partner, and an odd byte left over at the end, become U+FFFD, so the
    result is always valid text. Any thread.
*/
juce::String decodeUtf16 (const void* bytes, size_t numBytes, bool bigEndian);

/** Decodes UTF-8 bytes into a string.

    Decoding stops at the first zero byte or at the end of the bytes. Every byte sequence that is
    not well-formed UTF-8 (a stray continuation byte, a lead byte without enough continuation
    bytes, an overlong form, a surrogate or a code point above U+10FFFF) becomes one U+FFFD per
    maximal ill-formed part, as Unicode recommends. Any thread.
*/
juce::String decodeUtf8 (const void* bytes, size_t numBytes);
} // namespace velorin
