// Crash reporting as the standalone program meets it: a helper process arms on a temporary crash
// folder, sets the annotations and crashes on purpose; the dump it leaves is read back by its
// format and the record of the reporter (the real Skorrel) is checked argument by argument.

#include "tests/platform/crash/CrashDumpReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <regex>
#include <spawn.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <thread>

// POSIX leaves this declaration to the program. runHelper() starts from it when it builds the
// helper's environment.
extern char** environ;

using velorin::test::CrashDump;

namespace
{
const juce::File helperProgram (VELORIN_CRASH_HELPER);
const juce::File skorrelProgram (VELORIN_SKORREL);

// The defaults describe a run that did not end by itself: a failed spawn and a helper killed for
// hanging both return with finished still false. Otherwise either signalled and signalNumber are
// set, or exitCode holds the status.
struct HelperRun
{
    bool finished = false;
    bool signalled = false;
    int signalNumber = 0;
    int exitCode = -1;
    int pid = 0;
    juce::String output, errors;
};

/** A folder for one run: the crash folder, the runtime folder for the socket, the helper's
    standard streams and working folder. */
struct RunFolder
{
    // createTempFile() only picks an unused name, so the folder itself is made here.
    RunFolder() : root (juce::File::createTempFile ("crash-run"))
    {
        root.createDirectory();
        crashFolder.createDirectory();
        runtime.createDirectory();
    }

    ~RunFolder() { root.deleteRecursively(); }

    // Must stay the first member: crashFolder and runtime are initialised from it, in declaration
    // order.
    juce::File root;
    // The space in the last name makes the runs cover the quoting of the --dir argument.
    juce::File crashFolder = root.getChildFile ("orvane/VelorinPlayer/Crash Reports");
    juce::File runtime = root.getChildFile ("runtime");
};

/** Runs the helper and waits for its end (at most a minute: a hang fails the test and the helper
    is killed). extraEnvironment entries replace those of this process. */
HelperRun runHelper (const RunFolder& folder, const juce::String& mode, const juce::File& reporter,
                     juce::StringArray extraEnvironment = {})
{
    const auto outFile = folder.root.getChildFile ("out.txt");
    const auto errFile = folder.root.getChildFile ("err.txt");

    // Points the helper's socket into this run's folder, so runs do not meet each other's sockets
    // and a test can see whether one is left behind.
    extraEnvironment.add ("XDG_RUNTIME_DIR=" + folder.runtime.getFullPathName());
    std::vector<std::string> environment;

    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const juce::String text (*entry);
        bool replaced = false;

        // Names are compared together with their "=": "HOME=/home/u" and "HOME=" both give "HOME="
        // and match, while "HOMEPAGE=x" does not.
        for (const auto& extra : extraEnvironment)
            replaced = replaced || text.upToFirstOccurrenceOf ("=", true, false) == extra.upToFirstOccurrenceOf ("=", true, false);

        if (! replaced)
            environment.push_back (text.toStdString());
    }

    for (const auto& extra : extraEnvironment)
        environment.push_back (extra.toStdString());

    // Holds pointers into the strings of environment, which must not change or go away before
    // posix_spawn() returns.
    std::vector<char*> envp;

    for (auto& entry : environment)
        envp.push_back (entry.data());

    envp.push_back (nullptr);

