#pragma once

#include "library/frontend/ProgressTask.h"

class VelorinLibraryDatabase;

/**
    Brings the library database's query statistics up to date after sound banks were added. Shown
    as "OPTIMIZING DATABASE" without progress bar or cancel button; the caller runs it to its end
    through the progress-task runner. Failures are only logged by the database.
*/
class OptimizeTask : public VelorinProgressTask
{
public:
    /** The database is not owned and must outlive the task. */
    explicit OptimizeTask (VelorinLibraryDatabase& databaseToOptimize);
    ~OptimizeTask() override;

    /** Runs the database's analysis. Task thread. */
    void run() override;

private:
    VelorinLibraryDatabase& database;

    JUCE_DECLARE_NON_COPYABLE (OptimizeTask)
};

/**
    Removes sound banks from the library, optionally deleting their archive files (never a
    folder). Shown as "REMOVING SOUNDBANKS..." without progress bar or cancel button; the database
    reloads its bank list at the end. The error text of the removal is not reported.
*/
class RemoveSoundbanksTask : public VelorinProgressTask
{
public:
    /** The database is not owned and must outlive the task; the ids are copied. */
    RemoveSoundbanksTask (VelorinLibraryDatabase& databaseToChange, const juce::Array<juce::int64>& soundbankIds, bool deleteFiles);
    ~RemoveSoundbanksTask() override;

    /** Removes the banks. Task thread. */
    void run() override;

private:
    VelorinLibraryDatabase& database;
    const juce::Array<juce::int64> ids;
    const bool deleteFiles;

    JUCE_DECLARE_NON_COPYABLE (RemoveSoundbanksTask)
};
