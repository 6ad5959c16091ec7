/*
 * Builds the whole audio engine, connects its parts and takes it down again in a fixed order.
 * Loops feed a mixer, the mixer feeds the master chain, and a sample rate converter on top of that
 * chain is the source handed to the outside. The dispatcher is the engine's controllable and knows
 * each loop as well as the edit loop index. Triggers enter through setLoopTrigger, which first
 * takes back what the master time stretch has read ahead and then sets the loop's trigger
 * parameter. Many of the other methods just forward to the master chain.
 */
#include "audio/engine/VelorinEngine.h"

#include "audio/engine/LoopBounce.h"
#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/SnapParameterFactory.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "audio/engine/VelorinLoopMixer.h"
#include "audio/engine/VelorinMasterChain.h"
#include "audio/engine/VelorinPrelistenChain.h"
#include "audio/sources/LevelStages.h"
#include "params/ParameterTypes.h"
#include "params/ParameterValues.h"
#include "params/XmlStateSerializer.h"
#include "settings/VelorinSettings.h"

namespace
{
constexpr int standaloneChannels = 2;
constexpr int pluginChannels = 32;

// One list shared by all engines in the process; it lives in a function so that it is created on
// first use.
juce::StringArray& loopKeyNames()
{
    static juce::StringArray names;
    return names;
}

void fillLoopKeyNames (int count)
{
    auto& names = loopKeyNames();

    // Only the first engine fills the list; a later one would otherwise append the names again and
    // shift nothing but the size.
    if (! names.isEmpty())
        return;

    const auto notes = juce::StringArray::fromTokens ("C,C#,D,D#,E,F,F#,G,G#,A,A#,B", ",", {});

    // The note repeats every 12 entries and the number rises with each round: index 0 is C1, 11 is
    // B1, 12 is C2 and 13 is C#2.
    for (int i = 0; i < count; ++i)
        names.add (notes[i % notes.size()] + juce::String (i / notes.size() + 1));
}

// "Off", then each major key with its relative minor.
const char* const targetKeyChoices[] = { "Off", "C/a", "C#/a#", "D/b", "D#/c", "E/c#", "F/d",
                                         "F#/d#", "G/e", "G#/f", "A/f#", "A#/g", "B/g#" };
} // namespace

VelorinEngine::VelorinEngine (VelorinLibraryDatabase* libraryDatabase, bool standaloneBuild)
    : database (libraryDatabase), standalone (standaloneBuild)
{
    // The preferences live as long as an engine uses them; the audio thread reads the stored value.
    settings = VelorinSettings::retainInstance();

    // Stays null without settings, a case isMultiOutputEnabled has to handle.
    if (settings != nullptr)
        realtimeStretchingStored = settings->enableMasterRealtimeStretching.storedValue;

    // The audition starts synced and pitch-corrected as the preferences say.
    prelistenChain = new VelorinPrelistenChain (database,
                                                settings != nullptr && settings->enablePrelistenSyncOnStartup.get(),
                                                settings != nullptr && settings->enablePrelistenCorvelSyncOnStartup.get());

    sampleManager = std::make_unique<VelorinSampleManager> (database);
    finishedBounceCopies = std::make_unique<BounceCopyRelease>();

    targetKey = std::make_unique<kvoxControllableHandle::StringParamDefHandle> (
        kvoxControllableLib::sharedStringType->createParameter ("targetKey"));

    for (auto* choice : targetKeyChoices)
        targetKey->choices.add (choice);

    targetKey->defaultValue.set (targetKeyChoices[0]);

    // The mixer comes before the master chain, which takes it as its input. The master tempo
    // exists only once the chain is built, so it is passed back to the mixer afterwards.
    loopMixer = new VelorinLoopMixer (*this);
    dispatcher = new VelorinEngineDispatcher (*this);

    masterChain = new VelorinMasterChain (*this, loopMixer.get());
    loopMixer->setMasterTempoParameter (masterChain->getMasterBpmParameter());

    for (int i = 0; i < numLoops; ++i)
    {
        // Loops and trigger values are added in the same pass, so one index addresses both lists.
        // setLoopTrigger relies on this.
        auto* loop = loops.add (new VelorinLoop (this, loopMemorySamples));
        dispatcher->addLoop (loop->getControllable());
        triggerValues.push_back (std::make_unique<kvoxControllableLib::BoolShortcutValue> (
            loop->getTriggerParameter()->getValue()));
    }

    // The mixer asks for each loop's index on the audio thread: find them all now.
    for (auto* loop : loops)
        loop->getLoopIndex();

    {
        kvoxControllableToolbox::XmlStateSerializer serializer;
        serializer.addControllable (loops.getFirst()->getControllable(), {});
        serializer.writeState();
        // Taken from the first loop while it is still as constructed. The XML is copied because
        // the serializer ends with this block.
        defaultLoopState = std::make_unique<juce::XmlElement> (serializer.getStateXml());
    }

    // The converter pulls from the master chain, so the chain must be complete here, and the
    // destructor drops the converter before the chain.
    outputConverter = std::make_unique<kvoxControllableAudio::SampleRateConverter> (
        masterChain.get(), internalSampleRate, standalone ? standaloneChannels : pluginChannels);

    fillLoopKeyNames (numLoops);
}

