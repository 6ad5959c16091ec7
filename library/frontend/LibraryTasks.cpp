#include "library/frontend/LibraryTasks.h"

#include "library/database/SQLiteTable.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "library/model/SoundbankFolder.h"

#include <climits>
#include <cstdlib>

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

//==============================================================================
namespace
{
/** The path with every link resolved, or "" when it does not exist. */
juce::String realPathOf (const juce::File& file)
{
    char resolved[PATH_MAX];
    return realpath (file.getFullPathName().toRawUTF8(), resolved) != nullptr ? juce::String::fromUTF8 (resolved) : juce::String();
}
} // namespace

ExportSoundbankTask::ExportSoundbankTask (VelorinSoundbank& bank, const juce::File& folder, VelorinLibraryDatabase& library)
    : VelorinProgressTask ("Exporting Soundbank\n'" + bank.getTitle() + "'", true, true),
      soundbank (bank), targetFolder (folder), database (library)
{
}

ExportSoundbankTask::~ExportSoundbankTask() = default;

void ExportSoundbankTask::run()
{
    // A tree of its own: the browser's copy of the bank's folders stays on the message thread.
    juce::ReferenceCountedArray<SoundbankSample> samples;

    if (auto root = SoundbankFolder::findRootFolder (soundbank))
        root->collectSamples (samples);

    const auto targetRoot = realPathOf (targetFolder);

    for (int i = 0; i < samples.size(); ++i)
    {
        if (isCancelled())
        {
            result.cancelled = true;
            break;
        }

        reportProgress ((double) i / samples.size());

        auto sample = samples[i];
        const auto address = sample->getPath();
        const auto scheme = sample->getUrlScheme();
        const auto relative = scheme.isEmpty() ? address : address.fromFirstOccurrenceOf (scheme, false, false);
        const auto target = targetFolder.getChildFile (relative);

        if (relative.isEmpty() || ! target.isAChildOf (targetFolder))
        {
            result.skipped.add (address + ": the path leads outside the target folder");
            continue;
        }

        target.getParentDirectory().createDirectory();
        const auto parentReal = realPathOf (target.getParentDirectory());

        // A link inside the target may lead elsewhere: write only where the target really is.
        if (targetRoot.isEmpty() || parentReal.isEmpty()
            || ! (parentReal == targetRoot || parentReal.startsWith (targetRoot + "/")))
        {
            result.skipped.add (address + ": the path leads outside the target folder");
            continue;
        }

        if (exportSampleUrlToFile (address, target, database).isEmpty())
            result.skipped.add (address + ": the sample could not be read or written");
        else
            ++result.filesWritten;
    }
}
