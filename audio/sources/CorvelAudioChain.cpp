#include "audio/sources/CorvelAudioChain.h"

#include <cerrno>
#include <cmath>
#include <mutex>
#include <semaphore.h>
#include <thread>

namespace kvoxControllableAudio
{
namespace
{
    /** Follows v into level s: rises by the attack coefficient (faster for large jumps), falls by
        the release one whatever v is. */
    void follow (float& s, float v, float attack, float release) noexcept
    {
        if (v > s)
        {
            float coefficient = attack;

            if (s != 0.0f)
                coefficient *= juce::jlimit (1.0f, 2.0f, std::sqrt (v / s));

            coefficient = juce::jlimit (0.0f, 1.0f, coefficient);
            s = (1.0f - coefficient) * s + coefficient * v;
        }
        else
        {
            s = (1.0f - release) * s;
        }
    }

    /** Channel pointers of the first two channels of a buffer, from a sample on. */
    struct StereoPointers
    {
        StereoPointers (juce::AudioBuffer<float>& buffer, int start)
        {
            for (int c = 0; c < 2; ++c)
                pointers[(size_t) c] = buffer.getWritePointer (c, start);
        }

        std::array<float*, 2> pointers {};
    };
} // namespace

//==============================================================================
/** Prepares a standby unit off the rendering thread: sleeps on a semaphore, which the
    rendering thread posts without taking a lock. */
class CorvelAudioChain::RestartWorker : public juce::Thread
{
public:
    explicit RestartWorker (CorvelAudioChain& owner) : juce::Thread ("Corvel restart worker"), chain (owner)
    {
        sem_init (&wake, 0, 0);
    }

    ~RestartWorker() override
    {
        stop();
        sem_destroy (&wake);
    }

    void wakeUp() noexcept { sem_post (&wake); }

    void stop()
    {
        signalThreadShouldExit();
        sem_post (&wake);
        stopThread (-1);
    }

