#include "audio/engine/VelorinSampleAudioSource.h"

#include "audio/engine/OneShotSampleName.h"
#include "audio/engine/SampleCacheFiles.h"
#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/SamplePreparationJobs.h"
#include "audio/engine/VelorinLoop.h"
#include "audio/engine/VelorinLoopPreRender.h"

#include "params/ParameterTypes.h"
#include "params/ParameterValues.h"

#include <array>
#include <cmath>
#include <utility>

namespace
{
constexpr int pitchSpeedMode = 3;
constexpr int semitoneRange = 12;

bool readStored (const bool* stored) noexcept
{
    return stored != nullptr && kvoxControllableLib::loadDatum (*stored);
}

int readStored (const int* stored) noexcept
{
    return stored != nullptr ? kvoxControllableLib::loadDatum (*stored) : 0;
}

kvoxControllableAPI::ParameterPtr ownTempo (const char* name)
{
    kvoxControllableHandle::FloatParamDefHandle tempo (name);
    tempo.value.set (0.0);
    return tempo.def;
}

double currentFloat (const kvoxControllableAPI::ParameterPtr& p)
{
    return p != nullptr && p->getValue() != nullptr ? p->getValue()->getFloat() : 0.0;
}
} // namespace

std::array<kvoxControllableAPI::Parameter*, 7> VelorinSampleAudioSource::messageThreadParameters() const
{
    return { relativeBpm.def, pitchXyMode.get(), formantXyMode.get(), masterTempo.get(), outputTempo.get(), sourceBpm.def,
             procMode.get() };
}

VelorinSampleAudioSource::VelorinSampleAudioSource (VelorinLoop* owningLoop, VelorinSampleManager* manager,
                                                    kvoxControllableAPI::ParameterPtr masterTempoParameter,
                                                    kvoxControllableAPI::ParameterPtr outputTempoParameter,
                                                    VelorinLoopPreRenderChain* chain)
    : loop (owningLoop),
      reverse (kvoxControllableLib::sharedBoolType->createParameter ("reverse")),
      globalReverse (kvoxControllableLib::sharedBoolType->createParameter ("globalReverse")),
      masterTempo (masterTempoParameter != nullptr ? masterTempoParameter : ownTempo ("masterBpm")),
      outputTempo (outputTempoParameter != nullptr ? outputTempoParameter : ownTempo ("outputBpm")),
      loading (kvoxControllableLib::sharedBoolType->createParameter ("loading")),
      fileName (kvoxControllableLib::sharedStringType->createParameter ("fileName")),
      sampleManager (manager),
      preRenderChain (chain)
{
    jassert (chain != nullptr);

    stretchFactor = preRenderChain->getStretchFactorParameter();
    pitchFactor = preRenderChain->getPitchFactorParameter();
    pitchXyMode = preRenderChain->getPitchXyModeParameter();
    pitchFine = preRenderChain->getPitchFineParameter();
    formantXyMode = preRenderChain->getFormantXyModeParameter();
    adjusting = preRenderChain->getAdjustingParameter();
    rendering = preRenderChain->getRenderingParameter();
    renderingValue.attachTo (rendering->getValue());
    adjustingValue.attachTo (adjusting->getValue());
    stretchValue.attachTo (stretchFactor->getValue());
    procMode = preRenderChain->getDuctaraSource()->getParameter ("ductaraProcMode");

    preRenderChain->setMasterTempoParameter (masterTempo.get());

    if (loop == nullptr)
        preRenderChain->setParameterSource (this);

    adjustStamp = juce::Time::getMillisecondCounter();
    preRenderJob = new VelorinLoopPreRenderJob (this, preRenderChain.get());

    registerParameters();

    replaceEvent = new ReplaceSampleEvent (this, loop, sampleManager != nullptr ? sampleManager->getPreparationThread() : nullptr);

    // Pitch and formant slices are rendered in: a new slice value or grid asks for a new render.
    for (auto* sequencer : preRenderChain->getSliceSequencers())
        for (auto* p : { sequencer->getSlicesParameter(), sequencer->getSnapModeParameter() })
            renderSliceSettings.add (p);

    for (auto* p : renderSliceSettings)
        p->addListener (this, true);

    fileName.def->addListener (this, true);
    stretchFactor->addListener (this, true);
    adjusting->addListener (this, true);

    for (auto* p : messageThreadParameters())
        p->addListener (this, false);

    startTimer (timerIntervalMs);
}

