/*
 * Sets up crash reporting for the application and keeps what a report will need. Initialisation
 * records baselines and machine facts, then arms the server and the signal handler on a background
 * thread. Annotations live in a locked table whose changes are republished as plain text into a
 * snapshot, so the crash path can read them without the table's lock or the framework's strings.
 * At a crash the snapshot is frozen, figures are measured, the dump is written and the reporter
 * program is started.
 */
#include "platform/crash/CrashReporting.h"

#include "platform/crash/CrashFigures.h"
#include "platform/crash/CrashGenerationServer.h"
#include "platform/crash/CrashSnapshot.h"
#include "platform/crash/ExceptionHandler.h"
#include "platform/crash/ReporterLauncher.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <pwd.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#include <vector>

CrashAnnotationTable crashAnnotations;
juce::File crashFolder;
juce::File reporterProgramFile;
juce::uint32 startMillisecondCounter = 0;
std::atomic<velorin::crash::CrashGenerationServer*> crashGenerationServer { nullptr };
std::atomic<velorin::crash::ExceptionHandler*> exceptionHandler { nullptr };

namespace
{
using namespace velorin::crash;

const char* const debuggerMessage = "While debugging no Skorrel is available.";
const char* const reporterProgramName = "Skorrel";
const char* const socketNamePrefix = "quelmar-crash-reporter-";

// What the crash path reads: filled before arming, in storage that exists from the start.
CrashSnapshot snapshot;
CrashFigureState figures;
CrashTimeValues crashTimeValues;
ReporterArguments crashReporterArguments;
FixedTextBuffer<4096> pendingFolderPath;
// Larger than the folder buffer by 104 bytes, which leaves room for the 41 characters of slash,
// UUID and ".dmp".
FixedTextBuffer<4200> dumpFilePath;

// Covers arm and the reporter setting it reads, so the setting cannot change half-way through
// arming.
std::mutex armingLock;
juce::File reporterProgramSetting;
// While this is null, tracerIsAttached decides instead.
std::atomic<bool (*)()> debuggerCheck { nullptr };
std::atomic<bool> armed { false };

// The kernel reports "TracerPid:" followed by 0 when nothing traces the process. If the line or
// the file cannot be read, the answer is no.
bool tracerIsAttached()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();

    for (const auto& line : juce::StringArray::fromLines (status))
        if (line.startsWith ("TracerPid:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue() != 0;

    return false;
}

// The crash folder derives from the user's application-data folder, which derives from the
// home folder; without an absolute home the framework resolves it against the working folder.
bool applicationDataFolderIsKnown()
{
    // A HOME that is set decides alone, even when it is relative; the password database is asked
    // when it is unset.
    if (const char* home = std::getenv ("HOME"))
        return home[0] == '/';

    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r also returns 0 when the user has no entry, so found has to be tested separately.
    return ::getpwuid_r (::getuid(), &entry, buffer, sizeof (buffer), &found) == 0 && found != nullptr
           && found->pw_dir != nullptr && found->pw_dir[0] == '/';
}

// Prefers the user's runtime folder and falls back to the temporary folder when the variable is
// unset, relative or names no folder.
juce::File socketFolder()
{
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"))
    {
        const auto path = juce::String::fromUTF8 (runtime);

        if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
            return juce::File (path);
    }

    return juce::File::getSpecialLocation (juce::File::tempDirectory);
}

/** The crash path: runs on the server's thread, or in the signal handler when the server
    cannot be reached. Fixed buffers and direct system calls only. */
void writeCrashReport (const CrashContext& context) noexcept
{
    // Freezing comes first, because the dump and the reporter's arguments below are both built
    // from these contents.
    const auto& contents = snapshot.freeze();
    measureCrashTimeValues (figures, crashTimeValues);

    timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);
    const auto crashTimeMs = (int64_t) now.tv_sec * 1000 + now.tv_nsec / 1000000;

    // The result is not used: the reporter is started even when the dump could not be written.
    writeCrashDump (pendingFolderPath.text(), context, contents, crashTimeValues, crashTimeMs, dumpFilePath);

    // The figures just measured are passed separately, since they are not part of the annotation
    // table.
    crashReporterArguments.build (contents, &crashTimeValues);
    startReporterDetached (crashReporterArguments);
}

// Called once during initialisation and then as the server's idle callback, so a change to or from
// summer time is picked up while the program runs.
void refreshUtcOffset() { figures.utcOffsetSeconds.store (currentUtcOffsetSeconds()); }

void removeSocketAtExit()
{
    if (auto* server = crashGenerationServer.load())
        server->removeSocketFile();
}

void arm()
{
    const std::lock_guard<std::mutex> guard (armingLock);

    // Makes a repeated call harmless once both halves are in place.
    if (crashGenerationServer.load() != nullptr && exceptionHandler.load() != nullptr)
        return;

    // An explicit setting wins; otherwise the program is looked for next to the running
    // executable.
    reporterProgramFile = reporterProgramSetting != juce::File()
                              ? reporterProgramSetting
                              : juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                    .getSiblingFile (reporterProgramName);
    // Publishes again, because the reporter's path is not settled until now.
    crashAnnotations.setLaunchPaths (reporterProgramFile, crashFolder);

    const auto pending = crashFolder.getChildFile ("Pending");

    // deleteRecursively does not follow links: a link inside (or a "Pending" that is itself
    // a link) is removed, never what it points to.
    if (pending.isDirectory())
        pending.deleteRecursively (false);

    if (! pending.createDirectory() || ! pending.isDirectory())
    {
        juce::Logger::writeToLog ("Crash reporting is off: cannot create " + pending.getFullPathName());
        return;
    }

    // The text is appended to, so an earlier attempt's path must be cleared first.
    pendingFolderPath.clear();
    pendingFolderPath.append (pending.getFullPathName().toRawUTF8());

    // The process id keeps several running copies of the program from sharing a socket.
    const auto socketPath = socketFolder().getChildFile (socketNamePrefix + juce::String (::getpid()));
    auto server = std::make_unique<CrashGenerationServer> (socketPath.getFullPathName().toRawUTF8(),
                                                           writeCrashReport, refreshUtcOffset);

    if (! server->start())
    {
        juce::Logger::writeToLog ("Crash reporting is off: cannot listen on " + socketPath.getFullPathName());
        return;
    }

    // The same report function serves both sides: the server calls it normally, and the handler
    // has it for when the server cannot be reached.
    auto handler = std::make_unique<ExceptionHandler> (*server, writeCrashReport);
    // Ownership is given up on purpose: the detached thread goes on using the server until the
    // process ends.
    crashGenerationServer.store (server.release());
    std::atexit (removeSocketAtExit);

    if (! handler->install())
    {
        juce::Logger::writeToLog ("Crash reporting is off: cannot connect to " + socketPath.getFullPathName());
        return;
    }

    // Released as well, so that it is still there whenever a signal comes. The armed flag follows
    // last, so a caller that sees it true can count on both pointers being set.
    exceptionHandler.store (handler.release());
    armed.store (true);
}
} // namespace

