#pragma once

#include "library/database/SQLiteSelectQuery.h"
#include "library/model/VelorinLibraryItem.h"

class SQLiteResult;

/**
    One criterion of the library browser, as the SQL it adds to a query on table Sample (alias
    s). A list filter forms a level of the filtered tree, one item per value of a column; a
    non-list filter only adds a fixed condition. The front end links the active filters into a
    chain (non-list filters first, a list filter last) and asks the first to fill the top level.

    Filters take no locks; the front end builds and applies one chain at a time.
*/
class LibraryFilter
{
public:
    LibraryFilter();
    virtual ~LibraryFilter();

    virtual bool isListFilter() const { return true; }
    /** Fills children with this filter's level (a list filter) or hands on to the next one. */
    virtual void applyTo (VelorinLibraryItem::List& children, VelorinLibraryItem* parent, SQLiteSelectQuery& query);
    /** The title of the level this filter forms. */
    virtual juce::String getTitle() const { return {}; }
    /** Sets what the filter's level query selects, joins, groups and orders by. */
    virtual void buildValueListQuery (SQLiteSelectQuery& query) const = 0;
    /** The condition that selects the group of one row of the level query. */
    virtual juce::String getValueCondition (SQLiteResult& row) const = 0;
    /** The condition the filter's setting alone imposes, or "". */
    virtual juce::String getFixedCondition() const { return {}; }

    void setLinks (LibraryFilter* previousFilter, LibraryFilter* nextFilter) noexcept;
    LibraryFilter* getNext() const noexcept { return next; }
    LibraryFilter* getPrevious() const noexcept { return previous; }

    /** Adds a condition: " AND " between the two unless the first ends in "AND ". */
    static juce::String joinConditions (const juce::String& current, const juce::String& added);

private:
    LibraryFilter* previous = nullptr;
    LibraryFilter* next = nullptr;
};

/** Tempo groups of ten BPM (one-shots and tempos of 30 or less are left out). */
class LibraryFilterBpm : public LibraryFilter
{
public:
    explicit LibraryFilterBpm (const juce::String& groupExpression);
    juce::String getTitle() const override { return "BPM"; }
    void buildValueListQuery (SQLiteSelectQuery& query) const override;
    juce::String getValueCondition (SQLiteResult& row) const override;

    /** The expression the front end builds the filter with. */
    static const char* defaultGroupExpression();

private:
    juce::String expression;
};

class LibraryFilterKey : public LibraryFilter
{
public:
    juce::String getTitle() const override { return "Key"; }
    void buildValueListQuery (SQLiteSelectQuery& query) const override;
    juce::String getValueCondition (SQLiteResult& row) const override;
};

class LibraryFilterSoundbank : public LibraryFilter
{
public:
    juce::String getTitle() const override { return "Soundbanks"; }
    void buildValueListQuery (SQLiteSelectQuery& query) const override;
    juce::String getValueCondition (SQLiteResult& row) const override;
};

class LibraryFilterGenre : public LibraryFilter
{
public:
    juce::String getTitle() const override { return "Genres"; }
    void buildValueListQuery (SQLiteSelectQuery& query) const override;
    juce::String getValueCondition (SQLiteResult& row) const override;
};

class LibraryFilterInstrFamily : public LibraryFilter
{
public:
    juce::String getTitle() const override { return "Instrument Families"; }
    void buildValueListQuery (SQLiteSelectQuery& query) const override;
    juce::String getValueCondition (SQLiteResult& row) const override;
};

class LibraryFilterInstrName : public LibraryFilter
{
public:
    juce::String getTitle() const override { return "Instruments"; }
    void buildValueListQuery (SQLiteSelectQuery& query) const override;
    juce::String getValueCondition (SQLiteResult& row) const override;
};

class LibraryFilterParentFolder : public LibraryFilter
{
public:
    juce::String getTitle() const override { return "Parent Folders"; }
    void buildValueListQuery (SQLiteSelectQuery& query) const override;
    juce::String getValueCondition (SQLiteResult& row) const override;
};

/** Tag groups; as a fixed condition it keeps only tagged samples, on every level. */
class LibraryFilterTags : public LibraryFilter
{
public:
    juce::String getTitle() const override { return "Tags"; }
    void buildValueListQuery (SQLiteSelectQuery& query) const override;
    juce::String getValueCondition (SQLiteResult& row) const override;
    juce::String getFixedCondition() const override;
};

/** The folder-content tree: folders that hold matching samples at any depth. */
class LibraryFilterFolder : public LibraryFilter
{
public:
    juce::String getTitle() const override { return "Library Content"; }
    void applyTo (VelorinLibraryItem::List& children, VelorinLibraryItem* parent, SQLiteSelectQuery& query) override;
    void buildValueListQuery (SQLiteSelectQuery&) const override {}
    juce::String getValueCondition (SQLiteResult&) const override { return {}; }

protected:
    /** Turns the query (whose condition was the chain's, given as condition) into the folder
        query: the name and id of each child folder of the parent (the top folders without one)
        with a sample below it that passes, one row per name. */
    virtual void buildFolderQuery (SQLiteSelectQuery& query, VelorinLibraryItem* parent, const juce::String& condition) const;
};

