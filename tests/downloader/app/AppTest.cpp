/*
 * Runs the real application object in a temporary home and judges it from outside, by its log
 * file, its library file and the exit status of child processes. Cases that end the process,
 * change its user or stop the message loop run in a child, which shares the home folder so that
 * the parent can read the log it left. The log is split into runs at the start banners, and the
 * order of lines within a run shows the order of startup and shutdown. Work on other threads
 * reports through the message loop, so tests pump messages until a result or log line appears.
 */
#include "downloader/app/App.h"
#include "downloader/service/SoundbankDatabase.h"
#include "library/database/SQLiteDatabase.h"
#include "library/frontend/ProgressTask.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "params/ParameterTypes.h"
#include "tests/common/TestSupport.h"
#include "tests/downloader/app/AppTestSupport.h"
#include "tests/downloader/common/AccountService.h"
#include "tests/downloader/common/TestPackages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velorin::test;

namespace
{
const juce::String endMarker (" ***** end of log *****");

// The home is declared first and therefore destroyed last, after the task runner has gone. The
// destructor body runs before both and resets the process-wide database path, so no later test
// inherits a path into a deleted folder.
struct AppRun : ::testing::Test
{
    ScopedAppHome home;
    HeadlessTaskRunner runner;
    ScopedTaskRunner scopedRunner { runner };

    ~AppRun() override { SQLiteDatabase::setDatabasePath ({}); }

    static juce::File databaseFile() { return VelorinLibraryDatabase::getDatabaseFile(); }

    /** The log's lines without the empty ones, split into runs at the start banners. */
    std::vector<juce::StringArray> logRuns() const
    {
        // The asterisk line opens a run and is not kept, so index 0 of each run is its "Log
        // started" line. Lines before the first banner are dropped, as they belong to no run.
        std::vector<juce::StringArray> runs;
        for (const auto& line : home.logLines())
        {
            if (line == juce::String::repeatedString ("*", 58))
                runs.emplace_back();
            else if (line.isNotEmpty() && ! runs.empty())
                runs.back().add (line);
        }
        return runs;
    }