VelorinSampleAudioSource::~VelorinSampleAudioSource()
{
    stopTimer();

    for (auto* p : renderSliceSettings)
        p->removeListener (this, true);

    fileName.def->removeListener (this, true);
    stretchFactor->removeListener (this, true);
    adjusting->removeListener (this, true);

    for (auto* p : messageThreadParameters())
        p->removeListener (this, false);

    if (resamplingMode != nullptr)
        resamplingMode->removeListener (this, false);

    {
        const juce::ScopedLock sl (bufferLock);
        buffer = nullptr; // the buffers belong to the prepared sample
    }

    // The loop's event queue may hold the event longer than this source lives.
    replaceEvent->detachFromSource();
    replaceEvent = nullptr;
    preRenderJob = nullptr;
    preRenderChain = nullptr;

    // A render goes the usual way: to the disk cache when this was its last reference.
    releaseOffRenderThread (std::exchange (currentSample, nullptr));

    if (auto* parked = unretired.exchange (nullptr))
        parked->decReferenceCount();
}

void VelorinSampleAudioSource::registerParameters()
{
    reverse.value.set (false);
    addParameter (reverse.def, true);
    globalReverse.defaultValue.set (false);
    addParameter (globalReverse.def, false);
    sourceBpm.defaultValue.set (0.0);
    addParameter (sourceBpm.def, false);

    relativeBpm.def->setValueConverter (new RelativeBpmConverter (outputTempo.get()));

    for (double choice : { 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 1.0, 1.5, 2.0, 3.0, 4.0 })
        relativeBpm.choices.add (choice);

    relativeBpm.defaultValue.set (1.0);
    relativeBpm.minimum.set (0.25);
    relativeBpm.maximum.set (4.0);
    addParameter (relativeBpm.def, false);

    loading.value.set (false);
    addParameter (loading.def, true);

    addParameter (static_cast<kvoxControllableAPI::ParameterDef*> (stretchFactor.get()), true);
    addParameter (static_cast<kvoxControllableAPI::ParameterDef*> (pitchFactor.get()), true);

    {
        kvoxControllableHandle::FloatParamDefHandle semitones (static_cast<kvoxControllableAPI::ParameterDef*> (pitchXyMode.get()));

        for (int step = -semitoneRange; step <= semitoneRange; ++step)
            semitones.choices.add ((double) step);

        semitones.value.set (0.0);
    }

    addParameter (static_cast<kvoxControllableAPI::ParameterDef*> (pitchXyMode.get()), false);
    addParameter (static_cast<kvoxControllableAPI::ParameterDef*> (pitchFine.get()), false);
    addParameter (static_cast<kvoxControllableAPI::ParameterDef*> (formantXyMode.get()), false);
    addParameter (static_cast<kvoxControllableAPI::ParameterDef*> (adjusting.get()), true);
    addParameter (static_cast<kvoxControllableAPI::ParameterDef*> (rendering.get()), true);
    addParameter (fileName.def, false);
}

VelorinLoopPreRenderJob* VelorinSampleAudioSource::getPreRenderJob() const noexcept
{
    return preRenderJob.get();
}

//==============================================================================
juce::AudioBuffer<float>* VelorinSampleAudioSource::chooseBufferLocked() const noexcept
{
    if (currentSample == nullptr)
        return nullptr;

    const bool reversed = readStored (reverse.storedValue) != readStored (globalReverse.storedValue);
    auto& chosen = reversed ? currentSample->getReversedBuffer() : currentSample->getForwardBuffer();
    return const_cast<juce::AudioBuffer<float>*> (&chosen); // played, never written
}

void VelorinSampleAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    {
        const juce::ScopedLock sl (bufferLock);

        // Without a prepared sample a buffer given to setBuffer plays as in any memory source.
        if (currentSample != nullptr)
            buffer = chooseBufferLocked();

        renderLocked (info);
    }

    nextReadPosition.def->informListeners (0, false);
}

void VelorinSampleAudioSource::setBuffer (juce::AudioBuffer<float>* newBuffer, bool deleteOld)
{
    PreparedSample* dropped = nullptr;

    {
        // The base class replaces (and may delete) what it finds in buffer: the given one, never a
        // prepared sample's.
        const juce::ScopedLock sl (bufferLock);
        dropped = std::exchange (currentSample, nullptr);
        buffer = std::exchange (givenBuffer, newBuffer);
    }

    MemoryAudioSource::setBuffer (newBuffer, deleteOld);
    releaseOffRenderThread (dropped);
}

