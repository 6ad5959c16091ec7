#pragma once

#include <juce_core/juce_core.h>

/**
    The genres of the publisher's products, from the built-in product table: a map from product
    id (a sound bank's serial prefix) to genre text, with keys compared without case. Several
    genres in one text are separated by "-". Built once per process on first use (safe to call
    from several threads at once) and only read afterwards.
*/

/** A copy of the process-wide product genre map; the caller may change it freely. */
juce::StringPairArray getProductGenreMap();

/** The genre the map holds for the serial prefix, or "" when the prefix is not a product id. */
juce::String lookupProductGenre (const juce::String& serialPrefix);

/** Adds the rows of a product table to the map: rows separated by line breaks, each the
    product id, a comma, the quoted title, a comma and the quoted genre. Blank rows and ",,"
    add nothing; a later row for the same id replaces the genre. */
void parseProductTable (const juce::String& table, juce::StringPairArray& map);

/** The built-in product table text. */
juce::String getBuiltInProductTable();

/** The product ids of the built-in list of sound banks enabled for random replacement. */
juce::StringArray getRndEnabledProductIds();