class LibraryFilterFavorites : public LibraryFilter
{
public:
    explicit LibraryFilterFavorites (int minimumRating = 0) : minRating (minimumRating) {}
    bool isListFilter() const override { return false; }
    void buildValueListQuery (SQLiteSelectQuery&) const override {}
    juce::String getValueCondition (SQLiteResult&) const override { return {}; }
    juce::String getFixedCondition() const override;
    void setMinimumRating (int minimumRating) noexcept { minRating = minimumRating; }

private:
    int minRating = 0;
};

class LibraryFilterSampleType : public LibraryFilter
{
public:
    LibraryFilterSampleType (bool mixesOnly = false, bool singlesOnly = false) : mixes (mixesOnly), single (singlesOnly) {}
    bool isListFilter() const override { return false; }
    void buildValueListQuery (SQLiteSelectQuery&) const override {}
    juce::String getValueCondition (SQLiteResult&) const override { return {}; }
    juce::String getFixedCondition() const override;
    void setSampleTypes (bool mixesOnly, bool singlesOnly) noexcept { mixes = mixesOnly; single = singlesOnly; }

private:
    bool mixes = false, single = false;
};

/** Folder type: construction kits (1) or production packs (2). */
class LibraryFilterConstrKit : public LibraryFilter
{
public:
    explicit LibraryFilterConstrKit (bool productionPacks = false) : flag (productionPacks) {}
    bool isListFilter() const override { return false; }
    void buildValueListQuery (SQLiteSelectQuery&) const override {}
    juce::String getValueCondition (SQLiteResult&) const override { return {}; }
    juce::String getFixedCondition() const override;
    void setFlag (bool productionPacks) noexcept { flag = productionPacks; }

private:
    bool flag = false;
};

class LibraryFilterContainsSample : public LibraryFilter
{
public:
    explicit LibraryFilterContainsSample (juce::int64 id = 0) : sampleId (id) {}
    bool isListFilter() const override { return false; }
    void buildValueListQuery (SQLiteSelectQuery&) const override {}
    juce::String getValueCondition (SQLiteResult&) const override { return {}; }
    juce::String getFixedCondition() const override;
    void setSampleId (juce::int64 id) noexcept { sampleId = id; }

private:
    juce::int64 sampleId = 0;
};

/** Samples whose name, folder, instrument, family or a tag contains the text (LIKE, so "%"
    and "_" act as wildcards; quotes are escaped). */
class LibraryFilterSearch : public LibraryFilter
{
public:
    explicit LibraryFilterSearch (const juce::String& text = {}) : searchText (text) {}
    bool isListFilter() const override { return false; }
    void buildValueListQuery (SQLiteSelectQuery& query) const override;
    juce::String getValueCondition (SQLiteResult&) const override { return {}; }
    juce::String getFixedCondition() const override;
    void setSearchText (const juce::String& text) { searchText = text; }

private:
    juce::String searchText;
};

//==============================================================================
/** A group of a list filter's level; its children are the next level, or the samples. */
class FilteringLibraryItem : public VelorinLibraryItem
{
public:
    FilteringLibraryItem (const juce::String& name, VelorinLibraryItem* parent, LibraryFilter* filter,
                          bool containsSamples, const SQLiteSelectQuery& query, const juce::String& valueCondition);
    ~FilteringLibraryItem() override;

    juce::String getName() const override { return name; }
    void setName (const juce::String& newName) override { name = newName; }
    int getItemType() const override { return filteringItemType; }
    bool isSample() const override { return false; }
    bool containsSamples() const override { return hasSamples; }
    List& getChildren() override;
    juce::String getPathComponent() const override { return valueCondition; }
    const SQLiteSelectQuery& getQuery() const override { return query; }

    /** The list filter whose group this item is. */
    LibraryFilter* getFilter() const noexcept { return filter; }

protected:
    List* getLoadedChildren() override { return &children; }

private:
    LibraryFilter* filter;
    SQLiteSelectQuery query;
    List children;
    bool hasSamples;
    juce::String valueCondition;
};

/** A folder of the folder-content tree: its own matching samples, else its sub-folders. */
class AncestorFilteringItem : public VelorinLibraryItem
{
public:
    AncestorFilteringItem (const juce::String& name, VelorinLibraryItem* parent, LibraryFilterFolder* folderFilter,
                           bool containsSamples, const juce::String& condition, juce::int64 folderId);
    ~AncestorFilteringItem() override;

    juce::String getName() const override { return name; }
    void setName (const juce::String& newName) override { name = newName; }
    int getItemType() const override { return filteringItemType; }
    bool isSample() const override { return false; }
    bool containsSamples() const override { return hasSamples; }
    List& getChildren() override;
    juce::int64 getId() const override { return folderId; }
    juce::String getPathComponent() const override { return pathComponent; }
    const SQLiteSelectQuery& getQuery() const override { return query; }

protected:
    List* getLoadedChildren() override { return &children; }

private:
    juce::int64 folderId;
    SQLiteSelectQuery query;
    LibraryFilterFolder* folderFilter;
    juce::String condition;
    List children;
    bool hasSamples;
    juce::String pathComponent;
};
