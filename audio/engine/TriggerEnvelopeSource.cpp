/*
 * Shapes a loop's rendered audio with gain ramps driven by its trigger and playing flags. A
 * trigger change arrives through parameterChanged, which runs start or startRelease; these set up
 * the lengths, the release mark and the tail, and getNextAudioBlock later derives the gains from
 * the loop's play count. releaseStart is the shared switch: -1 means no release, otherwise it is
 * the count where the fade began. The block that completes a release clears playing and rewinds
 * the loop, while onMasterTriggerSync sets playing for a loop whose start was held back.
 */
#include "audio/engine/TriggerEnvelopeSource.h"

#include "audio/engine/TriggerSyncMasterSource.h"
#include "audio/engine/VelorinEngine.h"

namespace
{
constexpr int defaultAttack = 16;
constexpr int defaultRelease = 220;
constexpr int longestEnvelope = 264600; // six seconds at 44100 Hz
} // namespace

TriggerEnvelopeSource::TriggerEnvelopeSource (kvoxControllableAPI::Parameter* triggerParam,
                                              kvoxControllableAPI::Parameter* playingParam,
                                              kvoxControllableAPI::Parameter* playMode, VelorinLoop& owner)
    : loop (owner), triggerParameter (triggerParam), playingParameter (playingParam)
{
    for (auto* handle : { &attack, &release })
    {
        handle->minimum.set (0);
        handle->maximum.set (longestEnvelope);
    }

    attack.defaultValue.set (defaultAttack);
    addParameter (attack.def, false);
    release.defaultValue.set (defaultRelease);
    addParameter (release.def, false);

    trigger.attachTo (triggerParameter->getValue());
    playing.attachTo (playingParameter->getValue());

    if (playMode != nullptr)
        triggerPlayMode.attachTo (playMode->getValue());

    // A new AudioBuffer holds undefined samples; clear also sets the flag that lets rendering skip
    // an empty tail.
    tail.clear();
    triggerParameter->addListener (this, true);
}

TriggerEnvelopeSource::~TriggerEnvelopeSource()
{
    triggerParameter->removeListener (this, true);
}

void TriggerEnvelopeSource::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    onTriggerChanged (parameter.get());
}

void TriggerEnvelopeSource::onTriggerChanged (kvoxControllableAPI::Parameter* parameter)
{
    if (parameter != triggerParameter.get())
        return;

    const bool started = trigger.get();

    if (started)
        start();
    else
        startRelease();

    loop.mirrorAcceptedTrigger (started);
}

void TriggerEnvelopeSource::start()
{
    // Copied once per start, so editing the parameter during an attack does not bend the running
    // ramp.
    attackLength = attack.storedValue != nullptr ? kvoxControllableLib::loadDatum (*attack.storedValue) : defaultAttack;

    if (releaseStart < 0)
    {
        tailRemaining.store (0, std::memory_order_relaxed);
    }
    else
    {
        // Restarted during a release: the old sound fades out over the new attack.
        tailLength = juce::jmin (releaseLength, tailCapacity);
        tail.clear();

        // The input is pulled here, before the rewind below, so that the tail continues the old
        // sound. A release of 220 samples gives a tail of 220, one of 1000 gives 256.
        if (tailLength > 0)
        {
            if (auto* source = input != nullptr ? input->getAudioSource() : nullptr)
                source->getNextAudioBlock (juce::AudioSourceChannelInfo (&tail, 0, tailLength));

            tail.applyGainRamp (0, tailLength, currentGain, 0.0f);
        }

        tailRemaining.store (tailLength, std::memory_order_relaxed);
    }

    // A start fades in through its own attack, over silence or over the tail above: the events
    // the start brings due at the loop begin must not ramp the attack again with the chain's
    // crossfade, nor may a crossfade left from the old sound be mixed over it.
    loop.cancelCrossfade();
    loop.suppressNextCrossfade();

    loop.resetSamplesPlayed();
    loop.rewindToLoopBegin();

    // A start sounds at the loop's own level, balance and filter from its first sample (with
    // the values of the slice at the loop begin): nothing glides from what was set before.
    if (auto* gain = loop.getGainSource())
        gain->jumpToTarget();

    if (auto* balance = loop.getBalanceSource())
        balance->jumpToTarget();

    if (auto* equaliser = loop.getEqualizer())
        equaliser->jumpToTargets();

    // The start's first output sample is the loop begin's first sample, not the resampler's
    // interpolation history from before.
    if (auto* resampler = loop.getResampler())
        resampler->requestFlush();

    releaseStart = -1;
    loop.setPendingReset (false);

    auto* engine = loop.getEngine();
    auto* sync = engine != nullptr ? engine->getTriggerSyncSource() : nullptr;

    // Without a sync source the loop plays at once. When onLoopTrigger answers false, playing is
    // left as it is and onMasterTriggerSync can set it later.
    if (sync == nullptr || sync->onLoopTrigger (&loop, true))
        setPlaying (true);
}