    void run() override
    {
        for (;;)
        {
            while (sem_wait (&wake) != 0 && errno == EINTR)
            {
            }

            if (threadShouldExit())
                return;

            chain.runWorkerJob();
        }
    }

private:
    CorvelAudioChain& chain;
    sem_t wake;
};

//==============================================================================
void CorvelAudioChain::ChainParametersListener::parameterChanged (ParameterPtr)
{
    chain.parametersChanged.store (true);
}

void CorvelAudioChain::ChainParametersListener::attachToChainParameters()
{
    static const char* const excluded[] = { "rendering", "nextReadPosition", "totalLength", "crossfadeBufferSize",
                                            "corvel.isEnabled", "corvel.wasDisabledDueToInstanceLimit",
                                            "currentTime", "adjusting", "trigger", "playing", "fileName" };
    detach();

    auto* controllable = chain.getControllable();

    if (controllable == nullptr)
        return;

    for (auto* parameter : controllable->getParameters())
    {
        const auto name = parameter->getName();

        if (std::none_of (std::begin (excluded), std::end (excluded), [&name] (const char* n) { return name == n; }))
        {
            parameter->addListener (this, false);
            registered.add (parameter);
        }
    }
}

void CorvelAudioChain::ChainParametersListener::detach()
{
    for (auto* parameter : registered)
        parameter->removeListener (this, false);

    registered.clear();
}

//==============================================================================
CorvelAudioChain::CorvelAudioChain (kvoxControllableLib::ForwardingStrategy* strategy)
    : EventCrossfadeAudioChain (strategy)
{
    settings.addTo ([this] (kvoxControllableAPI::ParameterDef* parameter) { dispatcher->addParameter (parameter, false); });
    settings.enabled.def->addListener (this, false);
    settings.wasDisabledDueToInstanceLimit->def->addListener (this, false);
}

CorvelAudioChain::~CorvelAudioChain()
{
    stopWorker();
    settings.enabled.def->removeListener (this, false);
    settings.wasDisabledDueToInstanceLimit->def->removeListener (this, false);
    listener.detach();
    EventCrossfadeAudioChain::releaseResources();
    dryFifo.reset (false);
}

int CorvelAudioChain::countOtherCorrectingLoops()
{
    return -1;
}

int CorvelAudioChain::getCorrectionInstanceLimit()
{
    constexpr int defaultLimit = 4;
    return defaultLimit;
}

void CorvelAudioChain::stopWorker()
{
    workerStarted.store (false);

    if (worker != nullptr)
    {
        worker->stop();
        worker.reset();
    }

    workerBusy.store (false);
}

void CorvelAudioChain::waitForWorker() const
{
    while (workerBusy.load())
        std::this_thread::yield();
}

//==============================================================================
void CorvelAudioChain::parameterChanged (ParameterPtr parameter)
{
    EventCrossfadeAudioChain::parameterChanged (parameter);

    if (parameter.get() != settings.enabled.def || settingEnabled)
        return;

    bool enabled = settings.enabled.get();
    bool wasDisabled = settings.wasDisabledDueToInstanceLimit->get();

    const int others = countOtherCorrectingLoops();
    const bool limitReached = others >= 0 && others >= getCorrectionInstanceLimit();

    if (enabled)
    {
        wasDisabled = limitReached;

        if (limitReached)
            enabled = false;
    }
    else
    {
        if (wasDisabled && ! limitReached)
            enabled = true;

        wasDisabled = false;
    }

    if (settings.wasDisabledDueToInstanceLimit->get() != wasDisabled)
        settings.wasDisabledDueToInstanceLimit->set (wasDisabled);

    if (settings.enabled.get() != enabled)
    {
        // Our own write must not come back as a user's switch.
        const juce::ScopedValueSetter<bool> writing (settingEnabled, true);
        settings.enabled.def->removeListener (this, false);
        settings.enabled.set (enabled);
        settings.enabled.def->addListener (this, false);
    }

    updateProcessingUnits (settings.enabled.get());
}

void CorvelAudioChain::updateProcessingUnits (bool on)
{
    if (! on)
    {
        unitsWanted.store (false);
        return;
    }

    if (worker == nullptr)
    {
        worker = std::make_unique<RestartWorker> (*this);

        // The lowest priority of the desktop scheduler, not an idle class that may starve it.
        worker->startThread (juce::Thread::Priority::low);
        workerStarted.store (true, std::memory_order_release);
    }

    // Replacing the engines waits for any call still using them (the worker's included).
    const quelmar::ProcessingUnitConfiguration configuration ((float) sampleRate, maxPieceSamples);

    for (auto& unit : units)
        unit.reconfigure (configuration, juce::NamedValueSet());

    unitsGeneration.fetch_add (1);
    unitsWanted.store (true);
}

//==============================================================================
int CorvelAudioChain::requiredInputForPiece (double rate, int pieceSamples)
{
    // Asking takes a whole engine, and every loop of an engine asks for the same rate and piece
    // when the device starts: the answer is kept for the last pair asked about.
    static std::mutex cacheLock;
    static double cachedRate = 0.0;
    static int cachedPiece = 0, cachedNeed = 0;
    const std::lock_guard<std::mutex> held (cacheLock);

    if (rate != cachedRate || pieceSamples != cachedPiece)
    {
        quelmar::CorvelUnit probe;
        cachedNeed = probe.reconfigure (quelmar::ProcessingUnitConfiguration ((float) rate, pieceSamples), {})
                         ? probe.getRequiredInputSamples (pieceSamples)
                         : 0;
        cachedRate = rate;
        cachedPiece = pieceSamples;
    }

    return cachedNeed;
}

void CorvelAudioChain::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    constexpr double riseSeconds = 0.1, fallSeconds = 0.03;
    constexpr float riseConstant = 2.2f; // ln(9): 10 % to 90 % of a step

