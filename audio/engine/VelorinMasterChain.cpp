/*
 * Turns the summed loops into the final output and reconciles the tempo they were prepared at with
 * the tempo heard. The constructor wires the stages in signal order; a normal block then applies
 * trigger requests, renders, catches up the sync event and mixes the crossfade, in that order. A
 * flush re-enters the same block method with the flushing flag set and leaves a faded tail for the
 * following blocks. On the control side, parameterChanged turns tempo, render and play-mode
 * changes into a stretch factor or loop releases, and runs again for the tempos it sets itself.
 */
#include "audio/engine/VelorinMasterChain.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoopMixer.h"
#include "params/ParameterTypes.h"
#include "settings/VelorinSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double minimumTempo = 30.0;
constexpr double maximumTempo = 300.0;
// Lower bound of the gain factor, equal to -80 dB, so the range stays above zero.
constexpr double minimumMasterGain = 0.0001;

int roundHalfToEven (double value) noexcept
{
    return (int) std::nearbyint (value); // the default rounding mode rounds ties to even
}
} // namespace

int OutputBpmConverter::doubleToString (const double& in, juce::String& out)
{
    // 0 stands for "no tempo yet" (nothing loaded, or every key cleared): the field stays empty
    // rather than showing a tempo below the range.
    if (in < minimumTempo)
    {
        out = {};
        return 0;
    }

    out = juce::String (in, 1);

    if (out.endsWith (".0"))
        out = out.upToLastOccurrenceOf (".0", false, false);

    return 0;
}

//==============================================================================
VelorinMasterChain::VelorinMasterChain (VelorinEngine& owner, VelorinLoopMixer* mixer)
    : engine (owner),
      triggerPlayMode (kvoxControllableLib::sharedBoolType->createParameter ("triggerPlayMode")),
      triggerPlayModeAvailable (kvoxControllableLib::sharedBoolType->createParameter ("triggerPlayModeAvailable")),
      renderTrigger (kvoxControllableLib::sharedBoolType->createParameter ("renderTrigger"))
{
    crossfadeBuffer.clear();

    // The clock reads the output tempo, not the master tempo, so its bars follow what is heard.
    timeline = new VelorinMasterTimeline (outputBpm.value.getValue(), triggerPlayMode.def);
    setTimeline (new kvoxControllableLib::ForwardToFirstStrategy(), timeline.get());
    setRootProvider (mixer);

    stretch = new kvoxControllableAudio::DuctaraAudioSource (true);
    stretch->getProcMode().set ("Pro");

    // The 72 loops are pulled a little every block, not a whole stretch hop in one block.
    stretch->setInputQueueing (true);
    addProvider (stretch.get());

    auto* limiter = new kvoxControllableAudio::BlockSizeLimitingSource();
    limiter->setMaxBlockSize (maxBlockBehindStretch);
    addProvider (limiter);

    gain = new kvoxControllableAudio::GainAudioSource();
    gain->getParameter ("detectClipping")->getValue()->setBool (true);
    gain->getParameter ("gain")->getMinimum()->setFloat (minimumMasterGain);
    addProvider (new kvoxControllableAudio::ChainableAudioSourceProviderAdapter (gain.get(), false));

    triggerPlayMode.value.set (false);
    triggerPlayMode.def->addListener (this, false);
    dispatcher->addParameter (triggerPlayMode.def, true);

    triggerPlayModeAvailable.defaultValue.set (true);
    dispatcher->addParameter (triggerPlayModeAvailable.def, true);

    // 0 lies outside the 30 to 300 range and marks a missing tempo, which parameterChanged tests
    // for. Both tempos get their start value before the listener is attached, so construction does
    // not run the tempo logic.
    masterBpm.value.set (0.0);
    masterBpm.minimum.set (minimumTempo);
    masterBpm.maximum.set (maximumTempo);
    masterBpm.def->addListener (this, true);
    dispatcher->addParameter (masterBpm.def, false);

    outputBpm.value.set (masterBpm.get());
    outputBpm.minimum.set (minimumTempo);
    outputBpm.maximum.set (maximumTempo);
    outputBpm.def->addListener (this, true);
    outputBpm.def->setValueConverter (new OutputBpmConverter());
    dispatcher->addParameter (outputBpm.def, false);

    renderTrigger.value.set (false);
    renderTrigger.def->addListener (this, true);
    dispatcher->addParameter (renderTrigger.def, false);

    stretchFactor.attachTo (stretch->getStretchFactor().value.getValue());
    readAhead.attachTo (stretch->getReadAhead().value.getValue());

    // A successful retain is paired with the release in the destructor; a null result leaves
    // real-time stretching off.
    settings = VelorinSettings::retainInstance();

    if (settings != nullptr)
    {
        realtimeStretching = settings->enableMasterRealtimeStretching.def;
        realtimeStretching->addListener (this, false);
    }

    triggerSync = new TriggerSyncMasterSource (triggerPlayMode.def, &engine, masterBpm.def);
    addProvider (triggerSync.get());
}

