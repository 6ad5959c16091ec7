/*
 * Keeps named pools of sound bank titles in two database tables and shows them as items of the
 * browse tree. A pool is a row of InspirePool, its titles are rows of InspirePoolSoundbank, and
 * banks are matched by title rather than by id. The root item lists the pools, and a pool lists
 * its titles; both read their children on first use and keep them. Adding, removing, creating,
 * renaming, deleting and loading write to the tables and then drop the kept children, so the next
 * read sees the new rows. Pool objects found before such a change are therefore replaced by new
 * ones in the root's list.
 */
#include "library/model/InspirePool.h"

#include "library/database/SQLiteSelectQuery.h"
#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"
#include "library/model/VelorinSoundbank.h"

namespace
{
/** Runs one statement with its bound values in a transaction of its own; true when nothing
    failed, commit included. */
bool runInOwnTransaction (const juce::String& sql, const std::function<void (SQLiteStatement&)>& bind)
{
    SQLiteTransaction transaction;

    {
        // The inner block destroys the statement before the transaction ends, so no statement is
        // still open at the commit or rollback.
        SQLiteStatement statement (transaction, sql);
        bind (statement);
        statement.execute();
    }

    if (transaction.hasErrors())
        transaction.markFailed();

    return transaction.commitOrRollback();
}
} // namespace

//==============================================================================
InspirePool::InspirePool (const juce::String& newName, VelorinLibraryItem* newParent, juce::int64 newId)
    : VelorinLibraryItem (newName, nullptr, newParent), id (newId)
{
}

InspirePool::~InspirePool() = default;

// Reads the titles once, in the order they were added, and returns the kept list by reference.
// resetChildren empties that same list, so a caller that changes the pool while looping must loop
// over a copy.
VelorinLibraryItem::List& InspirePool::getChildren()
{
    if (childrenLoaded)
        return children;

    SQLiteTransaction transaction;
    SQLiteSelectQuery query;
    query.setSelect ("id,soundBankTitle");
    query.setFrom ("InspirePoolSoundbank", "");
    query.setWhere ("inspirePoolId=?");
    query.setOrderBy ("id");

    SQLiteStatement statement (transaction, query.toString());
    statement.bindInt64 (1, id);
    auto& row = statement.executeQuery();

    // A child's name is the title, and its id is that of the title's row in InspirePoolSoundbank,
    // not the id of a pool.
    while (row.next())
        children.add (new InspirePool (row.getString (1), this, (juce::int64) row.getInt (0)));

    childrenLoaded = true;
    return children;
}

bool InspirePool::containsSoundbank (const juce::String& title)
{
    // Asked of the table: a title made of digits is stored as a number, and the column's
    // affinity converts the bound text the same way, so "007" is found as stored.
    SQLiteTransaction transaction;
    SQLiteStatement query (transaction, "SELECT 1 FROM InspirePoolSoundbank WHERE inspirePoolId=? AND soundBankTitle=? LIMIT 1;");
    query.bindInt64 (1, id);
    query.bindText (2, title);
    return query.executeQuery().next();
}

// False means either that the title is already there or that the write failed. The check keeps a
// title from being listed, and its samples counted, twice.
bool InspirePool::addSoundbank (const juce::String& title)
{
    if (containsSoundbank (title))
        return false;

    const auto ok = runInOwnTransaction ("INSERT INTO InspirePoolSoundbank VALUES (NULL,?,?)", [this, &title] (SQLiteStatement& insert) {
        insert.bindInt64 (1, id);
        insert.bindText (2, title);
    });

    // Done after a failed write too: the next read then shows whatever the table really holds.
    resetChildren();
    return ok;
}

// Removing a title the pool does not hold also returns true, since a DELETE that matches no row is
// no error.
bool InspirePool::removeSoundbank (const juce::String& title)
{
    const auto ok = runInOwnTransaction ("DELETE FROM InspirePoolSoundbank WHERE inspirePoolId=? AND soundBankTitle=?",
                                         [this, &title] (SQLiteStatement& remove) {
                                             remove.bindInt64 (1, id);
                                             remove.bindText (2, title);
                                         });
    resetChildren();
    return ok;
}

