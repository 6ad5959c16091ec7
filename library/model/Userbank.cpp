/*
 * Keeps the user's tree of folders and user banks in the database, with the engine state of each
 * bank and the samples its loops use. Children are loaded from rows at first request and dropped
 * after a change, so the next request shows what was really stored. Changes run in one transaction
 * that finish() commits or rolls back as a whole. Stored addresses repeat the folder names above
 * an item, which is why renaming a folder rewrites everything below it. Saving a bank turns the
 * engine state into XML, and the sample rows are then derived from that same text.
 */
#include "library/model/Userbank.h"

#include "library/database/SQLiteSelectQuery.h"
#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"
#include "params/XmlStateSerializer.h"

namespace
{
const char* const nameWithSlashMessage = "A name must not contain '/'.";

/** Ends the transaction: rolled back when anything failed. Returns the errors ("" when the
    commit succeeded). */
juce::String finish (SQLiteTransaction& transaction)
{
    // A failed statement has to be marked on the transaction first, so that the next call rolls
    // back instead of committing the statements that worked.
    if (transaction.hasErrors())
        transaction.markFailed();

    if (transaction.commitOrRollback())
        return {};

    return transaction.getErrorText();
}

/** Whether a sibling of the same kind has the name (compared as the name column does). */
bool siblingHasName (SQLiteTransaction& transaction, const char* table, juce::int64 parentId,
                     const juce::String& name, juce::int64 exceptId)
{
    // A placeholder cannot stand for a table name, so the name is joined into the SQL and must be
    // a constant from this code. A rename passes its own id as exceptId so that an item does not
    // clash with itself; new items pass -1.
    SQLiteStatement query (transaction, "SELECT 1 FROM " + juce::String (table) + " WHERE parentId=? AND name=? AND id!=? LIMIT 1;");
    query.bindInt64 (1, parentId);
    query.bindText (2, name);
    query.bindInt64 (3, exceptId);
    return query.executeQuery().next();
}

/** The path of a folder from "USERBANKS" as the rows name it now. */
juce::String folderPathFromRows (SQLiteTransaction& transaction, juce::int64 folderId)
{
    juce::StringArray names;
    SQLiteStatement query (transaction, "SELECT name,parentId FROM UserbankFolder WHERE id=?;");

    // Rows never form a cycle, but a damaged file must not hang the walk.
    constexpr int deepestTree = 1000;

    // Walks upwards, putting each name in front of those found so far, until a parent id of 0.
    // Folder "Live" inside "Mine" gives "Mine" and "Live" below the top name; a folder id of 0
    // gives the top name alone.
    for (int depth = 0; folderId != 0 && depth < deepestTree; ++depth)
    {
        query.reset();
        query.bindInt64 (1, folderId);
        auto& row = query.executeQuery();

        // A missing row ends the walk, and the path is built from the names found up to there.
        if (! row.next())
            break;

        names.insert (0, row.getString (0));
        folderId = row.getInt64 (1);
    }

    names.insert (0, UserbankFolder::topFolderName);
    return names.joinIntoString ("/");
}

/** Writes the addresses of a folder and of every folder and user bank below it. */
void rewriteAddresses (SQLiteTransaction& transaction, juce::int64 folderId, const juce::String& folderPath)
{
    // The path passed in is trusted as it is and must already hold the new name, without a slash
    // at the end.
    SQLiteStatement update (transaction, "UPDATE UserbankFolder SET url=? WHERE id=?;");
    update.bindText (1, LibraryScheme::userbankFolder + folderPath);
    update.bindInt64 (2, folderId);
    update.execute();

    {
        // SQLite joins the path and each bank's own name, so one statement covers all banks
        // directly in this folder.
        SQLiteStatement banks (transaction, "UPDATE Userbank SET url=? || '/' || name WHERE parentId=?;");
        banks.bindText (1, LibraryScheme::userbank + folderPath);
        banks.bindInt64 (2, folderId);
        banks.execute();
    }

    // The subfolders are collected first and the query closed, so the recursion does not update
    // UserbankFolder while a SELECT is still stepping through it.
    std::vector<std::pair<juce::int64, juce::String>> subfolders;

    {
        SQLiteStatement query (transaction, "SELECT id,name FROM UserbankFolder WHERE parentId=?;");
        query.bindInt64 (1, folderId);
        auto& row = query.executeQuery();

        while (row.next())
            subfolders.emplace_back (row.getInt64 (0), row.getString (1));
    }

    // A row that names itself as its parent is skipped, because it would recurse without end.
    for (const auto& [id, name] : subfolders)
        if (id != folderId)
            rewriteAddresses (transaction, id, folderPath + "/" + name);
}
} // namespace

