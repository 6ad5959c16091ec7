#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

class SQLiteSelectQuery;
class VelorinSoundbank;

/**
    One node of the library tree: a sound-bank folder or sample, a user bank, a user-bank
    folder or sample, an Inspire pool, a filtering item, the root or the empty placeholder.

    An item has a name, a type number, an address (its scheme followed by the path components
    of its ancestors and itself, joined by "/"), a parent that it does not own and children
    that are usually read from the library database the first time they are asked for. The
    parent's children list keeps a child alive; a child must not be asked for its address
    after its parent is gone.

    Items are not locked: one thread at a time uses a given tree.
*/
class VelorinLibraryItem : public virtual juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VelorinLibraryItem>;
    using List = juce::ReferenceCountedArray<VelorinLibraryItem>;

    /** Type numbers that getItemType() reports. */
    enum ItemType
    {
        soundbankFolderType = 2,
        soundbankSampleType = 3,
        userbankType = 4,
        userbankFolderType = 5,
        userbankSampleType = 6,
        filteringItemType = 10,
        rootItemType = 11,
        inspirePoolType = 12,
        inspirePoolSoundbankType = 13,
        emptyItemType = 16
    };

    VelorinLibraryItem (const juce::String& name, VelorinSoundbank* soundbank, VelorinLibraryItem* parent);
    ~VelorinLibraryItem() override;

    /** The item's name. */
    virtual juce::String getName() const = 0;
    /** Stores a new name; an address computed before keeps its old text. */
    virtual void setName (const juce::String& newName) = 0;
    /** The item's address, computed on first use and then kept. */
    virtual juce::String getPath();
    /** The item with that address in the subtree from this item down, or null. Loads every
        level on the way to the match. */
    virtual Ptr findItem (const juce::String& url);
    virtual int getItemType() const = 0;
    /** True for items that stand for one audio sample. */
    virtual bool isSample() const = 0;
    /** True for items whose children are samples. */
    virtual bool containsSamples() const = 0;
    /** The children, loaded first where the class loads them lazily. */
    virtual List& getChildren() = 0;
    /** The item's database id, 0 where it has none. */
    virtual juce::int64 getId() const { return 0; }
    /** This item's own segment of its address. */
    virtual juce::String getPathComponent() const = 0;
    /** The scheme its address starts with, ending in ":". */
    virtual juce::String getUrlScheme() const { return "velorin:"; }
    /** Stores the parent, which is not counted. */
    virtual void setParent (VelorinLibraryItem* newParent);
    /** The query that produces the children; a shared empty one unless the class has its own. */
    virtual const SQLiteSelectQuery& getQuery() const;
    /** Hook run for each item of a tree by invalidateTree(); does nothing. */
    virtual void invalidate() {}

    /** A counted pointer to the parent, or null. */
    Ptr getParent() const;
    /** The sound bank the item belongs to, or null. */
    VelorinSoundbank* getSoundbank() const noexcept { return soundbank; }

    /** Calls invalidate() on every item of the subtree, children first. Only children that
        are already loaded are visited: the walk never reads the database. */
    void invalidateTree();

protected:
    /** The children list as it stands, without loading it; null where the class keeps none. */
    virtual List* getLoadedChildren() { return nullptr; }

    VelorinLibraryItem* parent = nullptr;
    VelorinSoundbank* soundbank = nullptr;
    juce::String cachedPath;
    juce::String name;
};

/**
    The top of the library tree. Its children are a list it borrows from the database front
    end; its address is "velorin:". It remembers every address it was asked for, found or
    not, until clearAddressCache().
*/
class VelorinLibraryRootItem : public VelorinLibraryItem
{
public:
    /** The list must outlive the item. */
    explicit VelorinLibraryRootItem (List& topLevelItems, const juce::String& name = {});

    juce::String getName() const override { return name; }
    void setName (const juce::String& newName) override { name = newName; }
    Ptr findItem (const juce::String& url) override;
    int getItemType() const override { return rootItemType; }
    bool isSample() const override { return false; }
    bool containsSamples() const override { return false; }
    List& getChildren() override { return children; }
    juce::String getPathComponent() const override { return {}; }

    /** Forgets every remembered address. */
    virtual void clearAddressCache();

protected:
    List* getLoadedChildren() override { return &children; }

private:
    List& children;
    std::mutex cacheLock;
    juce::HashMap<juce::String, Ptr> addressCache;
};

/** A placeholder entry of the top level: no name, no address, no children. */
class EmptyItem : public VelorinLibraryItem
{
public:
    EmptyItem();

    juce::String getName() const override { return {}; }
    void setName (const juce::String&) override {}
    juce::String getPath() override { return {}; }
    int getItemType() const override { return emptyItemType; }
    bool isSample() const override { return false; }
    bool containsSamples() const override { return false; }
    List& getChildren() override { return children; }
    juce::String getPathComponent() const override { return {}; }

private:
    List children;
};

/** True for items of types 1 to 3 (sound-bank material); false for null. */
bool isSoundbankItem (const VelorinLibraryItem::Ptr& item);
/** True for items of types 4 to 6 (user banks); false for null. */
bool isUserbankItem (const VelorinLibraryItem::Ptr& item);
/** True for items of types 12 to 15 (Inspire pools); false for null. */
bool isInspireItem (const VelorinLibraryItem::Ptr& item);

/** The address schemes of the library. */
namespace LibraryScheme
{
constexpr const char* soundbank = "velorin:";
constexpr const char* userbank = "userbank:";
constexpr const char* userbankSample = "usersample:";
constexpr const char* userbankFolder = "userfolder:";
constexpr const char* inspirePool = "inspirePool:";
/** Spelled so in stored addresses; keep it. */
constexpr const char* inspirePoolSoundbank = "inpsirePoolSoundbank:";
} // namespace LibraryScheme