void InspirePool::clear()
{
    // A copy, because each removeSoundbank empties the pool's own list while the loop is still
    // running.
    const auto entries = getChildren();

    for (auto* entry : entries)
        removeSoundbank (entry->getName());
}

// Takes type 1, the items that carry a sound bank, and the types from inspirePoolType up to and
// including 15; a type of 16 is refused.
bool InspirePool::acceptsItem (const VelorinLibraryItem::Ptr& item)
{
    if (item == nullptr)
        return false;

    const auto type = item->getItemType();
    return type == 1 || (type >= inspirePoolType && type <= 15);
}

// The item must not be null; the callers make sure of it through acceptsItem. A type 1 item gives
// its bank's title, which may differ from the item's own name.
juce::String InspirePool::titleOf (const VelorinLibraryItem::Ptr& item)
{
    if (item->getItemType() == 1)
        return item->getSoundbank() != nullptr ? item->getSoundbank()->getTitle() : juce::String();

    return item->getName();
}

bool InspirePool::addItem (const VelorinLibraryItem::Ptr& item)
{
    // The order matters: acceptsItem turns away null before getItemType is called. A type 1 item
    // without a bank is refused here, as titleOf would give an empty title for it.
    if (! acceptsItem (item) || (item->getItemType() == 1 && item->getSoundbank() == nullptr))
        return false;

    return addSoundbank (titleOf (item));
}

bool InspirePool::containsItem (const VelorinLibraryItem::Ptr& item)
{
    if (! acceptsItem (item) || (item->getItemType() == 1 && item->getSoundbank() == nullptr))
        return false;

    return containsSoundbank (titleOf (item));
}

bool InspirePool::removeItem (const VelorinLibraryItem::Ptr& item)
{
    if (! acceptsItem (item) || (item->getItemType() == 1 && item->getSoundbank() == nullptr))
        return false;

    return removeSoundbank (titleOf (item));
}

// Adds to the target without clearing it first; titles it already holds are skipped by
// addSoundbank. The result does not tell whether single titles were added.
bool InspirePool::copySoundbanksTo (InspirePool& target)
{
    // Holds a counted reference, so the target outlives the loop even if its last other owner lets
    // go.
    const Ptr keepTarget (&target);
    const auto entries = getChildren();

    for (auto* entry : entries)
        target.addItem (entry);

    return true;
}

// Asks the table on each call instead of keeping the flag, because activating another pool changes
// this row without touching this object. A pool whose row is gone counts as inactive.
bool InspirePool::isActive()
{
    SQLiteTransaction transaction;
    SQLiteStatement query (transaction, "SELECT active FROM InspirePool WHERE id=?");
    query.bindInt64 (1, id);
    auto& row = query.executeQuery();
    return row.next() && row.getInt (0) == 1;
}

void InspirePool::setActive()
{
    SQLiteTransaction transaction;
    // Clearing comes first, over all rows; in the other order it would wipe the flag just set.
    SQLiteStatement clearAll (transaction, "UPDATE InspirePool SET active=?;");
    clearAll.bindInt (1, 0);
    clearAll.execute();

    SQLiteStatement activate (transaction, "UPDATE InspirePool SET active=? WHERE id=?;");
    activate.bindInt (1, 1);
    activate.bindInt64 (2, id);
    activate.execute();
}

