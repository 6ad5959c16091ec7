#include "downloader/service/ImportController.h"

ImportJob::ImportJob (SoundbankDatabase& newDatabase, const juce::String& path,
                      std::function<void (SoundbankDatabase::ImportResult)> newCompletion)
    : juce::ThreadPoolJob ("Import soundbank"),
      database (newDatabase),
      archivePath (path),
      completion (std::move (newCompletion))
{
}

juce::ThreadPoolJob::JobStatus ImportJob::runJob()
{
    SoundbankDatabase::ImportResult result;
    try
    {
        result = database.importSoundbank (archivePath);
    }
    catch (const std::exception& e)
    {
        result = { 3, juce::String::fromUTF8 (e.what()), {} };
    }

    juce::MessageManager::callAsync ([done = completion, result] { done (result); });
    return jobHasFinished;
}

//==============================================================================
ImportController::ImportController (ServiceHost& newHost)
    : host (newHost)
{
}

ImportController::~ImportController()
{
    finishRunningImports();
    *alive = false;
}

void ImportController::finishRunningImports()
{
    // Running imports end normally; the ones still waiting are dropped.
    pool.removeAllJobs (false, -1);
}

void ImportController::startImport (const juce::String& archivePath)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    importing.insert (archivePath);

    const std::weak_ptr<bool> weakAlive (alive);
    auto finish = [this, weakAlive, archivePath] (SoundbankDatabase::ImportResult result)
    {
        if (const auto stillAlive = weakAlive.lock(); stillAlive == nullptr || ! *stillAlive)
            return;

        importing.erase (archivePath);
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
        listeners.call ([&] (Listener& l) { l.importFinished (juce::File (archivePath), result); });
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    };

    auto* database = host.getSoundbankDatabase();
    if (database == nullptr)
    {
        juce::MessageManager::callAsync ([finish] { finish ({ 3, "The library database is not available", {} }); });
        return;
    }

    pool.addJob (new ImportJob (*database, archivePath, std::move (finish)), true);
}

bool ImportController::isImporting (const juce::File& archive) const
{
    return importing.count (archive.getFullPathName()) != 0;
}

void ImportController::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void ImportController::removeListener (Listener* listener) { listeners.remove (listener); }
