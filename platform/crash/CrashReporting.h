#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

namespace juce { class AudioIODevice; }

namespace velorin::crash
{
class CrashGenerationServer;
class ExceptionHandler;
} // namespace velorin::crash

/**
    The process-wide annotation table of crash reports: key to text in insertion order; setting
    a key that exists replaces its text in place (keys compare without case, as in a default
    juce::StringPairArray).

    Every change also refreshes the copy that the crash path reads, so a crash never reads this
    table, its lock or the allocator. Any thread may call every member.
*/
class CrashAnnotationTable
{
public:
    /** Sets a key's text (replaced in place when the key exists). */
    void set (const juce::String& key, const juce::String& value);

    /** A key's text, or an empty text. */
    juce::String getValue (const juce::String& key) const;

    /** A copy of the whole table in its order. */
    juce::StringPairArray getAll() const;

    /** Sets the reporter program and crash folder that the reporter's arguments begin with. */
    void setLaunchPaths (const juce::File& reporter, const juce::File& folder);

private:
    friend void launchCrashReportProgram();
    void publishLocked();

    mutable std::mutex lock;
    juce::StringPairArray pairs;
    juce::String reporterPath, folderPath;
};

/** Starts crash reporting on the given crash folder (the standalone program calls it first of
    all; the plug-ins never do). Does nothing with a debugger attached (says so in the log), nor
    when the user's application-data folder is not known as an absolute path (then the crash
    folder derived from it could lie under the working folder, whose "Pending" would be emptied;
    logged). Otherwise it sets the machine's annotations and the calling thread's alternate
    signal stack, and arms the handler on a background thread: the crash folder's "Pending"
    folder is emptied and made again, the crash-generation server starts and the exception
    handler is installed. Message thread, once. */
void initCrashReporting (const juce::File& crashFolder);

/** Sets an annotation to the value's text. Any thread. */
void setCrashAnnotation (const juce::String& key, const juce::var& value);

/** Sets the seven "audioDevice…" annotations from the device, or all to empty texts when there
    is none. Any thread. */
void setAudioDeviceAnnotations (juce::AudioIODevice* device);

/** Measures the crash-time annotations ("processUptime", "crashTime", memory and CPU figures),
    sets them in the table and starts the crash reporter. The crash path does the same with
    fixed buffers and without the table; this is for a report requested outside a crash. */
void addCrashTimeAnnotations();

/** Starts the crash reporter with the crash folder and the annotations as they stand: the
    program path, --dir="<crash folder>", then --annotation=<key>="<value>" per annotation, run
    directly (no shell), detached, its standard streams on /dev/null; nothing is awaited. A
    missing reporter program is not noticed. */
void launchCrashReportProgram();

/** Uses the given program as the crash reporter instead of "Skorrel" in the folder of the
    running program (tests point it at a built reporter). Call before initCrashReporting. */
void setCrashReporterProgram (const juce::File& program);

/** Replaces the check for an attached debugger (null restores the real one: a non-zero
    TracerPid in /proc/self/status). Call before initCrashReporting. */
void setCrashDebuggerCheck (bool (*isDebuggerAttached)());

/** True once the background job has started the server and installed the handler. */
bool isCrashReportingArmed();

/** The process-wide crash-reporting state: created at start-up, never freed before exit. */
extern CrashAnnotationTable crashAnnotations;
/** The folder given to initCrashReporting. Written by it; read once armed. */
extern juce::File crashFolder;
/** The reporter program: "Skorrel" in the folder of the running program's executable, or the
    program set with setCrashReporterProgram. Written while arming; read once armed. */
extern juce::File reporterProgramFile;
/** The framework's millisecond counter when initCrashReporting ran. */
extern juce::uint32 startMillisecondCounter;
extern std::atomic<velorin::crash::CrashGenerationServer*> crashGenerationServer;
extern std::atomic<velorin::crash::ExceptionHandler*> exceptionHandler;
