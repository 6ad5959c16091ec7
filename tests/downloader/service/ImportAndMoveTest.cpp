/*
 * Tests importing sound banks into the library and moving the sound-bank folder, against real
 * files on disk. The fixture starts each test with a new database; the tests write small archives,
 * import them directly or through the controller, and compare the library's rows with the files.
 * Asynchronous results arrive while the test pumps the message loop, so a test waits for a
 * recorded result rather than for a fixed delay. The interrupted move runs the same kind of job
 * three times over one pair of folders, each run starting from what the previous one left.
 */
#include "downloader/service/ImportController.h"
#include "downloader/service/MoveSoundbanksJob.h"
#include "library/database/SQLiteDatabase.h"
#include "library/frontend/ProgressTask.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "tests/common/TestSupport.h"
#include "tests/downloader/common/LogCapture.h"
#include "tests/downloader/common/TestPackages.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velorin::test;

namespace
{
/** The application as the import controller sees it: only the sound-bank database. */
struct DatabaseHost : ServiceHost
{
    // Null until the fixture has built the database, because the database takes this host in its
    // constructor. A host left at null plays an application without a library.
    SoundbankDatabase* database = nullptr;

    // The throw makes a use of the service by the import code show up at once instead of working
    // on a dummy.
    Api::Impl& getApi() override { throw std::logic_error ("not used"); }
    std::vector<UserProduct> getProducts() const override { return {}; }
    juce::String getSoundbankFolder() const override { return {}; }
    SoundbankDatabase* getSoundbankDatabase() override { return database; }
};

struct ImportRecorder : ImportController::Listener
{
    // Must be set before the first import starts, since importFinished dereferences it.
    ImportController* controller = nullptr;
    std::vector<std::pair<juce::File, SoundbankDatabase::ImportResult>> results;
    // Sticky: once one callback finds its archive still counted as importing, later callbacks
    // cannot clear it.
    bool stillImportingInside = false;