    bool logContains (const juce::String& text) const { return home.logLines().joinIntoString ("\n").contains (text); }
};

// Collects results in the order they arrive. A test must remove it from the controller before it
// goes out of scope.
struct ImportResults : ImportController::Listener
{
    std::vector<SoundbankDatabase::ImportResult> results;
    void importFinished (const juce::File&, const SoundbankDatabase::ImportResult& result) override { results.push_back (result); }
};

// One type still updating is enough for true, so a false answer proves that all of them have
// stopped.
bool anyParameterTypeUpdating()
{
    for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
        if (kvoxControllableLib::SharedParameterType (i)->areUpdatesRunning())
            return true;
    return false;
}

/** The unprivileged user the child becomes when the tests run as root. */
constexpr uid_t nobodyUser = 65534;
constexpr gid_t nobodyGroup = 65534;

/** True when the user can open the test program and search the folder (and every folder on the
    way to both); asked in a child that becomes the user. A clone in a folder only its owner may
    enter (root's home) keeps both out of its reach. */
bool userCanReachProgramAndFolder (uid_t user, gid_t group, const juce::File& folder)
{
    // Both paths are turned into plain strings before the fork, because allocating memory in the
    // child of a threaded process could hang on a lock another thread held.
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    const auto path = folder.getFullPathName().toStdString();
    const auto child = ::fork();

    if (child < 0)
        return false;

    // The group is changed before the user, since the process loses the right to change its group
    // once it is no longer root. Any failing step makes the exit code 1.
    if (child == 0)
    {
        // Only calls that are safe in the child of a threaded process.
        const bool reached = ::setgid (group) == 0 && ::setuid (user) == 0 && ::access (program.c_str(), R_OK | X_OK) == 0
                             && ::access (path.c_str(), X_OK) == 0;
        ::_exit (reached ? 0 : 1);
    }

    int status = 0;
    // A child that was killed by a signal, or could not be waited for, counts as unable to reach
    // the folder.
    return ::waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

/** A folder the unprivileged child may write in. */
void openToEveryone (const juce::File& folder)
{
    // The mode is set in a separate step because the process's umask can take write permission
    // away from a newly created folder.
    folder.createDirectory();
    ::chmod (folder.getFullPathName().toRawUTF8(), 0777);
}
} // namespace

TEST_F (AppRun, RunsOverARealLibraryLogTheirStartBanksAndEnd)
{
    const auto archive = writeSoundbankArchive (home.getFolder().getChildFile ("Downloads/Strings.velorin"), "Strings");
    {
        App app;
        EXPECT_EQ (app.getApplicationName(), "Orvane Downloader");
        EXPECT_EQ (app.getApplicationVersion(), "1.0.8+c5e018d");
        EXPECT_TRUE (app.moreThanOneInstanceAllowed());
        EXPECT_TRUE (app.isDatabaseWritable());
        // The assertion stops the test here, since the import below needs the database.
        ASSERT_NE (app.getSoundbankDatabase(), nullptr);
        for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
            EXPECT_TRUE (kvoxControllableLib::SharedParameterType (i)->areUpdatesRunning()) << i;

        ImportResults imports;
        app.getImportController().addListener (&imports);
        app.getImportController().startImport (archive.getFullPathName());
        // Results arrive through the message loop, so waiting without pumping would never see one.
        // Stopping here on a timeout also protects the access to the first result.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return imports.results.size() == 1; }, 30000));
        EXPECT_EQ (imports.results[0].status, 0) << imports.results[0].error;
        // The listener is declared after the application and destroyed before it, so it has to be
        // removed while both still exist.
        app.getImportController().removeListener (&imports);

        app.initialise ({});
        app.shutdown();
    }
    // The updates seen running above must end with the application, not carry on in the process.
    EXPECT_FALSE (anyParameterTypeUpdating());
    EXPECT_TRUE (databaseFile().existsAsFile());

    {
        // A second application on the same home checks that the log is appended to and the
        // installed bank is read from the library again.
        App second;
        second.shutdown();
    }

    const auto runs = logRuns();
    ASSERT_EQ (runs.size(), 2u);
    for (const auto& run : runs)
    {
        ASSERT_GE (run.size(), 5);
        EXPECT_TRUE (run[0].startsWith ("Log started: "));
        EXPECT_TRUE (run[1].endsWith (" OrvaneDownloader 1.0.8+c5e018d")) << run[1];
        EXPECT_TRUE (run[run.size() - 1].endsWith (endMarker)) << run[run.size() - 1];
        // Stays -1 when no shutdown line is found, which fails the checks below. Otherwise it must
        // come after the version line at index 1 and before the end marker in the last line.
        int shutdownAt = -1;
        for (int i = 1; i < run.size(); ++i)
        {
            // In a stamp such as "14:03:27.005" index 8 is the point before the milliseconds. The
            // loop starts at 1 because the "Log started" line has no such stamp.
            EXPECT_EQ (run[i][8], '.') << run[i];
            if (run[i].endsWith (" [App] shutdown"))
                shutdownAt = i;
        }
        EXPECT_GT (shutdownAt, 1);
        EXPECT_LT (shutdownAt, run.size() - 1);
    }

    // The second run found the bank the first one installed.
    EXPECT_TRUE (runs[1].joinIntoString ("\n").contains ("[SoundbankDatabase] \"Strings\" (" + archive.getFullPathName() + ")"));
}

TEST_F (AppRun, ADatabaseThatCannotBeWrittenLeavesEverythingUnwired)
{
    // As root the write test always passes, so the child runs as another user, who must reach
    // the program and the home folder's parent (the child opens the home folder itself).
    if (::geteuid() == 0 && ! userCanReachProgramAndFolder (nobodyUser, nobodyGroup, home.getFolder().getParentDirectory()))
        GTEST_SKIP() << "user " << nobodyUser << " cannot reach the test program or " << home.getFolder().getParentDirectory().getFullPathName()
                     << " (a clone in a folder only root may enter); the run as that user is left out";

    useFreshChildProcesses();
    // Exit codes tell the outcomes apart: 0 when the database was left out as expected, 1 when it
    // was wired in, and 2 when the change of user failed.
    EXPECT_EXIT (
        {
            // Runs in the child only: a library file nobody but its owner may write, and an
            // unprivileged user (as root the write test always passes).
            databaseFile().getParentDirectory().createDirectory();
            databaseFile().create();
            ::chmod (databaseFile().getFullPathName().toRawUTF8(), 0444);
            openToEveryone (home.getFolder());
            openToEveryone (home.getFolder().getChildFile (".config"));
            openToEveryone (home.applicationData());

            if (::geteuid() == 0 && (::setgid (nobodyGroup) != 0 || ::setuid (nobodyUser) != 0))
                std::_Exit (2);

            bool unwired = false;
            {
                App app;
                unwired = ! app.isDatabaseWritable() && app.getSoundbankDatabase() == nullptr;
                app.shutdown();
            }
            std::_Exit (unwired ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");

    EXPECT_TRUE (logContains ("[App] Database file is not writable: " + databaseFile().getFullPathName()));
    EXPECT_FALSE (logContains ("[SoundbankDatabase]"));
    // The library file was created empty, so a size of 0 shows that no tables were written to it.
    EXPECT_EQ (databaseFile().getSize(), 0);
    const auto runs = logRuns();
    ASSERT_FALSE (runs.empty()) << "the child wrote no log";
    ASSERT_FALSE (runs.back().isEmpty());
    // Even without a database the application shuts down in order and closes its log with the
    // marker.
    EXPECT_TRUE (runs.back()[runs.back().size() - 1].endsWith (endMarker));
}

TEST_F (AppRun, AnUnhandledExceptionIsLoggedAndEndsTheProcess)
{
    // Without an exception object there is no message or type to show, so the text says "unknown"
    // and leaves out the bracketed type name.
    EXPECT_EQ (App::describeUnhandledException (nullptr, "F.cpp", 12), "UNHANDLED EXCEPTION: unknown (in \"F.cpp\", line 12)");
    const std::runtime_error error ("it broke");
    EXPECT_EQ (App::describeUnhandledException (&error, "F.cpp", 12),
               "UNHANDLED EXCEPTION: it broke [std::runtime_error] (in \"F.cpp\", line 12)");

    useFreshChildProcesses();
    // The handler ends the process, so it is called in a child. The empty pattern accepts any
    // error output, and the log is checked instead.
    EXPECT_DEATH (
        {
            App app;
            app.unhandledException (nullptr, "F.cpp", 12);
        },
        "");

    const auto runs = logRuns();
    ASSERT_FALSE (runs.empty()) << "the child wrote no log";
    const auto& run = runs.back();
    ASSERT_FALSE (run.isEmpty());
    // The exception line is the last one in the log: the process ends without the orderly close
    // that would add the end marker.
    EXPECT_TRUE (run[run.size() - 1].endsWith (" UNHANDLED EXCEPTION: unknown (in \"F.cpp\", line 12)")) << run[run.size() - 1];
}

TEST_F (AppRun, QuittingDuringImportsLetsThemFinishBeforeTheDatabaseGoes)
{
    std::vector<juce::File> archives;
    // Several archives are queued so that work is likely to remain when the first import has
    // begun.
    for (int i = 0; i < 6; ++i)
        archives.push_back (writeSoundbankArchive (home.getFolder().getChildFile ("Downloads/Bank" + juce::String (i) + ".velorin"),
                                                   "Bank " + juce::String (i)));
    {
        App app;
        for (const auto& archive : archives)
            app.getImportController().startImport (archive.getFullPathName());

        // Waits for the first import to show in the log, so that the shutdown comes after
        // importing has started and not before.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return logContains ("[SoundbankDatabase] Importing soundbank"); }, 30000));
        app.shutdown();
    }

    const auto runs = logRuns();
    ASSERT_FALSE (runs.empty());
    const auto& run = runs.back();
    ASSERT_FALSE (run.isEmpty());
    // The marker must still be the last line, so no import may write to the log after the logger
    // has closed.
    EXPECT_TRUE (run[run.size() - 1].endsWith (endMarker));
}

TEST_F (AppRun, AQuitRequestStopsTheMessageLoop)
{
    useFreshChildProcesses();
    // The stop request is recorded in the message manager, which the whole process shares, so a
    // child keeps it away from other tests. The answer is read before shutdown, so it reflects the
    // quit request alone.
    EXPECT_EXIT (
        {
            bool stopped = false;
            {
                App app;
                app.systemRequestedQuit();
                stopped = juce::MessageManager::getInstance()->hasStopMessageBeenSent();
                app.shutdown();
            }
            std::_Exit (stopped ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

TEST_F (AppRun, TheServiceAddressComesFromTheEnvironmentOnlyWhenItIsAllowed)
{
    const juce::String builtIn = Api::defaultServiceBaseUrl();
    const std::pair<const char*, juce::String> cases[] = {
        { "https://accounts.example.org/rest", "https://accounts.example.org/rest" },
        { "http://127.0.0.1:8123/rest", "http://127.0.0.1:8123/rest" },
        { "http://accounts.example.org/rest", builtIn },
        { "ftp://127.0.0.1/rest", builtIn },
        { "", builtIn },
    };

    for (const auto& [value, expected] : cases)
    {
        // The variable is set again for each case and the address is asked for anew, so the
        // function must not keep an earlier answer.
        setenv ("ORVANE_DOWNLOADER_SERVICE_URL", value, 1);
        EXPECT_EQ (serviceBaseUrl().toString (false), expected) << value;
    }
    unsetenv ("ORVANE_DOWNLOADER_SERVICE_URL");
    // A variable that is not set at all is a case of its own, apart from the empty value in the
    // table.
    EXPECT_EQ (serviceBaseUrl().toString (false), builtIn);

    // The application's service layer talks to the address it was given.
    AccountService service;
    // The address has to be in the environment before the application is built, because the check
    // reads it from the finished service layer.
    setenv ("ORVANE_DOWNLOADER_SERVICE_URL", service.getBaseUrl().toRawUTF8(), 1);
    {
        App app;
        EXPECT_EQ (juce::String (app.getApi().getConfiguration()->getBaseUrl()), service.getBaseUrl());
    }
    unsetenv ("ORVANE_DOWNLOADER_SERVICE_URL");
}