    // Named, writable strings, since argv takes char* and the pointers must stay valid during the
    // spawn call.
    std::string program = helperProgram.getFullPathName().toStdString();
    std::string modeText = mode.toStdString();
    std::string folderText = folder.crashFolder.getFullPathName().toStdString();
    std::string reporterText = reporter.getFullPathName().toStdString();
    char* argv[] = { program.data(), modeText.data(), folderText.data(), reporterText.data(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // With files instead of pipes nobody has to read while the helper runs, and it cannot stall on
    // a full pipe.
    posix_spawn_file_actions_addopen (&actions, 1, outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A file the helper leaves in its working folder lands in the run folder and goes with it.
    posix_spawn_file_actions_addchdir_np (&actions, folder.root.getFullPathName().toRawUTF8());

    HelperRun run;
    pid_t pid = 0;
    // posix_spawn() returns the error number itself, with 0 for success, so errno is not looked
    // at.
    const auto spawned = posix_spawn (&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy (&actions);

    if (spawned != 0)
        return run;

    run.pid = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    int status = 0;

    // WNOHANG gives 0 while the helper still runs, which lets the loop watch the deadline between
    // polls. A plain waitpid() would wait on a hang for ever.
    while (waitpid (pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill (pid, SIGKILL);
            // Blocks until the killed helper is collected, so no zombie stays behind. finished is
            // left false, which is how the caller learns of the hang.
            waitpid (pid, &status, 0);
            run.output = outFile.loadFileAsString();
            return run;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    run.finished = true;
    run.signalled = WIFSIGNALED (status);
    // WTERMSIG and WEXITSTATUS have a meaning only after the matching test, hence the fallbacks 0
    // and -1.
    run.signalNumber = run.signalled ? WTERMSIG (status) : 0;
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    run.output = outFile.loadFileAsString();
    run.errors = errFile.loadFileAsString();
    return run;
}

juce::Array<juce::File> filesIn (const juce::File& folder, const juce::String& pattern)
{
    return folder.findChildFiles (juce::File::findFiles, false, pattern);
}

/** The reporter's record, once it has appeared (the reporter runs detached). */
juce::File waitForRecord (const juce::File& crashFolder)
{
    const auto reports = crashFolder.getChildFile ("Reports");

    // 4000 tries of 5 ms allow about 20 seconds. After that the empty File is returned, for which
    // existsAsFile() is false.
    for (int i = 0; i < 4000; ++i)
    {
        if (auto records = filesIn (reports, "*.txt"); ! records.isEmpty())
            return records.getFirst();

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return {};
}

struct Record
{
    std::vector<std::string> arguments;
    std::vector<std::string> dumps;
};

// Takes one argument per line up to the first empty line and dump names after it. Later empty
// lines are skipped, so a trailing line break adds no name.
Record readRecord (const juce::File& file)
{
    Record record;
    bool inDumps = false;

    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
    {
        if (! inDumps && line.isEmpty())
            inDumps = true;
        else if (inDumps && line.isNotEmpty())
            record.dumps.push_back (line.toStdString());
        else if (! inDumps)
            record.arguments.push_back (line.toStdString());
    }

    return record;
}

std::vector<std::string> keysOf (const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::vector<std::string> keys;

    for (const auto& pair : pairs)
        keys.push_back (pair.first);

    return keys;
}

// "<missing>" keeps an absent key apart from one that is there with an empty value, such as
// audioDeviceName.
std::string valueOf (const CrashDump& dump, const std::string& key)
{
    for (const auto& [k, v] : dump.annotations)
        if (k == key)
            return v;

    return "<missing>";
}

/** What every crash must leave: one dump with the signal and thread, and a record of the
    reporter whose arguments are exactly the crash folder and the annotations of the dump. */
void expectCrashReport (const RunFolder& folder, const HelperRun& run, int expectedSignal, bool onMainThread)
{
    // A failed ASSERT_ leaves just this function, not the test that called it, so a caller with
    // more to do has to ask HasFailure().
    ASSERT_TRUE (run.finished) << "the helper hung; it said: " << run.output;
    EXPECT_TRUE (run.output.contains ("armed")) << run.output << run.errors;
    EXPECT_TRUE (run.signalled) << "exit code " << run.exitCode << "\n" << run.errors;
    EXPECT_EQ (run.signalNumber, expectedSignal);

    // The pattern takes files of any name, so a leftover beside the dump would fail the count.
    const auto dumps = filesIn (folder.crashFolder.getChildFile ("Pending"), "*");
    ASSERT_EQ (dumps.size(), 1);
    const auto dumpName = dumps.getFirst().getFileName().toStdString();
    // The shape of a random (version 4) UUID: the third group starts with 4, the fourth with 8, 9,
    // a or b.
    EXPECT_TRUE (std::regex_match (dumpName, std::regex ("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.dmp")))
        << dumpName;

    const auto dump = velorin::test::readCrashDump (dumps.getFirst().getFullPathName().toStdString());
    ASSERT_TRUE (dump.has_value()) << "not a dump of the format";
    EXPECT_EQ (dump->signalNumber, expectedSignal);
    EXPECT_EQ ((int) dump->processId, run.pid);
    // On Linux the main thread's id equals the process id, so this tells which thread took the
    // signal. The worker-thread case expects the two to differ.
    EXPECT_EQ ((int) dump->threadId == run.pid, onMainThread);
    EXPECT_THAT (dump->sectionOrder, testing::ElementsAre ("REGS", "MAPS", "STAK", "ANNO"));
    EXPECT_EQ (dump->machine, 62u);
    // Fatal on a mismatch, because register 15 is read by index below.
    ASSERT_EQ (dump->registers.size(), 23u);

    // The stack copy starts at the stack pointer (RSP, register 15), or for an overflow at the
    // lowest byte of the stack above it, and is at most 64 KB.
    const auto stackPointer = dump->registers[15];
    // Both values are unsigned, so a start below the stack pointer would wrap in the subtraction
    // that follows. This check reports that case by itself.
    EXPECT_GE (dump->stackStart, stackPointer);
    EXPECT_LE (dump->stackStart - stackPointer, 65536u);
    EXPECT_GT (dump->stack.size(), 0u);
    EXPECT_LE (dump->stack.size(), 65536u);
    EXPECT_TRUE (juce::String (dump->maps).contains (helperProgram.getFullPathName()));

    // The machine's annotations first, then what the helper set, then the crash-time ones.
    struct sysinfo info {};
    sysinfo (&info);
    // Whole megabytes plus one: 8000000000 bytes shift down to 7629 and give "7630 MB".
    const auto memoryMb = (((juce::uint64) info.totalram * info.mem_unit) >> 20) + 1;

    // The order counts too. The helper sets "prod" twice, yet it stands once, at its first place,
    // and the device keys are present although no device was given.
    EXPECT_THAT (keysOf (dump->annotations),
                 testing::ElementsAre ("os", "cpu", "memory", "JUCE", "is64Bit", "prodId", "prod", "ver", "prodSvnRevision",
                                       "audioDeviceType", "audioDeviceName", "audioDeviceBitDepth", "audioDeviceBufferSize",
                                       "audioDeviceSampleRate", "audioDeviceNumInputChannels",
                                       "audioDeviceNumOutputChannels", "note", "empty", "unicode", "processUptime",
                                       "crashTime", "totalVirtualMem", "virtualMemUsed", "virtualMemUsedByMe",
                                       "totalPhysMem", "physMemUsed", "physMemUsedByMe", "cpuUsed", "cpuUsedByMe"));
    EXPECT_EQ (valueOf (*dump, "os"), juce::SystemStats::getOperatingSystemName().toStdString());
    EXPECT_EQ (valueOf (*dump, "cpu"), juce::SystemStats::getCpuModel().trim().toStdString());
    EXPECT_EQ (valueOf (*dump, "memory"), std::to_string (memoryMb) + " MB");
    EXPECT_EQ (valueOf (*dump, "JUCE"), juce::SystemStats::getJUCEVersion().toStdString());
    EXPECT_EQ (valueOf (*dump, "is64Bit"), "true");
    EXPECT_EQ (valueOf (*dump, "prod"), "VelorinPlayer");
    EXPECT_EQ (valueOf (*dump, "audioDeviceName"), "");
    EXPECT_TRUE (std::regex_match (valueOf (*dump, "processUptime"), std::regex ("[0-9]+ sec")));
    EXPECT_TRUE (std::regex_match (valueOf (*dump, "crashTime"),
                                   std::regex ("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}(Z|[+-][0-9]{2}:[0-9]{2})")));

    for (auto* key : { "totalVirtualMem", "virtualMemUsed", "virtualMemUsedByMe", "totalPhysMem", "physMemUsed", "physMemUsedByMe" })
        EXPECT_TRUE (std::regex_match (valueOf (*dump, key), std::regex ("[0-9]+ MB"))) << key;

    for (auto* key : { "cpuUsed", "cpuUsedByMe" })
        EXPECT_TRUE (std::regex_match (valueOf (*dump, key), std::regex ("-?[0-9.e+-]+ %"))) << key;

    const auto recordFile = waitForRecord (folder.crashFolder);
    ASSERT_TRUE (recordFile.existsAsFile()) << "no record of the reporter";
    const auto record = readRecord (recordFile);

    std::vector<std::string> expected { skorrelProgram.getFullPathName().toStdString(),
                                        "--dir=\"" + folder.crashFolder.getFullPathName().toStdString() + "\"" };

    // Built from the dump just read, so the dump and the reporter's arguments are checked against
    // each other, in the same order and with the same crash-time values.
    for (const auto& [key, value] : dump->annotations)
        expected.push_back ("--annotation=" + key + "=\"" + value + "\"");

    EXPECT_EQ (record.arguments, expected);
    // The dump must be in place before the reporter looks, or its name would be absent from the
    // record.
    EXPECT_THAT (record.dumps, testing::ElementsAre (dumpName));
    // Spelled out because the comparison above takes its values from the dump: a text damaged
    // alike in both would pass there.
    EXPECT_THAT (record.arguments, testing::Contains ("--annotation=note=\"say \"hello\" twice\""));
    EXPECT_THAT (record.arguments, testing::Contains ("--annotation=empty=\"\""));
    // The literal is split before "e" because a hex escape takes in all hex digits that follow it,
    // and "e" is one.
    EXPECT_THAT (record.arguments, testing::Contains ("--annotation=unicode=\"gr\xc3\xbc\xc3\x9f" "e\""));

    // The socket goes with the crash.
    EXPECT_EQ (filesIn (folder.runtime, "*").size(), 0);
}

struct CrashCase
{
    const char* mode;
    int signalNumber;
    bool onMainThread;
};

class CrashReportCases : public testing::TestWithParam<CrashCase>
{
};
} // namespace

TEST_P (CrashReportCases, LeaveOneDumpAndAReporterRecord)
{
    RunFolder folder;
    const auto run = runHelper (folder, GetParam().mode, skorrelProgram);
    expectCrashReport (folder, run, GetParam().signalNumber, GetParam().onMainThread);
}

// A pure-virtual call ends in SIGABRT because the C++ runtime's handler terminates the program,
// whereas running off the stack touches memory that may not be written and gives SIGSEGV, like the
// null write.
INSTANTIATE_TEST_SUITE_P (CrashReporting, CrashReportCases,
                          testing::Values (CrashCase { "null-write", SIGSEGV, true }, CrashCase { "abort", SIGABRT, true },
                                           CrashCase { "stack-overflow", SIGSEGV, true },
                                           CrashCase { "worker-thread", SIGSEGV, false },
                                           CrashCase { "pure-virtual", SIGABRT, true }),
                          [] (const auto& testInfo) {
                              // Test names may hold only letters, digits and underscores, so
                              // "null-write" becomes "null_write".
                              return juce::String (testInfo.param.mode).replace ("-", "_").toStdString();
                          });

// The crash path allocates nothing and takes no lock, so threads that allocate all the time,
// holding the allocator's locks, can neither stall it nor a report.
TEST (CrashReporting, CrashesWhileFourThreadsAllocateNeverHang)
{
    // Whether a thread holds an allocator lock at the moment of the crash is chance, so a single
    // good run would say little.
    for (int i = 0; i < 20; ++i)
    {
        RunFolder folder;
        const auto run = runHelper (folder, "allocating-threads", skorrelProgram);
        SCOPED_TRACE ("run " + std::to_string (i));
        expectCrashReport (folder, run, SIGSEGV, true);

        // Stops at the first bad run, as further hangs could cost a minute each.
        if (HasFailure())
            return;
    }
}

TEST (CrashReporting, WithoutTheReporterTheDumpStaysAndTheProcessEnds)
{
    RunFolder folder;
    // This path is never created, so the reporter cannot start. Neither the dump nor the signal
    // that ends the process may depend on it.
    const auto run = runHelper (folder, "null-write", folder.root.getChildFile ("no-such-reporter"));

    ASSERT_TRUE (run.finished);
    EXPECT_TRUE (run.signalled);
    EXPECT_EQ (run.signalNumber, SIGSEGV);

    const auto dumps = filesIn (folder.crashFolder.getChildFile ("Pending"), "*.dmp");
    ASSERT_EQ (dumps.size(), 1);
    EXPECT_TRUE (velorin::test::readCrashDump (dumps.getFirst().getFullPathName().toStdString()).has_value());

    // Absence cannot be polled for, so a fixed pause gives a reporter that did start the time to
    // show itself.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_FALSE (folder.crashFolder.getChildFile ("Reports").exists());
}

// Outside a crash, the crash-time keys join the table and the reporter gets it as it stands.
TEST (CrashReporting, AReportWithoutACrashGetsTheTableAsItStands)
{
    RunFolder folder;
    const auto run = runHelper (folder, "report-now", skorrelProgram);
    ASSERT_TRUE (run.finished);
    EXPECT_EQ (run.exitCode, 0) << run.errors;

    std::vector<std::string> expected { skorrelProgram.getFullPathName().toStdString(),
                                        "--dir=\"" + folder.crashFolder.getFullPathName().toStdString() + "\"" };
    int crashTimeKeys = 0;

    for (const auto& line : juce::StringArray::fromLines (run.output))
    {
        // Only table lines hold a tab. "armed" and "socket=1", which the helper prints first, are
        // passed over.
        if (! line.contains ("\t"))
            continue;

        const auto key = line.upToFirstOccurrenceOf ("\t", false, false);
        // Splits at the first tab: "prod", a tab and "VelorinPlayer" become
        // --annotation=prod="VelorinPlayer". A further tab would stay part of the value.
        expected.push_back ("--annotation=" + key.toStdString() + "=\""
                            + line.fromFirstOccurrenceOf ("\t", false, false).toStdString() + "\"");
        crashTimeKeys += (key == "processUptime" || key == "cpuUsedByMe") ? 1 : 0;
    }

    // Without this a table lacking the crash-time keys could pass, since the expected arguments
    // come from the helper's own output.
    EXPECT_EQ (crashTimeKeys, 2);

    const auto recordFile = waitForRecord (folder.crashFolder);
    ASSERT_TRUE (recordFile.existsAsFile());
    EXPECT_EQ (readRecord (recordFile).arguments, expected);
    // The report must not leave a dump, as there was no crash to describe.
    EXPECT_TRUE (filesIn (folder.crashFolder.getChildFile ("Pending"), "*").isEmpty());
}

// Arming empties an old "Pending" without following links, listens on the socket, and the
// socket goes when the program ends normally.
TEST (CrashReporting, StartEmptiesPendingWithoutFollowingLinks)
{
    RunFolder folder;
    const auto pending = folder.crashFolder.getChildFile ("Pending");
    const auto outside = folder.root.getChildFile ("outside");
    // create() also makes missing parent folders, so "outside" comes into being here and "Pending"
    // with the next line.
    ASSERT_TRUE (outside.getChildFile ("keep.txt").create());
    ASSERT_TRUE (pending.getChildFile ("old.dmp").create());
    pending.getChildFile ("sub/deeper.dmp").create();
    // The link lies in Pending and leads to "outside": emptying that went through it would delete
    // keep.txt, which is checked below.
    ASSERT_TRUE (outside.createSymbolicLink (pending.getChildFile ("link"), true));

    const auto run = runHelper (folder, "arm-and-exit", skorrelProgram);
    ASSERT_TRUE (run.finished);
    EXPECT_EQ (run.exitCode, 0) << run.errors;
    EXPECT_TRUE (run.output.contains ("armed\nsocket=1")) << run.output;

    EXPECT_TRUE (pending.isDirectory());
    // The old file, the subfolder and the link must all be gone while Pending itself remains.
    // Hidden entries are not counted.
    EXPECT_EQ (pending.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 0);
    EXPECT_TRUE (outside.getChildFile ("keep.txt").existsAsFile());
    EXPECT_EQ (filesIn (folder.runtime, "*").size(), 0);
}

// Nothing is armed and nothing touched with a debugger attached, nor without an absolute home
// (the crash folder would then lie under the working folder).
TEST (CrashReporting, DebuggerOrUnknownHomeLeaveEverythingAlone)
{
    struct Case
    {
        const char* mode;
        // Null leaves HOME as this process has it. Otherwise this is a whole "NAME=value" entry
        // for runHelper().
        const char* home;
        const char* message;
    };

    // A relative and an empty HOME are both tried and must lead to the same message.
    for (const auto& c : { Case { "debugger", nullptr, "While debugging no Skorrel is available." },
                           Case { "not-armed", "HOME=relative/home", "application-data folder is not known" },
                           Case { "not-armed", "HOME=", "application-data folder is not known" } })
    {
        SCOPED_TRACE (c.mode + juce::String (" ") + (c.home != nullptr ? c.home : ""));
        RunFolder folder;
        const auto old = folder.crashFolder.getChildFile ("Pending/old.dmp");
        // Arming empties Pending, so the survival of this file shows that start-up stopped before
        // that step.
        ASSERT_TRUE (old.create());

        juce::StringArray environment;

        if (c.home != nullptr)
            environment.add (c.home);

        const auto run = runHelper (folder, c.mode, skorrelProgram, environment);
        ASSERT_TRUE (run.finished);
        EXPECT_EQ (run.exitCode, 0);
        // The helper prints these lines after a pause of 300 ms, so arming that had begun in the
        // background would have time to show.
        EXPECT_TRUE (run.output.contains ("not armed\nsocket=0")) << run.output;
        EXPECT_TRUE (run.errors.contains (c.message)) << run.errors;
        EXPECT_TRUE (old.existsAsFile());
        EXPECT_EQ (filesIn (folder.runtime, "*").size(), 0);
    }
}