    void importFinished (const juce::File& archive, const SoundbankDatabase::ImportResult& result) override
    {
        stillImportingInside = stillImportingInside || controller->isImporting (archive);
        // Appended without a lock, so the callback and the test's reading of the results have to
        // happen on the same thread.
        results.emplace_back (archive, result);
    }
};

struct Library : ::testing::Test
{
    LogCapture log;
    DatabaseHost app;
    HeadlessTaskRunner runner;
    // Refers to the runner above, so it must be declared after it and is destroyed before it.
    ScopedTaskRunner scopedRunner { runner };
    // The random suffix keeps runs that share the home folder from using or deleting each other's
    // files.
    juce::File work = testHomeFolder().getChildFile ("library-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
    std::unique_ptr<SoundbankDatabase> database;

    Library()
    {
        // Rows left by an earlier, aborted run would change the counts and titles the tests
        // expect, so the folder goes before the database is opened.
        VelorinLibraryDatabase::getDatabaseFile().getParentDirectory().deleteRecursively();
        database = std::make_unique<SoundbankDatabase> (app);
        app.database = database.get();
    }

    ~Library() override
    {
        // The database object goes first; deleting the folder before that would take the file away
        // from under its user.
        database.reset();
        SQLiteDatabase::setDatabasePath ({});
        VelorinLibraryDatabase::getDatabaseFile().getParentDirectory().deleteRecursively();
        work.deleteRecursively();
    }

    // Gives each bank as its title and its path relative to the work folder, such as "Piano @
    // new/Piano.velorin", so the expected texts do not depend on the random folder name.
    juce::StringArray installed()
    {
        juce::StringArray rows;
        for (const auto* bank : database->getLibrary().getSoundbanks())
            rows.add (bank->getTitle() + " @ " + juce::File (bank->getFullPathName()).getRelativePathFrom (work));
        return rows;
    }
};
} // namespace

TEST_F (Library, ImportReplacesTheBankOfTheSameTitle)
{
    // Both files share name and title, so only the folder in the row shows which of the two is
    // installed.
    const auto first = writeSoundbankArchive (work.getChildFile ("old/Piano.velorin"), "Piano");
    const auto second = writeSoundbankArchive (work.getChildFile ("new/Piano.velorin"), "Piano");

    EXPECT_EQ (database->importSoundbank (first.getFullPathName()).status, 0);
    const auto result = database->importSoundbank (second.getFullPathName());
    EXPECT_EQ (result.status, 0);
    EXPECT_EQ (result.title, "Piano");
    EXPECT_EQ (installed(), juce::StringArray ("Piano @ new/Piano.velorin"));
    EXPECT_TRUE (first.existsAsFile()) << "the replaced bank's archive stays on disk";
    EXPECT_TRUE (log.contains ("[SoundbankDatabase] Removing existing soundbank: \"" + second.getFullPathName() + "\""));

    // The same archive twice leaves one bank.
    EXPECT_EQ (database->importSoundbank (second.getFullPathName()).status, 0);
    EXPECT_EQ (installed().size(), 1);

    // The spaces around the title must not prevent the match.
    const auto found = database->findSoundbankByTitle (" Piano ");
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (found->fullPathName, second.getFullPathName());
    database->getLibrary().reloadSoundbanks();
    EXPECT_EQ (found->title, "Piano") << "the snapshot outlives a reload";
    // The argument is a path, not a title: the first archive is no longer in the library, yet the
    // one installed bank of the same title is found through it.
    EXPECT_EQ (database->findSoundbanksWithTitle (first.getFullPathName()).size(), 1u);
}

TEST_F (Library, FailedImportsKeepTheInstalledBank)
{
    const auto good = writeSoundbankArchive (work.getChildFile ("Piano.velorin"), "Piano");
    ASSERT_EQ (database->importSoundbank (good.getFullPathName()).status, 0);

    const auto broken = work.getChildFile ("Broken.velorin");
    // The extension is right and only the content is wrong, so the failure has to come from
    // reading the file.
    broken.replaceWithText ("not an archive");
    const auto result = database->importSoundbank (broken.getFullPathName());
    EXPECT_EQ (result.status, 1);
    EXPECT_TRUE (result.error.isNotEmpty());
    EXPECT_EQ (result.title, "");
    EXPECT_EQ (installed(), juce::StringArray ("Piano @ Piano.velorin"));

    // Kinds 0 and 1 map to a status one higher, which leaves 0 free for success. Kind 7 gives 3
    // rather than 8, so the result does not simply keep counting up.
    EXPECT_EQ (importStatusFromErrorKind (0), 1);
    EXPECT_EQ (importStatusFromErrorKind (1), 2);
    EXPECT_EQ (importStatusFromErrorKind (7), 3);

    // Removal takes the bank out of the library only; the archive remains on disk.
    EXPECT_TRUE (database->removeSoundbank (good.getFullPathName()).wasOk());
    EXPECT_TRUE (installed().isEmpty());
    EXPECT_TRUE (good.existsAsFile());
}

TEST_F (Library, ImportControllerReportsEachImportOnce)
{
    ImportRecorder recorder;
    std::vector<juce::File> archives;
    // The titles Bank 0 to Bank 3 differ because an import replaces a bank of the same title;
    // equal ones would leave fewer than four rows.
    for (int i = 0; i < 4; ++i)
        archives.push_back (writeSoundbankArchive (work.getChildFile ("Bank" + juce::String (i) + ".velorin"), "Bank " + juce::String (i)));

    {
        // The block ends the controller's life before that of the recorder, whose address it holds
        // as a listener.
        ImportController controller (app);
        recorder.controller = &controller;
        controller.addListener (&recorder);

        for (const auto& archive : archives)
            controller.startImport (archive.getFullPathName());

        // No message has been pumped since the start, so no result has been recorded yet and the
        // archive has to count as running.
        EXPECT_TRUE (controller.isImporting (archives[0]));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.results.size() == archives.size(); }));
        EXPECT_FALSE (recorder.stillImportingInside);
        EXPECT_FALSE (controller.isImporting (archives[0]));
    }

    for (const auto& [archive, result] : recorder.results)
        EXPECT_EQ (result.status, 0) << archive.getFullPathName();
    EXPECT_EQ (installed().size(), 4);
}