VelorinEngine::~VelorinEngine()
{
    // These values are attached to the loops' trigger parameters and therefore go before the
    // loops.
    triggerValues.clear();
    dispatcher = nullptr;
    loopMixer->releaseResources();
    outputConverter.reset();

    // No job may run on a loop being released; the samples the loops let go of are then freed
    // (and renders saved) by the preparation thread's own clean-up.
    sampleManager->stopThreads();

    // Queued jobs hold sample sources, whose destruction needs their loop's parameters.
    if (auto* preparation = sampleManager->getPreparationThread())
        preparation->releaseQueuedJobs();

    // The chain goes before the loops, and the mixer it was built on is let go further down, after
    // the loops have been cleared.
    masterChain = nullptr;
    abandonedBounceCopies.clear();
    finishedBounceCopies->releaseAll();
    loops.clear();
    sampleManager = nullptr;
    targetKey.reset();
    defaultLoopState.reset();
    loopMixer = nullptr;

    // Stops the audition's loader thread (a load in progress ends at its next piece).
    prelistenChain = nullptr;

    // Balances retainInstance in the constructor, and comes last because the parts released above
    // were set up while the settings were held.
    if (settings != nullptr)
        VelorinSettings::releaseInstance();
}

juce::AudioSource* VelorinEngine::getAudioSource()
{
    return outputConverter.get();
}

kvoxControllableAPI::Controllable* VelorinEngine::getControllable()
{
    return dispatcher.get();
}

void VelorinEngine::detachDatabase()
{
    // The engine, the sample manager and the audition each received the database pointer at
    // construction, so each must drop it; one left out would go on using it.
    database = nullptr;

    if (sampleManager != nullptr)
        sampleManager->detachDatabase();

    if (prelistenChain != nullptr)
        prelistenChain->detachDatabase();
}

juce::ReferenceCountedObjectPtr<VelorinPrelistenChain> VelorinEngine::getPrelistenChain() const
{
    return prelistenChain;
}

kvoxControllableAPI::Controllable* VelorinEngine::getPrelistenControllable() const
{
    return prelistenChain != nullptr ? prelistenChain->getControllable() : nullptr;
}

juce::String VelorinEngine::getLoopKeyName (int index)
{
    const auto& names = loopKeyNames();
    // An index out of range gives an empty string, as does any index before the first engine has
    // filled the list.
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
}

bool VelorinEngine::loopHasContent (int index) const
{
    // An index outside the array yields null here, not an error, so callers may pass an unchecked
    // index.
    auto* loop = loops[index].get();
    return loop != nullptr && loop->getSampleLength() > 0;
}

int VelorinEngine::getNumLoopsWithSample() const
{
    int count = 0;

    // Counts by file name, whereas loopHasContent goes by sample length, so the two need not agree
    // for a loop that has a name but no audio.
    for (auto* loop : loops)
        if (loop->getSampleFileName().isNotEmpty())
            ++count;

    return count;
}

VelorinLoop* VelorinEngine::getEditLoop() const
{
    // Null when the edit loop index does not point at an existing loop.
    return loops[dispatcher->getEditLoopIndex()].get();
}

kvoxControllableAPI::Parameter* VelorinEngine::getEditLoopIndexParameter() const
{
    return dispatcher->getEditLoopIndexParameter();
}

kvoxControllableHandle::StringParameterHandle VelorinEngine::getLoopFileNameParameter (int index) const
{
    auto* loop = loops[index].get();
    // For an index without a loop the handle is built on a null parameter.
    return kvoxControllableHandle::StringParameterHandle (loop != nullptr ? loop->getSampleFileNameParameter() : nullptr);
}

