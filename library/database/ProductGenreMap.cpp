#include "library/database/ProductGenreMap.h"

#include "library/database/TextFields.h"

// Generated from the files in data/ (see CMakeLists.txt).
extern const unsigned char velorinProductTable[];
extern const std::size_t velorinProductTableSize;
extern const unsigned char velorinRndEnabledProducts[];
extern const std::size_t velorinRndEnabledProductsSize;

namespace
{
juce::String textOf (const unsigned char* bytes, std::size_t size)
{
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) size);
}

/** Splits a row at the commas that are not inside double quotes; quotes stay in the tokens. */
juce::StringArray splitRow (const juce::String& row)
{
    juce::StringArray tokens;
    juce::String token;
    bool quoted = false;

    for (const auto c : row)
    {
        if (c == ',' && ! quoted)
        {
            tokens.add (token);
            token.clear();
            continue;
        }

        if (c == '"')
            quoted = ! quoted;

        token += juce::String::charToString (c);
    }

    tokens.add (token);
    return tokens;
}

const juce::StringPairArray& processWideMap()
{
    static const juce::StringPairArray map = []
    {
        juce::StringPairArray built (true);
        parseProductTable (getBuiltInProductTable(), built);
        return built;
    }();

    return map;
}
} // namespace

void parseProductTable (const juce::String& table, juce::StringPairArray& map)
{
    const auto rows = juce::StringArray::fromTokens (table.replace ("\r\n", "\n").replaceCharacter ('\r', '\n'),
                                                     "\n", "");
    for (const auto& row : rows)
    {
        if (row.trim().isEmpty() || row == ",,")
            continue;

        const auto tokens = splitRow (row);
        map.set (tokens[0], TextFields::unquote (tokens[2]));
    }
}

juce::StringPairArray getProductGenreMap()
{
    return processWideMap();
}

juce::String lookupProductGenre (const juce::String& serialPrefix)
{
    return processWideMap().getValue (serialPrefix, {});
}

juce::String getBuiltInProductTable()
{
    return textOf (velorinProductTable, velorinProductTableSize);
}

juce::StringArray getRndEnabledProductIds()
{
    juce::StringArray ids;

    for (const auto& line : juce::StringArray::fromLines (textOf (velorinRndEnabledProducts, velorinRndEnabledProductsSize)))
    {
        const auto id = line.trim();

        // Only decimal ids: they are written into SQL as numbers.
        if (id.isNotEmpty() && id.containsOnly ("0123456789"))
            ids.add (id);
    }

    return ids;
}