VelorinMasterChain::~VelorinMasterChain()
{
    // Each flag must match the one its listener was added with.
    masterBpm.def->removeListener (this, true);
    outputBpm.def->removeListener (this, true);
    renderTrigger.def->removeListener (this, true);
    triggerPlayMode.def->removeListener (this, false);

    if (realtimeStretching != nullptr)
        realtimeStretching->removeListener (this, false);

    realtimeStretching = nullptr;

    if (settings != nullptr)
        VelorinSettings::releaseInstance();
}

bool VelorinMasterChain::isRealtimeStretchingEnabled() const noexcept
{
    // Without settings the answer is false, and a tempo change then takes the path that releases
    // the loops.
    const auto* stored = settings != nullptr ? settings->enableMasterRealtimeStretching.storedValue : nullptr;
    return stored != nullptr && kvoxControllableLib::loadDatum (*stored);
}

void VelorinMasterChain::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    AudioSourceChain::prepareToPlay (samplesPerBlockExpected, sampleRate);

    // Loops asked to start before the device starts (or playing on across a restart) start here,
    // at the place the first block would start them, and the stretch's first window of their
    // input is rendered now: otherwise the first block renders it, many times a block's work.
    // With no loop playing nothing is pulled, so a later start finds the stretch as before.
    if (queue != nullptr)
        queue->claimRenderThread();

    engine.applyPendingTriggers();

    const auto& loops = engine.getLoops();

    // A loop whose trigger is on but which is not playing yet counts too.
    if (std::any_of (loops.begin(), loops.end(), [] (const VelorinLoop* loop) { return loop->isTriggerOn() || loop->isPlaying(); }))
        stretch->primeInput (juce::jmin (samplesPerBlockExpected, maxBlockBehindStretch));
}

void VelorinMasterChain::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (! flushing)
    {
        // The starts applied next edit the event queues: on this thread they must work in place
        // from the very first block.
        if (queue != nullptr)
            queue->claimRenderThread();

        engine.applyPendingTriggers();
    }

    AudioSourceChain::getNextAudioBlock (info);
    triggerSync->catchUpSyncEvent (*timeline);

    if (! flushing)
        mixCrossfade (info);
}

// Ramps the live output up under the stored tail, across as many blocks as that takes. With
// 32-sample blocks the first call has offset 0 and ramps 0 to 0.5, the second has offset 32 and
// ramps 0.5 to 1, after which nothing remains. In a block longer than the remainder, the samples
// after it keep full level.
void VelorinMasterChain::mixCrossfade (const juce::AudioSourceChannelInfo& info) noexcept
{
    if (crossfadeRemaining <= 0)
        return;

    const int n = juce::jmin (crossfadeRemaining, info.numSamples);
    const int size = crossfadeBuffer.getNumSamples();
    const int offset = size - crossfadeRemaining;
    auto& output = *info.buffer;

    for (int ch = 0; ch < juce::jmin (2, output.getNumChannels()); ++ch)
    {
        if (! output.hasBeenCleared())
            output.applyGainRamp (ch, info.startSample, n, (float) offset / (float) size,
                                  (float) (offset + n) / (float) size);

        if (! crossfadeBuffer.hasBeenCleared())
            output.addFrom (ch, info.startSample, crossfadeBuffer, ch, offset, n);
    }

    crossfadeRemaining -= n;
}

