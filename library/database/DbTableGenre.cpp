#include "library/database/DbTableGenre.h"

#include "library/database/ProductGenreMap.h"
#include "library/database/SQLiteStatement.h"
#include "library/database/TextFields.h"

DbTableGenre::DbTableGenre()
    : SQLiteTable ("SoundbankGenre")
{
    addColumn ("id", integerType);
    addColumn ("name", textType);
    addColumn ("serialPrefix", textType);
    addIndex ("serialPrefix,name");
    addIndex ("name,serialPrefix");

    for (int revision = 1; revision <= 3; ++revision)
        addResetContentPatch();
}

void DbTableGenre::fillDefaultContent (SQLiteTransaction& transaction)
{
    writeGenres (transaction, getProductGenreMap());
}

void DbTableGenre::writeGenres (SQLiteTransaction& transaction, const juce::StringPairArray& genres)
{
    SQLiteStatement remove (transaction, "DELETE FROM SoundbankGenre WHERE serialPrefix=?;");
    SQLiteStatement insert (transaction, "INSERT INTO SoundbankGenre VALUES (null, ?, ?);");

    const auto& keys = genres.getAllKeys();
    const auto& values = genres.getAllValues();

    for (int i = 0; i < keys.size(); ++i)
    {
        const auto& serialPrefix = keys[i];
        const auto genreText = TextFields::unquote (values[i]);

        remove.reset();
        remove.bindText (1, serialPrefix);
        remove.execute();

        if (genreText.isEmpty())
            continue;

        for (const auto& piece : TextFields::split (genreText, "-"))
        {
            insert.reset();
            insert.bindText (1, piece.trim());
            insert.bindText (2, serialPrefix);
            insert.executeInsert();
        }
    }
}

void DbTableGenre::writeGenre (SQLiteTransaction& transaction, const juce::String& serialPrefix,
                               const juce::String& genre)
{
    juce::StringPairArray single (true);
    single.set (serialPrefix, genre);
    writeGenres (transaction, single);
}
