/*
 * Turns a chain of filters into a library tree by building SQL step by step. The head of the chain
 * puts the fixed conditions of the whole chain into one WHERE text; a list filter then queries its
 * values and makes one item per value. Such an item keeps its own copy of the query, narrowed to
 * its value, and when asked for children hands it to the next filter or, at the end, lists
 * samples. The folder filter goes its own way and looks for samples at any depth below a folder.
 */
#include "library/model/LibraryFilter.h"

#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"
#include "library/database/SQLiteUtil.h"
#include "library/model/SoundbankSample.h"

namespace
{
constexpr const char* instrumentJoin = "i.abbr=s.instrAbbr";

/** Runs the sample query and appends one sample item per row. */
void appendSamples (const SQLiteSelectQuery& query, VelorinLibraryItem::List& children, VelorinLibraryItem* parent)
{
    // The caller must have set SoundbankSample::getSampleColumns() as the select list: column 0
    // becomes the name, and the row itself goes to the sample.
    SQLiteTransaction transaction;
    SQLiteStatement statement (transaction, query.toString());
    auto& row = statement.executeQuery();

    while (row.next())
        children.add (new SoundbankSample (row.getString (0), nullptr, parent, row));
}
} // namespace

LibraryFilter::LibraryFilter() = default;
LibraryFilter::~LibraryFilter() = default;

void LibraryFilter::setLinks (LibraryFilter* previousFilter, LibraryFilter* nextFilter) noexcept
{
    previous = previousFilter;
    next = nextFilter;
}

// The added text must not be empty, or the result would end in a bare AND. "a" with "b" gives "a
// AND b", and "a AND " with "b" gives the same.
juce::String LibraryFilter::joinConditions (const juce::String& current, const juce::String& added)
{
    if (current.isEmpty())
        return added;

    return current + (current.endsWith ("AND ") ? "" : " AND ") + added;
}

void LibraryFilter::applyTo (VelorinLibraryItem::List& children, VelorinLibraryItem* parent, SQLiteSelectQuery& query)
{
    if (previous == nullptr)
    {
        // Read before the loop, since buildValueListQuery() may change the WHERE. Later levels
        // skip this block, as the query they receive already holds the fixed conditions.
        auto gathered = query.getWhere();

        for (auto* filter = this; filter != nullptr; filter = filter->next)
        {
            const auto fixed = filter->getFixedCondition();

            if (fixed.isNotEmpty())
            {
                // Called here for the joins: a fixed condition may name a joined table, as the
                // search does with sfs and i. A select list or grouping set along the way is
                // replaced when a list filter builds its own.
                filter->buildValueListQuery (query);
                gathered = joinConditions (gathered, fixed);
            }
        }

        if (gathered.isNotEmpty())
            query.setWhere (gathered);
    }

    if (! isListFilter())
    {
        if (next != nullptr)
            next->applyTo (children, parent, query);

        return;
    }

    query.setFrom ("Sample", "s");
    buildValueListQuery (query);

    SQLiteTransaction transaction;
    SQLiteStatement statement (transaction, query.toString());
    auto& row = statement.executeQuery();

    while (row.next())
    {
        // Only items of the last filter lead straight to samples; with another filter below, their
        // children are values again.
        const auto containsSamples = row.getInt (1) != 0 && next == nullptr;
        children.add (new FilteringLibraryItem (row.getString (0), parent, this, containsSamples, query, getValueCondition (row)));
    }
}

//==============================================================================
LibraryFilterBpm::LibraryFilterBpm (const juce::String& groupExpression)
    : expression (groupExpression)
{
}

// The label is two numbers, rounded to tens and padded to three digits: a bpm of 120 becomes "120
// - 130", and 90 becomes "090 - 100".
const char* LibraryFilterBpm::defaultGroupExpression()
{
    return "printf ('%03d', CAST ((round (s.bpm / 10) * 10) AS int)) || ' - ' || printf ('%03d', CAST ((round ((s.bpm / 10) + 1) * 10) AS int))";
}

void LibraryFilterBpm::buildValueListQuery (SQLiteSelectQuery& query) const
{
    query.setSelect (expression + " as bpmGroup_, count (1)");
    // The limits go into the WHERE so that the items' copies of the query keep them and the
    // samples listed below obey them too. A NULL bpm fails the comparison and drops out.
    query.setWhere (joinConditions (query.getWhere(), "s.bpm > 30 AND s.sampleType != 3"));
    query.setGroupBy ("bpmGroup_");
    query.setOrderBy ("s.bpm");
}

