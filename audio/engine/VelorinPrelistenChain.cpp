/*
 * Wires a memory sample source, a time-stretch stage and a pitch-correction stage into one
 * playback chain and keeps their settings in step with the loaded sample. A request goes to the
 * loader thread, which fills the source and then calls onSampleLoaded; that stores the tempo,
 * switches the correction and, when syncing, raises resyncPending. synchroniseToMaster turns the
 * stored tempo into a stretch factor and a read position and lowers the flag. Tempo and flag are
 * atomics because they cross threads, while the database pointer has its own lock.
 */
#include "audio/engine/VelorinPrelistenChain.h"

#include "audio/engine/CorvelDefaults.h"
#include "audio/engine/LoopTempo.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "params/ParameterTypes.h"

#include <cmath>

namespace
{
constexpr double prelistenSampleRate = 44100.0;

// Writes nothing when the controllable or the parameter looked up is null, so a misspelt name goes
// unnoticed.
void setFloat (kvoxControllableAPI::Controllable* controllable, const char* name, double value)
{
    if (auto* parameter = controllable != nullptr ? controllable->getParameter (name) : nullptr)
        parameter->getValue()->setFloat (value);
}
} // namespace

VelorinPrelistenChain::VelorinPrelistenChain (VelorinLibraryDatabase* databaseToUse, bool syncOnStart, bool correctionOnStart)
    : AudioSourceChain (new kvoxControllableLib::ForwardToFirstStrategy()),
      database (databaseToUse),
      source (new VelorinPrelistenSource (databaseToUse)),
      ductara (new kvoxControllableAudio::DuctaraAudioSource (true)),
      syncToMaster (kvoxControllableLib::sharedBoolType->createParameter ("syncToMaster")),
      enableCorvel (kvoxControllableLib::sharedBoolType->createParameter ("enableCorvelOnPreListening")),
      sampleUrl (kvoxControllableLib::sharedStringType->createParameter ("sampleUrl"))
{
    // The values are set before the listener is added: parameterChanged uses corvel, which is
    // created further down.
    syncToMaster.defaultValue.set (syncOnStart);
    syncToMaster.value.set (syncOnStart);
    enableCorvel.defaultValue.set (correctionOnStart);
    enableCorvel.value.set (correctionOnStart);
    enableCorvel.def->addListener (this, false);

    dispatcher->addParameter (syncToMaster.def, true);
    dispatcher->addParameter (enableCorvel.def, true);
    dispatcher->addParameter (sampleUrl.def, true);

    setRootSource (source.get(), false);
    addProvider (ductara.get());

    // From here on, writing stretchFactor writes the stretch stage's own parameter, and
    // syncShortcut reads "syncToMaster" without a look-up by name.
    stretchFactor.attachTo (ductara->getParameter ("stretchFactor")->getValue());
    syncShortcut.attachTo (syncToMaster.def->getValue());

    procMode = ductara->getParameter ("ductaraProcMode");
    if (procMode != nullptr)
        procMode->addListener (this, true);

    corvel = new kvoxControllableAudio::CorvelAudioSource();
    addProvider (corvel.get());

    setFloat (corvel.get(), "corvel.sensitivityFactor", 0.5);
    setFloat (corvel.get(), "corvel.transientFactor", 1.0);
    setFloat (corvel.get(), "corvel.smoothingFactor", 46.0);
    setFloat (corvel.get(), "corvel.pitchCorrectFactor", 0.0);
    if (auto* enabled = corvel->getParameter ("corvel.isEnabled"))
        enabled->getValue()->setBool (correctionOnStart);

    // Created last because its callback, onSampleLoaded, uses the source, the correction stage and
    // the parameters from the loader thread.
    loader = std::make_unique<PrelistenLoaderThread> (source, [this] (const juce::String& address) { onSampleLoaded (address); });
    loader->startThread();
}

VelorinPrelistenChain::~VelorinPrelistenChain()
{
    // Each listener is removed with the same flag it was added with.
    if (procMode != nullptr)
        procMode->removeListener (this, true);
    enableCorvel.def->removeListener (this, false);

    // Waits for a load in progress to stop at its next piece: the loader calls back into us.
    loader.reset();
}

void VelorinPrelistenChain::setSyncToMaster (bool shouldSync)
{
    syncToMaster.def->getValue()->setBool (shouldSync);
    // Raised even when the value did not change, so calling this again with the same setting still
    // realigns the sample.
    resyncPending = true;
}

bool VelorinPrelistenChain::isSyncToMaster()
{
    return syncShortcut.get();
}