// Sums the samples of the banks whose titles the pool lists: two banks with 100 and 50 samples
// give 150. A title with no installed bank adds nothing.
int InspirePool::countSamples()
{
    // Zero stands for "not counted yet", so a pool without samples runs the query again on each
    // call, while any other count is kept until resetChildren.
    if (sampleCount != 0)
        return sampleCount;

    // The join compares as the table stores titles (digits-only titles as numbers).
    SQLiteTransaction transaction;
    SQLiteStatement query (transaction, "SELECT count(1) FROM Sample s INNER JOIN Soundbank sb ON sb.id=s.soundbankId"
                                        " INNER JOIN InspirePoolSoundbank ips ON ips.soundBankTitle=sb.title"
                                        " WHERE ips.inspirePoolId=?;");
    query.bindInt64 (1, id);
    auto& row = query.executeQuery();
    sampleCount = row.next() ? row.getInt (0) : 0;
    return sampleCount;
}

void InspirePool::resetChildren()
{
    sampleCount = 0;
    children.clear();
    childrenLoaded = false;
}

//==============================================================================
InspirePoolRootItem::InspirePoolRootItem()
    : InspirePool ({}, nullptr, 0)
{
}

// Lists pools where the base class lists titles; the root has the id 0 and no row is read for it.
VelorinLibraryItem::List& InspirePoolRootItem::getChildren()
{
    if (childrenLoaded)
        return children;

    SQLiteTransaction transaction;
    SQLiteSelectQuery query;
    query.setSelect ("name,id");
    query.setFrom ("InspirePool", "");
    query.setOrderBy ("id");

    SQLiteStatement statement (transaction, query.toString());
    auto& row = statement.executeQuery();

    while (row.next())
        children.add (new InspirePool (row.getString (0), this, (juce::int64) row.getInt (1)));

    childrenLoaded = true;
    return children;
}

// Names match without regard to case, so "Drums" finds "drums"; with several matches the lowest id
// wins. The counted result stays usable after resetChildren drops the root's own reference.
InspirePool::Ptr InspirePoolRootItem::findPool (const juce::String& poolName)
{
    const auto pools = getChildren();

    for (auto* pool : pools)
        if (pool->getName().equalsIgnoreCase (poolName))
            return dynamic_cast<InspirePool*> (pool);

    return nullptr;
}

juce::ReferenceCountedArray<InspirePool> InspirePoolRootItem::getSavedPools()
{
    juce::ReferenceCountedArray<InspirePool> saved;
    const auto pools = getChildren();

    for (auto* pool : pools)
        if (! pool->getName().equalsIgnoreCase (workingPoolName))
            saved.add (dynamic_cast<InspirePool*> (pool));

    return saved;
}

juce::String InspirePoolRootItem::getActivePoolName()
{
    const auto pools = getChildren();

    // The list may be a kept one, but isActive reads each flag anew. The first active pool by id
    // is reported, or an empty name when there is none.
    for (auto* item : pools)
        if (auto* pool = dynamic_cast<InspirePool*> (item); pool != nullptr && pool->isActive())
            return pool->getName();

    return {};
}

int InspirePoolRootItem::getPoolSampleCount (const juce::String& poolName)
{
    const auto pool = findPool (poolName);
    return pool != nullptr ? pool->countSamples() : 0;
}

InspirePool::Ptr InspirePoolRootItem::createPool (const juce::String& poolName)
{
    if (poolName.isEmpty() || findPool (poolName) != nullptr)
        return nullptr;

    const auto ok = runInOwnTransaction ("INSERT INTO InspirePool VALUES (NULL,?, 0, 0)",
                                         [&poolName] (SQLiteStatement& insert) { insert.bindText (1, poolName); });
    // The kept list lacks the new row, so it must be dropped before findPool can return the pool
    // with the id the database gave it.
    resetChildren();
    return ok ? findPool (poolName) : nullptr;
}

bool InspirePoolRootItem::renamePool (const juce::String& oldName, const juce::String& newName)
{
    const auto pool = findPool (oldName);

    // Since findPool ignores case, changing only the case is refused as well: for "drums" to
    // "Drums" the second search finds the pool itself.
    if (pool == nullptr || findPool (newName) != nullptr)
        return false;

    const auto ok = runInOwnTransaction ("UPDATE InspirePool SET name=? WHERE id=?", [&] (SQLiteStatement& update) {
        update.bindText (1, newName);
        update.bindInt64 (2, pool->getId());
    });

    resetChildren();
    return ok;
}

