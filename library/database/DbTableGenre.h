#pragma once

#include "library/database/SQLiteTable.h"

/**
    Table SoundbankGenre: the genre names of each product id, one row per genre. Filled from the
    built-in product genre map; a sound bank outside the map adds the genre it declares itself.
*/
class DbTableGenre : public SQLiteTable
{
public:
    DbTableGenre();

    /** Writes the genres of the built-in product genre map. */
    void fillDefaultContent (SQLiteTransaction& transaction) override;

    /** Replaces the genre rows of every product id in the map: each value is split at "-" into
        genre names, each written trimmed (empty pieces too). Failures are collected on the
        transaction's connection and do not stop the loop. */
    static void writeGenres (SQLiteTransaction& transaction, const juce::StringPairArray& genres);

    /** writeGenres for one product id. */
    static void writeGenre (SQLiteTransaction& transaction, const juce::String& serialPrefix,
                            const juce::String& genre);
};
