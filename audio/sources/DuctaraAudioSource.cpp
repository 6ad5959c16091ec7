#include "audio/sources/DuctaraAudioSource.h"

#include "audio/sources/MemoryAudioSource.h"
#include "dsp/engines/DuctaraPro.h"
#include "dsp/engines/DuctaraProV3.h"
#include "dsp/foundation/VectorLibrary.h"
#include "params/ParameterTypes.h"
#include "params/ParameterValues.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace kvoxControllableAudio
{
using kvoxControllableLib::loadDatum;
using kvoxControllableLib::storeDatum;

namespace
{
    /** Stretch × pitch below which a generation-3 engine refuses a setting. */
    constexpr float generationThreeMinFactor = 0.1f;

    /** Modes from 10 on are generation-3 engines (mode − 10). */
    constexpr int firstGenerationThreeMode = 10;

    /** Factors closer to 1 than this count as neutral for the bypass. */
    constexpr double neutralTolerance = 0.001;

    constexpr int alignment = 32;

    double storedOr (double* pointer, double fallback) noexcept
    {
        return pointer != nullptr ? loadDatum (*pointer) : fallback;
    }

    float* allocateFrames (int frames)
    {
        auto* block = static_cast<float*> (kvoxfAllocate (sizeof (float) * (size_t) frames, alignment));

        if (block == nullptr)
            throw std::bad_alloc();

        std::fill (block, block + frames, 0.0f);
        return block;
    }
} // namespace

//==============================================================================
StretchLinearizerModifier::StretchLinearizerModifier() : LogarithmicValueModifier (10.0, 1.0, 1.0) {}

int StretchLinearizerModifier::toExternalDouble (kvoxControllableAPI::ParameterValue*, const double& in, double& out)
{
    out = std::log (juce::jmax (smallestStored, 1.0 / in) / reference) * scale / std::log (base);
    return 0;
}

int StretchLinearizerModifier::toInternalDouble (kvoxControllableAPI::ParameterValue*, const double& in, double& out)
{
    out = std::pow (base, -in / scale) * reference;
    return 0;
}

PitchCentsModifier::PitchCentsModifier() : LogarithmicValueModifier (2.0, 12.0, 1.0) {}

int PitchCentsModifier::toExternalDouble (kvoxControllableAPI::ParameterValue*, const double& in, double& out)
{
    constexpr double centsPerSemitone = 100.0;
    out = std::log (juce::jmax (smallestStored, in) / reference) * scale / std::log (base) * centsPerSemitone;
    return 0;
}

int PitchCentsModifier::toInternalDouble (kvoxControllableAPI::ParameterValue*, const double& in, double& out)
{
    constexpr double centsPerSemitone = 100.0;
    out = std::pow (base, in / centsPerSemitone / scale) * reference;
    return 0;
}

//==============================================================================
namespace
{
    /** The most input one block of a generation-2 engine of the mode and rate can need over the
        stage's factors. The engine's query changes what a later start needs, even across a
        reset, so it runs on a twin engine made for it; the answer is kept for the process. */
    int largestGenerationTwoNeed (int mode, float rate)
    {
        struct Known
        {
            int mode;
            float rate;
            int need;
        };

        static std::mutex knownLock;
        static std::vector<Known> known;
        const std::lock_guard<std::mutex> guard (knownLock);

        for (const auto& entry : known)
            if (entry.mode == mode && entry.rate == rate)
                return entry.need;

        constexpr float stretches[] = { 0.25f, 0.4f, 1.0f, 4.0f };
        constexpr float pitches[] = { 0.125f, 0.25f, 0.4f, 0.5f, 1.0f, 2.0f, 8.0f };
        CDuctaraProIf* twin = nullptr;
        int need = 0;

        if (CDuctaraProIf::createInstance (twin, DuctaraAudioSource::engineBlockSize, 2, rate, mode) != 0)
            return 0;

        // Across the factor ranges (a pair the engine refuses answers −1); should a block ever
        // need more, the renderer asks for fewer output frames.
        for (auto s : stretches)
            for (auto p : pitches)
                need = juce::jmax (need, twin->getMaxInputFramesNeeded (s, p));

        CDuctaraProIf::destroyInstance (twin);
        known.push_back ({ mode, rate, need });
        return need;
    }
} // namespace

/**
    One Ductara engine of either generation with the input arrays the stage feeds it from. Made
    and destroyed off the rendering thread; the operations the renderer calls allocate nothing.
*/
class DuctaraAudioSource::Engine
{
public:
    /** Builds the engine for the mode at the rate; null with result set when the factory
        refuses. The input arrays hold the engine's largest need and at least minimumCapacity. */
    static std::unique_ptr<Engine> create (int mode, double rate, int minimumCapacity, int& result)
    {
        std::unique_ptr<Engine> made (new Engine (mode, rate));
        const auto channels = 2;
        const auto hz = (float) rate;

        if (mode >= firstGenerationThreeMode)
            result = CDuctaraProV3If::createInstance (made->v3, engineBlockSize, channels, hz,
                                                      mode - firstGenerationThreeMode, generationThreeMinFactor);
        else
            result = CDuctaraProIf::createInstance (made->v2, engineBlockSize, channels, hz, mode);

        if (result != 0 || (made->v2 == nullptr && made->v3 == nullptr))
            return {};

        made->measureNeeds (mode);
        made->setCapacity (juce::jmax (made->largestNeed, minimumCapacity));
        return made;
    }

    ~Engine()
    {
        if (v3 != nullptr)
            CDuctaraProV3If::destroyInstance (v3);

        if (v2 != nullptr)
            CDuctaraProIf::destroyInstance (v2);

        freeArrays (inputs);
        kvoxfFree (spare);
    }

    /** Replaces the input arrays by arrays of n frames (none for n < 1). Not the renderer. */
    void setCapacity (int n)
    {
        float* fresh[2] = { nullptr, nullptr };

        if (n >= 1)
            for (auto& channel : fresh)
                channel = allocateFrames (n);

        std::swap (fresh[0], inputs[0]);
        std::swap (fresh[1], inputs[1]);
        capacity = juce::jmax (0, n);

        if (capacity > 0)
            inputBuffer.setDataToReferTo (inputs, 2, capacity);

        freeArrays (fresh);
    }

    /** Takes over another engine's arrays (same count of frames after the call). */
    void swapArrays (float* (&other)[2], int& otherCapacity) noexcept
    {
        std::swap (other[0], inputs[0]);
        std::swap (other[1], inputs[1]);
        std::swap (otherCapacity, capacity);

        if (capacity > 0)
            inputBuffer.setDataToReferTo (inputs, 2, capacity);
    }

    static void freeArrays (float* (&arrays)[2])
    {
        for (auto*& channel : arrays)
        {
            kvoxfFree (channel);
            channel = nullptr;
        }
    }

    int getInputFramesNeeded (int outputFrames)
    {
        return v3 != nullptr ? v3->getInputFramesNeeded (outputFrames) : v2->getInputFramesNeeded (outputFrames);
    }

    int processFrames (const float* const* input, int frames, float* const* output)
    {
        return v3 != nullptr ? v3->processFrames (input, frames, output) : v2->processFrames (input, frames, output);
    }

    void setFormant (float formant)
    {
        if (v3 != nullptr)
            v3->setFormantFactor (formant);
        else
            v2->setFormantFactor (formant);
    }

    /** Sets stretch and pitch keeping the pitch exact; realised gets the stretch the engine
        plays. 0, or the engine's refusal (nothing changed). */
    int fitStretch (float stretch, float pitch, float& realised)
    {
        constexpr bool glide = false;
        realised = stretch;
        return v3 != nullptr ? v3->setStretchPitchFitStretch (realised, pitch, glide)
                             : v2->setStretchPitchFitStretch (realised, pitch, glide);
    }

    /** Sets stretch and pitch keeping the stretch exact (the engine rounds the pitch). */
    int fitPitch (float stretch, float pitch)
    {
        constexpr bool glide = false;
        return v3 != nullptr ? v3->setStretchPitchFitPitch (stretch, pitch, glide)
                             : v2->setStretchPitchFitPitch (stretch, pitch, glide);
    }

    void reset()
    {
        if (v3 != nullptr)
            v3->reset();
        else
            v2->reset();
    }

    const int mode;
    const double sampleRate;
    int framesPerBlock = 0; // input for one block with neutral factors, on a fresh engine
    int largestNeed = 0;    // input for one block at the most demanding factors
    int capacity = 0;
    float* inputs[2] = { nullptr, nullptr };
    float* spare = nullptr; // second output channel when the block has only one
    juce::AudioBuffer<float> inputBuffer;

private:
    Engine (int engineMode, double rate) : mode (engineMode), sampleRate (rate)
    {
        spare = allocateFrames (engineBlockSize);
    }

    /** The need of one block with neutral factors, and the largest need over the factors the
        stage takes. */
    void measureNeeds (int engineMode)
    {
        framesPerBlock = getInputFramesNeeded (engineBlockSize);

        if (v3 != nullptr)
        {
            largestNeed = v3->getMaxInputFramesNeeded();
        }
        else
        {
            largestNeed = largestGenerationTwoNeed (engineMode, (float) sampleRate);
        }

        largestNeed = juce::jmax (largestNeed, framesPerBlock);
    }

    CDuctaraProIf* v2 = nullptr;
    CDuctaraProV3If* v3 = nullptr;
};

//==============================================================================
DuctaraAudioSource::DuctaraAudioSource (bool shouldAllowBypass)
    : procMode (kvoxControllableLib::sharedStringType->createParameter ("ductaraProcMode")),
      stretchLinear (kvoxControllableLib::sharedIndirectFloatType->createParameter ("stretchLinear")),
      pitchSemitones (kvoxControllableLib::sharedIndirectFloatType->createParameter ("pitchSemitones")),
      pitchCents (kvoxControllableLib::sharedIndirectFloatType->createParameter ("pitchCents")),
      allowBypass (shouldAllowBypass)
{
    constexpr double shortestStretch = 0.25, longestStretch = 4.0;
    constexpr double lowestPitch = 0.125, highestPitch = 8.0;
    constexpr double lowestFormant = 0.25, highestFormant = 4.0;
    constexpr int semitoneChoicesAround = 12;

    for (auto* choice : { "Pro V3", "Efficient V3", "Pro", "Efficient", "Transient" })
        procMode.choices.add (choice);

    procMode.defaultValue.set ("Pro V3");
    procMode.value.set ("Pro");

    stretchFactor.minimum.set (shortestStretch);
    stretchFactor.maximum.set (longestStretch);
    stretchFactor.defaultValue.set (1.0);

    // The views keep their own default 1.0 in stored units (shown as 0); value and bounds
    // read and write the stored parameter's. A larger "stretchLinear" plays faster, so its
    // bounds are the stretch factor's the other way round.
    stretchLinear.defaultValue.set (1.0);
    stretchLinear.value.forwardTo (stretchFactor.value);
    stretchLinear.minimum.forwardTo (stretchFactor.maximum);
    stretchLinear.maximum.forwardTo (stretchFactor.minimum);
    stretchLinear.def->setValueModifier (new StretchLinearizerModifier());

    pitchFactor.minimum.set (lowestPitch);
    pitchFactor.maximum.set (highestPitch);
    pitchFactor.defaultValue.set (1.0);

    pitchSemitones.defaultValue.set (1.0);
    pitchSemitones.value.forwardTo (pitchFactor.value);
    pitchSemitones.minimum.forwardTo (pitchFactor.minimum);
    pitchSemitones.maximum.forwardTo (pitchFactor.maximum);
    pitchSemitones.def->setValueModifier (new kvoxControllableLib::LogarithmicValueModifier (2.0, 12.0, 1.0));

    for (int semitone = -semitoneChoicesAround; semitone <= semitoneChoicesAround; ++semitone)
        pitchSemitones.choices.add ((double) semitone);

    pitchSemitones.value.set (0.0);

    pitchCents.defaultValue.set (1.0);
    pitchCents.value.forwardTo (pitchFactor.value);
    pitchCents.minimum.forwardTo (pitchFactor.minimum);
    pitchCents.maximum.forwardTo (pitchFactor.maximum);
    pitchCents.def->setValueModifier (new PitchCentsModifier());

    formantFactor.minimum.set (lowestFormant);
    formantFactor.maximum.set (highestFormant);
    formantFactor.defaultValue.set (1.0);

    readAhead.defaultValue.set (0.0);

    addParameter (pitchFactor.def, false);
    addParameter (pitchSemitones.def, true);
    addParameter (pitchCents.def, true);
    addParameter (stretchFactor.def, false);
    addParameter (stretchLinear.def, true);
    addParameter (formantFactor.def, false);
    addParameter (procMode.def, false);
    addParameter (readAhead.def, true);

    currentMode = modeForCurrentChoice();
    procMode.def->addListener (this, true);
}

DuctaraAudioSource::~DuctaraAudioSource()
{
    procMode.def->removeListener (this, true);

    // The owner normally released the stage already; whatever is left goes here.
    const juce::ScopedLock building (buildLock);
    disposeSpareEngines();
    const juce::ScopedLock sl (lock);
    engine.reset();
}

void DuctaraAudioSource::inputChanged (AudioSourceChain* newChain, AudioSourceProvider*, AudioSourceProvider*)
{
    chain = newChain;
}

//==============================================================================
int DuctaraAudioSource::modeForCurrentChoice()
{
    const int index = procMode.def->getValue()->getChoiceIndex();
    return index >= 0 && index < (int) std::size (modeNumbers) ? modeNumbers[index] : -1;
}

void DuctaraAudioSource::parameterChanged (kvoxControllableAPI::ParameterPtr)
{
    // A text that is none of the choices names no engine: the one in use stays.
    const int mode = modeForCurrentChoice();

    if (mode >= 0 && prepared.load())
        buildPendingEngine (mode);
}

void DuctaraAudioSource::buildPendingEngine (int mode)
{
    const juce::ScopedLock building (buildLock);

    if (auto* retired = retiredEngine.exchange (nullptr))
        delete retired;

    auto* waiting = pendingEngine.load();
    const int inUse = waiting != nullptr ? waiting->mode : currentMode.load();

    if (mode == inUse)
        return;

    int result = 0;
    auto fresh = Engine::create (mode, sampleRate.load(), requestedCapacity.load(), result);

    if (fresh == nullptr)
        return;

    delete pendingEngine.exchange (fresh.release());
}

void DuctaraAudioSource::adoptPendingEngine()
{
    // One engine waits at most for the builder to take back the one handed back before.
    if (pendingEngine.load (std::memory_order_acquire) == nullptr || retiredEngine.load() != nullptr)
        return;

    if (auto* fresh = pendingEngine.exchange (nullptr))
    {
        retiredEngine.store (engine.release());
        engine.reset (fresh);
        currentMode = fresh->mode;
        framesNeededPerBlock = fresh->framesPerBlock;

        // The queued input is still to be heard: the new engine takes it.
        resetEngineLocked (true);
    }
}

void DuctaraAudioSource::disposeSpareEngines()
{
    delete pendingEngine.exchange (nullptr);
    delete retiredEngine.exchange (nullptr);
}

int DuctaraAudioSource::createEngine()
{
    const juce::ScopedLock building (buildLock);
    disposeSpareEngines();

    const int mode = modeForCurrentChoice();
    const double rate = sampleRate.load() > 0.0 ? sampleRate.load() : 44100.0;
    int result = 0;
    auto fresh = Engine::create (mode >= 0 ? mode : currentMode.load(), rate, requestedCapacity.load(), result);

    if (fresh == nullptr)
        return result != 0 ? result : CDuctaraProIf::errInvalidArgument;

    {
        const juce::ScopedLock sl (lock);
        std::swap (engine, fresh);
        currentMode = engine->mode;
        framesNeededPerBlock = engine->framesPerBlock;
        resetEngineLocked();
    }

    // The replaced engine goes here, outside the lock.
    return 0;
}

void DuctaraAudioSource::resetEngine()
{
    const juce::ScopedLock sl (lock);
    resetEngineLocked();
}

void DuctaraAudioSource::setInputQueueing (bool shouldQueue)
{
    juce::AudioBuffer<float> fresh (2, shouldQueue ? inputQueueCapacity : 0);
    fresh.clear();

    const juce::ScopedLock sl (lock);
    std::swap (queueBuffer, fresh);
    queueing = shouldQueue;
    queued = 0;
}

void DuctaraAudioSource::resetEngineLocked (bool keepQueue)
{
    if (engine != nullptr)
        engine->reset();

    if (! keepQueue)
        queued = 0;

    largestNeedSinceReset = engine != nullptr ? engine->framesPerBlock : 0;
    lastHopInput = 0;

    if (readAhead.storedValue != nullptr)
        storeDatum (*readAhead.storedValue, (double) queued);

    lastStretch = lastPitch = lastFormant = -1.0;
    alternatingStretch = false;
    stretchDrift = 0.0;
    runFrames = 0;
    runDriftPerFrame = 0.0;
}

void DuctaraAudioSource::applyFactors (Engine& eng, double stretch, double pitch, double formant)
{
    // The drift carries over: what a change of factors leaves unconsumed is still owed.
    eng.setFormant ((float) formant);
    alternatingStretch = false;
    stretchSide = 0;

    const auto asked = (float) stretch, p = (float) pitch;
    float realised = asked;

    // A pair the engine refuses this way goes to it the other way, as the engine answers there.
    if (eng.fitStretch (asked, p, realised) != 0)
    {
        eng.fitPitch (asked, p);
        return;
    }

    realisedStretches[0] = realisedStretches[1] = realised;
    stretchRequests[0] = stretchRequests[1] = asked;

    // Within float rounding of the asked stretch: nothing to make up.
    constexpr float rounding = 1.0e-6f;

    if (std::abs (realised - asked) <= asked * rounding || ! std::isfinite (realised))
        return;

    // The realisable stretch on the other side of the asked one: the engines round to steps of
    // at most a few per cent, so a request a little further out finds it.
    const float direction = realised < asked ? 1.0f : -1.0f;
    const int other = realised < asked ? 1 : 0;

    for (float step = 1.0f / 1024.0f; step < 0.25f; step *= 2.0f)
    {
        const float request = asked * (1.0f + direction * step);
        float found = request;

        if (eng.fitStretch (request, p, found) == 0 && (found - asked) * direction > 0.0f)
        {
            stretchRequests[other] = request;
            realisedStretches[other] = found;
            alternatingStretch = true;
            break;
        }
    }

    // The side the drift so far asks for, else the one the asked stretch gave.
    stretchSide = alternatingStretch && stretchDrift != 0.0 ? (stretchDrift > 0.0 ? 1 : 0) : 1 - other;
    eng.fitStretch (stretchRequests[stretchSide], p, realised);
    realisedStretches[stretchSide] = realised;
}

bool DuctaraAudioSource::stretchStaysBetween (double stretch) const noexcept
{
    // The same two realisable stretches serve the new one; the drift picks the side as before.
    return alternatingStretch && realisedStretches[0] < stretch && stretch < realisedStretches[1];
}

double DuctaraAudioSource::driftAfter (juce::int64 frames) const noexcept
{
    return stretchDrift + (double) (runFrames + frames) * runDriftPerFrame;
}

void DuctaraAudioSource::keepDrift() noexcept
{
    stretchDrift = driftAfter (0);
    runFrames = 0;
}

void DuctaraAudioSource::setDriftPace (double stretch) noexcept
{
    keepDrift();
    runDriftPerFrame = alternatingStretch ? 1.0 / realisedStretches[stretchSide] - 1.0 / stretch : 0.0;
}

int DuctaraAudioSource::framesBeforeTurn() const noexcept
{
    constexpr auto none = std::numeric_limits<int>::max();
    const auto past = [this] (juce::int64 frames) {
        const double drift = driftAfter (frames);
        return runDriftPerFrame > 0.0 ? drift > stretchDriftLimit : drift < -stretchDriftLimit;
    };

    // Not heading for a limit, or past it already (the engine refused the turn and is asked again
    // after every piece): no piece is cut short.
    if (! alternatingStretch || ! (runDriftPerFrame != 0.0) || past (0))
        return none;

    const double limit = runDriftPerFrame > 0.0 ? stretchDriftLimit : -stretchDriftLimit;
    const double estimate = (limit - driftAfter (0)) / runDriftPerFrame;

    if (! (estimate < (double) none))
        return none;

    // The first frame count past the limit, by the same sum that decides the turn.
    auto frames = juce::jmax ((juce::int64) 1, (juce::int64) estimate);

    while (! past (frames))
        ++frames;

    while (frames > 1 && past (frames - 1))
        --frames;

    return (int) juce::jmin (frames, (juce::int64) none);
}

void DuctaraAudioSource::holdStretch (Engine& eng, int outputFrames, double stretch, double pitch)
{
    if (! alternatingStretch)
        return;

    runFrames += outputFrames;
    const double drift = driftAfter (0);

    // Ahead of the asked stretch's input: the longer stretch consumes less, and the other way.
    const int wanted = drift > stretchDriftLimit ? 1 : drift < -stretchDriftLimit ? 0 : stretchSide;

    if (wanted == stretchSide)
        return;

    float realised = stretchRequests[wanted];

    if (eng.fitStretch (stretchRequests[wanted], (float) pitch, realised) == 0)
    {
        stretchSide = wanted;
        realisedStretches[wanted] = realised;
        setDriftPace (stretch);
    }
}

//==============================================================================
void DuctaraAudioSource::prepareToPlay (int, double newSampleRate)
{
    const juce::ScopedLock building (buildLock);
    disposeSpareEngines();

    bool needsEngine = false;
    {
        const juce::ScopedLock sl (lock);
        sampleRate = newSampleRate;
        // An engine made for another rate would place its bands and limits wrongly.
        needsEngine = engine == nullptr || engine->sampleRate != newSampleRate
                      || (modeForCurrentChoice() >= 0 && modeForCurrentChoice() != engine->mode);

        if (! needsEngine)
            resetEngineLocked();
    }

    if (needsEngine)
        createEngine();

    prepared = true;
}

void DuctaraAudioSource::releaseResources()
{
    std::unique_ptr<Engine> released;
    {
        const juce::ScopedLock building (buildLock);
        prepared = false;
        disposeSpareEngines();

        const juce::ScopedLock sl (lock);
        released = std::move (engine);
        framesNeededPerBlock = 0;
    }

    // Destroyed here, outside the locks.
}

void DuctaraAudioSource::ensureInputCapacity (int n)
{
    requestedCapacity = juce::jmax (0, n);

    float* arrays[2] = { nullptr, nullptr };
    int frames = juce::jmax (0, n);

    for (auto*& channel : arrays)
        if (frames >= 1)
            channel = allocateFrames (frames);

    {
        const juce::ScopedLock sl (lock);

        if (engine != nullptr)
            engine->swapArrays (arrays, frames);
    }

    Engine::freeArrays (arrays);
}

int DuctaraAudioSource::getInputCapacity() const noexcept
{
    const juce::ScopedLock sl (lock);
    return engine != nullptr ? engine->capacity : 0;
}

int DuctaraAudioSource::getFramesNeededPerBlock()
{
    if (const int measured = framesNeededPerBlock.load(); measured != 0)
        return measured;

    // No engine yet: a probe engine of the current generation, mode 0, at 44.1 kHz.
    constexpr double probeRate = 44100.0;
    const int mode = currentMode.load() >= firstGenerationThreeMode ? firstGenerationThreeMode : 0;
    int result = 0;

    if (auto probe = Engine::create (mode, probeRate, 0, result))
    {
        int expected = 0;
        framesNeededPerBlock.compare_exchange_strong (expected, probe->framesPerBlock);
    }

    return framesNeededPerBlock.load();
}

//==============================================================================
int DuctaraAudioSource::getReadAheadSamples() const noexcept
{
    const double value = storedOr (readAhead.storedValue, 0.0);
    return std::isfinite (value) ? juce::roundToInt (value) : 0;
}

juce::int64 DuctaraAudioSource::getOutputReadPosition() const
{
    auto* root = chain != nullptr ? chain->getRootProvider() : nullptr;
    auto* positionable = root != nullptr ? root->getPositionableAudioSource() : nullptr;
    const juce::int64 rootPosition = positionable != nullptr ? positionable->getNextReadPosition() : 0;
    return rootPosition - getReadAheadSamples();
}

void DuctaraAudioSource::beginCrossfade()
{
    savedRootPosition = getOutputReadPosition();
}

void DuctaraAudioSource::endCrossfade()
{
    resetEngine();

    auto* root = chain != nullptr ? chain->getRootProvider() : nullptr;

    if (auto* positionable = root != nullptr ? root->getPositionableAudioSource() : nullptr)
        positionable->setNextReadPosition (juce::jmax ((juce::int64) 0, savedRootPosition));
}

//==============================================================================
DuctaraAudioSource::Factors DuctaraAudioSource::currentFactors() const noexcept
{
    return { storedOr (stretchFactor.storedValue, 1.0), storedOr (pitchFactor.storedValue, 1.0),
             1.0 / storedOr (formantFactor.storedValue, 1.0) };
}

bool DuctaraAudioSource::bypasses (const Factors& factors) const noexcept
{
    const auto neutral = [] (double factor) { return std::abs (factor - 1.0) < neutralTolerance; };
    return allowBypass && neutral (factors.stretch) && neutral (factors.pitch) && neutral (factors.formant);
}

void DuctaraAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const juce::ScopedLock sl (lock);

    auto* in = getInput();
    auto* source = in != nullptr ? in->getAudioSource() : nullptr;

    const auto factors = currentFactors();
    const auto [stretch, pitch, formant] = factors;

    if (bypasses (factors))
    {
        const int played = drainQueue (info);
        const juce::AudioSourceChannelInfo rest (info.buffer, info.startSample + played, info.numSamples - played);

        if (rest.numSamples <= 0)
            return;

        if (source != nullptr)
            source->getNextAudioBlock (rest);
        else
            rest.clearActiveBufferRegion();

        return;
    }

    adoptPendingEngine();

    if (engine == nullptr)
    {
        info.clearActiveBufferRegion();
        return;
    }

    renderThroughEngine (source, info, stretch, pitch, formant);
}

