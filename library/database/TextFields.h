#pragma once

#include <juce_core/juce_core.h>

/** Small helpers for the built-in text tables (instrument list, product table, genre texts). */
namespace TextFields
{
/** Splits at every one of the separator characters, keeping empty pieces ("a;;b" gives three). */
inline juce::StringArray split (const juce::String& text, const juce::String& separators)
{
    juce::StringArray pieces;
    auto start = text.getCharPointer();

    for (auto p = start;; ++p)
    {
        const auto c = *p;

        if (c == 0 || separators.containsChar (c))
        {
            pieces.add (juce::String (start, p));

            if (c == 0)
                return pieces;

            start = p + 1;
        }
    }
}

/** A field with an opening quote character (double or single) dropped together with a quote
    character at its end, then trimmed of white space. A field that does not begin with a
    quote character is only trimmed. */
inline juce::String unquote (const juce::String& field)
{
    auto text = field;

    if (text.startsWithChar ('"') || text.startsWithChar ('\''))
    {
        text = text.substring (1);

        if (text.endsWithChar ('"') || text.endsWithChar ('\''))
            text = text.dropLastCharacters (1);
    }

    return text.trim();
}
} // namespace TextFields
