/*
 * Checks the contents of the Instrument and SoundbankGenre tables: the built-in rows, the rows
 * added for abbreviations found only in samples, and genre texts split into one row per name. The
 * fixture creates the tables through the database layer, the tests change them through it or by
 * plain SQL, and the results are read back over a separate connection. A write can therefore be
 * seen only after its SQLiteTransaction has ended, which is why each one lives in a scope of its
 * own.
 */
#include "library/database/DbTables.h"
#include "library/database/ProductGenreMap.h"
#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"
#include "tests/library/database/DatabaseTestSupport.h"

#include <gtest/gtest.h>

using velorin::test::ScratchDatabase;

namespace
{
/** A database with tables Sample, Instrument and SoundbankGenre as a new program creates them. */
struct InstrumentTableTest : ::testing::Test
{
    // An empty text from createOrUpdate() means success. A fatal failure here keeps the test body
    // from running on half-made tables.
    void SetUp() override
    {
        SQLiteTransaction transaction (scratch.database());
        DbTableSample sample;
        DbTableInstrument instrument;
        DbTableGenre genre;
        ASSERT_EQ (sample.createOrUpdate (transaction), "");
        ASSERT_EQ (instrument.createOrUpdate (transaction), "");
        ASSERT_EQ (genre.createOrUpdate (transaction), "");
    }

    void addSamplesWithAbbreviations (const juce::StringArray& abbreviations)
    {
        // "NULL" goes into the statement without quotes and becomes a real SQL NULL; "sax" becomes
        // the text 'sax'.
        for (const auto& abbreviation : abbreviations)
            scratch.exec ("INSERT INTO Sample (name, instrAbbr) VALUES ('s', "
                          + (abbreviation == "NULL" ? abbreviation : "'" + abbreviation + "'") + ")");
    }

    juce::String addUnknownInstruments()
    {
        SQLiteTransaction transaction (scratch.database());
        DbTableInstrument::addUnknownInstruments (transaction);
        // The text is fetched while the transaction is still open; the transaction ends as the
        // method returns.
        return transaction.getErrorText();
    }

    juce::StringArray otherRows() const
    {
        // Sorted by the number under test, so a wrong numbering also shows as a wrong order.
        return scratch.rows ("SELECT abbr, name, nameSortNo, familySortNo, wideGroup, shortName FROM Instrument "
                             "WHERE family='Other' ORDER BY nameSortNo");
    }

    ScratchDatabase scratch;
};
} // namespace

TEST_F (InstrumentTableTest, BuiltInListGivesItsRowsFamiliesAndSortNumbers)
{
    // The sum of the ten family counts below: 11 + 13 + 59 + 74 + 32 + 47 + 114 + 44 + 58 + 24.
    EXPECT_EQ (scratch.value ("SELECT count(*) FROM Instrument"), "476");

    // Rows per family count every abbreviation, duplicates and case variants included; the
    // highest name sort number is the number of lines of the family.
    EXPECT_EQ (scratch.rows ("SELECT familySortNo, family, count(*), max(nameSortNo) FROM Instrument "
                             "GROUP BY familySortNo, family ORDER BY familySortNo"),
               juce::StringArray ({ "1|Basics|11|7", "2|Bass|13|9", "3|Brass & Winds|59|31", "4|Drums|74|38",
                                    "5|FX|32|14", "6|Keys|47|33", "7|Percussion|114|93",
                                    "8|Percussion Tonal|44|38", "9|String Instruments|58|32", "10|Vocals|24|20" }));

    // Twelve abbreviations are asked for and eleven rows come back: 'SAX' is not in the list, and
    // the comparison does not take 'sax' or 'Sax' for it. The order by id is the order in which
    // the rows were inserted.
    EXPECT_EQ (scratch.rows ("SELECT abbr, name, nameSortNo, family, familySortNo, wideGroup, shortName FROM Instrument "
                             "WHERE abbr IN ('mix', 'bac', 'bsa', 'sax', 'Sax', 'sa', 'SAX', '-tr', '0vh', 'gus', 'acs', 'vds') ORDER BY id"),
               juce::StringArray ({ "mix|Mixes|1|Basics|1|Mixes|Mix",
                                    "bac|Backing|2|Basics|1|Backings|Backing",
                                    "bsa|Acoustic Bass|1|Bass|2|Bass|A-Bass",
                                    "sax|Saxophone|24|Brass & Winds|3|Brass|Saxophone",
                                    "Sax|Saxophone|24|Brass & Winds|3|Brass|Saxophone",
                                    "sa|Saxophone|24|Brass & Winds|3|Brass|Saxophone",
                                    "0vh|Overhead|26|Drums|4|Overheads|Overhead",
                                    "-tr|Electronic FX|6|FX|5|SFX|Electronic FX",
                                    "acs|Accordeon solo|2|Keys|6|Acoustic Keys|Accordeon",
                                    "gus|Guiro Solo|20|Percussion|7|Percussion|Guira",
                                    "vds|Vocoder Solo|20|Vocals|10|Vocals|Vocoder" }));

    // An abbreviation is no unique key: 'fxl' has two rows and 'mid' names two different
    // instruments, so a join on abbr can return a sample twice.
    EXPECT_EQ (scratch.value ("SELECT count(*) FROM Instrument WHERE abbr='fxl'"), "2");
    EXPECT_EQ (scratch.rows ("SELECT name FROM Instrument WHERE abbr='mid' ORDER BY id"),
               juce::StringArray ({ "Ethnic Brass", "Ethnic Strings" }));
    // The family "Other" is filled only from samples, and this database has none yet.
    EXPECT_EQ (scratch.value ("SELECT count(*) FROM Instrument WHERE family='Other'"), "0");
    EXPECT_EQ (scratch.value ("SELECT count(*) FROM Instrument WHERE abbr='' OR abbr LIKE '% %'"), "0");
}