int DuctaraAudioSource::drainQueue (const juce::AudioSourceChannelInfo& info) noexcept
{
    const int n = juce::jmin (queued, info.numSamples);

    if (n <= 0)
        return 0;

    auto& buffer = *info.buffer;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.copyFrom (ch, info.startSample, queueBuffer, juce::jmin (ch, 1), 0, n);

    for (int ch = 0; ch < queueBuffer.getNumChannels(); ++ch)
    {
        auto* samples = queueBuffer.getWritePointer (ch);
        std::memmove (samples, samples + n, sizeof (float) * (size_t) (queued - n));
    }

    queued -= n;

    if (readAhead.storedValue != nullptr)
        storeDatum (*readAhead.storedValue, juce::jmax (0.0, loadDatum (*readAhead.storedValue) - n));

    return n;
}

void DuctaraAudioSource::takeFromQueue (Engine& eng, int n) noexcept
{
    if (n <= 0)
        return;

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* samples = queueBuffer.getWritePointer (ch);
        std::memcpy (eng.inputs[ch], samples, sizeof (float) * (size_t) n);
        std::memmove (samples, samples + n, sizeof (float) * (size_t) (queued - n));
    }

    queued -= n;
}

int DuctaraAudioSource::topUpQueue (juce::AudioSource& source, int n, double stretch, int hopInput)
{
    // An engine that takes its input a hop at a time asks for nothing in most blocks and for a
    // whole hop in one. That block already carries the engine's analysis and synthesis: when the
    // queue holds the hop, the sources are not rendered in it, and the blocks between two hops
    // pull that much more (a tenth above their share, so the queue refills before the next hop).
    const double perBlock = (double) n / stretch;

    if (hopInput >= 2.0 * perBlock)
        lastHopInput = hopInput;

    const double blocksPerHop = perBlock > 0.0 ? (double) lastHopInput / perBlock : 0.0;
    const bool hopBlock = blocksPerHop >= 2.0 && hopInput >= 2.0 * perBlock && queued >= hopInput;

    if (hopBlock)
        return 0;

    // Otherwise a quarter more than a block consumes on average; the queue stays one hop (the
    // largest need seen) ahead of the engine.
    const double margin = blocksPerHop >= 2.0 ? 1.1 * blocksPerHop / (blocksPerHop - 1.0) : 1.25;
    const int share = (int) std::ceil (perBlock * margin) + 1;
    const int goal = juce::jmin (queueBuffer.getNumSamples(), largestNeedSinceReset + share);
    const int pull = juce::jmin (share, goal - queued);

    if (pull <= 0)
        return 0;

    source.getNextAudioBlock (juce::AudioSourceChannelInfo (&queueBuffer, queued, pull));

    for (int ch = 0; ch < 2; ++ch)
        replaceNonFiniteSamples (queueBuffer.getWritePointer (ch, queued), pull);

    queued += pull;
    return pull;
}

