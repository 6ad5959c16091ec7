/*
 * Runs two slow database jobs on a task thread. Each constructor stores its arguments and sets the
 * message, and run() makes a single call into the database.
 */
#include "gui/shell/DatabaseTasks.h"

#include "library/frontend/VelorinLibraryDatabase.h"

OptimizeTask::OptimizeTask (VelorinLibraryDatabase& databaseToOptimize)
    : VelorinProgressTask ("OPTIMIZING DATABASE", false, false), database (databaseToOptimize)
{
    setMessage ("Velorin is now analyzing the soundbank content and optimizing the library for best performance. "
                "This can take a couple of minutes, so please be patient.");
}

OptimizeTask::~OptimizeTask()
{
    // A negative timeout waits without limit. run() uses this object's members, so it has to
    // return before they are destroyed, however long the analysis takes.
    stopThread (-1);
}

void OptimizeTask::run()
{
    database.analyze();
}

RemoveSoundbanksTask::RemoveSoundbanksTask (VelorinLibraryDatabase& databaseToChange, const juce::Array<juce::int64>& soundbankIds,
                                            bool shouldDeleteFiles)
    : VelorinProgressTask ("REMOVING SOUNDBANKS...", false, false),
      database (databaseToChange),
      ids (soundbankIds),
      deleteFiles (shouldDeleteFiles)
{
    setMessage ("Please wait while Velorin is removing the soundbanks from your library and optimizing the database.");
}

RemoveSoundbanksTask::~RemoveSoundbanksTask()
{
    // Waits for a removal still under way, since it reads ids from this object.
    stopThread (-1);
}

void RemoveSoundbanksTask::run()
{
    [[maybe_unused]] const auto errors = database.removeSoundbanks (ids, deleteFiles);
}
