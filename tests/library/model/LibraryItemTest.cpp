/*
 * Checks how library items build their addresses, find or create child folders, sort into type
 * groups and invalidate without loading. An address is a scheme followed by path components joined
 * with slashes, and it is kept once computed, as are the root's failed lookups, so the order of
 * calls within a test matters. Tests that create or look up items first set up a LibraryFile,
 * which points the process-wide database path at a scratch file. The invalidation test sets an
 * unusable path instead and watches the log.
 */
#include "library/model/SoundbankFolder.h"
#include "library/model/VelorinLibraryItem.h"

#include "tests/library/model/LibraryFixture.h"

#include <gtest/gtest.h>

using velorin::test::LibraryFile;
using velorin::test::LogCapture;

namespace
{
/** A user-bank-like item of another scheme, for the scheme rules. */
class OtherSchemeItem : public VelorinLibraryItem
{
public:
    // Scheme and type are passed in independently, so a test can vary one while holding the other
    // fixed. Both the displayed name and the path component come from the inherited name.
    OtherSchemeItem (const juce::String& itemName, const char* schemeText, int type)
        : VelorinLibraryItem (itemName, nullptr, nullptr), scheme (schemeText), itemType (type) {}

    juce::String getName() const override { return name; }
    void setName (const juce::String& newName) override { name = newName; }
    int getItemType() const override { return itemType; }
    bool isSample() const override { return false; }
    bool containsSamples() const override { return false; }
    List& getChildren() override { return children; }
    juce::String getPathComponent() const override { return name; }
    juce::String getUrlScheme() const override { return scheme; }

    List children;

private:
    juce::String scheme;
    int itemType;
};
} // namespace

TEST (LibraryItem, AddressesOfFoldersAndSamples)
{
    // Must be declared before the transaction: locals are destroyed in reverse order, so the
    // transaction ends before the database path is reset and the scratch database goes away.
    LibraryFile library;
    SQLiteTransaction transaction;

    SoundbankFolder::Ptr bankRoot = new SoundbankFolder ("Acoustic Drums", nullptr, nullptr);
    EXPECT_EQ (bankRoot->getPath(), "velorin:Acoustic Drums");

    // A raw pointer, valid only while the tree under bankRoot keeps the folder alive.
    auto* brushes = bankRoot->getOrCreateChildFolder ("Loops", transaction)->getOrCreateChildFolder ("Brushes", transaction);
    SoundbankSample::Ptr sample = new SoundbankSample ("01DRM090_Brush_1.wav", nullptr, brushes, transaction, {});
    EXPECT_EQ (brushes->getPath(), "velorin:Acoustic Drums/Loops/Brushes");
    EXPECT_EQ (sample->getPath(), "velorin:Acoustic Drums/Loops/Brushes/01DRM090_Brush_1.wav");

    // The same folder hung below the root item keeps the same address; so would a fresh one.
    VelorinLibraryItem::List topLevel;
    topLevel.add (bankRoot);
    juce::ReferenceCountedObjectPtr<VelorinLibraryRootItem> rootHolder = new VelorinLibraryRootItem (topLevel);
    auto& root = *rootHolder;
    SoundbankFolder::Ptr fresh = new SoundbankFolder ("Acoustic Drums", nullptr, nullptr);
    // Only the parent link is set here. The root's own address is the bare "velorin:", so the name
    // follows it directly, without a slash.
    fresh->setParent (&root);
    EXPECT_EQ (fresh->getPath(), "velorin:Acoustic Drums");

    // Lives on the stack, so it must not be put in a reference-counting list or pointer, which
    // would delete it on the last release. Its own scheme replaces the parent's: "userfolder:"
    // plus "USERBANKS".
    OtherSchemeItem top ("USERBANKS", LibraryScheme::userbankFolder, 5);
    top.setParent (&root);
    EXPECT_EQ (top.getPath(), "userfolder:USERBANKS");

    // Renaming keeps computed addresses.
    brushes->setName ("Renamed");
    // Both addresses were already read above, so these checks see the stored text; the sample's
    // address also keeps its parent's old name.
    EXPECT_EQ (brushes->getPath(), "velorin:Acoustic Drums/Loops/Brushes");
    EXPECT_EQ (sample->getPath(), "velorin:Acoustic Drums/Loops/Brushes/01DRM090_Brush_1.wav");
    EXPECT_EQ (transaction.getErrorText(), "");
}

TEST (LibraryItem, ChildFoldersAreMatchedByExactName)
{
    LibraryFile library;
    SQLiteTransaction transaction;
    SoundbankFolder::Ptr bankRoot = new SoundbankFolder ("Bank", nullptr, nullptr);

    auto* drums = bankRoot->getOrCreateChildFolder ("Drums", transaction);
    EXPECT_EQ (bankRoot->getOrCreateChildFolder ("Drums", transaction), drums);
    EXPECT_NE (bankRoot->getOrCreateChildFolder ("drums", transaction), drums);
    // Three requests leave two folders, "Drums" and "drums": the repeated name returned the
    // existing one, and the different case made a new one.
    EXPECT_EQ (bankRoot->getChildren().size(), 2);
}