int VelorinMasterChain::flushTimeStretchReadAhead()
{
    if (flushing)
        return 0;

    int r = roundHalfToEven (readAhead.get());

    // With nothing read ahead there is no tail to carry over, so the timeline, the stretch and the
    // crossfade state stay untouched.
    if (r <= 0)
        return r;

    // The tail is rendered outside the normal run of blocks, so the position is saved here and put
    // back afterwards; otherwise the clock would count those 64 samples twice. Fed with silence,
    // the stretch plays out what it holds instead of pulling the loops further.
    const auto position = timeline->getPosition();
    stretch->setFeedSilence (true);
    flushing = true;

    crossfadeBuffer.clear();
    getNextAudioBlock (juce::AudioSourceChannelInfo (&crossfadeBuffer, 0, crossfadeBuffer.getNumSamples()));

    flushing = false;
    stretch->setFeedSilence (false);
    timeline->setPosition (position);

    // The tail falls from 1 to 0 while mixCrossfade raises the live signal from 0 to 1, so the two
    // gains add up to 1.
    crossfadeBuffer.applyGainRamp (0, crossfadeBuffer.getNumSamples(), 1.0f, 0.0f);
    crossfadeRemaining = crossfadeBuffer.getNumSamples();

    // Read again because rendering the tail changed the read-ahead, and read before the engine is
    // reset. The loops are moved back by this amount, so the value from before the tail would
    // misplace them.
    r = roundHalfToEven (readAhead.get());
    stretch->resetEngine();
    return r;
}

int VelorinMasterChain::getReadAhead() const noexcept
{
    return roundHalfToEven (readAhead.get());
}

int VelorinMasterChain::getTimeStretchLatency()
{
    return stretch->getFramesNeededPerBlock();
}

void VelorinMasterChain::resetTempo()
{
    for (auto* handle : { &masterBpm, &outputBpm })
    {
        // Stored directly because set() would run parameterChanged: with both tempos at 120,
        // setting the master to 0 would look like a missing master tempo and copy 120 back into
        // it.
        if (handle->storedValue != nullptr)
            kvoxControllableLib::storeDatum (*handle->storedValue, 0.0);

        handle->def->informListeners (0, true);
    }
}

void VelorinMasterChain::releaseAllLoops()
{
    for (auto* loop : engine.getLoops())
        loop->requestTrigger (false, 1.0f);
}

void VelorinMasterChain::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    auto* p = parameter.get();
    const bool realtime = isRealtimeStretchingEnabled();
    const bool tempoChanged = p == masterBpm.def || p == outputBpm.def;
    // Setting renderTrigger back to false does not count as a render request, nor does switching
    // real-time stretching on.
    const bool render = (p == renderTrigger.def && renderTrigger.get())
                        || (p != nullptr && p == realtimeStretching.get() && ! realtime);
    const double m = masterBpm.get();
    const double o = outputBpm.get();

    // When just one tempo is missing it is copied from the other, and the set runs this method
    // again with both equal, so the outer call can return. With real-time stretching, loops
    // prepared at 100 and heard at 125 get a factor of 0.8.
    if (tempoChanged)
    {
        if (m != 0.0 && o == 0.0)
        {
            outputBpm.set (m);
            return;
        }

        if (m == 0.0 && o != 0.0)
        {
            masterBpm.set (o);
            return;
        }

        // Both tempos unset: no ratio to play, the stretch stays as it is.
        if (realtime && o > 0.0)
            stretchFactor.set (m / o);
    }

    if (render || (tempoChanged && ! realtime))
    {
        // The output tempo wins: without real-time stretching, a master tempo set to 130 while the
        // output is 120 goes back to 120. The stretch is neutral again before the master changes,
        // and the nested call then finds equal tempos and releases nothing more.
        if (o != m)
        {
            releaseAllLoops();
            stretchFactor.set (1.0);
            masterBpm.set (o);
        }

        // Cleared even when the tempos were already equal, so that the next request is a change
        // again.
        if (renderTrigger.get())
            renderTrigger.set (false);
    }

    if (p == triggerPlayMode.def && ! triggerPlayMode.get())
        releaseAllLoops();
}