void VelorinSampleAudioSource::swapInSample (PreparedSample* incoming) noexcept
{
    {
        const juce::ScopedLock sl (bufferLock);
        const int oldLength = readStored (totalLength.storedValue);
        const int position = readStored (nextReadPosition.storedValue);
        const int newLength = incoming != nullptr ? incoming->getForwardBuffer().getNumSamples() : 0;

        // The play position keeps its place relative to the loop's length.
        const int newPosition = oldLength == 0 ? 0
                                               : (int) std::nearbyint ((double) newLength * ((double) position / (double) oldLength));

        auto* old = currentSample;
        currentSample = incoming;
        buffer = chooseBufferLocked();

        if (auto* stored = nextReadPosition.storedValue)
            kvoxControllableLib::storeDatum (*stored, newPosition);

        if (auto* stored = totalLength.storedValue)
            kvoxControllableLib::storeDatum (*stored, newLength);

        releaseOffRenderThread (old);
    }

    nextReadPosition.def->informListeners (0, false);
    totalLength.def->informListeners (0, false);
}

void VelorinSampleAudioSource::releaseOffRenderThread (PreparedSample* sample) noexcept
{
    auto* thread = sampleManager != nullptr ? sampleManager->getPreparationThread() : nullptr;

    if (thread == nullptr)
    {
        // Without a preparation thread nothing is prepared or played in real time.
        if (sample != nullptr)
            sample->decReferenceCount();

        return;
    }

    // Moves the reference of raw into the retire queue; false (reference kept) when it is full.
    auto retire = [thread] (PreparedSample* raw) noexcept {
        PreparedSample::Ptr held (raw);
        raw->decReferenceCount(); // never the last: held has one

        if (thread->retireSample (held))
            return true;

        held->incReferenceCount(); // raw keeps its reference
        return false;
    };

    // One sample waits here for the next release; a queue stuck full or busy twice in a row is
    // the only way to a free on this thread. Swaps and deliveries may meet here: exchanges only.
    auto park = [this] (PreparedSample* raw) noexcept {
        if (auto* previous = unretired.exchange (raw))
            previous->decReferenceCount();
    };

    if (auto* waiting = unretired.exchange (nullptr))
        if (! retire (waiting))
            park (waiting);

    if (sample != nullptr && ! retire (sample))
        park (sample);
}

PreparedSample::Ptr VelorinSampleAudioSource::getCurrentSample()
{
    const juce::ScopedLock sl (bufferLock);
    return currentSample;
}

//==============================================================================
void VelorinSampleAudioSource::setAdjusting()
{
    if (adjusting != nullptr && adjusting->getValue() != nullptr)
        adjusting->getValue()->setBool (true);

    // A repeated "true" leaves the value unchanged, and with it the listeners: restart the wait.
    adjustStamp = juce::Time::getMillisecondCounter();
}

double VelorinSampleAudioSource::getMasterTempo() const
{
    return currentFloat (masterTempo);
}

bool VelorinSampleAudioSource::isPitchSpeedMode()
{
    return resamplingMode != nullptr && resamplingMode->getValue() != nullptr
           && resamplingMode->getValue()->getInt() == pitchSpeedMode;
}

double VelorinSampleAudioSource::computeStretchFactor()
{
    const double s = sourceBpm.get(), m = getMasterTempo(), r = relativeBpm.get();
    return s > 0.0 && m > 0.0 && r > 0.0 ? s / m / r : 1.0;
}

void VelorinSampleAudioSource::updateStretchFactor()
{
    const double factor = isPitchSpeedMode() ? 1.0 : computeStretchFactor();

    if (stretchFactor->getValue() != nullptr && stretchFactor->getValue()->getFloat() != factor)
        stretchFactor->getValue()->setFloat (factor);
}

void VelorinSampleAudioSource::setMasterTempoParameter (kvoxControllableAPI::ParameterPtr tempo)
{
    if (tempo == nullptr || tempo == masterTempo)
        return;

    masterTempo->removeListener (this, false);
    masterTempo = tempo;
    masterTempo->addListener (this, false);
    preRenderChain->setMasterTempoParameter (masterTempo.get());
    updateStretchFactor();
}

void VelorinSampleAudioSource::bindResamplingMode (kvoxControllableAPI::Parameter* mode)
{
    if (resamplingMode != nullptr)
        resamplingMode->removeListener (this, false);

    resamplingMode = mode;

    if (resamplingMode != nullptr)
        resamplingMode->addListener (this, false);
}

