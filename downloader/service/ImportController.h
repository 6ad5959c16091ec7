#pragma once

#include "downloader/service/ServiceHost.h"
#include "downloader/service/SoundbankDatabase.h"

#include <juce_events/juce_events.h>

#include <set>

/** Runs sound-bank imports as jobs on a pool and tells its listeners on the message thread.
    It may exist before the sound-bank database: each import asks the host for it when it starts
    (none: the import fails with status 3). Destruction waits for running imports (no thread is
    killed); completions posted after it do nothing. The host's database must outlive it. */
class ImportController
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Message thread; the archive is no longer counted as importing. */
        virtual void importFinished (const juce::File& archive, const SoundbankDatabase::ImportResult& result) = 0;
    };

    explicit ImportController (ServiceHost& host);
    ~ImportController();

    /** Message thread. */
    void startImport (const juce::String& archivePath);
    /** True from startImport until importFinished has been called for the archive. Message thread. */
    bool isImporting (const juce::File& archive) const;
    /** Drops the imports still waiting and returns when the running ones have ended, so a host can
        take down what they use (the logger, the database) after it. Message thread. */
    void finishRunningImports();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

private:
    ServiceHost& host;
    std::set<juce::String> importing;
    juce::ListenerList<Listener> listeners;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    juce::ThreadPool pool;
};

/** One import on the controller's pool. */
class ImportJob : public juce::ThreadPoolJob
{
public:
    ImportJob (SoundbankDatabase& database, const juce::String& archivePath,
               std::function<void (SoundbankDatabase::ImportResult)> completion);

    JobStatus runJob() override;

private:
    SoundbankDatabase& database;
    juce::String archivePath;
    std::function<void (SoundbankDatabase::ImportResult)> completion;
};