TEST_F (Library, AnImportWithoutADatabaseIsReportedAsFailed)
{
    DatabaseHost host; // no database: the library file was not writable
    ImportRecorder recorder;
    ImportController controller (host);
    recorder.controller = &controller;
    controller.addListener (&recorder);

    const auto archive = writeSoundbankArchive (work.getChildFile ("Bank.velorin"), "Bank");
    controller.startImport (archive.getFullPathName());

    ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.results.size() == 1; }));
    EXPECT_EQ (recorder.results[0].second.status, 3);
    EXPECT_FALSE (controller.isImporting (archive));
    // This reads the fixture's own database, which the host above does not know; the failed import
    // must not have reached it some other way.
    EXPECT_TRUE (installed().isEmpty());
}

TEST_F (Library, MovingTheFolderCarriesArchivesAndPartialDownloads)
{
    const auto source = work.getChildFile ("Soundbanks");
    const auto target = work.getChildFile ("Moved");
    const auto bank = writeSoundbankArchive (source.getChildFile ("Bank.velorin"), "Bank");
    // create() also makes the missing temp folder, which the writes into it rely on.
    source.getChildFile ("temp/Pack.velorin.part").create();
    source.getChildFile ("temp/Pack.velorin.part").replaceWithText ("partial");
    source.getChildFile ("temp/Pack.velorin.resume").replaceWithText ("package: 5");
    // A file the job does not know: it must stay, and its presence keeps the source folder from
    // being removed.
    source.getChildFile ("notes.txt").replaceWithText ("notes");
    ASSERT_EQ (database->importSoundbank (bank.getFullPathName()).status, 0);

    // A starting value the job does not report, so a change of the text marks the finish callback.
    juce::String finishedText = "not yet";
    std::vector<float> fractions;
    // Declared after the variables the callbacks write to, so the pool is destroyed before them.
    juce::ThreadPool pool (1);
    // The true at the end hands the job to the pool, which deletes it once it has run.
    pool.addJob (new MoveSoundbanksJob (source.getFullPathName(), 100000, target.getFullPathName(),
                                        [&] (float f, juce::String) { fractions.push_back (f); },
                                        [&] (juce::String text) { finishedText = text; }, *database), true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return finishedText != "not yet"; }));

    // The move counts as a success although the old folder could not be removed; that is only
    // logged.
    EXPECT_EQ (finishedText, "");
    EXPECT_TRUE (target.getChildFile ("Bank.velorin").existsAsFile());
    EXPECT_EQ (target.getChildFile ("temp/Pack.velorin.part").loadFileAsString(), "partial");
    EXPECT_EQ (target.getChildFile ("temp/Pack.velorin.resume").loadFileAsString(), "package: 5");
    EXPECT_TRUE (source.getChildFile ("notes.txt").existsAsFile());
    EXPECT_FALSE (source.getChildFile ("Bank.velorin").exists());
    EXPECT_EQ (installed(), juce::StringArray ("Bank @ Moved/Bank.velorin"));
    EXPECT_TRUE (log.contains ("[MoveSoundbanksJob] Error deleting old soundbank folder \"" + source.getFullPathName()
                               + "\". It might contain files that are not known to the Downloader."));
    // A total that is too small, or a file counted twice, would push a fraction above 1.
    for (const auto f : fractions)
        EXPECT_TRUE (f >= 0.0f && f <= 1.0f);
}

namespace
{
/** Keeps a file from being deleted while it lives: the folder becomes read-only for an ordinary
    user, the file immutable for root (who ignores folder permissions). */
class UndeletableFile
{
public:
    // Tries to take the hold and does not throw if that fails, so the caller has to ask isHeld().
    explicit UndeletableFile (const juce::File& fileToKeep) : file (fileToKeep)
    {
        if (::geteuid() != 0)
        {
            // A non-zero mode also tells release() that the folder was changed and not the file's
            // flags.
            folderMode = 0755;
            // Deleting a file needs write permission on its folder, not on the file itself, so
            // 0555 on the parent is enough.
            held = ::chmod (file.getParentDirectory().getFullPathName().toRawUTF8(), 0555) == 0;
            return;
        }

        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
        int flags = 0;
        // The flags are read first so that the others survive when the immutable bit is added. The
        // comma expression runs only after a successful read, and held becomes true only if both
        // calls succeed; a file system without these flags leaves it false.
        held = fd >= 0 && ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0
               && (flags |= FS_IMMUTABLE_FL, ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0);
        if (fd >= 0)
            ::close (fd);
    }