TEST (LibraryItem, RootFindsOnlyItsOwnSchemeAndRemembersMisses)
{
    LibraryFile library;
    VelorinLibraryItem::List topLevel;
    juce::ReferenceCountedObjectPtr<VelorinLibraryRootItem> rootHolder = new VelorinLibraryRootItem (topLevel);
    auto& root = *rootHolder;

    EXPECT_EQ (root.getPath(), "velorin:");
    EXPECT_EQ (root.findItem ("velorin:"), &root);

    // Top items of other schemes are never reached from the root's address.
    for (const auto* scheme : { LibraryScheme::userbank, LibraryScheme::userbankSample, LibraryScheme::userbankFolder,
                                LibraryScheme::inspirePool, LibraryScheme::inspirePoolSoundbank })
    {
        // The list takes the first reference, so the item is owned from the next line on.
        auto* item = new OtherSchemeItem ("X", scheme, 4);
        topLevel.add (item);
        item->setParent (&root);
        // Looks the item up by its own full address, for example "userfolder:X", which still gives
        // null although the item is in the list.
        EXPECT_EQ (root.findItem (juce::String (scheme) + "X"), nullptr) << scheme;
    }

    // This miss is remembered, so the same lookup below still returns null after the folder has
    // been added.
    EXPECT_EQ (root.findItem ("velorin:Later"), nullptr);

    SoundbankFolder::Ptr later = new SoundbankFolder ("Later", nullptr, nullptr);
    later->setId (1); // never read from the database below
    topLevel.add (later);
    later->setParent (&root);
    EXPECT_EQ (root.findItem ("velorin:Later"), nullptr);

    root.clearAddressCache();
    // With the cache cleared, the search runs again and reaches the folder added after the root
    // was built.
    EXPECT_EQ (root.findItem ("velorin:Later"), later);
}

TEST (LibraryItem, EmptyItemAndTypeTests)
{
    EmptyItem empty;
    empty.setName ("ignored");
    EXPECT_EQ (empty.getName(), "");
    // An empty item has no scheme either, so its address is an empty string and not "velorin:".
    EXPECT_EQ (empty.getPath(), "");
    EXPECT_TRUE (empty.getChildren().isEmpty());
    EXPECT_EQ (empty.getItemType(), 16);

    EXPECT_FALSE (isSoundbankItem (nullptr));
    EXPECT_FALSE (isUserbankItem (nullptr));
    EXPECT_FALSE (isInspireItem (nullptr));

    // Covers both ends of each group, 1 and 3, 4 and 6, 12 and 15, plus 7 and 16, which belong to
    // none.
    struct { int type; bool soundbank, userbank, inspire; } cases[] = {
        { 1, true, false, false }, { 3, true, false, false }, { 4, false, true, false }, { 6, false, true, false },
        { 7, false, false, false }, { 12, false, false, true }, { 15, false, false, true }, { 16, false, false, false },
    };

    for (const auto& c : cases)
    {
        // The scheme is "velorin:" for each case, so a type of 4 must count as a userbank item on
        // its type alone.
        VelorinLibraryItem::Ptr item = new OtherSchemeItem ("x", "velorin:", c.type);
        EXPECT_EQ (isSoundbankItem (item), c.soundbank) << c.type;
        EXPECT_EQ (isUserbankItem (item), c.userbank) << c.type;
        EXPECT_EQ (isInspireItem (item), c.inspire) << c.type;
    }
}

TEST (LibraryItem, InvalidatingATreeNeverReadsTheDatabase)
{
    // Any read would fail to open this database and log it.
    SQLiteDatabase::setDatabasePath ("/nonexistent-folder/library.db");
    // Created before the tree, so a failed open during setup would be captured as well.
    LogCapture log;

    VelorinLibraryItem::List topLevel;
    juce::ReferenceCountedObjectPtr<VelorinLibraryRootItem> rootHolder = new VelorinLibraryRootItem (topLevel);
    auto& root = *rootHolder;
    SoundbankFolder::Ptr unloaded = new SoundbankFolder ("Bank", nullptr, nullptr);
    unloaded->setId (3);
    topLevel.add (unloaded);

    root.invalidateTree();
    EXPECT_EQ (log.lines, juce::StringArray());

    // The path is process-wide, so it is reset for later tests. EXPECT failures do not leave the
    // function, so this line runs even when the check above fails.
    SQLiteDatabase::setDatabasePath ({});
}
