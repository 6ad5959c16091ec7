#pragma once

#include "tests/common/fuzz/FuzzTarget.h"

#include <juce_core/juce_core.h>

namespace velorin::test::fuzz
{
/** The text's UTF-8 bytes, without a terminator: the form a state text takes in a file. */
inline Bytes bytesOf (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    return { utf8, utf8 + text.getNumBytesAsUTF8() };
}
} // namespace velorin::test::fuzz