    const auto blocksPerSecond = (float) (newSampleRate / juce::jmax (1, samplesPerBlockExpected));
    attack = 1.0f - std::exp (-riseConstant / (blocksPerSecond * (float) riseSeconds));
    release = 1.0f - std::exp (-riseConstant / (blocksPerSecond * (float) fallSeconds));

    listener.attachToChainParameters();

    // The buffers change below: the worker must not be reading them.
    waitForWorker();
    standbyReady = false;

    CorvelAudioChain::releaseResources();
    EventCrossfadeAudioChain::prepareToPlay (samplesPerBlockExpected, newSampleRate);

    blockSize = samplesPerBlockExpected;
    sampleRate = newSampleRate;

    if (settings.isEnabled())
        updateProcessingUnits (true);

    // The most input a piece can need: what a fresh engine asks for a whole piece.
    const int needed = requiredInputForPiece (sampleRate, maxPieceSamples);

    if (needed <= 0)
    {
        unitsWanted.store (false);
        unitsReady = false;
        correcting.store (false);
        bufferFrames = 0;
        dryFifo.reset (false);

        for (auto& unit : units)
            unit.markNeedsReset();

        return;
    }

    bufferFrames = needed;
    inputBuffer.setSize (2, needed);
    standbyInput.setSize (2, needed);
    standbyOutput.setSize (2, maxPieceSamples);
    restartScratch.setSize (2, maxPieceSamples);
    dryFifo.init (2, 2 * needed, 0, true);
    dryFifo.reset (false);
}

void CorvelAudioChain::releaseResources()
{
    EventCrossfadeAudioChain::releaseResources();
    dryFifo.reset (false);

    for (auto& unit : units)
        unit.markNeedsReset();
}

void CorvelAudioChain::markReleased() noexcept
{
    released = true;
    releaseLevel = 1.0;
}

void CorvelAudioChain::restartProcessing() noexcept
{
    if (released && releaseLevel > 0.0)
    {
        crossfadeRestartPending = true;
        return;
    }

    dryFifo.reset (false);
    units[(size_t) current].markNeedsReset();
    restartPending = true;
    released = false;
    crossfadeRestartPending = false;
}

//==============================================================================
void CorvelAudioChain::takeOverPostedSwitch() noexcept
{
    const bool wanted = unitsWanted.load() && bufferFrames > 0;
    const int generation = unitsGeneration.load();

    if (wanted && (! unitsReady || generation != generationTaken))
    {
        // New engines in both units: nothing made before is worth keeping.
        generationTaken = generation;
        unitsReady = true;
        standbyReady = false;
        restartPending = false;
        crossfadeRestartPending = false;
        parametersChanged.store (false);

        if (workerBusy.load (std::memory_order_acquire))
            current = 1 - workerUnit;

        dryFifo.reset (false);
        units[(size_t) current].markNeedsReset();
    }
    else if (! wanted && unitsReady)
    {
        unitsReady = false;
        standbyReady = false;
        dryFifo.reset (false);

        for (auto& unit : units)
            unit.markNeedsReset();
    }

    correcting.store (unitsReady);
}

void CorvelAudioChain::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    takeOverPostedSwitch();

    // A unit whose engine could not be made plays the chain unprocessed.
    if (! unitsReady || ! units[(size_t) current].hasInstance())
    {
        AudioSourceChain::getNextAudioBlock (info);
        return;
    }

    renderCorrected (info);

    if (released)
        releaseLevel = 0.0;

    if (crossfadeRestartPending)
        renderRestartBesideReleasedNote (info);
}

void CorvelAudioChain::renderCorrected (const juce::AudioSourceChannelInfo& info) noexcept
{
    int start = info.startSample;
    int remaining = info.numSamples;

    while (remaining > 0)
    {
        int piece = juce::jmin (remaining, maxPieceSamples);

        // A standby result serves a piece of exactly its own length.
        if (restartPending && standbyUsable (remaining))
            piece = standbyFrames.load (std::memory_order_relaxed);

        juce::AudioSourceChannelInfo part (info.buffer, start, piece);
        processBlock (part);

        if (part.numSamples < piece)
            info.buffer->clear (start + part.numSamples, piece - part.numSamples);

        start += piece;
        remaining -= piece;
    }
}