bool InspirePoolRootItem::deletePool (const juce::String& poolName)
{
    const auto pool = findPool (poolName);

    if (pool == nullptr)
        return false;

    // Titles and pool row go in one transaction, so a failure cannot leave titles whose pool is
    // gone.
    SQLiteTransaction transaction;

    {
        SQLiteStatement titles (transaction, "DELETE FROM InspirePoolSoundbank WHERE inspirePoolId=?");
        titles.bindInt64 (1, pool->getId());
        titles.execute();

        SQLiteStatement row (transaction, "DELETE FROM InspirePool WHERE id=?");
        row.bindInt64 (1, pool->getId());
        row.execute();
    }

    if (transaction.hasErrors())
        transaction.markFailed();

    const auto ok = transaction.commitOrRollback();
    // Callers may still hold this pool object, so its titles and count are dropped along with the
    // root's list.
    pool->resetChildren();
    resetChildren();
    return ok;
}

// Replaces the working pool's titles by a copy of the saved pool's. The saved pool gets the active
// flag, so getActivePoolName then gives its name, not the working pool's. Later changes to the
// working pool leave the saved one as it was.
bool InspirePoolRootItem::loadPool (const juce::String& poolName)
{
    if (poolName.equalsIgnoreCase (workingPoolName))
        return false;

    // Counted: the reset below drops the root's references to both.
    const auto saved = findPool (poolName);
    const auto working = findPool (workingPoolName);

    if (saved == nullptr || working == nullptr)
        return false;

    // Collected before the writing transaction opens, because getChildren may open one of its own
    // to read them.
    juce::StringArray titles;

    for (auto* entry : saved->getChildren())
        titles.add (entry->getName());

    SQLiteTransaction transaction;

    {
        SQLiteStatement clearWorking (transaction, "DELETE FROM InspirePoolSoundbank WHERE inspirePoolId=?");
        clearWorking.bindInt64 (1, working->getId());
        clearWorking.execute();

        SQLiteStatement insert (transaction, "INSERT INTO InspirePoolSoundbank VALUES (NULL,?,?)");

        for (const auto& title : titles)
        {
            // One prepared statement serves all titles; SQLite refuses new values on a statement
            // that has run until it is reset.
            insert.reset();
            insert.bindInt64 (1, working->getId());
            insert.bindText (2, title);
            insert.executeInsert();
        }

        SQLiteStatement clearActive (transaction, "UPDATE InspirePool SET active=0;");
        clearActive.execute();

        SQLiteStatement activate (transaction, "UPDATE InspirePool SET active=1 WHERE id=?;");
        activate.bindInt64 (1, saved->getId());
        activate.execute();
    }

    if (transaction.hasErrors())
        transaction.markFailed();

    const auto ok = transaction.commitOrRollback();
    working->resetChildren();
    resetChildren();
    return ok;
}

//==============================================================================
InspirePoolSoundbank::InspirePoolSoundbank (const juce::String& title, VelorinLibraryItem* newParent)
    : VelorinLibraryItem (title, nullptr, newParent)
{
}

VelorinLibraryItem::List& InspirePoolSoundbank::getChildren()
{
    // One empty list is shared by all these items and handed out by a non-const reference, so
    // nothing may be added to it.
    static List noChildren;
    return noChildren;
}

// Null for a null item or another type; a root item passes too, as it derives from InspirePool.
// The plain pointer keeps nothing alive, so the caller must hold its own reference.
InspirePool* asInspirePool (VelorinLibraryItem::Ptr item)
{
    return dynamic_cast<InspirePool*> (item.get());
}

InspirePoolRootItem* asInspirePoolRootItem (VelorinLibraryItem::Ptr item)
{
    return dynamic_cast<InspirePoolRootItem*> (item.get());
}
