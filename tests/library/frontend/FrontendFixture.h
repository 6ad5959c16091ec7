/*
 * Gives library tests a default database file that is deleted before and after each test, so
 * nothing carries over between them. Tests create a VelorinLibraryDatabase themselves, feed it
 * archives built in a scratch folder, and check the stored rows through a separate ScratchDatabase
 * on the same file. Progress tasks started meanwhile go to the headless runner, which records
 * them.
 */
#pragma once

#include "library/frontend/VelorinLibraryDatabase.h"

#include "tests/common/TestSupport.h"
#include "tests/library/database/DatabaseTestSupport.h"
#include "tests/library/model/LibraryFixture.h"

#include <gtest/gtest.h>

namespace velorin::test
{
/** Runs progress tasks headless and gives each test a fresh default database file. */
class FrontendTest : public ::testing::Test
{
protected:
    FrontendTest() { removeDatabase(); }
    ~FrontendTest() override
    {
        SQLiteDatabase::setDatabasePath ({});
        removeDatabase();
    }

    static void removeDatabase()
    {
        VelorinLibraryDatabase::getDatabaseFile().getParentDirectory().deleteRecursively();
    }

    /** A plain view of the default database file. */
    juce::StringArray rows (const juce::String& sql) const { return ScratchDatabase (VelorinLibraryDatabase::getDatabaseFile()).rows (sql); }
    juce::String value (const juce::String& sql) const { return ScratchDatabase (VelorinLibraryDatabase::getDatabaseFile()).value (sql); }
    void exec (const juce::String& sql) const { ScratchDatabase (VelorinLibraryDatabase::getDatabaseFile()).exec (sql); }

    /** Builds an archive holding metadata with the title and the given files. */
    juce::File archive (const juce::String& name, const juce::String& title, ArchiveContents files = {}) const
    {
        // The metadata goes in front of the given files, so it is the archive's first entry.
        files.insert (files.begin(), { "Info.plist", plistText (title) });
        return buildArchive (scratch, name, files);
    }

    // On an error result this records a test failure with the error text and returns -1; the test
    // itself goes on.
    static juce::int64 idOf (const AddSoundbankResult& result)
    {
        const auto* id = std::get_if<juce::int64> (&result);
        EXPECT_NE (id, nullptr) << (id == nullptr ? std::get<juce::String> (result) : juce::String());
        return id != nullptr ? *id : -1;
    }

    static juce::String errorOf (const AddSoundbankResult& result)
    {
        const auto* text = std::get_if<juce::String> (&result);
        return text != nullptr ? *text : juce::String();
    }

    HeadlessTaskRunner runner;
    // Declared after the runner it refers to, so it is destroyed first.
    ScopedTaskRunner scopedRunner { runner };
    ScratchFolder scratch;

};
} // namespace velorin::test