//==============================================================================
void CrashAnnotationTable::set (const juce::String& key, const juce::String& value)
{
    const std::lock_guard<std::mutex> guard (lock);
    pairs.set (key, value);
    // Publishing under the same lock keeps the snapshot in step with the table; two writers cannot
    // publish in the wrong order.
    publishLocked();
}

juce::String CrashAnnotationTable::getValue (const juce::String& key) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return pairs.getValue (key, {});
}

juce::StringPairArray CrashAnnotationTable::getAll() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return pairs;
}

void CrashAnnotationTable::setLaunchPaths (const juce::File& reporter, const juce::File& folder)
{
    const std::lock_guard<std::mutex> guard (lock);
    reporterPath = reporter.getFullPathName();
    folderPath = folder.getFullPathName();
    publishLocked();
}

// The caller must hold the lock: the collected pointers lead into the table's own strings, which
// must not change before publish has returned.
void CrashAnnotationTable::publishLocked()
{
    const auto& keys = pairs.getAllKeys();
    const auto& values = pairs.getAllValues();
    std::vector<const char*> keyTexts, valueTexts;

    for (int i = 0; i < keys.size(); ++i)
    {
        keyTexts.push_back (keys[i].toRawUTF8());
        valueTexts.push_back (values[i].toRawUTF8());
    }

    int dropped = 0;
    snapshot.publish (reporterPath.toRawUTF8(), folderPath.toRawUTF8(), keys.size(), keyTexts.data(),
                      valueTexts.data(), dropped);

    if (dropped > 0)
        juce::Logger::writeToLog ("Crash reports leave out " + juce::String (dropped)
                                  + " annotations: the annotations are too long");
}