bool VelorinEngine::isMultiOutputEnabled() const noexcept
{
    if (standalone)
        return false;

    // The outputs are separate only while realtime stretching of the master is off. Without
    // settings the answer is false, and the value is read anew on each call, so a changed
    // preference shows at once.
    return realtimeStretchingStored != nullptr && ! kvoxControllableLib::loadDatum (*realtimeStretchingStored);
}

juce::String VelorinEngine::takePendingDragFile()
{
    // Reading and clearing happen under one lock, so a file name is handed out once; a second
    // caller gets an empty string.
    const juce::ScopedLock guard (dragFileLock);
    auto file = pendingDragFile;
    pendingDragFile.clear();
    return file;
}

//==============================================================================
void VelorinEngine::setLoopTrigger (int index, bool state, float velocity)
{
    // Also covers getUnchecked below, since there is one trigger value for each loop.
    if (! juce::isPositiveAndBelow (index, (int) triggerValues.size()))
        return;

    auto& trigger = *triggerValues[(size_t) index];

    // A repeated start or release ends here, so a second start while the trigger is on neither
    // restarts the loop nor changes its velocity.
    if (trigger.get() == state)
        return;

    auto* loop = loops.getUnchecked (index).get();
    // Comes before the state change, so the read-ahead is taken back while the loop's trigger
    // still has its old value.
    resynchroniseLoops (loop);

    // Pitch correction starts afresh with a start and lets the released note ring out.
    if (state)
    {
        loop->restartProcessing();
        loop->setVelocity ((double) velocity);
    }
    else
    {
        loop->markReleased();
    }

    // Set last, so whoever reacts to the trigger finds the new velocity or the release mark
    // already in place.
    trigger.set (state);
}

int VelorinEngine::resynchroniseLoops (VelorinLoop* triggered)
{
    // The stretcher has consumed input that will not be heard now that it is flushed. With a
    // read-ahead of 512, each other loop is rewound by 512 to play that stretch again.
    const int readAhead = masterChain->flushTimeStretchReadAhead();

    if (readAhead > 0)
        for (auto* loop : loops)
            if (loop != triggered)
                loop->rewind (readAhead);

    // The triggered loop is about to change state, so it is not rewound but told how much to
    // discard, even when that is 0. With null, all loops are rewound and none discards.
    if (triggered != nullptr)
        triggered->discardMemory (readAhead);

    return readAhead;
}

void VelorinEngine::applyPendingTriggers()
{
    for (auto* loop : loops)
    {
        // The claim precedes the same loop's trigger, so anything the trigger does to the queue
        // comes after it. A loop without a queue still gets its pending trigger applied.
        if (auto* loopQueue = loop->getEventQueue())
            loopQueue->claimRenderThread();

        loop->applyPendingTrigger();
    }
}

//==============================================================================
kvoxControllableAPI::Parameter* VelorinEngine::getMasterBpmParameter() const { return masterChain->getMasterBpmParameter(); }
// The forwarding methods from here on use the master chain without a null check, so they may be
// called only between its creation in the constructor and its release in the destructor.
kvoxControllableAPI::Parameter* VelorinEngine::getOutputBpmParameter() const { return masterChain->getOutputBpmParameter(); }
void VelorinEngine::resetTempo() { masterChain->resetTempo(); }
TriggerSyncMasterSource* VelorinEngine::getTriggerSyncSource() const { return masterChain->getTriggerSyncSource(); }

kvoxControllableAPI::Parameter* VelorinEngine::getTriggerSyncSnapModeParameter() const
{
    return masterChain->getTriggerSyncSnapModeParameter();
}

kvoxControllableAPI::Parameter* VelorinEngine::getTriggerSyncSnapTimesParameter() const
{
    return masterChain->getTriggerSyncSnapTimesParameter();
}

int VelorinEngine::getMasterReadAhead() const { return masterChain->getReadAhead(); }
int VelorinEngine::getMasterStretchLatency() const { return masterChain->getTimeStretchLatency(); }
double VelorinEngine::getMasterTime() const { return masterChain->getTimeline()->getCurrentTime(); }
// Reports the time stored in the sync event and calculates nothing. After a grid restart it reads
// 0 until the event has been performed or moved.
double VelorinEngine::getNextTriggerSyncTime() const { return masterChain->getTriggerSyncSource()->getSyncEventTime(); }
