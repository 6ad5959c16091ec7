/*
 * Exports a list of loops on the task's thread, then reports on the message thread. run() hands
 * each filled slot to the virtual exportLoop, which either renders the loop or writes its original
 * sample. An empty path marks a failure, and runLoopExportTask turns the recorded failures into
 * one warning once the task has ended.
 */
#include "gui/main/LoopExportTasks.h"

#include "audio/engine/LoopBounce.h"
#include "audio/engine/VelorinEngine.h"
#include "gui/main/UserInteraction.h"

LoopExportTask::LoopExportTask (VelorinEngine& engineToUse, juce::Array<int>& indices)
    : VelorinProgressTask (title, true, true), engine (engineToUse)
{
    loopIndices.swapWith (indices);
}

LoopExportTask::~LoopExportTask()
{
    // Minus one waits without a time limit, so run() is no longer writing firstExportedFile when
    // it is read below.
    stopThread (-1);

    if (const juce::File file (firstExportedFile); firstExportedFile.isNotEmpty() && file.existsAsFile())
        UserInteraction::getCurrent().revealFile (file);
}

void LoopExportTask::run()
{
    const int count = loopIndices.size();

    for (int j = 0; j < count; ++j)
    {
        if (isCancelled())
            return;

        // Four loops give 0, 0.25, 0.5 and 0.75; skipped slots count too.
        reportProgress ((double) j / count);

        const int index = loopIndices[j];

        // The range test guards the array lookup below. A slot skipped here is not recorded as
        // failed.
        if (! juce::isPositiveAndBelow (index, engine.getLoops().size()) || ! engine.loopHasContent (index))
            continue;

        const auto path = exportLoop (*engine.getLoops()[index]);

        if (path.isEmpty())
        {
            failedLoops.add (index);
            continue;
        }

        exportedFiles.add (path);

        // Goes by list position: when the first slot is skipped or fails, the destructor reveals
        // nothing, even if later loops were written.
        if (j == 0)
            firstExportedFile = path;
    }
}

//==============================================================================
ExportRenderedSampleTask::ExportRenderedSampleTask (VelorinEngine& engineToUse, juce::Array<int>& indices)
    : LoopExportTask (engineToUse, indices)
{
}

juce::String ExportRenderedSampleTask::exportLoop (VelorinLoop& loop)
{
    return engine.renderLoopToFile (loop);
}

ExportOriginalSampleTask::ExportOriginalSampleTask (VelorinEngine& engineToUse, juce::Array<int>& indices,
                                                    VelorinLibraryDatabase* databaseToUse)
    : LoopExportTask (engineToUse, indices), database (databaseToUse)
{
}

juce::String ExportOriginalSampleTask::exportLoop (VelorinLoop& loop)
{
    return exportOriginalSampleOfLoop (loop, database);
}

//==============================================================================
void runLoopExportTask (LoopExportTask& task)
{
    ProgressTaskRunner::runTask (task);

    const auto& failed = task.getFailedLoops();

    // Loops left out by a cancel are not recorded, so a cancel alone raises no warning.
    if (failed.isEmpty())
        return;

    juce::StringArray keys;

    for (const int index : failed)
        keys.add (VelorinEngine::getLoopKeyName (index));

    UserInteraction::getCurrent().showWarning ("Export incomplete",
                                               "No file could be written for the loop" + juce::String (keys.size() > 1 ? "s" : "")
                                                   + " on " + keys.joinIntoString (", ") + ".");
}
