#pragma once

#include <juce_core/juce_core.h>

/**
    How a sound bank's identity is derived from its archive and metadata. The player's import
    and the downloader use these same functions, so both name a bank alike.
*/
namespace SoundbankIdentity
{
/** The divisor of the serial scheme: a serial longer than four characters names its product
    by its leading number divided by this ("410100123" belongs to product "4101"). */
constexpr int serialPrefixDivisor = 100000;

/** Reads a leading decimal number as the C library's atoi does (leading blanks and a sign
    allowed, digits up to the first other character, 0 without digits), but clamped to the
    32-bit range instead of overflowing. */
juce::int32 readLeadingInt32 (const juce::String& text);

/** The product identity of a serial: a serial of at most four characters is kept as it is;
    a longer one is read as a 32-bit decimal number (leading blanks and a sign allowed, 0 when
    it does not begin with digits, clamped to the 32-bit range) and divided by the divisor. */
juce::String serialPrefixOf (const juce::String& serial);

/** The title a bank is installed under: the metadata title, or the archive's file name
    without extension when that is empty; every "/" becomes "-", since an address ends the
    title at its first "/". */
juce::String makeSoundbankTitle (const juce::String& metadataTitle, const juce::File& archiveFile);
} // namespace SoundbankIdentity