//==============================================================================
UserbankFolder::UserbankFolder (const juce::String& newName, UserbankFolder* newParentFolder, juce::int64 newId)
    : VelorinLibraryItem (newName, nullptr, newParentFolder), id (newId), parentFolder (newParentFolder)
{
}

UserbankFolder::~UserbankFolder() = default;

VelorinLibraryItem::List& UserbankFolder::getChildren()
{
    // The flag, not the list's size, tells whether rows were read, so an empty folder is not
    // queried again at each call.
    if (loaded)
        return children;

    SQLiteTransaction transaction;

    // The order of the tables is the order of display: subfolders first, then user banks, each
    // group sorted by name.
    for (const auto* table : { "UserbankFolder", "Userbank" })
    {
        SQLiteSelectQuery query;
        query.setSelect ("id,name");
        query.setFrom (table, "");
        query.setWhere ("parentId=?");
        query.setOrderBy ("name");

        SQLiteStatement statement (transaction, query.toString());
        statement.bindInt64 (1, id);
        auto& row = statement.executeQuery();

        while (row.next())
        {
            if (juce::String (table) == "UserbankFolder")
                children.add (new UserbankFolder (row.getString (1), this, row.getInt64 (0)));
            else
                children.add (new Userbank (row.getString (1), this, row.getInt64 (0)));
        }
    }

    loaded = true;
    return children;
}

juce::String UserbankFolder::createFolder (const juce::String& folderName)
{
    if (folderName.isEmpty())
        return emptyNameMessage;

    // A slash separates the parts of a stored address, so one inside a name would read as another
    // folder level.
    if (folderName.containsChar ('/'))
        return nameWithSlashMessage;

    SQLiteTransaction transaction;

    if (siblingHasName (transaction, "UserbankFolder", id, folderName, -1))
    {
        // Leaves the transaction marked as failed on this early return, which does not pass
        // through finish().
        transaction.markFailed();
        return "A folder named '" + folderName + "' already exists.";
    }

    // Only receives the id of the new row; it does not join the children, which are read again
    // from the database.
    UserbankFolder::Ptr folder = new UserbankFolder (folderName, this, 0);

    {
        // The inner scope destroys the statement before finish() ends the transaction. The other
        // writing methods use the same pattern.
        SQLiteStatement insert (transaction, "INSERT INTO UserbankFolder VALUES (NULL, ?, ?, ?);");
        insert.bindText (1, folder->getName());
        insert.bindText (2, LibraryScheme::userbankFolder + folderPathFromRows (transaction, id) + "/" + folderName);
        insert.bindInt64 (3, id);
        folder->id = insert.executeInsert();
    }

    const auto errors = finish (transaction);
    // Done after success and failure alike, so the next getChildren() shows the stored state.
    resetChildren();
    return errors;
}

juce::String UserbankFolder::renameFolder (const juce::String& newName)
{
    if (newName.isEmpty())
        return emptyNameMessage;

    if (newName.containsChar ('/'))
        return nameWithSlashMessage;

    SQLiteTransaction transaction;
    // Folders without a parent object are stored with parent id 0, so they are compared with each
    // other.
    const auto parentId = parentFolder != nullptr ? parentFolder->getId() : (juce::int64) 0;

    if (siblingHasName (transaction, "UserbankFolder", parentId, newName, id))
    {
        transaction.markFailed();
        return "A folder named '" + newName + "' already exists.";
    }

    {
        // The name must be written before the addresses, because folderPathFromRows() reads it
        // back from this row within the same transaction.
        SQLiteStatement update (transaction, "UPDATE UserbankFolder SET name=? WHERE id=?;");
        update.bindText (1, newName);
        update.bindInt64 (2, id);
        update.execute();
    }

    // Stored addresses follow the new name, so dropped samples of the folder's user banks
    // still find their bank.
    rewriteAddresses (transaction, id, folderPathFromRows (transaction, id));

    const auto errors = finish (transaction);

    // This object keeps its old name; the parent builds a new one from the row at its next
    // getChildren().
    if (parentFolder != nullptr)
        parentFolder->resetChildren();

    return errors;
}