    // Also runs when a test returns early, so the fixture can still delete the work folder
    // afterwards.
    ~UndeletableFile() { release(); }

    bool isHeld() const { return held; }

    void release()
    {
        if (! held)
            return;
        // Cleared first, so a second call, such as the destructor's after an explicit release,
        // does nothing.
        held = false;

        if (folderMode != 0)
        {
            ::chmod (file.getParentDirectory().getFullPathName().toRawUTF8(), (mode_t) folderMode);
            return;
        }

        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
        int flags = 0;
        if (fd >= 0 && ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0)
        {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl (fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close (fd);
    }

private:
    juce::File file;
    int folderMode = 0;
    bool held = false;
};
} // namespace

TEST_F (Library, InterruptedMovesLoseNothingAndARestartCompletes)
{
    const auto source = work.getChildFile ("Soundbanks");
    const auto target = work.getChildFile ("Moved");
    const auto small = writeSoundbankArchive (source.getChildFile ("Alpha.velorin"), "Alpha");
    // Lies in a subfolder, so the move has to handle nested folders as well.
    const auto big = writeSoundbankArchive (source.getChildFile ("Deep/Big.velorin"), "Big");
    source.getChildFile ("temp/Pack.velorin.part").create();
    source.getChildFile ("temp/Pack.velorin.part").replaceWithText ("partial");
    ASSERT_EQ (database->importSoundbank (small.getFullPathName()).status, 0);
    ASSERT_EQ (database->importSoundbank (big.getFullPathName()).status, 0);

    // Large enough that a copy is under way when the stop arrives.
    {
        // FileOutputStream continues at the end of an existing file, so the 8 MiB of zeros follow
        // the archive's content instead of replacing it.
        juce::FileOutputStream out (big);
        out.setPosition (out.getPosition());
        juce::HeapBlock<char> block (1 << 20, true);
        for (int i = 0; i < 8; ++i)
            out.write (block, 1 << 20);
    }

    // Hashed after the padding, since later stages are compared with these bytes. The keys are
    // relative paths that fit under source and target alike.
    const std::map<juce::String, juce::String> originals {
        { "Alpha.velorin", sha256Of (small) },
        { "Deep/Big.velorin", sha256Of (big) },
        { "temp/Pack.velorin.part", sha256Of (source.getChildFile ("temp/Pack.velorin.part")) },
    };

    // Every bank is listed once, at a whole archive; every file is whole wherever it lies, and
    // nothing half-copied is left in the target.
    const auto expectNothingLost = [&] (const char* stage)
    {
        SCOPED_TRACE (stage);
        const auto banks = database->getLibrary().getSoundbanks();
        EXPECT_EQ (banks.size(), 2);
        for (const auto* bank : banks)
        {
            const juce::File file (bank->getFullPathName());
            // In the middle of a move a bank may point into either folder. Moved/Deep/Big.velorin
            // and Soundbanks/Deep/Big.velorin both become Deep/Big.velorin, the key in the map.
            const auto relative = file.getRelativePathFrom (file.isAChildOf (target) ? target : source);
            ASSERT_TRUE (originals.count (relative) == 1) << file.getFullPathName();
            EXPECT_EQ (sha256Of (file), originals.at (relative)) << file.getFullPathName();
        }

        for (const auto& [relative, hash] : originals)
        {
            const auto atSource = source.getChildFile (relative), atTarget = target.getChildFile (relative);
            EXPECT_TRUE (atSource.existsAsFile() || atTarget.existsAsFile()) << relative;
            // Both places may hold the file at once, and then both must be whole; a cut-off copy
            // in the target fails here.
            for (const auto& copy : { atSource, atTarget })
            {
                if (copy.existsAsFile())
                {
                    EXPECT_EQ (sha256Of (copy), hash) << copy.getFullPathName();
                }
            }
        }
    };

    juce::ThreadPool pool (1);
    // Runs one move to its end and returns its finish text. The function passed in, if there is
    // one, runs on this thread while the job works in the pool.
    const auto runMove = [&] (std::function<void (MoveSoundbanksJob&)> whileRunning)
    {
        juce::String finishedText = "not yet";
        MoveSoundbanksJob job (source.getFullPathName(), 8 << 20, target.getFullPathName(), {},
                               [&] (juce::String text) { finishedText = text; }, *database);
        pool.addJob (&job, false);
        if (whileRunning)
            whileRunning (job);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return finishedText != "not yet"; }, 30000));
        // The finish text can arrive while the pool still holds the job. The job lives on this
        // stack frame, so returning earlier could destroy it while in use.
        pool.waitForJobToFinish (&job, 10000);
        return finishedText;
    };

    // A stop while the big archive is being copied.
    const auto stopped = runMove ([&] (MoveSoundbanksJob& job)
    {
        const auto copy = target.getChildFile ("Deep/Big.velorin");
        // Waits for the copy to appear in the target. The check of the pool ends the loop if the
        // job finishes without producing it, which would otherwise spin forever.
        while (pool.contains (&job) && ! copy.existsAsFile())
            std::this_thread::yield();
        job.signalJobShouldExit();
    });
    EXPECT_EQ (stopped, "Cancelled moving soundbanks");
    expectNothingLost ("stopped");

    // A restart whose source archives cannot be deleted: the rows go to the copies, the originals stay.
    const auto remaining = source.findChildFiles (juce::File::findFiles, true, "*.velorin");
    ASSERT_FALSE (remaining.isEmpty()) << "the stop came after the last archive";
    // Held by pointer, because a growing vector would copy and destroy the objects themselves, and
    // a destroyed one releases its file.
    std::vector<std::unique_ptr<UndeletableFile>> locks;
    for (const auto& file : remaining)
        if (locks.push_back (std::make_unique<UndeletableFile> (file)); ! locks.back()->isHeld())
            GTEST_SKIP() << "this file system cannot keep a file from being deleted";

    EXPECT_EQ (runMove ({}), "");
    expectNothingLost ("undeletable");
    for (const auto& file : remaining)
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
    for (const auto* bank : database->getLibrary().getSoundbanks())
        EXPECT_TRUE (juce::File (bank->getFullPathName()).isAChildOf (target)) << bank->getFullPathName();

    // Once they can go, a last restart completes the move.
    locks.clear();
    EXPECT_EQ (runMove ({}), "");
    expectNothingLost ("completed");
    EXPECT_EQ (installed(), juce::StringArray ({ "Alpha @ Moved/Alpha.velorin", "Big @ Moved/Deep/Big.velorin" }));
    // The folder is gone only if nothing was left in it, so this also covers the partial download
    // and the emptied subfolders.
    EXPECT_FALSE (source.exists());
}