void CorvelAudioChain::renderRestartBesideReleasedNote (const juce::AudioSourceChannelInfo& info) noexcept
{
    dryFifo.reset (false);
    units[(size_t) current].markNeedsReset();
    restartPending = true;

    const int total = info.numSamples;
    auto& target = *info.buffer;

    for (int done = 0; done < total;)
    {
        const int piece = juce::jmin (total - done, maxPieceSamples);
        restartScratch.clear (0, piece);
        juce::AudioSourceChannelInfo scratch (&restartScratch, 0, piece);
        processBlock (scratch);

        if (! restartScratch.hasBeenCleared())
        {
            // The restart fades in over the whole block, whatever the pieces.
            for (int c = 0; c < restartScratch.getNumChannels(); ++c)
            {
                auto* samples = restartScratch.getWritePointer (c);

                for (int k = 0; k < piece; ++k)
                    samples[k] *= (float) (done + k) / (float) total;
            }

            for (int c = 0; c < juce::jmin (2, target.getNumChannels()); ++c)
                target.addFrom (c, info.startSample + done, restartScratch, c, 0, piece);
        }

        done += piece;
    }

    released = false;
    crossfadeRestartPending = false;
}

void CorvelAudioChain::processBlock (juce::AudioSourceChannelInfo& out)
{
    jassert (out.numSamples <= maxPieceSamples);
    auto& unit = units[(size_t) current];

    // 1. Input need (the unit resets first when that was asked for).
    const int n = unit.getRequiredInputSamples (out.numSamples);

    if (n > bufferFrames)
    {
        // More than any piece can need: nothing sensible to correct with.
        AudioSourceChain::getNextAudioBlock (out);
        return;
    }

    // 2. Input.
    juce::AudioSourceChannelInfo input (&inputBuffer, 0, n);

    if (n > 0)
    {
        inputBuffer.clear (0, n);
        AudioSourceChain::getNextAudioBlock (input);
    }

    // 3. Dry path.
    {
        const StereoPointers dry (inputBuffer, 0);
        dryFifo.setInput (dry.pointers.data(), n);
        dryFifo.storePendingInput();
    }

    // 4. Settings reach only the unit this thread plays.
    settings.applyTo (unit);

    // 5. Wet path.
    const int requested = out.numSamples;
    int produced = 0;

    if (! restartPending)
    {
        produced = unit.process (input, out);
    }
    else
    {
        produced = processRestart (out, n);
    }

    out.numSamples = juce::jlimit (0, requested, produced);

    // 6. Display.
    if (n > 0)
        followDisplay (n);

    // 7. Mix with the dry signal, which lags the input like the engine.
    if (out.numSamples > 0)
    {
        const float w = settings.getDryWet();
        inputBuffer.setNotClear();
        const StereoPointers dry (inputBuffer, 0);
        dryFifo.read (dry.pointers.data(), out.numSamples);

        if (w != 1.0f)
        {
            for (int c = 0; c < juce::jmin (2, out.buffer->getNumChannels()); ++c)
            {
                auto* samples = out.buffer->getWritePointer (c, out.startSample);
                const auto* drySamples = inputBuffer.getReadPointer (c);

                for (int k = 0; k < out.numSamples; ++k)
                    samples[k] = w * samples[k] + (1.0f - w) * drySamples[k];
            }
        }
    }
}

bool CorvelAudioChain::standbyUsable (int remaining) const noexcept
{
    if (! standbyReady || workerBusy.load (std::memory_order_acquire) || parametersChanged.load())
        return false;

    const int frames = standbyFrames.load (std::memory_order_relaxed);
    return frames > 0 && frames <= remaining && frames <= maxPieceSamples;
}