double VelorinSampleAudioSource::getNextSnapPosition()
{
    if (snapPositionProvider)
        return snapPositionProvider();

    // Without a grid: due at once on the queue's timeline.
    if (auto* queue = replaceEvent != nullptr ? replaceEvent->getQueue() : nullptr)
        if (auto* timeline = queue->getTimeline())
            return timeline->getCurrentTime();

    return 0.0;
}

//==============================================================================
void VelorinSampleAudioSource::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    auto* p = parameter.get();

    if (p == nullptr)
        return;

    if (p == fileName.def)
    {
        fileNameChanged();
        return;
    }

    if (p == adjusting.get())
    {
        adjustStamp = juce::Time::getMillisecondCounter();
        return;
    }

    // The render itself touches the stretch and plays the pitch and formant slices: that is no
    // new setting.
    if (p == stretchFactor.get() || renderSliceSettings.contains (p))
    {
        auto* current = juce::Thread::getCurrentThread();

        if (current == nullptr || current->getThreadName() != SamplePreparationThread::threadName)
            setAdjusting();

        return;
    }

    if (p == pitchXyMode.get() || p == formantXyMode.get() || p == procMode.get())
    {
        setAdjusting();
        return;
    }

    if (p == sourceBpm.def || p == relativeBpm.def || p == masterTempo.get() || p == resamplingMode.get())
        updateStretchFactor();

    // The text of the relative tempo depends on the tempos.
    if (p == outputTempo.get() || p == sourceBpm.def || p == masterTempo.get())
        relativeBpm.def->informListeners (0, false);
}

void VelorinSampleAudioSource::fileNameChanged()
{
    const auto name = fileName.get();
    const auto key = makeSampleKey (name, preRenderChain->getRenderStateText());

    if (name.isEmpty())
    {
        // Silence at once. A preparation still on its way is for the sample that was there: its
        // result is dropped when it arrives, and its render lets go of the loaded sample itself
        // (the chain is the preparation thread's while a request runs).
        const double due = getNextSnapPosition();

        PreparedSample* replaced = nullptr;

        {
            const juce::ScopedLock sl (deliveryLock);
            ++contentGeneration;
            replaced = scheduleLocked (nullptr, due);
        }

        releaseOffRenderThread (replaced);
        performIfIdle();
        loading.set (false);
        return;
    }

    if (auto current = getCurrentSample())
        if (current->getKey() == key)
        {
            loading.set (false);
            return;
        }

    const bool oneShot = isOneShotSampleFileName (name);

    if (loop != nullptr)
        if (auto* looping = loop->getControllable()->getParameter ("loopingEnabled"))
        {
            looping->getDefaultValue()->setBool (! oneShot);
            looping->getValue()->setBool (! oneShot);
        }

    const double tempo = parseTempoFromFileName (name);
    sourceLooping.set (! oneShot);

    if (tempo > 0.0 && ! oneShot)
    {
        if (sourceBpm.get() != tempo)
            sourceBpm.set (tempo);

        if (getMasterTempo() == 0.0 && masterTempo->getValue() != nullptr)
            masterTempo->getValue()->setFloat (tempo);
    }
    else
    {
        sourceBpm.set (0.0);
    }

    setAdjusting();
}

void VelorinSampleAudioSource::timerCallback()
{
    startPreparationIfDue (juce::Time::getMillisecondCounter());
}

bool VelorinSampleAudioSource::startPreparationIfDue (juce::uint32 nowMs)
{
    if (! adjustingValue.get() || nowMs - adjustStamp.load() <= quietPeriodMs || loading.get() || renderingValue.get())
        return false;

    adjustingValue.set (false);

    if (sampleManager == nullptr)
        return false;

    juce::String name;

    {
        // The name and the generation together: a slot emptied on the restoring thread after this
        // point makes the request stale; one emptied before leaves nothing to request.
        const juce::ScopedLock sl (deliveryLock);
        name = fileName.get();
        requestGeneration = contentGeneration;
    }

    if (name.isEmpty())
        return false;

    renderingValue.set (true);
    sampleManager->requestRenderedSample (name, preRenderJob.get(), this);
    return true;
}