TEST_F (InstrumentTableTest, UnknownAbbreviationsAreFiledUnderOtherAndRenumbered)
{
    // Two unknown abbreviations, one of them used twice, and a known one: two new rows are due.
    addSamplesWithAbbreviations ({ "xb", "Xa", "sax", "xb" });
    EXPECT_EQ (addUnknownInstruments(), "");
    // The family number 1000 sorts "Other" behind the built-in families, which use 1 to 10.
    EXPECT_EQ (otherRows(), juce::StringArray ({ "Xa|Xa|1|1000|Other|Other", "xb|xb|2|1000|Other|Other" }));

    addSamplesWithAbbreviations ({ "SAX" });
    EXPECT_EQ (addUnknownInstruments(), "");
    // "SAX" counts as unknown although "sax" is built in. It sorts first, so the rows already
    // there move from 1 and 2 to 2 and 3.
    EXPECT_EQ (otherRows(), juce::StringArray ({ "SAX|SAX|1|1000|Other|Other", "Xa|Xa|2|1000|Other|Other",
                                                 "xb|xb|3|1000|Other|Other" }));

    // Nothing new: nothing is rewritten (the row ids stay).
    const auto ids = scratch.rows ("SELECT id FROM Instrument WHERE family='Other' ORDER BY id");
    EXPECT_EQ (addUnknownInstruments(), "");
    EXPECT_EQ (scratch.rows ("SELECT id FROM Instrument WHERE family='Other' ORDER BY id"), ids);
}

TEST_F (InstrumentTableTest, SampleWithoutAbbreviationIsFiledOnce)
{
    addSamplesWithAbbreviations ({ "NULL", "qq" });

    // NULL never equals anything in SQL, so a plain comparison would miss the row filed for it and
    // add another on each run. Repeating the call shows that this does not happen.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (addUnknownInstruments(), "");

    // The NULL is filed as an empty text; rows() would print "NULL" otherwise.
    EXPECT_EQ (otherRows(), juce::StringArray ({ "||1|1000|Other|Other", "qq|qq|2|1000|Other|Other" }));
}

TEST_F (InstrumentTableTest, GenreTextsAreSplitIntoRowsAndReplaced)
{
    const auto rowsOf = [this] (const juce::String& prefix)
    {
        return scratch.rows ("SELECT name FROM SoundbankGenre WHERE serialPrefix='" + prefix + "' ORDER BY id");
    };

    {
        SQLiteTransaction transaction (scratch.database());
        juce::StringPairArray genres (true);
        // The quotes and the blanks around each name must not reach the table.
        genres.set ("A1", "\"Hip Hop - Trap \"");
        genres.set ("A2", "House-");
        genres.set ("A3", "-Techno--Minimal");
        genres.set ("A4", "");
        DbTableGenre::writeGenres (transaction, genres);
        DbTableGenre::writeGenre (transaction, "B1", "Rock");
        // Takes the place of the "Rock" row just written; adding to it would leave three rows for
        // B1.
        DbTableGenre::writeGenre (transaction, "B1", " Pop - Rock");
        EXPECT_FALSE (transaction.hasErrors());
    }

    EXPECT_EQ (rowsOf ("A1"), juce::StringArray ({ "Hip Hop", "Trap" }));
    // A dash at the end, at the start or next to another one yields an empty name, which is kept
    // as a row. An empty text yields no row at all.
    EXPECT_EQ (rowsOf ("A2"), juce::StringArray ({ "House", "" }));
    EXPECT_EQ (rowsOf ("A3"), juce::StringArray ({ "", "Techno", "", "Minimal" }));
    EXPECT_TRUE (rowsOf ("A4").isEmpty());
    EXPECT_EQ (rowsOf ("B1"), juce::StringArray ({ "Pop", "Rock" }));
}

TEST_F (InstrumentTableTest, NewGenreTableHoldsTheProductGenreMap)
{
    const auto map = getProductGenreMap();
    // Keeps the loop below from passing without having compared anything.
    ASSERT_GT (map.size(), 1);
    int expectedRows = 0;

    for (const auto& key : map.getAllKeys())
    {
        juce::StringArray names;

        // Splits by the same rules as the table: at each dash, trimmed, empty names kept, nothing
        // for an empty text.
        if (map[key].isNotEmpty())
            for (const auto& name : juce::StringArray::fromTokens (map[key], "-", ""))
                names.add (name.trim());

        expectedRows += names.size();
        EXPECT_EQ (scratch.rows ("SELECT name FROM SoundbankGenre WHERE serialPrefix='" + key + "' ORDER BY id"), names) << key;
    }

    // The loop looks only at prefixes of the map; the total also rules out rows under other
    // prefixes.
    EXPECT_EQ (scratch.value ("SELECT count(*) FROM SoundbankGenre"), juce::String (expectedRows));
}