juce::String UserbankFolder::deleteFolder()
{
    SQLiteTransaction transaction;

    {
        SQLiteStatement remove (transaction, "DELETE FROM UserbankFolder WHERE id=?;");
        remove.bindInt64 (1, id);
        remove.execute();
    }

    const auto errors = finish (transaction);

    // Clearing the parent's list may release the last reference to this folder, so nothing after
    // it may touch a member; the returned text is a local.
    if (parentFolder != nullptr)
        parentFolder->resetChildren();

    return errors;
}

// Stores the bank's row with the engine's XML first and then one row per loaded loop, which needs
// the new bank's id. Both share a transaction, so a failure in either leaves no half-saved bank.
juce::String UserbankFolder::createUserbank (const juce::String& userbankName, kvoxControllableAPI::Controllable* engine)
{
    if (userbankName.containsChar ('/'))
        return nameWithSlashMessage;

    // Captured before the transaction opens, so the database is not held while the engine state is
    // written out.
    const auto state = getEngineStateXml (engine);
    SQLiteTransaction transaction;

    if (siblingHasName (transaction, "Userbank", id, userbankName, -1))
    {
        transaction.markFailed();
        return "A userbank named '" + userbankName + "' already exists.";
    }

    Userbank::Ptr userbank = new Userbank (userbankName, this, 0);

    {
        SQLiteStatement insert (transaction, "INSERT INTO Userbank VALUES (NULL,?,?,?,?,?);");
        insert.bindText (1, userbankName);
        insert.bindText (2, LibraryScheme::userbank + folderPathFromRows (transaction, id) + "/" + userbankName);
        insert.bindInt64 (3, id);
        insert.bindInt64 (4, juce::Time::currentTimeMillis());
        insert.bindText (5, state);
        // insertUserbankSamples() links its rows through getId(), so the id has to be set before
        // that call.
        userbank->setId (insert.executeInsert());
    }

    // No sample rows for a bank whose row was refused.
    if (! transaction.hasErrors())
        insertUserbankSamples (*userbank, state, transaction);

    const auto errors = finish (transaction);
    resetChildren();
    return errors;
}

void UserbankFolder::resetChildren()
{
    children.clear();
    loaded = false;
}

//==============================================================================
Userbank::Userbank (const juce::String& newName, UserbankFolder* newParentFolder, juce::int64 newId)
    : VelorinLibraryItem (newName, nullptr, newParentFolder), id (newId), parentFolder (newParentFolder)
{
}

Userbank::~Userbank() = default;

VelorinLibraryItem::List& Userbank::getChildren()
{
    if (loaded)
        return children;

    SQLiteTransaction transaction;
    SQLiteSelectQuery query;
    query.setSelect ("name,loopIndex,sampleUrl");
    query.setFrom ("UserbankSample", "");
    query.setWhere ("userbankId=?");
    query.setOrderBy ("loopIndex");

    SQLiteStatement statement (transaction, query.toString());
    statement.bindInt64 (1, id);
    auto& row = statement.executeQuery();

    while (row.next())
        children.add (new UserbankSample (row.getString (0), this, row.getInt (1), row.getString (2)));

    loaded = true;
    return children;
}

// Replaces the stored state and sample rows of an existing bank but keeps its id, name and
// address. Old sample rows are deleted rather than matched, as loops may have been emptied or
// changed; if a later step fails, the rollback brings them back.
juce::String Userbank::updateUserbank (kvoxControllableAPI::Controllable* engine)
{
    const auto state = getEngineStateXml (engine);
    SQLiteTransaction transaction;

    {
        SQLiteStatement update (transaction, "UPDATE Userbank SET stateXml=? WHERE id=?;");
        update.bindText (1, state);
        update.bindInt64 (2, id);
        update.execute();

        SQLiteStatement remove (transaction, "DELETE FROM UserbankSample WHERE userbankId=?;");
        remove.bindInt64 (1, id);
        remove.execute();
    }

    if (! transaction.hasErrors())
        insertUserbankSamples (*this, state, transaction);

    const auto errors = finish (transaction);
    // The loaded samples describe the old state, so they are read again at the next request.
    children.clear();
    loaded = false;
    return errors;
}

