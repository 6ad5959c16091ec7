#pragma once

#include "library/model/VelorinLibraryItem.h"

/**
    A named set of sound banks, held by title. The pool "WorkingPool" is the one the random
    sample replacement draws from; loading a saved pool copies its titles into it.

    Each database step runs in a transaction of its own. Pool items carry no lock: the front
    end uses them on the message thread only.
*/
class InspirePool : public VelorinLibraryItem
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<InspirePool>;

    InspirePool (const juce::String& name, VelorinLibraryItem* parent, juce::int64 id);
    ~InspirePool() override;

    juce::String getName() const override { return name; }
    /** Renames in memory only. */
    void setName (const juce::String& newName) override { name = newName; }
    int getItemType() const override { return inspirePoolType; }
    bool isSample() const override { return false; }
    bool containsSamples() const override { return true; }
    /** The pool's titles as entries, in the order they were added; read once. */
    List& getChildren() override;
    juce::int64 getId() const override { return id; }
    juce::String getPathComponent() const override { return getName(); }
    juce::String getUrlScheme() const override { return LibraryScheme::inspirePool; }

    /** Whether the pool holds the title (exact comparison, as the table stores it). */
    bool containsSoundbank (const juce::String& title);
    /** Adds the title; false when the pool holds it already or the insert failed. */
    bool addSoundbank (const juce::String& title);
    /** Removes the title (true also when it was not there); false when the delete failed. */
    bool removeSoundbank (const juce::String& title);
    /** Removes every title. */
    void clear();

    /** True for items of types 1, 12, 13, 14 and 15. */
    static bool acceptsItem (const VelorinLibraryItem::Ptr& item);
    bool addItem (const VelorinLibraryItem::Ptr& item);
    bool containsItem (const VelorinLibraryItem::Ptr& item);
    bool removeItem (const VelorinLibraryItem::Ptr& item);

    /** Adds every title of this pool to the target, in order; returns true. */
    bool copySoundbanksTo (InspirePool& target);

    bool isActive();
    /** Makes this pool the only active one. */
    void setActive();

    /** The number of installed samples whose bank title the pool holds (cached until a reset). */
    int countSamples();

    /** Forgets the children and the sample count; the next read asks the database again. */
    void resetChildren();

    /** The name of the working pool. */
    static constexpr const char* workingPoolName = "WorkingPool";

protected:
    List* getLoadedChildren() override { return &children; }

    int sampleCount = 0;
    List children;
    bool childrenLoaded = false;
    juce::int64 id = 0;

private:
    static juce::String titleOf (const VelorinLibraryItem::Ptr& item);
};

/**
    The parent of every pool: lists the InspirePool rows by id and offers the operations on
    whole pools. Names compare ignoring case.
*/
class InspirePoolRootItem : public InspirePool
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<InspirePoolRootItem>;

    InspirePoolRootItem();

    List& getChildren() override;

    /** The first pool with that name (ignoring case), or null. */
    InspirePool::Ptr findPool (const juce::String& poolName);
    /** Every pool but the working pool, in ascending id order. */
    juce::ReferenceCountedArray<InspirePool> getSavedPools();
    /** The name of the active pool, or "". */
    juce::String getActivePoolName();
    int getPoolSampleCount (const juce::String& poolName);

    /** A new empty pool, or null for an empty or taken name or a failed insert. */
    InspirePool::Ptr createPool (const juce::String& poolName);
    /** False when the old name names no pool, the new one is taken (its own included, in any
        case) or the update failed. */
    bool renamePool (const juce::String& oldName, const juce::String& newName);
    /** Removes the pool and its titles in one transaction; false when there is no such pool
        or a statement failed. */
    bool deletePool (const juce::String& poolName);
    /** Replaces the working pool's titles by the saved pool's, in order, and makes the saved
        pool the only active one, in one transaction; false for the working pool itself, a
        missing pool or a failed statement. */
    bool loadPool (const juce::String& poolName);
};

/** One sound bank of a pool, as an item of its own (type 13). */
class InspirePoolSoundbank : public VelorinLibraryItem
{
public:
    InspirePoolSoundbank (const juce::String& title, VelorinLibraryItem* parent);

    juce::String getName() const override { return name; }
    void setName (const juce::String& newName) override { name = newName; }
    int getItemType() const override { return inspirePoolSoundbankType; }
    bool isSample() const override { return false; }
    bool containsSamples() const override { return true; }
    List& getChildren() override;
    juce::int64 getId() const override { return id; }
    juce::String getPathComponent() const override { return juce::String (id); }
    juce::String getUrlScheme() const override { return LibraryScheme::inspirePoolSoundbank; }

private:
    juce::int64 id = 0;
};

/** The item as a pool, or null. The pointer does not keep the item alive: hold a counted
    reference while using it. */
InspirePool* asInspirePool (VelorinLibraryItem::Ptr item);
/** The item as the pool root, or null. */
InspirePoolRootItem* asInspirePoolRootItem (VelorinLibraryItem::Ptr item);
