#include "library/frontend/LibraryTasks.h"

#include "library/database/SQLiteTable.h"
#include "library/frontend/VelorinLibraryDatabase.h"

DatabaseUpdateTask::DatabaseUpdateTask (const std::vector<std::unique_ptr<SQLiteTable>>& tablesToUpdate,
                                        SQLiteTransaction& updateTransaction)
    : VelorinProgressTask ("Updating Database", true, false), tables (tablesToUpdate), transaction (updateTransaction)
{
}

DatabaseUpdateTask::~DatabaseUpdateTask() = default;

void DatabaseUpdateTask::run()
{
    const auto count = (double) tables.size();

    for (size_t i = 0; i < tables.size(); ++i)
    {
        reportProgress ((double) i / count);
        tables[i]->createOrUpdate (transaction);
    }
}

//==============================================================================
ProgressUpdater::ProgressUpdater (VelorinProgressTask& owner, const std::atomic<double>* value)
    : task (owner), progress (value)
{
    constexpr int intervalMs = 10;
    startTimer (intervalMs);
}

ProgressUpdater::~ProgressUpdater()
{
    stopTimer();
}

void ProgressUpdater::timerCallback()
{
    task.reportProgress (progress->load());
}

//==============================================================================
namespace
{
/** Runs the function on the message thread and waits for it. */
void callOnMessageThread (const std::function<void()>& function)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        function();
        return;
    }

    auto done = std::make_shared<juce::WaitableEvent>();

    if (! juce::MessageManager::callAsync ([function, done] { function(); done->signal(); }))
        return;

    done->wait();
}
} // namespace

AddSoundbankTask::AddSoundbankTask (VelorinSampleLibrary& library, const juce::String& path)
    : VelorinProgressTask (titleFor (path), true, false), database (library), archivePath (path)
{
}

AddSoundbankTask::~AddSoundbankTask() = default;

juce::String AddSoundbankTask::titleFor (const juce::String& path)
{
    auto name = path.fromLastOccurrenceOf ("/", false, false);
    const auto dot = name.lastIndexOfChar ('.');

    if (dot > 0)
        name = name.substring (0, dot);

    return ("Importing: " + name).toUpperCase();
}

void AddSoundbankTask::run()
{
    // The timer lives on the message thread; it is made and dropped there.
    std::unique_ptr<ProgressUpdater> updater;
    callOnMessageThread ([this, &updater] { updater = std::make_unique<ProgressUpdater> (*this, &progress); });

    result = database.addSoundbank (archivePath, progress);

    callOnMessageThread ([&updater] { updater.reset(); });
    reportProgress (progress.load());
}