juce::String LibraryFilterBpm::getValueCondition (SQLiteResult& row) const
{
    // Repeats the whole expression, because the alias bpmGroup_ is gone once the item's query gets
    // another select list.
    return expression + "=" + SQLiteUtil::quote (row.getString (0));
}

void LibraryFilterKey::buildValueListQuery (SQLiteSelectQuery& query) const
{
    query.setSelect ("s.key,count(1)");
    query.setGroupBy ("s.key");
}

juce::String LibraryFilterKey::getValueCondition (SQLiteResult& row) const
{
    return "s.key=" + SQLiteUtil::quote (row.getString (0));
}

void LibraryFilterSoundbank::buildValueListQuery (SQLiteSelectQuery& query) const
{
    query.setSelect ("sb.title,count(1)");
    query.setGroupBy ("sb.title");
    query.addInnerJoin ("Soundbank", "sb", "s.soundbankId=sb.id");
}

juce::String LibraryFilterSoundbank::getValueCondition (SQLiteResult& row) const
{
    return "sb.title=" + SQLiteUtil::quote (row.getString (0));
}

void LibraryFilterGenre::buildValueListQuery (SQLiteSelectQuery& query) const
{
    query.setSelect ("sg.name,count(1)");
    // The bank has to be joined first, because the genre join refers to sb. A sample whose bank
    // has two genre rows is counted under both.
    query.addInnerJoin ("Soundbank", "sb", "sb.id=s.soundbankId");
    query.addInnerJoin ("SoundbankGenre", "sg", "sg.serialPrefix=sb.serialPrefix");
    query.setGroupBy ("sg.name");
}

juce::String LibraryFilterGenre::getValueCondition (SQLiteResult& row) const
{
    return "sg.name=" + SQLiteUtil::quote (row.getString (0));
}

void LibraryFilterInstrFamily::buildValueListQuery (SQLiteSelectQuery& query) const
{
    query.setSelect ("i.family,count(1)");
    query.addInnerJoin ("Instrument", "i", instrumentJoin);
    query.setGroupBy ("i.family");
    query.setOrderBy ("i.familySortNo");
}

juce::String LibraryFilterInstrFamily::getValueCondition (SQLiteResult& row) const
{
    return "i.family=" + SQLiteUtil::quote (row.getString (0));
}

void LibraryFilterInstrName::buildValueListQuery (SQLiteSelectQuery& query) const
{
    query.setSelect ("i.name,count(1)");
    query.addInnerJoin ("Instrument", "i", instrumentJoin);
    query.setGroupBy ("i.name");
    query.setOrderBy ("i.nameSortNo");
}

juce::String LibraryFilterInstrName::getValueCondition (SQLiteResult& row) const
{
    return "i.name=" + SQLiteUtil::quote (row.getString (0));
}

void LibraryFilterParentFolder::buildValueListQuery (SQLiteSelectQuery& query) const
{
    // Grouping by id, not by name, keeps two folders of the same name apart. Column 2 carries that
    // id to getValueCondition().
    query.setSelect ("DISTINCT sf.name,count(1),sf.id");
    query.setGroupBy ("sf.id");
    query.addInnerJoin ("SoundbankFolder", "sf", "sf.id=s.parentId");
    query.setOrderBy ("sf.url");
}

juce::String LibraryFilterParentFolder::getValueCondition (SQLiteResult& row) const
{
    // An id read back as a number: written as digits, never as outside text.
    return "sf.id=" + juce::String (row.getInt64 (2));
}

void LibraryFilterTags::buildValueListQuery (SQLiteSelectQuery& query) const
{
    query.setSelect ("st.tag,count(1)");
    // A sample with two tags is counted under both. The fixed condition admits tagged samples
    // only, so this left join then meets no sample without a tag row.
    query.addLeftJoin ("SampleTag", "st", "s.id=st.sampleId");
    query.setGroupBy ("st.tag");
}

juce::String LibraryFilterTags::getValueCondition (SQLiteResult& row) const
{
    return "st.tag=" + SQLiteUtil::quote (row.getString (0));
}

juce::String LibraryFilterTags::getFixedCondition() const
{
    // Samples with at least one tag: the tagged ids are read once (and can lead the query)
    // instead of counting each sample's tags.
    return " s.id IN (SELECT st2.sampleId FROM SampleTag st2)";
}

juce::String LibraryFilterFavorites::getFixedCondition() const
{
    return "s.rating>=" + juce::String (minRating);
}

juce::String LibraryFilterSampleType::getFixedCondition() const
{
    // mixes outranks single: with both set the type is 1, with single alone 3, with neither 2.
    return "s.sampleType=" + juce::String (mixes ? 1 : (single ? 3 : 2));
}

