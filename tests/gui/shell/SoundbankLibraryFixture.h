#pragma once

#include "gui/shell/SoundbanksConfigComponent.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "library/model/KTFileArchive.h"
#include "settings/VelorinSettings.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/shell/ShellTestFixture.h"
#include "tools/engine-player/LibraryGenerator.h"

#include <sqlite3.h>

namespace velorin::test
{
/**
    A player whose library holds three generated banks ("Alpha Bank", "Bravo Bank", "Charlie
    Bank", imported in another order) with their archives in a folder of the test's own, the main
    component on the desktop, and the sound-bank page inside it.
*/
class SoundbankLibraryTest : public ShellTest
{
protected:
    static constexpr int samplesPerBank = 3, samplesPerFolder = 2;

    SoundbankLibraryTest()
    {
        juce::Array<juce::int64> fixtureBanks;
        for (auto* bank : library().getSoundbanks())
            fixtureBanks.add (bank->getId());
        library().removeSoundbanks (fixtureBanks, false);

        bankFolder = testHomeFolder().getNonexistentChildFile ("banks", "");
        bankFolder.createDirectory();

        for (auto* title : { "Charlie Bank", "Alpha Bank", "Bravo Bank" })
            addToLibrary (writeArchive (title));

        main().setSize (1176, 785);
        main().addToDesktop (0);
        main().setVisible (true);
    }

    ~SoundbankLibraryTest() override
    {
        page.reset();
        main().removeFromDesktop();
        bankFolder.deleteRecursively();
    }

    VelorinLibraryDatabase& library() { return *player->libraryDatabase; }

    juce::File writeArchive (const juce::String& title)
    {
        const auto archive = bankFolder.getChildFile (title + ".velorin");
        EXPECT_TRUE (LibraryGenerator::writeBank (archive, title, samplesPerBank, samplesPerFolder)) << title;
        return archive;
    }

    void addToLibrary (const juce::File& archive)
    {
        const auto result = library().addSoundbankWithProgress (archive.getFullPathName());
        EXPECT_EQ (result.index(), 0u) << archive.getFileName();
    }

    /** The page inside the main component (or alone), bound to the player. */
    SoundbanksConfigComponent& showPage (bool insideMainComponent = true)
    {
        page = std::make_unique<SoundbanksConfigComponent>();
        page->setPlayerInstance (*player);

        if (insideMainComponent)
            main().addAndMakeVisible (*page);

        return *page;
    }

    /** The titles in table Soundbank of the database file, read on a connection of the test's own. */
    static juce::StringArray titlesInDatabaseFile()
    {
        juce::StringArray titles;
        sqlite3* db = nullptr;

        if (sqlite3_open_v2 (VelorinLibraryDatabase::getDatabaseFile().getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READONLY, nullptr)
            == SQLITE_OK)
        {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2 (db, "SELECT title FROM Soundbank ORDER BY title;", -1, &statement, nullptr) == SQLITE_OK)
                while (sqlite3_step (statement) == SQLITE_ROW)
                    titles.add (juce::String::fromUTF8 ((const char*) sqlite3_column_text (statement, 0)));
            sqlite3_finalize (statement);
        }

        sqlite3_close (db);
        return titles;
    }

    /** The rows of table sqlite_stat1, which only "analyze" writes; -1 when it does not exist. */
    static int analyzedRows()
    {
        int rows = -1;
        sqlite3* db = nullptr;

        if (sqlite3_open_v2 (VelorinLibraryDatabase::getDatabaseFile().getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READONLY, nullptr)
            == SQLITE_OK)
        {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2 (db, "SELECT count(*) FROM sqlite_stat1;", -1, &statement, nullptr) == SQLITE_OK
                && sqlite3_step (statement) == SQLITE_ROW)
                rows = sqlite3_column_int (statement, 0);
            sqlite3_finalize (statement);
        }

        sqlite3_close (db);
        return rows;
    }

    static void dropStatistics()
    {
        sqlite3* db = nullptr;
        if (sqlite3_open (VelorinLibraryDatabase::getDatabaseFile().getFullPathName().toRawUTF8(), &db) == SQLITE_OK)
            sqlite3_exec (db, "DROP TABLE IF EXISTS sqlite_stat1;", nullptr, nullptr, nullptr);
        sqlite3_close (db);
    }

    juce::StringArray titlesInLibrary()
    {
        juce::StringArray titles;
        for (auto* bank : library().getSoundbanks())
            titles.add (bank->getTitle());
        return titles;
    }

    juce::StringArray taskTitles() { return runner.getTitles(); }

    juce::File bankFolder;
    std::unique_ptr<SoundbanksConfigComponent> page;
};
} // namespace velorin::test
