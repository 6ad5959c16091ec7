#pragma once

#include "library/frontend/ProgressTask.h"

class VelorinEngine;
class VelorinLibraryDatabase;
class VelorinLoop;

/**
    Writes one file per selected loop into the export folder while the progress window
    "Exporting Loops" (bar and cancel button) is shown: loops in the order given, the progress at
    j / n before loop j, empty slots skipped silently, a cancel stopping before the next loop.
    A loop that holds a sample but gave no file (the bounce timed out, a user file has no
    original) is recorded, so the caller can name it once the window has closed.
    When the task is destroyed, the file written for the first loop of the list is shown in the
    file browser (UserInteraction::revealFile).

    Threads: made, run (through a ProgressTaskRunner) and destroyed on the message thread; the
    exports run on the task's thread and only read the engine's loops. Read the results after the
    task has ended.
*/
class LoopExportTask : public VelorinProgressTask
{
public:
    ~LoopExportTask() override;

    void run() override;

    /** Writes the loop's file; its path, or "" when nothing was written. Task thread. */
    virtual juce::String exportLoop (VelorinLoop& loop) = 0;

    /** The file written for the first loop of the list ("" when it had none). */
    const juce::String& getFirstExportedFile() const noexcept { return firstExportedFile; }

    /** Every file written, in order. */
    const juce::StringArray& getExportedFiles() const noexcept { return exportedFiles; }

    /** Indices of loops holding a sample for which nothing was written. */
    const juce::Array<int>& getFailedLoops() const noexcept { return failedLoops; }

    /** The window's title. */
    static constexpr const char* title = "Exporting Loops";

protected:
    /** Takes the indices over, leaving the caller's array empty. */
    LoopExportTask (VelorinEngine& engine, juce::Array<int>& loopIndices);

    VelorinEngine& engine;

private:
    juce::Array<int> loopIndices;
    juce::String firstExportedFile;
    juce::StringArray exportedFiles;
    juce::Array<int> failedLoops;
};

/** Each loop as it sounds (range and every setting), bounced at the output tempo. */
class ExportRenderedSampleTask : public LoopExportTask
{
public:
    ExportRenderedSampleTask (VelorinEngine& engine, juce::Array<int>& loopIndices);
    juce::String exportLoop (VelorinLoop& loop) override;
};

/** Each loop's unprocessed library sample, byte for byte. */
class ExportOriginalSampleTask : public LoopExportTask
{
public:
    ExportOriginalSampleTask (VelorinEngine& engine, juce::Array<int>& loopIndices, VelorinLibraryDatabase* database);
    juce::String exportLoop (VelorinLoop& loop) override;

private:
    VelorinLibraryDatabase* database;
};

/** Runs the task with the current runner and then, when loops failed, names their keys in one
    warning. Message thread. */
void runLoopExportTask (LoopExportTask& task);
