#pragma once

#include "library/frontend/AddSoundbankResult.h"
#include "library/frontend/ProgressTask.h"

#include <atomic>
#include <memory>
#include <vector>

class SQLiteTable;
class SQLiteTransaction;
class VelorinSampleLibrary;
class VelorinLibraryDatabase;
class VelorinSoundbank;

/** "Updating Database": brings every table up to date in the caller's transaction. */
class DatabaseUpdateTask : public VelorinProgressTask
{
public:
    DatabaseUpdateTask (const std::vector<std::unique_ptr<SQLiteTable>>& tables, SQLiteTransaction& transaction);
    ~DatabaseUpdateTask() override;

    void run() override;

private:
    const std::vector<std::unique_ptr<SQLiteTable>>& tables;
    SQLiteTransaction& transaction;
};

/** Copies a task's progress value into its window every 10 ms while it exists. */
class ProgressUpdater : public juce::Timer
{
public:
    ProgressUpdater (VelorinProgressTask& task, const std::atomic<double>* progress);
    ~ProgressUpdater() override;

    void timerCallback() override;

private:
    VelorinProgressTask& task;
    const std::atomic<double>* progress;
};

/** "Importing: <NAME>": adds one archive to the library on the task's thread. */
class AddSoundbankTask : public VelorinProgressTask
{
public:
    AddSoundbankTask (VelorinSampleLibrary& database, const juce::String& archivePath);
    ~AddSoundbankTask() override;

    void run() override;

    /** The window title for an archive path: "IMPORTING: " and the file name without its
        extension, in capitals. */
    static juce::String titleFor (const juce::String& archivePath);

    /** Read after the thread has ended. */
    const AddSoundbankResult& getResult() const noexcept { return result; }

private:
    std::atomic<double> progress { 0.0 };
    AddSoundbankResult result { (juce::int64) 0 };
    VelorinSampleLibrary& database;
    juce::String archivePath;
};

/**
    "Exporting Soundbank": writes every sample of a bank below a target folder as the bank's
    title folder with the bank's folder tree inside, copying the stored bytes. Files are written
    only inside the target folder; what could not be written is recorded in the result.
*/
class ExportSoundbankTask : public VelorinProgressTask
{
public:
    /** What an export did, for the page to show. */
    struct Result
    {
        int filesWritten = 0;
        /** One line per sample not written: its address, ": " and the reason. */
        juce::StringArray skipped;
        bool cancelled = false;
    };

    ExportSoundbankTask (VelorinSoundbank& soundbank, const juce::File& targetFolder, VelorinLibraryDatabase& database);
    ~ExportSoundbankTask() override;

    void run() override;

    /** Read after the thread has ended. */
    const Result& getResult() const noexcept { return result; }

private:
    VelorinSoundbank& soundbank;
    juce::File targetFolder;
    VelorinLibraryDatabase& database;
    Result result;
};
