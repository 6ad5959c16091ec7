/*
 * Feeds hand-written product rows to the parser, then reads the built-in map through its
 * accessors. The first test fixes both key order and values; the second changes one copy and
 * expects a fresh copy and the lookup to be unaffected.
 */
#include "library/database/ProductGenreMap.h"
#include "tests/library/database/DatabaseTestSupport.h"

#include <gtest/gtest.h>

TEST (ProductGenreMap, ParsesRowsSeparatorsAndQuotes)
{
    juce::StringPairArray map (true);
    // Genres lose outer blanks, and LF, CR and CRLF all end a row. A repeated key keeps its place
    // and first spelling but takes the last genre: 101 goes from House to Soul, AbC from Pop to
    // Rock.
    parseProductTable ("101,\"Bank, with comma\",\"House \"\r\n"
                       ",,\r\n"
                       ",\"\",\"\"\r\n"
                       "102,\"\",\" Techno - Minimal\"\n"
                       "103,\"Two fields only\"\r"
                       "\r\n"
                       "  \r\n"
                       "AbC,\"x\",'Pop'\r\n"
                       "abc,\"y\",\"Rock\"\r\n"
                       "104,\"Unquoted\",Jazz\r\n"
                       "101,\"Again\",\"Soul\"",
                       map);

    EXPECT_EQ (map.getAllKeys(), juce::StringArray ({ "101", "", "102", "103", "AbC", "104" }));
    EXPECT_EQ (map.getAllValues(), juce::StringArray ({ "Soul", "", "Techno - Minimal", "", "Rock", "Jazz" }));
}

TEST (ProductGenreMap, BuiltInMapIsReadOnceAndHandedOutAsCopies)
{
    auto first = getProductGenreMap();
    ASSERT_GT (first.size(), 0);
    const auto size = first.size();
    first.set ("Case", "a");
    first.set ("CASE", "b");
    EXPECT_EQ (first.size(), size + 1) << "keys ignore case";

    const auto someKey = first.getAllKeys()[0];
    const auto genre = first[someKey];
    first.set (someKey, "Changed");
    first.set ("new-key", "New");

    const auto second = getProductGenreMap();
    EXPECT_EQ (second[someKey], genre);
    EXPECT_FALSE (second.containsKey ("new-key"));
    EXPECT_EQ (lookupProductGenre (someKey), genre);
    EXPECT_EQ (lookupProductGenre ("no such product"), "");

    for (const auto& id : getRndEnabledProductIds())
        EXPECT_TRUE (id.containsOnly ("0123456789")) << id;
}
