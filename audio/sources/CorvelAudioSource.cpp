/*
 * Pulls input from the upstream source, runs it through a pitch-correction unit in pieces of at
 * most maxPieceSamples, and mixes the result with the dry signal. The unit may take more input
 * than it delivers, so the dry FIFO holds the same surplus and keeps both signals aligned.
 * prepareToPlay sizes the buffers from what an engine asks for, and until that succeeds blocks
 * pass through unchanged. Switching off only raises a flag; the next block acts on it and moves
 * the root source back. Output recorded during a crossfade is played again before correction
 * continues.
 */
#include "audio/sources/CorvelAudioSource.h"

#include "audio/sources/AudioSourceChain.h"

#include <array>
#include <cstring>

namespace kvoxControllableAudio
{
namespace
{
    // Needs at least two channels. Taking write pointers also drops JUCE's cleared flag, so data
    // written through them later counts as content.
    std::array<float*, 2> stereo (juce::AudioBuffer<float>& buffer) noexcept
    {
        return { buffer.getWritePointer (0), buffer.getWritePointer (1) };
    }
} // namespace

CorvelAudioSource::CorvelAudioSource()
{
    settings.addTo ([this] (kvoxControllableAPI::ParameterDef* parameter) { addParameter (parameter, false); });

    // Off by default, but a new stage corrects.
    settings.enabled.value.set (true);
    settings.enabled.def->addListener (this, false);
}

CorvelAudioSource::~CorvelAudioSource()
{
    settings.enabled.def->removeListener (this, false);
    inputBuffer.clear();
    unit.markNeedsReset();
}

void CorvelAudioSource::inputChanged (AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider*)
{
    // The chain and the input are kept by the provider base.
}

juce::PositionableAudioSource* CorvelAudioSource::getRootSource() const noexcept
{
    // Can be null, so callers test the result before moving or reading the position.
    auto* root = chain != nullptr ? chain->getRootProvider() : nullptr;
    return root != nullptr ? root->getPositionableAudioSource() : nullptr;
}

void CorvelAudioSource::parameterChanged (ParameterPtr parameter)
{
    if (parameter.get() == settings.enabled.def)
        setEnabled (settings.enabled.get());
}

void CorvelAudioSource::setEnabled (bool on)
{
    if (on)
    {
        offRequested.store (false);
        unit.reconfigure (quelmar::ProcessingUnitConfiguration ((float) sampleRate, maxPieceSamples), juce::NamedValueSet());
    }
    else
    {
        // The unit is left alone here, because the block being rendered may still need what it
        // holds; getNextAudioBlock takes the flag and does the hand-back.
        offRequested.store (true);
    }
}

void CorvelAudioSource::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    sampleRate = newSampleRate;
    blockSize = samplesPerBlockExpected;
    samplesInFlight.store (0);
    processing = false;

    if (settings.isEnabled())
        setEnabled (true);

    // The most input a piece can need: what a fresh engine asks for a whole piece.
    int needed = 0;
    {
        // A throwaway unit answers the question, so the size is known even when correction is off
        // and the real unit was never configured.
        quelmar::CorvelUnit probe;

        if (probe.reconfigure (quelmar::ProcessingUnitConfiguration ((float) sampleRate, maxPieceSamples), {}))
            needed = probe.getRequiredInputSamples (maxPieceSamples);
    }

    if (needed <= 0)
    {
        // Zero frames makes getNextAudioBlock pass the input through.
        bufferFrames = 0;
        setEnabled (false);
        return;
    }

    bufferFrames = needed;
    inputBuffer.setSize (2, needed);
    replayBuffer.setSize (2, needed);
    replayPosition = replayCount = 0;
    dryFifo.init (2, 2 * needed, 0, true);
}

void CorvelAudioSource::releaseResources()
{
    samplesInFlight.store (0);
    inputBuffer.clear();
    unit.markNeedsReset();
}

void CorvelAudioSource::handBackHeldInput() noexcept
{
    // The root ran ahead by what the engine still held: move it back, so playback continues
    // with the sample after the last one delivered.
    if (auto* root = getRootSource())
    {
        const auto position = root->getNextReadPosition();
        const auto length = root->getTotalLength();

        if (position != 0 && length != 0)
        {
            // The FIFO count equals the input taken but not yet delivered. A result below zero
            // wraps round the loop: position 100 with 300 frames held and length 48000 gives -200,
            // then 47800.
            auto back = position - dryFifo.getNumFramesAvailable();

            if (back < 0)
                back += length;

            root->setNextReadPosition (back);
        }
    }

    dryFifo.reset (false);
    unit.markNeedsReset();
    samplesInFlight.store (0);
    processing = false;
}

void CorvelAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto* source = input != nullptr ? input->getAudioSource() : nullptr;

    if (source == nullptr)
    {
        info.clearActiveBufferRegion();
        return;
    }

    // The exchange clears the request, so one switch-off is handled once.
    const bool switchedOff = offRequested.exchange (false);

    if (processing && (switchedOff || ! settings.isEnabled()))
        handBackHeldInput();

    // Off, or no engine: the input passes through.
    if (! settings.isEnabled() || ! unit.hasInstance() || bufferFrames <= 0 || info.buffer->getNumChannels() < 2)
    {
        source->getNextAudioBlock (info);
        return;
    }

    juce::AudioSourceChannelInfo rest (info.buffer, info.startSample, info.numSamples);

    // Replay what the crossfade tail played, from where the root stood after it.
    if (replayCount >= 1 && ! crossfading)
    {
        // Must happen before correct() pulls input, so that new input follows the recorded audio.
        if (auto* root = getRootSource())
            root->setNextReadPosition (savedRootPosition);

        // With 300 frames waiting and a block of 512, 300 are copied and 212 corrected; with 1000
        // waiting, the block is filled and 488 remain.
        const int k = juce::jmin (rest.numSamples, replayCount);

        for (int c = 0; c < 2; ++c)
            info.buffer->copyFrom (c, rest.startSample, replayBuffer, c, replayPosition, k);

        rest.startSample += k;
        rest.numSamples -= k;
        replayPosition += k;
        replayCount -= k;

        if (rest.numSamples <= 0)
            return;
    }

    if (! processing)
    {
        // A fresh start: nothing held from before.
        dryFifo.reset (false);
        unit.markNeedsReset();
        processing = true;
    }

    correct (*source, rest);

    // Replay is skipped while crossfading, so the block holds only newly rendered output here.
    if (crossfading && recordingEnabled)
        record (info);
}

void CorvelAudioSource::correct (juce::AudioSource& source, const juce::AudioSourceChannelInfo& info) noexcept
{
    for (int done = 0; done < info.numSamples;)
    {
        const int piece = juce::jmin (maxPieceSamples, info.numSamples - done);
        juce::AudioSourceChannelInfo out (info.buffer, info.startSample + done, piece);

        const int n = unit.getRequiredInputSamples (piece);

        if (n > bufferFrames)
        {
            // The piece goes out uncorrected, and neither the unit nor the FIFO is touched, so
            // they stay in step.
            source.getNextAudioBlock (out);
            done += piece;
            continue;
        }

        juce::AudioSourceChannelInfo in (&inputBuffer, 0, n);

        if (n > 0)
        {
            // The buffer still holds dry samples read back for the previous piece.
            inputBuffer.clear (0, n);
            source.getNextAudioBlock (in);
            samplesInFlight.fetch_add (n);
        }

        const auto dry = stereo (inputBuffer);
        // The input must be stored before the read below reuses inputBuffer for the delayed dry
        // signal.
        dryFifo.setInput (dry.data(), n);
        dryFifo.storePendingInput();

        settings.applyTo (unit);
        const int produced = juce::jlimit (0, piece, unit.process (in, out));
        samplesInFlight.fetch_sub (produced);

        const float w = settings.getDryWet();
        // Reads as many frames as the unit produced, even when fully wet, or the FIFO would drift
        // from the unit. With 400 frames taken and 128 produced, 272 stay in both.
        dryFifo.read (dry.data(), produced);

        if (w != 1.0f)
        {
            for (int c = 0; c < 2; ++c)
            {
                auto* samples = info.buffer->getWritePointer (c, out.startSample);
                const auto* drySamples = inputBuffer.getReadPointer (c);

                // A factor of 0.25 gives a quarter corrected and three quarters dry.
                for (int k = 0; k < produced; ++k)
                    samples[k] = w * samples[k] + (1.0f - w) * drySamples[k];
            }
        }

        if (produced < piece)
            info.buffer->clear (out.startSample + produced, piece - produced);

        done += piece;
    }
}

void CorvelAudioSource::record (const juce::AudioSourceChannelInfo& info) noexcept
{
    // What is still waiting to be replayed moves to the front, so the new recording follows it.
    if (replayPosition > 0)
    {
        for (int c = 0; c < 2; ++c)
        {
            auto* samples = replayBuffer.getWritePointer (c);
            // memmove, since source and destination may overlap.
            std::memmove (samples, samples + replayPosition, sizeof (float) * (size_t) replayCount);
        }

        replayPosition = 0;
    }

    // Only as much as the replay buffer holds.
    const int k = juce::jmin (info.numSamples, replayBuffer.getNumSamples() - replayCount);

    if (k > 0)
    {
        for (int c = 0; c < 2; ++c)
        {
            if (info.buffer->hasBeenCleared())
                replayBuffer.clear (c, replayCount, k);
            else
                replayBuffer.copyFrom (c, replayCount, *info.buffer, c, info.startSample, k);
        }

        replayCount += k;
    }

    // Overwritten with each recorded block, so the last one decides where the root resumes.
    if (auto* root = getRootSource())
        savedRootPosition = root->getNextReadPosition();

    replayPosition = 0;
}
} // namespace kvoxControllableAudio
