#pragma once

#include "library/database/SQLiteTable.h"
#include "library/database/SqlitePatch.h"

/** The built-in instrument list: one line per instrument, five fields separated by ';'
    (family; wide group; name; short name; abbreviations separated by ',' or '.'). */
const juce::String& getBuiltInInstrumentText();

/** The lines of the built-in instrument list, split once per process. */
const juce::StringArray& getBuiltInInstrumentLines();

/**
    Table Instrument: maps the instrument abbreviations of sample file names to names, families
    and wider groups with sort numbers. Filled from the built-in list; abbreviations that samples
    use and the list lacks are filed under the family "Other".
*/
class DbTableInstrument : public SQLiteTable
{
public:
    DbTableInstrument();

    /** Writes one row per abbreviation of the built-in list; failures are collected on the
        transaction's connection. */
    void fillDefaultContent (SQLiteTransaction& transaction) override;

    /** Adds a row of family "Other" for each abbreviation that a sample uses and no row has,
        renumbering all "Other" rows alphabetically (ignoring case). Writes nothing when every
        abbreviation is known. */
    static void addUnknownInstruments (SQLiteTransaction& transaction);

    /** The family of abbreviations outside the built-in list, and its sort number. */
    static constexpr const char* otherFamily = "Other";
    static constexpr int otherFamilySortNo = 1000;
};

/** A patch that files the abbreviations of installed samples missing from table Instrument. */
class HandleUnknownInstrumentsPatch : public SqlitePatch
{
public:
    explicit HandleUnknownInstrumentsPatch (int newRevision) noexcept : SqlitePatch (newRevision) {}

    juce::String apply (SQLiteTransaction& transaction) override;
};