void VelorinSampleAudioSource::jobFinished (PreparedSample::Ptr sample, int)
{
    const double due = getNextSnapPosition();
    PreparedSample* replaced = nullptr;
    bool current = false;

    {
        const juce::ScopedLock sl (deliveryLock);

        // A slot emptied since the request keeps its silence.
        current = requestGeneration == contentGeneration;

        if (current)
            replaced = scheduleLocked (sample, due);
    }

    releaseOffRenderThread (replaced);

    if (current)
        performIfIdle();

    preRenderJob->releaseResultSample();

    // The sample of an emptied slot goes the way of every replaced one (a render to the disk cache
    // when this is its last reference).
    if (! current && sample != nullptr)
    {
        auto* raw = sample.get();
        raw->incReferenceCount();
        sample = nullptr;
        releaseOffRenderThread (raw);
    }

    // The preparation is over when it delivers, not when the audio thread swaps the result in: a
    // swap writes no parameter values, only stored ones.
    renderingValue.set (false);

    if (current)
        loading.set (false);
}

PreparedSample* VelorinSampleAudioSource::scheduleLocked (PreparedSample::Ptr sample, double due)
{
    replaceEvent->setTime (due);
    return replaceEvent->schedule (std::move (sample));
}

void VelorinSampleAudioSource::performIfIdle()
{
    // An idle loop takes the sample at once, so that it is there before its first block.
    // (Not marked as performed on the queue: a later swap at the same time must still happen.)
    if (! replaceEvent->isLoopPlayingOrTriggered() || readStored (totalLength.storedValue) == 0)
        replaceEvent->perform();
}

//==============================================================================
ReplaceSampleEvent::ReplaceSampleEvent (VelorinSampleAudioSource* owner, VelorinLoop* owningLoop, SamplePreparationThread* preparationThread)
    : AbstractAudioEvent (replacePriority), source (owner), loop (owningLoop), thread (preparationThread)
{
    if (loop != nullptr)
        setLoopParameters (nullptr, nullptr, nullptr, loop->getPlayingParameter().get(), loop->getTriggerParameter().get());
}

ReplaceSampleEvent::~ReplaceSampleEvent()
{
    detachFromSource();
}

void ReplaceSampleEvent::detachFromSource()
{
    if (playingParameter != nullptr)
        playingParameter->removeListener (this, true);

    playingParameter = nullptr;
    armed.store (false, std::memory_order_release);

    if (source == nullptr)
        return;

    if (auto* pending = newSample.exchange (nullptr))
        source->releaseOffRenderThread (pending);

    source = nullptr;
}

void ReplaceSampleEvent::setLoopParameters (kvoxControllableAPI::Parameter* beginLoopFraction,
                                            kvoxControllableAPI::Parameter* endLoopFraction,
                                            kvoxControllableAPI::Parameter* loopSnapTimes,
                                            kvoxControllableAPI::Parameter* playing, kvoxControllableAPI::Parameter* trigger)
{
    beginValue.attachTo (beginLoopFraction != nullptr ? beginLoopFraction->getValue() : nullptr);
    endValue.attachTo (endLoopFraction != nullptr ? endLoopFraction->getValue() : nullptr);
    snapTimes = loopSnapTimes;
    playingValue.attachTo (playing != nullptr ? playing->getValue() : nullptr);
    triggerValue.attachTo (trigger != nullptr ? trigger->getValue() : nullptr);

    if (playingParameter != nullptr)
        playingParameter->removeListener (this, true);

    playingParameter = playing;

    if (playingParameter != nullptr)
        playingParameter->addListener (this, true);
}

juce::String ReplaceSampleEvent::describeParameters()
{
    auto* pending = newSample.load();
    return "ReplaceSampleEvent (Priority=" + juce::String (getPriority())
           + ", sample=" + (pending != nullptr ? pending->getKey() : juce::String ("0")) + ")";
}

bool ReplaceSampleEvent::isLoopPlayingOrTriggered() const noexcept
{
    return playingValue.get() || triggerValue.get();
}

PreparedSample* ReplaceSampleEvent::schedule (PreparedSample::Ptr sample)
{
    PreparedSample* incoming = sample.get();

    if (incoming != nullptr)
        incoming->incReferenceCount(); // the event's reference

    auto* replaced = newSample.exchange (incoming);
    armed.store (true, std::memory_order_release);
    return replaced;
}

void ReplaceSampleEvent::perform()
{
    // Whoever clears the flag performs: the audio thread at the snap position or the delivering
    // thread for an idle loop, never both.
    if (! armed.exchange (false, std::memory_order_acq_rel) || source == nullptr)
        return;

    source->swapInSample (newSample.exchange (nullptr));
}

void ReplaceSampleEvent::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    if (parameter.get() == playingParameter.get() && isActive())
        perform();
}
