#pragma once

#include "library/database/DbTables.h"
#include "library/database/SQLiteTransaction.h"
#include "library/model/SoundbankArchiveWriter.h"
#include "tests/library/database/DatabaseTestSupport.h"
#include "tests/library/model/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace velorin::test
{
/** A library database file with every table at its current revision, made the process-wide
    database for as long as the object lives. */
class LibraryFile
{
public:
    LibraryFile()
    {
        {
            const auto tables = createLibraryTables();
            SQLiteTransaction transaction (scratch.database());

            for (const auto& table : tables)
                table->createOrUpdate (transaction);

            EXPECT_EQ (transaction.getErrorText(), "");
        }

        SQLiteDatabase::setDatabasePath (scratch.getFile().getFullPathName());
    }

    ~LibraryFile() { SQLiteDatabase::setDatabasePath ({}); }

    ScratchDatabase scratch;
};

/** Metadata text with a title and, where not empty, a serial and a genre. */
inline juce::String plistText (const juce::String& title, const juce::String& serial = {}, const juce::String& genre = {})
{
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n");
    const auto entry = [&text] (const juce::String& key, const juce::String& value) {
        text << "  <key>" << key << "</key><string>" << std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (value))->getText() << "</string>\n";
    };

    if (title.isNotEmpty())
        entry ("title", title);
    if (serial.isNotEmpty())
        entry ("serial", serial);
    if (genre.isNotEmpty())
        entry ("genre", genre);

    text << "</dict>\n</plist>\n";
    return text;
}

using ArchiveContents = std::vector<std::pair<juce::String, juce::String>>;

/** Writes the files (relative path, contents) into a folder and packs it with the archive
    writer into "<name>.velorin" in the scratch folder. */
inline juce::File buildArchive (const ScratchFolder& scratch, const juce::String& name, const ArchiveContents& files)
{
    const auto source = scratch.get().getChildFile ("source-" + name);
    source.deleteRecursively();

    for (const auto& [path, contents] : files)
    {
        auto file = source.getChildFile (path);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (contents);
    }

    const auto target = scratch.get().getChildFile (name + ".velorin");
    KTArchive::ArchiveWriteRequest request;
    request.sourceFolder = source;
    request.targetFile = target;
    EXPECT_TRUE (KTArchive::writeSoundbankArchive (request).wasWritten());
    return target;
}
} // namespace velorin::test
