/*
 * Loads whole samples into a memory source on a background thread that keeps a single pending
 * request. postUrl stores the address and wakes run, which takes it, has loadSample decode it and
 * swap the buffer, and then calls the loaded callback. One lock guards the database during a
 * decode, another the current address, and a third the pending request.
 */
#include "audio/engine/VelorinPrelistenSource.h"

#include "audio/engine/OneShotSampleName.h"
#include "audio/engine/SamplePreparationJobs.h"

VelorinPrelistenSource::VelorinPrelistenSource (VelorinLibraryDatabase* databaseToUse)
    : database (databaseToUse)
{
}

VelorinPrelistenSource::~VelorinPrelistenSource()
{
    setBuffer (nullptr, true);
}

juce::String VelorinPrelistenSource::getCurrentAddress() const
{
    const std::lock_guard<std::mutex> guard (addressLock);
    return currentAddress;
}

void VelorinPrelistenSource::detachDatabase()
{
    // loadSample holds this lock for the whole decode, so this call can block for as long as that
    // takes.
    const std::lock_guard<std::mutex> guard (databaseLock);
    database = nullptr;
}

bool VelorinPrelistenSource::loadSample (const juce::String& address, const std::function<bool()>& shouldStop)
{
    {
        const std::lock_guard<std::mutex> guard (addressLock);
        currentAddress = address;
    }

    std::unique_ptr<juce::AudioBuffer<float>> decoded;
    // Starts as a failure, so an empty address skips decoding and still ends in the null buffer
    // below.
    int result = 1;

    if (address.isNotEmpty())
    {
        const std::lock_guard<std::mutex> guard (databaseLock);
        result = LoadFromFileJob::decode (address, database, decoded, shouldStop);
    }

    // Leaves before setBuffer, which keeps the current sample, although currentAddress already
    // names the new one.
    if (result == 5)
        return false;

    // Whatever could not be read plays silence, never the sample the address no longer names.
    setBuffer (result == 0 ? decoded.release() : nullptr, true);

    if (auto* looping = getParameter ("sourceLooping"))
        looping->getValue()->setBool (! isOneShotSampleFileName (address));

    return true;
}

//==============================================================================
PrelistenLoaderThread::PrelistenLoaderThread (VelorinPrelistenSource::Ptr sourceToLoad,
                                              std::function<void (const juce::String&)> loadedCallback)
    : juce::Thread ("PrelistenLoader"), source (std::move (sourceToLoad)), loaded (std::move (loadedCallback))
{
}

PrelistenLoaderThread::~PrelistenLoaderThread()
{
    stop();
}

void PrelistenLoaderThread::postUrl (const juce::String& address)
{
    {
        const juce::ScopedLock guard (lock);
        pendingAddress = address;
        // A separate flag, because an empty address is a valid request that silences the source.
        pending = true;
    }
    notify();
}

void PrelistenLoaderThread::stop()
{
    // The flag is set before the wake-up, so the woken thread finds it when it tests its loop
    // condition.
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
}

void PrelistenLoaderThread::run()
{
    while (! threadShouldExit())
    {
        juce::String address;
        bool taken = false;
        {
            const juce::ScopedLock guard (lock);
            if (pending)
            {
                // Taking the request empties the slot: if B and C are posted while A loads, only C
                // follows.
                address = pendingAddress;
                pendingAddress.clear();
                pending = false;
                taken = true;
            }
        }

        if (! taken)
        {
            // A notify sent between the check above and this wait is not lost, as the thread's
            // event stays signalled. A timeout merely checks again.
            wait (60000);
            continue;
        }

        // A load that was stopped ends the thread without calling the callback.
        if (! source->loadSample (address, [this] { return threadShouldExit(); }))
            return;

        if (loaded)
            loaded (address);
    }
}