int CorvelAudioChain::processRestart (juce::AudioSourceChannelInfo& out, int inputFrames) noexcept
{
    restartPending = false;
    auto& playing = units[(size_t) current];
    const int other = 1 - current;
    auto& standby = units[(size_t) other];
    juce::AudioSourceChannelInfo input (&inputBuffer, 0, inputFrames);

    if (workerBusy.load (std::memory_order_acquire))
    {
        // The worker still holds the other unit: restart on this one, reset at the start of the
        // block, and drop what the worker is making.
        standbyReady = false;
        immediateRestarts.fetch_add (1);
        return playing.process (input, out);
    }

    const bool useStandby = standbyUsable (out.numSamples) && standbyFrames.load (std::memory_order_relaxed) == out.numSamples;
    parametersChanged.store (false);
    int produced = 0;

    if (useStandby)
    {
        produced = out.numSamples;

        for (int c = 0; c < juce::jmin (2, out.buffer->getNumChannels()); ++c)
            out.buffer->copyFrom (c, out.startSample, standbyOutput, c, 0, produced);

        standbyRestarts.fetch_add (1);
    }
    else
    {
        standby.markNeedsReset();
        standby.getRequiredInputSamples (out.numSamples);
        settings.applyTo (standby);
        produced = standby.process (input, out);
        immediateRestarts.fetch_add (1);
    }

    // The unit that played, reset at the start of this block, becomes the next standby: the
    // worker runs it over a copy of this block's input.
    for (int c = 0; c < 2; ++c)
        standbyInput.copyFrom (c, 0, inputBuffer, c, 0, inputFrames);

    standbyInputFrames = inputFrames;
    standbyRequestedFrames = out.numSamples;
    workerUnit = current;
    standbyReady = true;

    if (workerStarted.load (std::memory_order_acquire))
    {
        workerBusy.store (true, std::memory_order_release);
        worker->wakeUp();
    }
    else
    {
        standbyReady = false;
    }

    settings.applyTo (standby);
    current = other;
    return produced;
}

void CorvelAudioChain::runWorkerJob() noexcept
{
    juce::AudioSourceChannelInfo input (&standbyInput, 0, standbyInputFrames);
    juce::AudioSourceChannelInfo output (&standbyOutput, 0, standbyRequestedFrames);
    const int frames = units[(size_t) workerUnit].process (input, output);

    standbyFrames.store (frames, std::memory_order_relaxed);
    workerBusy.store (false, std::memory_order_release);
}

void CorvelAudioChain::followDisplay (int inputFrames) noexcept
{
    constexpr double levelScale = 50.0;
    constexpr float profileScale = 3.0f;

    double sum = 0.0;
    const int channels = inputBuffer.getNumChannels();

    for (int c = 0; c < channels && ! inputBuffer.hasBeenCleared(); ++c)
    {
        const auto* samples = inputBuffer.getReadPointer (c);
        double squares = 0.0;

        for (int k = 0; k < inputFrames; ++k)
            squares += (double) samples[k] * samples[k];

        sum += std::sqrt (squares / inputFrames);
    }

    const double average = sum / juce::jmax (1, channels);
    follow (inputLevel, (float) juce::jlimit (0.0, 1.0, levelScale * std::sqrt (average)), attack, release);

    std::array<float, 12> profile {};
    units[(size_t) current].getPitchClassProfile (profile.data());
    const auto present = (float) std::count_if (profile.begin(), profile.end(), [] (float p) { return p > 0.0f; });

    for (size_t k = 0; k < profile.size(); ++k)
    {
        float t = 0.0f;

        if (profile[k] > 0.0f)
            t = juce::jlimit (0.0f, 1.0f, 20.0f * std::log10 (profileScale * std::sqrt (present) * inputLevel * profile[k]));

        follow (chromaLevels[k], t, attack, release);
    }

    settings.publishChroma (chromaLevels.data());
}
} // namespace kvoxControllableAudio
