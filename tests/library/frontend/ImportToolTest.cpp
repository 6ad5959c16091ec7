/*
 * Runs the import tool as a child process and checks its exit code, its output and what it leaves
 * on disk. The tool and the test share the default database location, so the fixture's clean-up
 * also gives each run a fresh start. Exit code 0 stands for success or help, 1 for a failed import
 * and 2 for an unknown option.
 */
#include "tests/library/frontend/FrontendFixture.h"

using velorin::test::FrontendTest;
using velorin::test::readAll;

namespace
{
struct ToolRun
{
    juce::String output;
    juce::uint32 exitCode = 0;
};

// Passes the arguments to the tool unchanged, so options and archive paths both go through here.
ToolRun runImportTool (const juce::StringArray& archives)
{
    juce::StringArray command { VELORIN_IMPORT_TOOL };
    command.addArray (archives);

    juce::ChildProcess process;
    EXPECT_TRUE (process.start (command));
    ToolRun run;
    // Reading comes before waiting: it drains the output until the tool closes it, so a tool with
    // much to print cannot block on a full pipe.
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (30000);
    run.exitCode = process.getExitCode();
    return run;
}
} // namespace

using ImportTool = FrontendTest;

TEST_F (ImportTool, ImportsIntoTheDefaultDatabase)
{
    const auto bank = archive ("Tool Bank", "Tool Bank", { { "Loops/01drm100_A_1.wav", "RIFF\tWAVE data" } });
    const auto imported = runImportTool ({ bank.getFullPathName() });
    EXPECT_EQ (imported.exitCode, 0u);
    EXPECT_EQ (imported.output.trim(), "1\tTool Bank");

    // The import happened in another process, so a library opened here can know the bank only from
    // the database file.
    VelorinLibraryDatabase library;
    library.reloadSoundbanks();
    auto stream = library.openSampleStream ("velorin:Tool Bank/Loops/01drm100_A_1.wav");
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (readAll (*stream), "RIFF\tWAVE data");

    const auto broken = scratch.writeText ("broken.velorin", "no archive");
    const auto failed = runImportTool ({ broken.getFullPathName() });
    EXPECT_EQ (failed.exitCode, 1u);
    EXPECT_TRUE (failed.output.contains ("The soundbank 'broken.velorin' could not be opened.")) << failed.output;
}

TEST_F (ImportTool, HelpPrintsTheUsageAndCreatesNothing)
{
    const auto folder = VelorinLibraryDatabase::getDatabaseFile().getParentDirectory();

    for (const auto* option : { "--help", "-h" })
    {
        // An archive name follows the option to show that help wins over importing.
        const auto run = runImportTool ({ option, "bank.velorin" });
        EXPECT_EQ (run.exitCode, 0u) << option;
        EXPECT_TRUE (run.output.startsWith ("usage: velorin-import")) << run.output;
        EXPECT_FALSE (folder.exists()) << option;
    }

    const auto unknown = runImportTool ({ "--verbose" });
    EXPECT_EQ (unknown.exitCode, 2u);
    EXPECT_TRUE (unknown.output.startsWith ("velorin-import: unknown option '--verbose'")) << unknown.output;
    EXPECT_FALSE (folder.exists());
}

TEST_F (ImportTool, ADatabaseThatCannotBeWrittenIsNamedInOneLine)
{
    const auto bank = archive ("Tool Bank", "Tool Bank", { { "Loops/01drm100_A_1.wav", "RIFF" } });
    const auto database = VelorinLibraryDatabase::getDatabaseFile();
    const auto folder = database.getParentDirectory();

    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        const char* reason;
    };

    // Each case puts an obstacle in place before the tool starts: a folder at the database path,
    // or a plain file where the parent folder belongs.
    const Case cases[] = {
        { "the database path is a folder", [&] { database.createDirectory(); }, "it is a folder" },
        { "its folder cannot be made", [&] { folder.getParentDirectory().createDirectory(); folder.replaceWithText ("a file"); },
          "its folder does not exist" },
    };

    for (const auto& c : cases)
    {
        // The case before leaves a folder or a plain file at this path, and both must go before
        // the next obstacle is set up.
        folder.deleteRecursively();
        folder.deleteFile();
        c.prepare();

        const auto run = runImportTool ({ bank.getFullPathName() });
        // Trailing line breaks are trimmed first, so that they do not count as a second line.
        const auto lines = juce::StringArray::fromLines (run.output.trimEnd());
        EXPECT_EQ (run.exitCode, 1u) << c.what;
        ASSERT_EQ (lines.size(), 1) << c.what << ": " << run.output;
        EXPECT_EQ (lines[0], "velorin-import: The library database '" + database.getFullPathName()
                                 + "' cannot be opened for writing: " + c.reason) << c.what;
    }

    folder.deleteFile();
}