float VelorinPrelistenChain::getPlayProgress()
{
    const auto total = source->getTotalLength();
    if (total <= 0)
        return 0.0f;

    // The read position is clamped to the length, so the result stays within 0 to 1 even when the
    // position lies outside the sample.
    const auto position = juce::jlimit ((juce::int64) 0, total, source->getNextReadPosition());
    return (float) ((double) position / (double) total);
}

void VelorinPrelistenChain::synchroniseToMaster (double masterBpm, double beatPosition)
{
    const auto length = (double) source->getTotalLength();
    const double tempo = sampleTempo.load();

    // A zero tempo, master tempo or length is excluded here because each would end up as a divisor
    // below.
    if (tempo != 0.0 && masterBpm != 0.0 && length != 0.0 && source->isLooping() && syncShortcut.get())
    {
        // The factor scales duration: a 120 BPM sample under a 100 BPM master gets 1.2 and lasts
        // 1.2 times as long.
        stretchFactor.set (tempo / masterBpm);

        // The sample's length in beats at its own tempo; the master position wraps into it.
        const double beats = length * tempo / prelistenSampleRate / 60.0;
        // For example, 176400 samples at 120 BPM last 4 seconds, or 8 beats. Master beat 10 wraps
        // to beat 2, a quarter of the way in, so reading resumes at sample 44100. Negative beat
        // positions count as 0.
        const double position = std::fmod (juce::jmax (0.0, beatPosition), beats);
        source->setNextReadPosition ((juce::int64) std::llround (position / beats * length));
    }
    else
    {
        // Removes the stretch left by an earlier synchronised sample; the read position is not
        // touched.
        stretchFactor.set (1.0);
    }

    resyncPending = false;
    ductara->resetEngine();
}

void VelorinPrelistenChain::loadSampleAsync (const juce::String& address)
{
    loader->postUrl (address);
}

SoundbankSample::Ptr VelorinPrelistenChain::findItem (const juce::String& address)
{
    // Held for the whole look-up, so detachDatabase cannot clear the pointer between the null test
    // and the call.
    const std::lock_guard<std::mutex> guard (databaseLock);
    return database != nullptr ? database->createSampleForUrl (address) : SoundbankSample::Ptr();
}

void VelorinPrelistenChain::applyCorvelDefaultsForUrl (const juce::String& address)
{
    if (const auto item = findItem (address))
        applyCorvelDefaultsForItem (item.get(), corvel.get());
}

void VelorinPrelistenChain::detachDatabase()
{
    // The two locks are taken one after the other, never nested: the first call waits for a decode
    // in progress, the second for a look-up in findItem.
    source->detachDatabase();
    const std::lock_guard<std::mutex> guard (databaseLock);
    database = nullptr;
}

void VelorinPrelistenChain::onSampleLoaded (const juce::String& address)
{
    // Stored before the resynchronisation is requested below, so that synchroniseToMaster works
    // with the new sample's tempo.
    sampleTempo = parseTempoFromFileName (address);
    publishSampleUrl (address);

    // An empty address has no item to look up: the correction stage keeps its last settings and no
    // resynchronisation is requested.
    if (address.isEmpty())
        return;

    const auto item = findItem (address);
    // Rhythmic items play uncorrected even with the preference on; the preference itself is not
    // changed, so the next melodic item is corrected again.
    const bool correct = ! isRhythmicItem (item.get()) && enableCorvel.def->getValue()->getBool();

    if (auto* enabled = corvel->getParameter ("corvel.isEnabled"))
        enabled->getValue()->setBool (correct);

    applyCorvelDefaultsForItem (item.get(), corvel.get());

    if (syncShortcut.get())
        resyncPending = true;
}

void VelorinPrelistenChain::publishSampleUrl (const juce::String& address)
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();

    // Without a message manager there is no queue to post to, so the value is written directly.
    if (messages == nullptr || messages->isThisTheMessageThread())
    {
        sampleUrl.def->getValue()->setString (address);
        return;
    }

    // The chain is destroyed on the message thread, so the check and the write cannot race it.
    std::weak_ptr<VelorinPrelistenChain*> chain = lifetime;
    juce::MessageManager::callAsync ([chain, address]
    {
        if (const auto alive = chain.lock())
            (*alive)->sampleUrl.def->getValue()->setString (address);
    });
}

void VelorinPrelistenChain::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    if (parameter == procMode)
    {
        // Only raises the flag; the engine is reset later, in synchroniseToMaster.
        resyncPending = true;
        return;
    }

    if (parameter.get() == enableCorvel.def)
        if (auto* enabled = corvel->getParameter ("corvel.isEnabled"))
            enabled->getValue()->setBool (enableCorvel.def->getValue()->getBool());
}
