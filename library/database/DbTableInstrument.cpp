#include "library/database/DbTableInstrument.h"

#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"
#include "library/database/SQLiteUtil.h"
#include "library/database/TextFields.h"

#include <algorithm>

namespace
{
constexpr const char* insertInstrument = "INSERT INTO Instrument VALUES (NULL, ?, ?, ?, ?, ?, ?, ?)";

struct InstrumentRow
{
    juce::String abbr, name;
    int nameSortNo = 0;
    juce::String family;
    int familySortNo = 0;
    juce::String wideGroup, shortName;
};

void insertRow (SQLiteStatement& insert, const InstrumentRow& row)
{
    insert.reset();
    insert.bindText (1, row.abbr);
    insert.bindText (2, row.name);
    insert.bindInt (3, row.nameSortNo);
    insert.bindText (4, row.family);
    insert.bindInt (5, row.familySortNo);
    insert.bindText (6, row.wideGroup);
    insert.bindText (7, row.shortName);
    insert.executeInsert();
}

juce::StringArray readTexts (SQLiteTransaction& transaction, const juce::String& sql)
{
    juce::StringArray texts;
    SQLiteStatement query (transaction, sql);
    auto& rows = query.executeQuery();

    while (rows.next())
        texts.add (rows.getString (0));

    return texts;
}
} // namespace

const juce::StringArray& getBuiltInInstrumentLines()
{
    static const auto lines = juce::StringArray::fromLines (getBuiltInInstrumentText());
    return lines;
}

//==============================================================================
DbTableInstrument::DbTableInstrument()
    : SQLiteTable ("Instrument")
{
    addColumn ("id", integerType);
    addColumn ("abbr", textType, true);
    addColumn ("name", textType);
    addColumn ("nameSortNo", integerType);
    addColumn ("family", textType);
    addColumn ("familySortNo", integerType);
    addColumn ("wideGroup", textType);
    addColumn ("shortName", textType);
    addIndex ("family,name,abbr");

    // Revisions 1 to 4 rewrite the list; from 5 on, every rewrite is followed by filing the
    // abbreviations of installed samples that the list lacks.
    for (int revision = 1; revision <= 4; ++revision)
        addResetContentPatch();

    addPatch (std::make_unique<HandleUnknownInstrumentsPatch> (5));

    for (int revision = 6; revision <= 15; revision += 2)
    {
        addResetContentPatch();
        addPatch (std::make_unique<HandleUnknownInstrumentsPatch> (revision + 1));
    }
}

void DbTableInstrument::fillDefaultContent (SQLiteTransaction& transaction)
{
    SQLiteStatement insert (transaction, insertInstrument);
    juce::StringArray families;
    juce::String previousName;
    int nameSortNo = 0;

    for (const auto& line : getBuiltInInstrumentLines())
    {
        if (line.trim().isEmpty())
            continue;

        juce::StringArray fields;

        for (const auto& field : TextFields::split (line, ";"))
            fields.add (TextFields::unquote (field));

        InstrumentRow row;
        row.family = fields[0];
        row.wideGroup = fields[1];
        row.name = fields[2];
        row.shortName = fields[3];

        const auto familyIndex = families.indexOf (row.family);

        if (familyIndex >= 0)
        {
            row.familySortNo = familyIndex + 1;
        }
        else
        {
            families.add (row.family);
            row.familySortNo = families.size();
            nameSortNo = 0;
        }

        // Consecutive lines of the same name share a sort number.
        if (row.name != previousName)
        {
            previousName = row.name;
            ++nameSortNo;
        }

        row.nameSortNo = nameSortNo;

        for (const auto& piece : TextFields::split (fields[4], ",."))
        {
            row.abbr = piece.trim();

            if (row.abbr.isNotEmpty())
                insertRow (insert, row);
        }
    }
}

void DbTableInstrument::addUnknownInstruments (SQLiteTransaction& transaction)
{
    auto abbreviations = readTexts (transaction, juce::String ("SELECT DISTINCT s.instrAbbr")
                                                     + " FROM Sample s"
                                                     + " LEFT JOIN Instrument i"
                                                     + " ON (s.instrAbbr = i.abbr)"
                                                     + " WHERE i.abbr IS NULL");
    if (abbreviations.isEmpty())
        return;

    const auto family = SQLiteUtil::quote (otherFamily);
    const auto filed = readTexts (transaction, "SELECT DISTINCT i.abbr FROM Instrument i WHERE i.family = " + family + ";");

    if (! filed.isEmpty())
    {
        abbreviations.addArray (filed);
        SQLiteStatement (transaction, "DELETE FROM Instrument WHERE family = " + family + ";").execute();
    }

    // A sample without an abbreviation (NULL) never matches its own "Other" row, so it would
    // come back on every call; each abbreviation is filed once.
    abbreviations.removeDuplicates (false);

    std::stable_sort (abbreviations.begin(), abbreviations.end(), [] (const juce::String& a, const juce::String& b)
    {
        return a.compareIgnoreCase (b) < 0;
    });

    SQLiteStatement insert (transaction, insertInstrument);
    InstrumentRow row;
    row.family = otherFamily;
    row.familySortNo = otherFamilySortNo;
    row.wideGroup = otherFamily;
    row.shortName = otherFamily;

    for (const auto& abbreviation : abbreviations)
    {
        row.abbr = abbreviation;
        row.name = abbreviation;
        ++row.nameSortNo;
        insertRow (insert, row);
    }
}

juce::String HandleUnknownInstrumentsPatch::apply (SQLiteTransaction& transaction)
{
    DbTableInstrument::addUnknownInstruments (transaction);
    return transaction.getErrorText();
}