void TriggerEnvelopeSource::startRelease()
{
    releaseLength = release.storedValue != nullptr ? kvoxControllableLib::loadDatum (*release.storedValue) : defaultRelease;

    if (auto* engine = loop.getEngine())
        if (auto* sync = engine->getTriggerSyncSource())
            sync->onLoopTrigger (&loop, false);

    loop.setPendingReset (true);
    releaseStart = loop.getSamplesPlayed();
}

void TriggerEnvelopeSource::setPlaying (bool shouldPlay)
{
    playing.set (shouldPlay);
}

void TriggerEnvelopeSource::onMasterTriggerSync()
{
    if (! trigger.get() || playing.get())
        return;

    if (auto* engine = loop.getEngine())
        engine->resynchroniseLoops (&loop);

    // The attack is the loop's fade-in here too (see start).
    loop.cancelCrossfade();
    loop.suppressNextCrossfade();
    setPlaying (true);
}

void TriggerEnvelopeSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // Cleared before the early return, so a silent block does not report the end of an earlier
    // release.
    releaseEndedInBlock = false;

    if (! playing.get())
    {
        info.clearActiveBufferRegion();
        return;
    }

    const int played = loop.getSamplesPlayed();

    if (auto* source = input != nullptr ? input->getAudioSource() : nullptr)
        source->getNextAudioBlock (info);
    else
        info.clearActiveBufferRegion();

    auto& buffer = *info.buffer;
    const int n = info.numSamples;
    const bool releasing = releaseStart >= 0 && ! trigger.get() && playing.get();

    // Returning from this branch leaves the release mark, currentGain and the tail count as they
    // were. With 4 of 16 attack samples played, the gain is 0.25 for the whole block.
    if (crossfading)
    {
        // The state before an event: a constant gain, nothing changes.
        float gain;

        if (played < attackLength)
            gain = releasing ? currentGain : (float) played / (float) attackLength;
        else if (! releasing)
            return;
        else
            gain = currentGain;

        buffer.applyGain (info.startSample, n, gain);
        return;
    }

    if (releasing)
    {
        const int since = played - releaseStart;
        const int length = releaseLength;
        // The samples of the fade that fall into this block. With length 220, since 200 and n 64,
        // m is 20: the gain falls from 20/220 of releaseStartGain to 0, the other 44 samples are
        // cleared and the release ends below.
        const int m = juce::jmin (length - since, n);

        if (since >= 0 && m > 0)
        {
            const float from = (1.0f - (float) since / (float) length) * releaseStartGain;
            const float to = (1.0f - (float) (since + m) / (float) length) * releaseStartGain;
            buffer.applyGainRamp (info.startSample, m, from, to);

            if (n > m && ! buffer.hasBeenCleared())
                buffer.clear (info.startSample + m, n - m);

            currentGain = to;
        }
        else if (length == 0)
        {
            info.clearActiveBufferRegion();
        }

        if (since + n >= length)
        {
            // The rewind and the reset put the loop back at its begin, and a releaseStart of -1
            // makes the next start skip the tail.
            releaseEndedInBlock = true;
            setPlaying (false);
            loop.rewindToLoopBegin();
            loop.resetSamplesPlayed();
            releaseStart = -1;
            currentGain = 0.0f;
        }
    }
    else
    {
        const int length = attackLength;

        if (played < length)
        {
            const int k = juce::jmin (length - played, n);

            if (k > 0)
            {
                // With length 100, played 64 and n 64, k is 36 and the ramp runs from 0.64 to 1;
                // the 28 samples after it keep full level.
                const float end = (float) (played + k) / (float) length;
                buffer.applyGainRamp (info.startSample, k, (float) played / (float) length, end);
                // Remembering the gain reached lets a release during the attack begin there: after
                // 8 of 16 samples the fade starts from 0.5, without a jump.
                currentGain = releaseStartGain = end;
            }
        }
        else if (length == 0)
        {
            currentGain = releaseStartGain = 1.0f;
        }
        else if (played >= length)
        {
            currentGain = releaseStartGain = 1.0f;
        }
    }

    // Mixed after the attack ramp, which must not scale the old sound. A 220-sample tail in blocks
    // of 128 is read as 128 samples from offset 0, then 92 from offset 128.
    const int remaining = tailRemaining.load (std::memory_order_relaxed);

    if (remaining > 0)
    {
        const int k = juce::jmin (n, remaining);

        if (! tail.hasBeenCleared())
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.addFrom (ch, info.startSample, tail, juce::jmin (ch, tail.getNumChannels() - 1),
                                tailLength - remaining, k);

        tailRemaining.exchange (remaining - k, std::memory_order_relaxed);
    }
}