juce::String LibraryFilterConstrKit::getFixedCondition() const
{
    return "s.folderType=" + juce::String (flag ? 2 : 1);
}

juce::String LibraryFilterContainsSample::getFixedCondition() const
{
    return "s.id=" + juce::String (sampleId);
}

void LibraryFilterSearch::buildValueListQuery (SQLiteSelectQuery& query) const
{
    // The alias sfs differs from the sf used for listing, so both joins of the folder table can
    // stand in one query. Being inner joins, these two drop samples without a folder or instrument
    // row.
    query.addInnerJoin ("SoundbankFolder", "sfs", "s.parentId=sfs.id");
    query.addInnerJoin ("Instrument", "i", instrumentJoin);
}

juce::String LibraryFilterSearch::getFixedCondition() const
{
    // The wildcards are added before quoting so that they end up inside the literal: kick is
    // sought as %kick%, at any place in the text.
    const auto pattern = SQLiteUtil::quote ("%" + searchText + "%");

    // The match itself, tested on each joined row (a sample whose abbreviation two instruments
    // share is one row per instrument, and only the rows of a matching instrument pass).
    const auto match = "(s.name LIKE " + pattern + " OR sfs.name LIKE " + pattern + " OR i.name LIKE " + pattern
                       + " OR i.family LIKE " + pattern + " OR (SELECT COUNT (*) FROM SampleTag sts WHERE sts.sampleId=s.id AND sts.tag LIKE "
                       + pattern + ")>0)";

    // Every sample the match can hold for, found once through the folder, tag and instrument
    // tables and their indexes: the query then visits those samples by id and tests the match
    // on them alone, instead of testing it on every row of the library. A superset of the
    // match, so the rows and their order stay those of the match alone.
    const auto candidates = "SELECT id FROM Sample WHERE name LIKE " + pattern
                            + " UNION ALL SELECT id FROM Sample WHERE parentId IN (SELECT id FROM SoundbankFolder WHERE name LIKE " + pattern + ")"
                            + " UNION ALL SELECT sampleId FROM SampleTag WHERE tag LIKE " + pattern
                            + " UNION ALL SELECT id FROM Sample WHERE instrAbbr IN (SELECT abbr FROM Instrument WHERE name LIKE " + pattern
                            + " OR family LIKE " + pattern + ")";

    // The outer brackets keep the ORs together when other conditions are joined on with AND. UNION
    // ALL may list an id twice, but IN still lets the row through once. Testing tags in a subquery
    // instead of a join keeps a sample with three matching tags to one row.
    return " (s.id IN (" + candidates + ") AND " + match + ")";
}

//==============================================================================
void LibraryFilterFolder::buildFolderQuery (SQLiteSelectQuery& query, VelorinLibraryItem* parent, const juce::String& condition) const
{
    // A folder is listed when one sample at any depth below it passes (with the joins the
    // chain's conditions brought): the test of a folder ends at the first such sample instead
    // of joining every sample below it and grouping them away again. The folders, their order
    // and the id each name stands for are those of the join.
    auto below = "SELECT 1 FROM SampleAncestor sa INNER JOIN Sample s ON sa.sampleId=s.id" + query.getJoins() + " WHERE sa.folderId=sf.id";

    if (condition.isNotEmpty())
        below << " AND " << condition;

    query.setSelect ("sf.name,sf.id");
    query.setFrom ("SoundbankFolder", "sf");
    // Must come after the joins were copied into the subquery: they refer to s, which the outer
    // query over folders does not have.
    query.clearJoins();
    query.setGroupBy ("sf.name");
    // The top level needs IS NULL, because in SQL a comparison with = NULL is never true.
    query.setWhere (parent != nullptr ? "sf.parentId=" + juce::String (parent->getId()) : juce::String ("sf.parentId IS NULL"));
    query.appendWhere (" AND EXISTS (" + below + ")");
}