//==============================================================================
void initCrashReporting (const juce::File& folder)
{
    const auto check = debuggerCheck.load();

    // A check supplied by the application replaces the built-in one completely, so its "no" holds
    // even if a tracer is attached.
    if (check != nullptr ? check() : tracerIsAttached())
    {
        juce::Logger::writeToLog (debuggerMessage);
        return;
    }

    if (! applicationDataFolderIsKnown() || folder == juce::File())
    {
        juce::Logger::writeToLog ("Crash reporting is off: the user's application-data folder is not known");
        return;
    }

    startMillisecondCounter = juce::Time::getMillisecondCounter();
    // The baselines are set before arming, because the crash path reads them without a lock. The
    // framework's counter can be used here since millisecondCounterNow reads the same clock.
    figures.startMillisecondCounter = startMillisecondCounter;
    // At least 1, because the CPU share is divided by it.
    figures.numProcessors = juce::jmax (1, juce::SystemStats::getNumCpus());
    // The first CPU figures cover the time from here to the first measurement.
    takeCpuSample (figures.previous);
    refreshUtcOffset();

    crashFolder = folder;
    crashAnnotations.setLaunchPaths (reporterProgramFile, crashFolder);

    setCrashAnnotation ("os", juce::SystemStats::getOperatingSystemName());
    setCrashAnnotation ("cpu", juce::SystemStats::getCpuModel().trim());

    struct sysinfo info {};
    const auto totalBytes = ::sysinfo (&info) == 0 ? (juce::uint64) info.totalram * info.mem_unit : 0;
    // Shifts to whole mebibytes and adds one: 8589934592 bytes is 8192 after the shift and is
    // written as "8193 MB".
    setCrashAnnotation ("memory", juce::String ((totalBytes >> 20) + 1) + " MB");

    setCrashAnnotation ("JUCE", juce::SystemStats::getJUCEVersion());
    setCrashAnnotation ("is64Bit", "true");

    // The main thread's stack overflow is reported from here on; other threads keep the
    // kernel's default (no alternate stack of their own).
    ExceptionHandler::installAlternateStackForThisThread();

    // Arming deletes and creates folders and opens sockets, so it runs on its own thread.
    // Reporting is therefore not yet active when this function returns; isCrashReportingArmed
    // tells when it is.
    juce::Thread::launch (arm);
}

void setCrashAnnotation (const juce::String& key, const juce::var& value)
{
    crashAnnotations.set (key, value.toString());
}

void setAudioDeviceAnnotations (juce::AudioIODevice* device)
{
    // Without a device the keys are blanked, not removed, so values of the previous device do not
    // linger in a report.
    if (device == nullptr)
    {
        for (auto* key : { "audioDeviceType", "audioDeviceName", "audioDeviceBitDepth", "audioDeviceBufferSize",
                           "audioDeviceSampleRate", "audioDeviceNumInputChannels", "audioDeviceNumOutputChannels" })
            setCrashAnnotation (key, juce::String());

        return;
    }

    setCrashAnnotation ("audioDeviceType", device->getTypeName());
    setCrashAnnotation ("audioDeviceName", device->getName());
    setCrashAnnotation ("audioDeviceBitDepth", juce::String (device->getCurrentBitDepth()));
    setCrashAnnotation ("audioDeviceBufferSize", juce::String (device->getCurrentBufferSizeSamples()));
    setCrashAnnotation ("audioDeviceSampleRate", juce::String (device->getCurrentSampleRate()));
    // Counts the channels in use, not those the device offers: with two bits set in the mask, an
    // eight-input interface gives "2".
    setCrashAnnotation ("audioDeviceNumInputChannels",
                        juce::String (device->getActiveInputChannels().countNumberOfSetBits()));
    setCrashAnnotation ("audioDeviceNumOutputChannels",
                        juce::String (device->getActiveOutputChannels().countNumberOfSetBits()));
}

void addCrashTimeAnnotations()
{
    // A separate set of values, so the one reserved for the crash path is not overwritten.
    auto values = std::make_unique<CrashTimeValues>();
    measureCrashTimeValues (figures, *values);

    for (int i = 0; i < numCrashTimeKeys; ++i)
        crashAnnotations.set (crashTimeKeys[i], juce::String::fromUTF8 (values->values[i].text()));

    // Comes after the loop, because the reporter gets its figures from the table as published by
    // then.
    launchCrashReportProgram();
}

void launchCrashReportProgram()
{
    auto arguments = std::make_unique<ReporterArguments>();

    {
        // Held so that no writer refills the published copy while it is read.
        const std::lock_guard<std::mutex> guard (crashAnnotations.lock);
        // No separate crash-time values are given: addCrashTimeAnnotations has already put them in
        // the table, and a direct call goes without fresh ones.
        arguments->build (snapshot.current(), nullptr);
    }

    // The lock is released by now, so starting the program does not hold up threads that set
    // annotations.
    startReporterDetached (*arguments);
}

void setCrashReporterProgram (const juce::File& program)
{
    const std::lock_guard<std::mutex> guard (armingLock);
    // Read when arm runs, so a program set after successful arming has no effect.
    reporterProgramSetting = program;
}

// Must be set before initCrashReporting, which reads it once at its start.
void setCrashDebuggerCheck (bool (*isDebuggerAttached)()) { debuggerCheck.store (isDebuggerAttached); }

bool isCrashReportingArmed() { return armed.load(); }
