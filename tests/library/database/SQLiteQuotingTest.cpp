/*
 * Checks that text can be put into SQL without changing it or the statement around it. The first
 * test looks at the quoted string alone. The second sends each text through a real database by
 * both routes, a quoted literal and a bound parameter, then reads it back inside the transaction
 * and again after the transaction has ended.
 */
#include "library/database/SQLiteSelectQuery.h"
#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"
#include "library/database/SQLiteUtil.h"
#include "tests/library/database/DatabaseTestSupport.h"

#include <gtest/gtest.h>

using velorin::test::ScratchDatabase;

TEST (SQLiteUtil, QuoteDoublesSingleQuotesOnly)
{
    EXPECT_EQ (SQLiteUtil::quote ("it's"), "'it''s'");
    EXPECT_EQ (SQLiteUtil::quote (""), "''");
    // Both inner quotes are doubled to four, and the enclosing pair makes six.
    EXPECT_EQ (SQLiteUtil::quote ("''"), "''''''");
    EXPECT_EQ (SQLiteUtil::quote ("a\"b\\c"), "'a\"b\\c'");
}

// Texts from outside the program (file names, tags, titles, search words) reach SQL only as
// bound values or through quote. Either way they must come back unchanged and run no SQL.
TEST (SQLiteUtil, HostileTextsStayValuesThroughQuoteAndBinding)
{
    // The texts must differ from each other, or the count of 2 below would not hold. The last
    // literal is split before the e because a hex escape would take that letter as another digit.
    const juce::StringArray texts {
        "it's",
        "''",
        "'",
        "x'); DROP TABLE victim; --",
        "' OR '1'='1",
        "\"; DELETE FROM victim; --",
        "a\tb\r\nc\x01\x02\x1f\x7f",
        "/* comment */ -- line",
        "%_[]*?\\",
        juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93 'Beats'"),
    };

    ScratchDatabase scratch;
    scratch.exec ("CREATE TABLE victim (id INTEGER PRIMARY KEY, tag TEXT);");

    {
        SQLiteTransaction transaction (scratch.database());
        SQLiteStatement bound (transaction, "INSERT INTO victim (tag) VALUES (?)");

        for (const auto& text : texts)
        {
            SQLiteStatement (transaction, "INSERT INTO victim (tag) VALUES (" + SQLiteUtil::quote (text) + ")").execute();

            // SQLite refuses new bindings on a statement that has been stepped until it is reset.
            bound.reset();
            bound.bindText (1, text);
            bound.executeInsert();

            // A quoted value in a built query selects exactly the rows holding that text.
            SQLiteSelectQuery query;
            query.setSelect ("count(*)");
            query.setFrom ("victim", "v");
            query.appendWhereValue ("v.tag=", text);
            SQLiteStatement count (transaction, query.toString());
            auto& row = count.executeQuery();
            ASSERT_TRUE (row.next()) << query.toString();
            // One row came from the quoted insert and one from the bound insert.
            EXPECT_EQ (row.getInt (0), 2) << text;

            SQLiteStatement echo (transaction, "SELECT " + SQLiteUtil::quote (text) + ", ?");
            echo.bindText (1, text);
            auto& echoed = echo.executeQuery();
            ASSERT_TRUE (echoed.next());
            EXPECT_EQ (echoed.getString (0), text);
            EXPECT_EQ (echoed.getString (1), text);
        }

        EXPECT_FALSE (transaction.hasErrors()) << transaction.getErrorText();
    }

    // Ids rise in insertion order, so text i sits at 2 * i from the quoted insert and at 2 * i + 1
    // from the bound one.
    const auto stored = scratch.rows ("SELECT tag FROM victim ORDER BY id");
    ASSERT_EQ (stored.size(), texts.size() * 2);

    for (int i = 0; i < texts.size(); ++i)
    {
        EXPECT_EQ (stored[2 * i], texts[i]);
        EXPECT_EQ (stored[2 * i + 1], texts[i]);
    }

    EXPECT_EQ (scratch.value ("SELECT count(*) FROM sqlite_master"), "1") << "no table dropped or added";
}