void DuctaraAudioSource::updateFactors (Engine& eng, double stretch, double pitch, double formant)
{
    // A NaN never equals the last value, so it is sent again at every block.
    if (! (stretch == lastStretch && pitch == lastPitch && formant == lastFormant))
    {
        // The drift so far is kept whole; from here it grows at the new factors' pace.
        keepDrift();

        if (! (pitch == lastPitch && formant == lastFormant && stretchStaysBetween (stretch)))
            applyFactors (eng, stretch, pitch, formant);

        setDriftPace (stretch);
        lastStretch = stretch;
        lastPitch = pitch;
        lastFormant = formant;
    }
}

int DuctaraAudioSource::primeInput (int n)
{
    const juce::ScopedLock sl (lock);

    auto* in = getInput();
    auto* source = in != nullptr ? in->getAudioSource() : nullptr;

    const auto factors = currentFactors();
    const auto [stretch, pitch, formant] = factors;

    if (! queueing || feedSilence || source == nullptr || n <= 0 || ! (std::isfinite (stretch) && stretch > 0.0)
        || bypasses (factors))
        return 0;

    adoptPendingEngine();

    if (engine == nullptr)
        return 0;

    // The factors go to the engine as the block would give them (it then finds them unchanged).
    auto& eng = *engine;
    updateFactors (eng, stretch, pitch, formant);

    const int needed = eng.getInputFramesNeeded (juce::jmin (engineBlockSize, n));

    if (needed <= 0 || needed > eng.capacity)
        return 0;

    const int pull = juce::jmin (queueBuffer.getNumSamples(), needed) - queued;

    if (pull <= 0)
        return 0;

    source->getNextAudioBlock (juce::AudioSourceChannelInfo (&queueBuffer, queued, pull));

    for (int ch = 0; ch < 2; ++ch)
        replaceNonFiniteSamples (queueBuffer.getWritePointer (ch, queued), pull);

    queued += pull;

    if (readAhead.storedValue != nullptr)
        storeDatum (*readAhead.storedValue, loadDatum (*readAhead.storedValue) + pull);

    return pull;
}

