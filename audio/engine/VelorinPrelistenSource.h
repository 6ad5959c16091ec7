#pragma once

#include "audio/sources/MemoryAudioSource.h"

#include <functional>
#include <mutex>

class VelorinLibraryDatabase;

/**
    The audition path's sample player: a memory source that loads whole samples by their library
    address (or an absolute file path) and loops them unless their name marks a single shot.

    Loading runs on the loader thread, never on the audio or message thread; the buffer is swapped
    under the memory source's lock and the replaced one is deleted on the loading thread. The
    source deletes its last buffer itself when it is destroyed.
*/
class VelorinPrelistenSource : public kvoxControllableAudio::MemoryAudioSource
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VelorinPrelistenSource>;

    /** The database opens library addresses; without one only file paths load. */
    explicit VelorinPrelistenSource (VelorinLibraryDatabase* database);
    ~VelorinPrelistenSource() override;

    /** Loads the sample of the address in place of the current one. An empty address, or one
        that cannot be opened or decoded, leaves the source silent. Returns false when shouldStop
        ended the load early (the current sample then stays). Loader thread. */
    bool loadSample (const juce::String& address, const std::function<bool()>& shouldStop = nullptr);

    /** The address of the sample last asked for. Any thread but the audio thread. */
    juce::String getCurrentAddress() const;

    /** Forgets the database (before it goes away), waiting for a load that reads through it;
        later library addresses load nothing. Not the audio thread. */
    void detachDatabase();

private:
    std::mutex databaseLock; // held while a load reads through the database
    VelorinLibraryDatabase* database;
    mutable std::mutex addressLock;
    juce::String currentAddress;
};

/**
    The thread that loads samples into the audition source, "PrelistenLoader": postUrl hands it an
    address; a newer address replaces one it has not taken yet, so only the latest is loaded. After
    each load it calls the loaded callback with the address, on its own thread.

    It stops by its exit flag and a wake-up, and its destructor waits for it without a time limit
    (a load in progress stops at its next piece).
*/
class PrelistenLoaderThread : public juce::Thread
{
public:
    PrelistenLoaderThread (VelorinPrelistenSource::Ptr source, std::function<void (const juce::String&)> loaded);
    ~PrelistenLoaderThread() override;

    /** Asks for the address to be loaded. Any thread. */
    void postUrl (const juce::String& address);

    /** Asks the thread to end and waits for it. */
    void stop();

    void run() override;

private:
    juce::CriticalSection lock;
    juce::String pendingAddress;
    bool pending = false;
    const VelorinPrelistenSource::Ptr source;
    const std::function<void (const juce::String&)> loaded;
};
