#pragma once

#include "audio/sources/CorvelSettings.h"
#include "audio/sources/CrossfadeChain.h"
#include "audio/sources/ProcessingUnits.h"
#include "dsp/foundation/BuffSrc.h"

#include <array>
#include <atomic>
#include <memory>

namespace kvoxControllableAudio
{
/**
    A crossfading chain whose whole output is pitch-corrected by the Corvel engine and mixed with
    the dry signal (delayed like the engine, so both stay aligned). Settings are the chain's
    "corvel." parameters; "corvel.chroma" shows twelve followed pitch-class levels.

    Two engine units make a restart of the loop cheap: each restart leaves a standby unit that has
    processed the first block after a reset, with its output kept; when the loop restarts again
    with unchanged settings, that output is played and the standby unit plays on, while the unit
    that played before is reset and prepared on a worker thread. The worker is started off the
    rendering thread when correction goes on and woken without a lock; when it is still busy, or
    the settings changed, the restart is processed at once on a unit the worker does not hold.

    Blocks are corrected in pieces of at most maxPieceSamples, so every buffer sized for that
    piece suffices whatever block the caller asks for.

    Threads: the rendering thread renders, prepares, releases and calls markReleased and
    restartProcessing; it takes no lock, allocates nothing, never waits and never starts a
    thread. Switching correction on or off (the parameter listeners, updateProcessingUnits) runs
    on the message thread and only posts to the rendering thread, which switches units there.
*/
class CorvelAudioChain : public EventCrossfadeAudioChain
{
public:
    /** Sets the chain's parametersChanged whenever a chain parameter outside the exclusion list
        changes (message thread). */
    class ChainParametersListener : public kvoxControllableAPI::ParameterChangeListener
    {
    public:
        explicit ChainParametersListener (CorvelAudioChain& owner) : chain (owner) {}
        ~ChainParametersListener() override { detach(); }

        void parameterChanged (ParameterPtr parameter) override;

        /** Re-registers with every parameter of the chain except those that say nothing about
            the corrected sound. */
        void attachToChainParameters();

        /** Leaves every parameter it is registered with. */
        void detach();

    private:
        CorvelAudioChain& chain;
        juce::ReferenceCountedArray<kvoxControllableAPI::Parameter> registered;
    };

    explicit CorvelAudioChain (kvoxControllableLib::ForwardingStrategy* strategy);
    ~CorvelAudioChain() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** The crossfading chain's, then the on/off logic with the instance limit (message thread). */
    void parameterChanged (ParameterPtr parameter) override;

    /** The loop's trigger went off. Rendering thread. */
    void markReleased() noexcept;

    /** The loop's trigger went on: the next block restarts correction (beside the released note
        when that is still sounding). Rendering thread. */
    void restartProcessing() noexcept;

    /** Switches correction on (new engines in both units) or off. Message thread (or
        prepareToPlay); the rendering thread takes the switch over at its next block. */
    void updateProcessingUnits (bool on);

    /** Corrects one piece of at most maxPieceSamples into out. Rendering thread. */
    void processBlock (juce::AudioSourceChannelInfo& out);

    /** How many other loops of the same engine correct; -1 for a chain that is not an engine's
        loop (then no limit applies). */
    virtual int countOtherCorrectingLoops();

    /** The most loops that may correct at once (the engine binds this to its preference). */
    virtual int getCorrectionInstanceLimit();

    kvoxControllableAPI::Parameter* getEnabledParameter() const noexcept { return settings.enabled.def; }
    kvoxControllableAPI::Parameter* getDryWetParameter() const noexcept { return settings.dryWetFactor.def; }
    kvoxControllableAPI::Parameter* getPitchCorrectParameter() const noexcept { return settings.pitchCorrectFactor.def; }
    kvoxControllableAPI::Parameter* getSmoothingParameter() const noexcept { return settings.smoothingFactor.def; }
    kvoxControllableAPI::Parameter* getTransientParameter() const noexcept { return settings.transientFactor.def; }
    kvoxControllableAPI::Parameter* getSensitivityParameter() const noexcept { return settings.sensitivityFactor.def; }

    /** Whether correction was last switched on (the rendering thread may not have taken it over yet). */
    bool isCorrectionRequested() const noexcept { return unitsWanted.load(); }

    /** Whether a chain parameter changed since the last restart. */
    bool haveSettingsChanged() const noexcept { return parametersChanged.load(); }

    /** Whether the rendering thread corrects (it took the last switch on over). */
    bool isCorrecting() const noexcept { return correcting.load(); }

    /** Restarts played from a standby result and restarts processed at once on the rendering
        thread, since preparation. */
    int getStandbyRestarts() const noexcept { return standbyRestarts.load(); }
    int getImmediateRestarts() const noexcept { return immediateRestarts.load(); }

    /** Waits until the restart worker has finished its job (not the rendering thread). */
    void waitForWorker() const;

    /** The longest piece corrected in one go, in samples. */
    static constexpr int maxPieceSamples = 128;

protected:
    CorvelParameterSet settings { true };

private:
    /** Input frames a fresh correction engine asks for one piece at this rate (0 when none can be
        made): an engine is made to ask, once per rate and piece length for the whole process. */
    static int requiredInputForPiece (double rate, int pieceSamples);

    class RestartWorker;
    friend class ChainParametersListener;

    void takeOverPostedSwitch() noexcept;
    int processRestart (juce::AudioSourceChannelInfo& out, int inputFrames) noexcept;
    void renderCorrected (const juce::AudioSourceChannelInfo& info) noexcept;
    void renderRestartBesideReleasedNote (const juce::AudioSourceChannelInfo& info) noexcept;
    void followDisplay (int inputFrames) noexcept;
    void runWorkerJob() noexcept;
    void stopWorker();
    bool standbyUsable (int pieceLength) const noexcept;

    std::array<quelmar::CorvelUnit, 2> units;
    int current = 0;
    int blockSize = 0;
    float attack = 0.0f, release = 0.0f;
    std::array<float, 12> chromaLevels {};
    float inputLevel = 0.0f;
    double sampleRate = 44100.0;
    double releaseLevel = 0.0;

    juce::AudioBuffer<float> inputBuffer, restartScratch, standbyInput, standbyOutput;
    int bufferFrames = 0;
    CBuffSrc dryFifo;

    bool released = false;
    bool crossfadeRestartPending = false;
    bool restartPending = false;

    // Posted by the message thread, taken over by the rendering thread.
    std::atomic<bool> unitsWanted { false };
    std::atomic<int> unitsGeneration { 0 };
    int generationTaken = 0;
    bool unitsReady = false;
    std::atomic<bool> correcting { false };

    // The restart worker: the rendering thread posts a job only while it is idle.
    std::unique_ptr<RestartWorker> worker;
    std::atomic<bool> workerStarted { false }; // the rendering thread's view of worker
    std::atomic<bool> workerBusy { false };
    int workerUnit = 0;
    int standbyInputFrames = 0, standbyRequestedFrames = 0;
    std::atomic<int> standbyFrames { 0 };
    bool standbyReady = false;
    std::atomic<bool> parametersChanged { false };

    std::atomic<int> standbyRestarts { 0 }, immediateRestarts { 0 };

    ChainParametersListener listener { *this };
    bool settingEnabled = false;
};
} // namespace kvoxControllableAudio