juce::String Userbank::deleteUserbank()
{
    SQLiteTransaction transaction;

    {
        // Sample rows go before the bank they refer to, and the shared transaction removes both or
        // neither.
        SQLiteStatement samples (transaction, "DELETE FROM UserbankSample WHERE userbankId=?;");
        samples.bindInt64 (1, id);
        samples.execute();

        SQLiteStatement row (transaction, "DELETE FROM Userbank WHERE id=?;");
        row.bindInt64 (1, id);
        row.execute();
    }

    const auto errors = finish (transaction);

    // May release the last reference to this bank, so no member is used afterwards.
    if (parentFolder != nullptr)
        parentFolder->resetChildren();

    return errors;
}

//==============================================================================
UserbankSample::UserbankSample (const juce::String& newName, Userbank* userbank, int newLoopIndex, const juce::String& newSampleUrl)
    : VelorinLibraryItem (newName, nullptr, userbank), loopIndex (newLoopIndex), sampleUrl (newSampleUrl)
{
}

VelorinLibraryItem::List& UserbankSample::getChildren()
{
    // Shared by all user-bank samples and must therefore stay empty.
    static List noChildren;
    return noChildren;
}

//==============================================================================
juce::String getEngineStateXml (kvoxControllableAPI::Controllable* engine)
{
    juce::ReferenceCountedObjectPtr<kvoxControllableToolbox::XmlStateSerializer> serializer (new kvoxControllableToolbox::XmlStateSerializer());
    // This prefix is what insertUserbankSamples() looks for when it reads the XML back; the two
    // texts must agree.
    serializer->addControllable (engine, "engine");

    // Held until the text is built, so the state cannot change under the lock between writing and
    // reading. It is declared after the serializer and so released before the serializer, which
    // owns the lock, goes away.
    const juce::ScopedLock guard (serializer->getLock());
    serializer->writeState();

    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    return serializer->getStateXml().toString (format);
}

// Reads the loops' file names from the state text and adds one row for each that is set. Text that
// does not parse adds no rows and reports nothing.
void insertUserbankSamples (Userbank& userbank, const juce::String& stateXml, SQLiteTransaction& transaction)
{
    SQLiteStatement insert (transaction, "INSERT INTO UserbankSample VALUES (NULL,?,?,?,?)");
    const auto root = juce::parseXML (stateXml);

    if (root == nullptr)
        return;

    int loop = 0;
    // Only the next expected loop is compared, so the parameters must appear in rising loop order
    // from 0; after a gap in the numbers no later loop would match.
    auto wanted = "loop" + juce::String (loop) + ".fileName";

    for (auto* controllable : root->getChildIterator())
    {
        if (controllable->getStringAttribute ("prefix") != "engine")
            continue;

        for (auto* parameter : controllable->getChildIterator())
        {
            if (parameter->getStringAttribute ("name") != wanted)
                continue;

            const auto url = parameter->getStringAttribute ("value");

            // An empty loop gets no row but is still counted below, so later loops keep their own
            // index.
            if (url.isNotEmpty())
            {
                const auto slash = url.lastIndexOfChar ('/');
                auto baseName = slash >= 0 ? url.substring (slash + 1) : url;
                const auto extension = baseName.lastIndexOfIgnoreCase (".wav");

                if (extension >= 0)
                    baseName = baseName.substring (0, extension);

                insert.reset();
                // Padding to three characters lines the names up: loop 0 with "x/Kick.wav" is
                // stored as " C1 - Kick", loop 13 with the same file as "C#2 - Kick".
                insert.bindText (1, getLoopKeyName (loop).paddedLeft (' ', 3) + " - " + baseName);
                insert.bindInt64 (2, userbank.getId());
                insert.bindInt (3, loop);
                insert.bindText (4, url);
                insert.executeInsert();
            }

            ++loop;
            wanted = "loop" + juce::String (loop) + ".fileName";
        }
    }
}

juce::String getLoopKeyName (int loopIndex)
{
    static const char* const notes[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    constexpr int notesPerOctave = 12;
    // The remainder picks the note and the quotient the octave, which starts at 1: index 14 gives
    // "D2". The index must not be negative, as it would then reach outside the array.
    return juce::String (notes[loopIndex % notesPerOctave]) + juce::String (loopIndex / notesPerOctave + 1);
}
