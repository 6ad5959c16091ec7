#pragma once

#include "audio/engine/VelorinPrelistenSource.h"
#include "audio/sources/AudioSourceChain.h"
#include "audio/sources/CorvelAudioSource.h"
#include "audio/sources/DuctaraAudioSource.h"
#include "library/model/SoundbankSample.h"
#include "params/ParameterHandles.h"
#include "params/ShortcutValues.h"

#include <atomic>
#include <memory>
#include <mutex>

/**
    The audition path: the whole sample in memory, then the time-stretch stage, then pitch
    correction. With "syncToMaster" on, a looping sample with a tempo in its name is stretched to
    the master tempo and started in phase with the master beat whenever the mixer resynchronises it.

    Its own parameters, all transient: "syncToMaster", "enableCorvelOnPreListening" and "sampleUrl";
    the members' parameters are reachable by their own names.

    Threads: built, set up and destroyed on the message thread; samples load on the loader thread,
    which ends each load in onSampleLoaded; the mixer calls synchroniseToMaster and renders the
    chain on the audio thread (no lock beyond the stretch stage's short one, no allocation).
*/
class VelorinPrelistenChain : public kvoxControllableAudio::AudioSourceChain,
                              private kvoxControllableAPI::ParameterChangeListener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VelorinPrelistenChain>;

    /** The database opens library addresses (null: file paths only); the two flags are the
        preferences that set "syncToMaster" and "enableCorvelOnPreListening" at start. */
    VelorinPrelistenChain (VelorinLibraryDatabase* database, bool syncOnStart, bool correctionOnStart);
    ~VelorinPrelistenChain() override;

    /** Writes "syncToMaster" and asks for a resynchronisation. Message thread. */
    void setSyncToMaster (bool shouldSync);
    bool isSyncToMaster();
    bool isResyncPending() const noexcept { return resyncPending.load(); }

    /** Where the sample is played, 0 to 1 (0 without a sample). */
    float getPlayProgress();

    /** Stretches a looping sample with a tempo to the master tempo and moves it to the master
        beat position (wrapped into the sample); anything else plays unstretched from where it
        is. Resets the stretch engine and clears the request. Audio thread, before rendering. */
    void synchroniseToMaster (double masterBpm, double beatPosition);

    /** Asks the loader thread for the sample; only the latest request is loaded. Any thread. */
    void loadSampleAsync (const juce::String& address);

    /** The pitch-correction defaults of the library item at the address. */
    void applyCorvelDefaultsForUrl (const juce::String& address);

    /** The end of each load, on the loader thread: tempo, pitch correction on or off for the item,
        a resynchronisation when syncing, and "sampleUrl" (written on the message thread, like
        every text, so screens reading it never race the loader; at once when called there). */
    void onSampleLoaded (const juce::String& address);

    /** Forgets the library database (before it goes away), waiting for a load or look-up that
        uses it; library addresses then play silence. Message thread. */
    void detachDatabase();

    VelorinPrelistenSource* getPrelistenSource() const noexcept { return source.get(); }
    kvoxControllableAudio::DuctaraAudioSource* getDuctaraSource() const noexcept { return ductara.get(); }
    kvoxControllableAudio::CorvelAudioSource* getCorvelSource() const noexcept { return corvel.get(); }
    double getSampleTempo() const noexcept { return sampleTempo.load(); }

private:
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;
    SoundbankSample::Ptr findItem (const juce::String& address);

    std::mutex databaseLock; // held while the database is asked about an item
    VelorinLibraryDatabase* database;
    VelorinPrelistenSource::Ptr source;
    juce::ReferenceCountedObjectPtr<kvoxControllableAudio::DuctaraAudioSource> ductara;
    juce::ReferenceCountedObjectPtr<kvoxControllableAudio::CorvelAudioSource> corvel;

    kvoxControllableHandle::BoolParamDefHandle syncToMaster;
    kvoxControllableHandle::BoolParamDefHandle enableCorvel;
    kvoxControllableHandle::StringParamDefHandle sampleUrl;

    /** Lets a "sampleUrl" write posted by the loader find out whether the chain still exists. */
    std::shared_ptr<VelorinPrelistenChain*> lifetime { std::make_shared<VelorinPrelistenChain*> (this) };
    void publishSampleUrl (const juce::String& address);
    kvoxControllableAPI::ParameterPtr procMode;

    kvoxControllableLib::FloatShortcutValue stretchFactor { 1.0 };
    kvoxControllableLib::BoolShortcutValue syncShortcut;
    std::atomic<double> sampleTempo { 0.0 };
    std::atomic<bool> resyncPending { false };

    std::unique_ptr<PrelistenLoaderThread> loader;
};
