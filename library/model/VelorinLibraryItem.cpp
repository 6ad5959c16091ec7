/*
 * Builds the addresses of library items from their parent chain and finds items by address. A
 * search walks down from an item and enters only subtrees whose address is a prefix of the one
 * wanted, loading children as it goes. The root puts a locked cache in front of that walk, and
 * invalidateTree() makes a similar descent over loaded children only.
 */
#include "library/model/VelorinLibraryItem.h"

#include "library/database/SQLiteSelectQuery.h"

VelorinLibraryItem::VelorinLibraryItem (const juce::String& newName, VelorinSoundbank* newSoundbank,
                                        VelorinLibraryItem* newParent)
    : parent (newParent), soundbank (newSoundbank), name (newName)
{
}

VelorinLibraryItem::~VelorinLibraryItem() = default;

juce::String VelorinLibraryItem::getPath()
{
    if (cachedPath.isNotEmpty())
        return cachedPath;

    juce::String ancestors;

    // Walks upwards and puts each component in front. With a root whose component is empty, an
    // item "Kick" in "Bank" gets "/Bank/" here, so the raw path "velorin:/Bank/Kick" becomes
    // "velorin:Bank/Kick" below.
    for (auto* ancestor = parent; ancestor != nullptr; ancestor = ancestor->parent)
        ancestors = ancestor->getPathComponent() + "/" + ancestors;

    const auto scheme = getUrlScheme();
    auto path = scheme + ancestors + getPathComponent();

    // A topmost ancestor with an empty component leaves a "/" right after the scheme.
    const auto schemeAndSlash = scheme + "/";

    if (path.startsWith (schemeAndSlash))
        path = path.replace (schemeAndSlash, scheme);

    cachedPath = path;
    return cachedPath;
}

VelorinLibraryItem::Ptr VelorinLibraryItem::findItem (const juce::String& url)
{
    const auto path = getPath();

    if (url == path)
        return this;

    // A prefix is only a hint: "velorin:Bank" also passes for "velorin:Bank2/Kick". The search in
    // that child then ends in null and the caller's loop goes on to the next sibling.
    if (! url.startsWith (path))
        return nullptr;

    // A copy of the list, whose counted pointers keep the children alive during the search.
    const auto children = getChildren();

    for (auto* child : children)
        if (auto found = child->findItem (url))
            return found;

    return nullptr;
}

void VelorinLibraryItem::setParent (VelorinLibraryItem* newParent)
{
    parent = newParent;
}

const SQLiteSelectQuery& VelorinLibraryItem::getQuery() const
{
    static const SQLiteSelectQuery emptyQuery;
    return emptyQuery;
}

VelorinLibraryItem::Ptr VelorinLibraryItem::getParent() const
{
    return parent;
}

void VelorinLibraryItem::invalidateTree()
{
    if (auto* loaded = getLoadedChildren())
    {
        // Iterates over a copy, so an invalidate() override may change the item's own list during
        // the walk.
        const auto children = *loaded;

        for (auto* child : children)
            child->invalidateTree();
    }

    invalidate();
}

//==============================================================================
VelorinLibraryRootItem::VelorinLibraryRootItem (List& topLevelItems, const juce::String& newName)
    : VelorinLibraryItem (newName, nullptr, nullptr), children (topLevelItems)
{
    cachedPath = LibraryScheme::soundbank;
}

VelorinLibraryItem::Ptr VelorinLibraryRootItem::findItem (const juce::String& url)
{
    // The root itself is not cached: the cache would then hold a reference to its owner.
    if (url == cachedPath)
        return this;

    {
        const std::lock_guard<std::mutex> guard (cacheLock);

        // contains() tells a remembered miss, stored as null, from an address not yet asked for.
        // An item added later under a missed address stays hidden until clearAddressCache().
        if (addressCache.contains (url))
            return addressCache[url];
    }

    // The lock is not held during the search, which may load children; two threads may thus search
    // for the same address, and the later result replaces the earlier.
    auto found = VelorinLibraryItem::findItem (url);

    const std::lock_guard<std::mutex> guard (cacheLock);
    addressCache.set (url, found);
    return found;
}

void VelorinLibraryRootItem::clearAddressCache()
{
    const std::lock_guard<std::mutex> guard (cacheLock);
    addressCache.clear();
}

//==============================================================================
EmptyItem::EmptyItem()
    : VelorinLibraryItem ({}, nullptr, nullptr)
{
}

//==============================================================================
namespace
{
bool typeIsBetween (const VelorinLibraryItem::Ptr& item, int lowest, int highest)
{
    if (item == nullptr)
        return false;

    const auto type = item->getItemType();
    return type >= lowest && type <= highest;
}
} // namespace

// Both bounds are inclusive. The filtering (10), root (11) and empty (16) types fall in none of
// the three ranges.
bool isSoundbankItem (const VelorinLibraryItem::Ptr& item) { return typeIsBetween (item, 1, 3); }
bool isUserbankItem (const VelorinLibraryItem::Ptr& item) { return typeIsBetween (item, 4, 6); }
bool isInspireItem (const VelorinLibraryItem::Ptr& item) { return typeIsBetween (item, 12, 15); }