TEST_F (Library, TargetFolderChecks)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto appData = getApplicationDataFolder();
    const auto current = work.getChildFile ("parent/Soundbanks");
    current.createDirectory();
    work.getChildFile ("hidden/.secret").create();
    work.getChildFile ("full/file.txt").create();

    // Refused are the root, the home folder and its parent, and the application data folder with
    // the places tried inside it. Its soundbanks folder is the exception, but soundbanks/sub is
    // not. An accepted folder may be missing, may hold only hidden files, or may hold only the
    // current sound-bank folder, as "parent" does. One visible file, as in "full", makes it count
    // as not empty.
    const std::pair<juce::String, juce::String> cases[] = {
        { "/", "Invalid soundbank folder" },
        { home.getFullPathName(), "Invalid soundbank folder" },
        { home.getParentDirectory().getFullPathName(), "Invalid soundbank folder" },
        { appData.getFullPathName(), "Invalid soundbank folder" },
        { appData.getChildFile ("other").getFullPathName(), "Invalid soundbank folder" },
        { appData.getChildFile ("soundbanks/sub").getFullPathName(), "Invalid soundbank folder" },
        { appData.getChildFile ("soundbanks").getFullPathName(), "" },
        { work.getChildFile ("parent").getFullPathName(), "" },
        { work.getChildFile ("hidden").getFullPathName(), "" },
        { work.getChildFile ("empty-new").getFullPathName(), "" },
        { work.getChildFile ("full").getFullPathName(), "Could not move soundbanks!\nThe selected folder is not empty." },
    };

    for (const auto& [target, text] : cases)
        EXPECT_EQ (MoveSoundbanksJob::checkTargetFolder (current.getFullPathName(), target), text) << target;

    EXPECT_EQ (appData.getFileName(), "OrvaneDownloader");
}
