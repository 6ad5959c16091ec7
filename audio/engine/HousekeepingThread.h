#pragma once

#include "params/ControllableAPI.h"

#include <juce_core/juce_core.h>

#include <atomic>

class SamplePoolManager;
class VelorinSettings;

/**
    Keeps the render cache below "renderCacheMaxSizeGb" and the disk above "renderCacheMinAvailableGb"
    of free space by deleting the least recently used cache files (oldest modification time first).

    At start it removes the files of the earlier cache naming; then it examines the folder one
    second after start, every 300 seconds after that, and one second after any change of the three
    preferences. It only lists and decides: the deletions run as jobs at the front of the
    preparation queue. A change of "renderCacheDirectoryName" empties the previous folder of its
    cache files (and removes it when nothing else is left).

    Threads: its own thread, background priority; the preference listener runs on the message
    thread. stop() sets the exit flag, wakes the thread and waits.
*/
class HousekeepingThread : public juce::Thread, public kvoxControllableAPI::ParameterChangeListener
{
public:
    explicit HousekeepingThread (SamplePoolManager* pool);

    /** Stops the thread and removes the preference listeners. */
    ~HousekeepingThread() override;

    void run() override;

    /** Message thread: marks the settings changed; a new cache folder empties the old one. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** Reads the limits, lists the cache files and queues the deletions that bring the cache
        within them; returns the number queued. Any thread (the thread itself calls it). */
    int examineCache();

    /** examineCache with the given limits instead of the preferences'. */
    int examineCache (juce::uint64 maxSizeBytes, juce::int64 minFreeBytes);

    /** Asks the thread to exit, wakes it and waits until it has ended. */
    void stop();

    /** Turns between two examinations without a settings change. */
    static constexpr int turnsPerExamination = 300;

private:
    static constexpr int turnMs = 1000;

    SamplePoolManager* const pool;
    VelorinSettings* const settings;
    juce::String folderName;
    std::atomic<bool> settingsChanged { false };

    JUCE_DECLARE_NON_COPYABLE (HousekeepingThread)
};