void LibraryFilterFolder::applyTo (VelorinLibraryItem::List& children, VelorinLibraryItem* parent, SQLiteSelectQuery& query)
{
    const VelorinLibraryItem::Ptr keepParent (parent);
    SQLiteTransaction transaction;
    // Must be read before buildFolderQuery() replaces the WHERE; the plain condition is needed
    // again for the counts and for the folder items.
    const auto condition = query.getWhere();
    buildFolderQuery (query, parent, condition);

    struct Folder
    {
        juce::String name;
        juce::int64 id;
        int directCount;
    };

    std::vector<Folder> folders;
    juce::StringArray ids;

    {
        SQLiteStatement statement (transaction, query.toString());
        auto& row = statement.executeQuery();

        while (row.next())
        {
            folders.push_back ({ row.getString (0), row.getInt64 (1), 0 });
            ids.add (row.getString (1));
        }
    }

    if (! folders.empty())
    {
        // Counts the samples lying directly in each folder. With ids 4 and 7 and the condition
        // s.rating>=3, the WHERE reads s.parentId IN (4,7) AND s.rating>=3. A folder without a
        // direct match returns no row and keeps its 0.
        auto counting = "SELECT s.parentId,count(1) FROM Sample s WHERE s.parentId IN (" + ids.joinIntoString (",") + ")";

        if (condition.isNotEmpty())
            counting << " AND " << condition;

        counting << " GROUP BY s.parentId";

        SQLiteStatement statement (transaction, counting);
        auto& row = statement.executeQuery();

        while (row.next())
        {
            const auto id = row.getInt64 (0);

            for (auto& folder : folders)
            {
                if (folder.id == id)
                {
                    folder.directCount = row.getInt (1);
                    break;
                }
            }
        }
    }

    // The count decides what getChildren() of the new item lists: samples when there are direct
    // ones, subfolders otherwise.
    for (const auto& folder : folders)
        children.add (new AncestorFilteringItem (folder.name, parent, this, folder.directCount > 0, condition, folder.id));
}

//==============================================================================
FilteringLibraryItem::FilteringLibraryItem (const juce::String& newName, VelorinLibraryItem* newParent, LibraryFilter* levelFilter,
                                            bool containsSamples, const SQLiteSelectQuery& levelQuery, const juce::String& condition)
    : VelorinLibraryItem (newName, nullptr, newParent), filter (levelFilter), query (levelQuery),
      hasSamples (containsSamples), valueCondition (condition)
{
    // The level merged rows into values; below the item each sample must come as a row again,
    // unless the next filter sets a grouping of its own.
    query.setGroupBy ({});

    // The item's own value goes in front of what the levels above demanded, for example s.key='C'
    // AND s.rating>=3.
    if (query.getWhere().isNotEmpty())
        query.setWhere (valueCondition + " AND " + query.getWhere());
    else
        query.appendWhere (valueCondition);
}

FilteringLibraryItem::~FilteringLibraryItem() = default;

VelorinLibraryItem::List& FilteringLibraryItem::getChildren()
{
    // A filled list serves as the cache; an empty result is queried again on the next call.
    if (! children.isEmpty())
        return children;

    // Works on a copy, as joins and sorting are added below and a repeated call must start from
    // the unchanged query.
    auto levelQuery = query;

    if (auto* nextFilter = filter->getNext())
    {
        nextFilter->applyTo (children, this, levelQuery);
        return children;
    }

    levelQuery.setSelect (SoundbankSample::getSampleColumns());
    levelQuery.addInnerJoin ("Instrument", "i", instrumentJoin);
    levelQuery.addInnerJoin ("SoundbankFolder", "sf", "s.parentId=sf.id");
    levelQuery.setOrderBy ("sf.url");
    appendSamples (levelQuery, children, this);
    return children;
}

//==============================================================================
AncestorFilteringItem::AncestorFilteringItem (const juce::String& newName, VelorinLibraryItem* newParent, LibraryFilterFolder* filter,
                                              bool containsSamples, const juce::String& folderCondition, juce::int64 id)
    : VelorinLibraryItem (newName, nullptr, newParent), folderId (id), folderFilter (filter), condition (folderCondition),
      hasSamples (containsSamples), pathComponent (newName)
{
}

AncestorFilteringItem::~AncestorFilteringItem() = default;

VelorinLibraryItem::List& AncestorFilteringItem::getChildren()
{
    if (! children.isEmpty())
        return children;

    // A folder with direct samples lists those alone; its subfolders are not asked for.
    if (hasSamples)
    {
        query.setSelect (SoundbankSample::getSampleColumns());
        query.setFrom ("Sample", "s");
        query.addInnerJoin ("Instrument", "i", instrumentJoin);
        query.setWhere ("s.parentId=" + juce::String (folderId) + (condition.isNotEmpty() ? " AND " + condition : juce::String()));
        query.setOrderBy ("s.name");
        appendSamples (query, children, this);
        return children;
    }

    // Sets the plain condition anew, because applyTo() changes the query it is given, and an
    // earlier call that found nothing left the folder query's WHERE here.
    query.setWhere (condition);
    folderFilter->applyTo (children, this, query);
    return children;
}
