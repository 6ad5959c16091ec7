#pragma once

#include "audio/sources/CorvelSettings.h"
#include "audio/sources/CrossfadeChain.h"
#include "audio/sources/ProcessingUnits.h"
#include "dsp/foundation/BuffSrc.h"

#include <atomic>

namespace kvoxControllableAudio
{
/**
    Pitch correction as one chain stage: corrects the output of the stage before it with one Corvel
    engine and mixes the dry signal (delayed like the engine) back in, steered by the same
    "corvel." settings as the correcting chain. A new stage corrects. Switching it off keeps the
    playback position continuous: the chain root is moved back by the input the engine still held.

    Inside a crossfading chain it records what it plays during a crossfade tail and plays that
    recording first on its next normal block, after putting the root back where it stood after
    the tail (the recording stops at the replay buffer's size).

    Blocks are corrected in pieces of at most maxPieceSamples. A stage whose engine could not be
    made passes its input through.

    Threads: rendering thread for prepareToPlay, releaseResources and getNextAudioBlock (no lock
    of its own, no allocation); the "corvel.isEnabled" listener and setEnabled on the message
    thread. Switching off only posts: the rendering thread moves the root at its next block.
*/
class CorvelAudioSource : public ChainableAudioSourceProvider,
                          public juce::AudioSource,
                          public kvoxControllableLib::BasicControllable,
                          public CrossfadeableSource,
                          public kvoxControllableAPI::ParameterChangeListener
{
public:
    CorvelAudioSource();
    ~CorvelAudioSource() override;

    juce::AudioSource* getAudioSource() override { return this; }
    bool hasControllable() override { return true; }
    Controllable* getControllable() override { return this; }
    void inputChanged (AudioSourceChain* newChain, AudioSourceProvider* previousInput, AudioSourceProvider* newInput) override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Follows "corvel.isEnabled" (message thread). */
    void parameterChanged (ParameterPtr parameter) override;

    /** On: a new engine for the current sample rate. Off: the rendering thread hands back what
        the engine held at its next block. Message thread (or prepareToPlay). */
    void setEnabled (bool on);

    /** Input samples rendered but not yet delivered corrected. */
    int getSamplesInFlight() const noexcept { return samplesInFlight.load(); }

    /** Whether output is recorded during crossfade tails (default true). */
    void setRecordingEnabled (bool shouldRecord) noexcept { recordingEnabled = shouldRecord; }

    kvoxControllableAPI::Parameter* getDryWetParameter() const noexcept { return settings.dryWetFactor.def; }
    kvoxControllableAPI::Parameter* getPitchCorrectParameter() const noexcept { return settings.pitchCorrectFactor.def; }
    kvoxControllableAPI::Parameter* getSmoothingParameter() const noexcept { return settings.smoothingFactor.def; }
    kvoxControllableAPI::Parameter* getTransientParameter() const noexcept { return settings.transientFactor.def; }
    kvoxControllableAPI::Parameter* getSensitivityParameter() const noexcept { return settings.sensitivityFactor.def; }

    /** The longest piece corrected in one go, in samples. */
    static constexpr int maxPieceSamples = 128;

private:
    juce::PositionableAudioSource* getRootSource() const noexcept;
    void handBackHeldInput() noexcept;
    void correct (juce::AudioSource& source, const juce::AudioSourceChannelInfo& info) noexcept;
    void record (const juce::AudioSourceChannelInfo& info) noexcept;

    CorvelParameterSet settings { false };
    std::atomic<int> samplesInFlight { 0 };
    juce::int64 savedRootPosition = 0;
    quelmar::CorvelUnit unit;
    int blockSize = 0;
    double sampleRate = 44100.0;
    juce::AudioBuffer<float> inputBuffer, replayBuffer;
    int bufferFrames = 0;
    int replayPosition = 0, replayCount = 0;
    CBuffSrc dryFifo;
    bool recordingEnabled = true;

    bool processing = false;               // the rendering thread corrected the last block
    std::atomic<bool> offRequested { false };
};
} // namespace kvoxControllableAudio