void DuctaraAudioSource::renderThroughEngine (juce::AudioSource* source, const juce::AudioSourceChannelInfo& info,
                                              double stretch, double pitch, double formant)
{
    auto& eng = *engine;
    updateFactors (eng, stretch, pitch, formant);

    auto& buffer = *info.buffer;
    const bool counting = ! feedSilence && std::isfinite (stretch) && stretch > 0.0;
    const bool pulling = ! feedSilence && source != nullptr;
    const int queuedBefore = queued;
    double fedAhead = 0.0;

    if (queueing && pulling && counting)
        topUpQueue (*source, info.numSamples, stretch, eng.getInputFramesNeeded (juce::jmin (engineBlockSize, info.numSamples)));

    for (int done = 0; done < info.numSamples;)
    {
        // A turn between the realisable stretches falls on the same output frame however the
        // caller splits its blocks: a piece ends where the drift passes its limit.
        int n = juce::jmin (engineBlockSize, info.numSamples - done, framesBeforeTurn());
        int needed = eng.getInputFramesNeeded (n);

        // The arrays hold the largest need; a shorter piece asks less should an engine ever
        // ask more.
        while ((needed > eng.capacity || needed < 0) && n > 1)
        {
            n /= 2;
            needed = eng.getInputFramesNeeded (n);
        }

        if (needed > eng.capacity || needed < 0)
        {
            buffer.clear (info.startSample + done, info.numSamples - done);
            break;
        }

        if (needed > 0)
        {
            if (! pulling)
            {
                eng.inputBuffer.clear (0, needed);
            }
            else
            {
                const int fromQueue = juce::jmin (queued, needed);
                takeFromQueue (eng, fromQueue);

                if (needed > fromQueue)
                    source->getNextAudioBlock (juce::AudioSourceChannelInfo (&eng.inputBuffer, fromQueue, needed - fromQueue));

                // A sample that is not a number would stay in the engine's state for good.
                for (auto* channel : eng.inputs)
                    replaceNonFiniteSamples (channel + fromQueue, needed - fromQueue);
            }

            largestNeedSinceReset = juce::jmax (largestNeedSinceReset, needed);
        }

        float* outputs[2] = { buffer.getWritePointer (0, info.startSample + done),
                              buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, info.startSample + done)
                                                          : eng.spare };

        if (eng.processFrames (eng.inputs, needed, outputs) != 0)
            for (auto* channel : outputs)
                std::fill (channel, channel + n, 0.0f);

        if (! areSamplesFinite (outputs[0], n) || ! areSamplesFinite (outputs[1], n))
        {
            // The engine's state went bad: the rest of this block is silent and the engine starts
            // afresh, so one bad block stays one bad block. What it held is lost; the queue stays.
            buffer.clear (info.startSample + done, info.numSamples - done);
            resetEngineLocked (true);
            return;
        }

        if (counting)
            fedAhead += needed - n / stretch;

        holdStretch (eng, n, stretch, pitch);
        done += n;
    }

    if (counting && readAhead.storedValue != nullptr)
        storeDatum (*readAhead.storedValue, loadDatum (*readAhead.storedValue) + fedAhead + (queued - queuedBefore));
}
} // namespace kvoxControllableAudio
