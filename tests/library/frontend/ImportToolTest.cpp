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

ToolRun runImportTool (const juce::StringArray& archives)
{
    juce::StringArray command { VELORIN_IMPORT_TOOL };
    command.addArray (archives);

    juce::ChildProcess process;
    EXPECT_TRUE (process.start (command));
    ToolRun run;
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
