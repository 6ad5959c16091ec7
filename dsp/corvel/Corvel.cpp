/*
 * Runs the block interface of the pitch correction around a fixed hop. process puts input into a
 * FIFO and takes it out hop by hop; hopStep builds overlapping frames, passes each through
 * analysis and synthesis and returns up to one hop of audio, which waits in the output FIFO until
 * a block is read. Frame records come from a pool and stay in use until the synthesis releases
 * them. The setters check their ranges and pass derived values to the analysis, while note changes
 * only mark the target table, which the next process call rebuilds.
 */
#include "dsp/corvel/Corvel.h"

#include "dsp/foundation/VectorLibrary.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr int resultOk = 0;
constexpr int resultOutOfMemory = 1;
constexpr int resultInvalid = 2;

constexpr float minimumSampleRate = 11025.0f;
constexpr float historySpanMs = 300.0f;
constexpr float minimumVibratoRateHz = 5.9f;
constexpr float maximumVibratoDepthCents = 98.0f;
constexpr int transientWindowPeaks = 30;
constexpr float minimumCandidateHz = 20.0f;
constexpr float candidateLimitHz = 1000.0f;
constexpr int maximumHarmonic = 40;
constexpr float harmonicToleranceCents = 25.0f;
/** Half the width of a capture region, cents, and the least the table check admits. */
constexpr double captureHalfWidthCents = 50.0;

bool isValidPitchClass (int pitchClass) noexcept { return pitchClass >= 0 && pitchClass <= 11; }

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway (double x) noexcept { return static_cast<int> (x < 0.0 ? std::ceil (x - 0.5) : std::floor (x + 0.5)); }
} // namespace

int CorvelIf::createInstance (CorvelIf** out, int maxBlockSize, float sampleRate, int numChannels)
{
    if (out == nullptr)
        return resultInvalid;
    *out = nullptr;
    // The negated comparison also refuses NaN, which fails every ordering test; infinity would
    // pass it and needs its own check.
    if (! (sampleRate >= minimumSampleRate) || std::isinf (sampleRate) || numChannels <= 0)
        return resultInvalid;

    kvoxfInitialise (-1);
    Corvel* instance = nullptr;
    try
    {
        instance = new Corvel();
        instance->initialise (maxBlockSize, sampleRate, numChannels);
    }
    catch (const std::bad_alloc&)
    {
        // The pointer is still null if the allocation of the object itself failed, and deleting
        // null does nothing. If initialise threw, this frees the half-built instance; *out stays
        // null either way.
        delete instance;
        return resultOutOfMemory;
    }
    *out = instance;
    return resultOk;
}

int CorvelIf::destroyInstance (CorvelIf** instance)
{
    if (instance == nullptr || *instance == nullptr)
        return resultInvalid;
    // The cast relies on createInstance handing out nothing but Corvel objects. Clearing the
    // caller's pointer makes a second call return resultInvalid instead of deleting twice.
    delete static_cast<Corvel*> (*instance);
    *instance = nullptr;
    return resultOk;
}

const char* CorvelIf::getVersion()
{
    return "1.2.0+e1788fa";
}

const char* CorvelIf::getBuildDate()
{
    return "Oct  4 2025";
}

Corvel::~Corvel() = default;

// The size doubles with each doubling of the rate from 32000 Hz up: 44100 Hz gives 4096 samples,
// about 93 ms. Below 32000 Hz it stays at 2048 and from 256000 Hz at 32768, so outside these
// limits the span in time follows the rate.
int Corvel::frameSizeFor (double sampleRate) noexcept
{
    // A frame spans 64 to 128 ms.
    if (sampleRate < 32000.0)
        return 2048;
    if (sampleRate < 64000.0)
        return 4096;
    if (sampleRate < 128000.0)
        return 8192;
    if (sampleRate < 256000.0)
        return 16384;
    return 32768;
}

// The order matters: frame size and hop come first because the buffers and both stages are sized
// from them, and analysis and synthesis must be initialised before their history length, peak
// capacity and latency are asked for.
void Corvel::initialise (int newMaxBlockSize, float newSampleRate, int newNumChannels)
{
    sampleRate = newSampleRate;
    numChannels = newNumChannels;
    frameSize = frameSizeFor (sampleRate);
    hop = frameSize / 8;
    maxBlockSize = std::max (newMaxBlockSize, 0);
    blockSize = newMaxBlockSize;

    frameBuffers.init (numChannels, frameSize, true);
    hopOutputs.init (numChannels, hop, true);
    frameFifo.init (numChannels, 2 * frameSize, 0, true);

    CorvelAnalysis::Config config;
    config.sampleRate = sampleRate;
    config.frameSize = frameSize;
    config.hop = hop;
    config.numChannels = numChannels;
    config.captureHalfWidthCents = static_cast<float> (captureHalfWidthCents);
    config.historySpanMs = historySpanMs;
    config.transientWindow = transientWindowPeaks;
    analysis.init (config);
    synthesis.init (sampleRate, frameSize, hop, numChannels, historySpanMs);

    // One record more than the analysis history holds, so that a free one remains for the incoming
    // frame while the older ones are still in use.
    const int records = analysis.getHistoryLength() + 1;
    pool.create (records);
    for (auto& record : pool)
        record.init (frameSize, numChannels, analysis.getPeakCapacity());
    poolInUse.setSize (records);

    analysis.setVibratoRate (minimumVibratoRateHz);
    analysis.setVibratoDepth (maximumVibratoDepthCents);
    analysis.setTransientClearLength (transientWindowPeaks);
    analysis.setMinimumCandidateFrequency (minimumCandidateHz);
    analysis.setCandidateFrequencyLimit (candidateLimitHz);
    analysis.setMaxHarmonicNumber (maximumHarmonic);
    analysis.setHarmonicTolerance (harmonicToleranceCents);

    // The defaults go through the public setters so that the values derived from them reach the
    // analysis as well as the members here.
    setCorrectionAmount (0.0f);
    referencePitch = 440.0f;
    targetReferencePitch = 440.0f;
    setSensitivity (0.25f);
    setTransientSensitivity (1.0f);
    setSmoothingTime (46.0f);
    setFormantCorrection (false);
    tableDirty = true;
    std::fill (std::begin (targets), std::end (targets), 0.0f);
    std::fill (std::begin (enabled), std::end (enabled), true);

    inputHop.init (numChannels, hop, true);
    outputHop.init (numChannels, hop, true);
    // Room for the largest block plus everything the latency keeps back, so no block is
    // ever dropped for want of space.
    const int capacity = 4 * frameSize + maxBlockSize + getLatency();
    inputFifo.init (numChannels, capacity, 0, true);
    outputFifo.init (numChannels, capacity, 0, true);
    restartBuffering();
}

// Puts the counters and FIFOs at the start of a stream. It needs the latency of both stages, so
// initialise calls it last.
void Corvel::restartBuffering() noexcept
{
    aligned = false;
    // Starts half a frame below zero, so the first half frame of produced audio is not counted as
    // usable output.
    producedCounter = -(frameSize / 2);
    latencyAccount = -getLatency();
    flushRemainder = getLatency();
    analysedAny = false;
    frameFifo.reset (false);
    inputFifo.reset (false);
    outputFifo.reset (false);
    // Same dimensions: the rings are kept, only refilled.
    inputFifo.init (inputFifo.getNumChannels(), inputFifo.getCapacity(), frameSize / 2, true);
    outputFifo.init (outputFifo.getNumChannels(), outputFifo.getCapacity(), 0, true);
}

// Frees every pool record together with the histories of both stages; doing only one of the two
// would let a record be reused while a stage still refers to it. Note targets and the other
// settings kept in this class are not touched.
int Corvel::reset()
{
    for (int i = 0; i < pool.size(); ++i)
    {
        pool[i].reinitialise();
        poolInUse[i] = false;
    }
    analysis.reset();
    synthesis.reset();
    inputHop.clear();
    outputHop.clear();
    restartBuffering();
    return resultOk;
}

int Corvel::getLatency()
{
    return synthesis.getLatency() + analysis.getLatency();
}

int Corvel::setBlockSize (int numFrames)
{
    blockSize = numFrames;
    return getNumInputFramesNeeded();
}

// Once the output is aligned, latencyAccount equals frameSize / 2 and the two cancel, leaving the
// block size minus what both FIFOs hold. The result is rounded up to whole hops: with a hop of
// 512, empty FIFOs and a block of 600, 1111 / 512 * 512 gives 1024. Before alignment the latency
// not yet covered by input is added.
int Corvel::getNumInputFramesNeeded()
{
    const int missing = frameSize / 2 + blockSize - latencyAccount - outputFifo.getNumFramesAvailable() - inputFifo.getNumFramesAvailable();
    if (missing <= 0)
        return 0;
    return (missing + hop - 1) / hop * hop;
}

void Corvel::rebuildTargets() noexcept
{
    // Cleared before the check below, so a refused table is not built again on every block but
    // only after the next change that marks it.
    tableDirty = false;
    const int rows = buildPitchRegions (referencePitch, targetReferencePitch, targets, enabled, table);

    // The mean offset in semitones becomes a frequency ratio: twelve offsets of 1 sum to 12, and
    // 2^(12 / 12 / 12) is about 1.0595. The quotient of the two reference pitches is multiplied
    // in.
    double sum = 0.0;
    for (float offset : targets)
        sum += offset;
    analysis.setGlobalShift (static_cast<float> (std::pow (2.0, sum / 12.0 / 12.0)) * targetReferencePitch / referencePitch);

    // Every row must capture at least the half-width around its note, and a row whose ratio
    // is not a number (a target offset of NaN or infinity) would silence or ruin the output:
    // such a table is not installed and the previous one stays.
    const double least = std::pow (2.0, captureHalfWidthCents / 1200.0) - 0.0001;
    for (int r = 0; r < rows; ++r)
    {
        const PitchRegion& row = table[r];
        if (! (row.frequency / row.lowerBound >= least) || ! (row.upperBound / row.frequency >= least) || ! std::isfinite (row.ratio))
            return;
    }
    analysis.installTargets (table, rows);
}

void Corvel::forwardChannelTransform (float* const* channels, int frames) noexcept
{
    if (numChannels == 2)
    {
        // Both inputs are copied first because the results overwrite them: 1 and 2 become 3 and
        // -1, and the inverse returns (3 - 1) / 2 = 1 and (3 + 1) / 2 = 2.
        for (int i = 0; i < frames; ++i)
        {
            const float a = channels[0][i], b = channels[1][i];
            channels[0][i] = a + b;
            channels[1][i] = a - b;
        }
        return;
    }
    // Channel 0 becomes the sum of all channels, which the analysis looks at.
    for (int k = numChannels - 2; k >= 0; --k)
        for (int i = 0; i < frames; ++i)
            channels[k][i] += channels[k + 1][i];
}

void Corvel::inverseChannelTransform (float* const* channels, int frames) noexcept
{
    if (numChannels == 2)
    {
        for (int i = 0; i < frames; ++i)
        {
            const float m = channels[0][i], s = channels[1][i];
            channels[0][i] = (m + s) * 0.5f;
            channels[1][i] = (m - s) * 0.5f;
        }
        return;
    }
    // Must run upwards, since each step needs the next channel still in summed form: 1, 2, 3 were
    // stored as 6, 5, 3 and come back as 6 - 5, 5 - 3 and 3.
    for (int k = 0; k + 1 < numChannels; ++k)
        for (int i = 0; i < frames; ++i)
            channels[k][i] -= channels[k + 1][i];
}

// Adds the hop in inputHop to the frame FIFO and handles each full frame that is then available.
// produced stays 0 when no frame was complete or the analysis returned no decided frame.
int Corvel::hopStep (int& produced) noexcept
{
    produced = 0;
    frameFifo.setInput (inputHop.getRows(), hop);
    // peek leaves the samples in place and the skip at the end of the loop drops only one hop, so
    // neighbouring frames share seven eighths of their samples.
    while (frameFifo.peek (frameBuffers.getRows(), frameSize))
    {
        if (numChannels > 1)
            forwardChannelTransform (frameBuffers.getRows(), frameSize);

        int slot = 0;
        while (slot < pool.size() && poolInUse[slot])
            ++slot;
        if (slot == pool.size())
            break; // cannot happen: the pool holds one record more than the histories
        poolInUse[slot] = true;

        // The frame returned need not be the one passed in, and it can be null. The synthesis is
        // called in both cases, and the record it gives back is the one whose slot becomes free.
        AnalysisFrame* decided = analysis.analyseFrame (&pool[slot], frameBuffers.getRows());
        analysedAny = true;
        AnalysisFrame* released = synthesis.synthesiseFrame (decided, hopOutputs.getRows());
        if (released != nullptr)
            poolInUse[static_cast<int> (released - pool.begin())] = false;

        if (decided != nullptr)
        {
            if (numChannels > 1)
                inverseChannelTransform (hopOutputs.getRows(), hop);
            const int room = hop - produced;
            const int frames = std::min (hop, room);
            for (int c = 0; c < numChannels; ++c)
                std::copy (hopOutputs[c], hopOutputs[c] + frames, outputHop[c] + produced);
            produced += frames;
        }
        frameFifo.skip (hop);
    }
    frameFifo.storePendingInput();
    return produced;
}

// Null input means flushing. Returns the number of frames delivered, or 0 after filling the output
// with zeros.
int Corvel::process (const float* const* input, int numInputFrames, float* const* output)
{
    int count = blockSize;
    if (tableDirty)
        rebuildTargets();

    if (input != nullptr)
    {
        inputFifo.setInput (input, std::max (numInputFrames, 0));
    }
    else
    {
        count = std::min (count, hop);
        // Silence is fed until the whole latency has passed through, so the output of the
        // last input frame comes out too.
        if (flushRemainder > 0)
        {
            // Counts down by one hop per flush call, and only restartBuffering sets it again. Once
            // it is used up, flushing just drains what the output FIFO still holds.
            flushRemainder -= hop;
            inputHop.clear();
            inputFifo.setInput (inputHop.getRows(), hop);
            inputFifo.storePendingInput();
        }
        else
        {
            count = std::min (count, outputFifo.getNumFramesAvailable());
        }
    }

    while (inputFifo.read (inputHop.getRows(), hop))
    {
        int produced = 0;
        hopStep (produced);
        producedCounter += produced;
        // A hop without audio is replaced by a hop of silence, so each hop read puts frames into
        // the output FIFO. producedCounter was raised before this and therefore counts real audio
        // only.
        if (produced == 0)
        {
            outputHop.clear();
            produced = hop;
        }
        outputFifo.setInput (outputHop.getRows(), produced);
        outputFifo.storePendingInput();
    }
    inputFifo.storePendingInput();

    // Runs once per stream, when enough real audio exists for a block. The skip drops the older
    // frames, silence among them, that exceed producedCounter; if the uncovered latency is no
    // larger than a block, that many frames more are kept.
    if (producedCounter >= blockSize && ! aligned)
    {
        if (-latencyAccount > blockSize)
            outputFifo.skip (std::max (outputFifo.getNumFramesAvailable() - producedCounter, 0));
        else
            outputFifo.skip (std::max (outputFifo.getNumFramesAvailable() + latencyAccount - producedCounter, 0));
        aligned = true;
        latencyAccount = frameSize / 2;
    }
    else if (! aligned)
    {
        latencyAccount += input != nullptr ? std::max (numInputFrames, 0) : 0;
    }

    if (count > 0 && outputFifo.read (output, count))
        return count;
    // The zeros span blockSize frames even when flushing has cut count down to a hop or less, so
    // the output needs room for the whole block in every call.
    for (int c = 0; c < numChannels; ++c)
        std::fill (output[c], output[c] + std::max (blockSize, 0), 0.0f);
    return 0;
}

int Corvel::flush (float* const* output)
{
    return process (nullptr, 0, output);
}

// Only stores and marks: several changes between two blocks cost a single table rebuild, done by
// process.
int Corvel::setNoteTarget (int pitchClass, float semitones)
{
    if (! isValidPitchClass (pitchClass))
        return resultInvalid;
    // A NaN never equals itself, so storing one always counts as a change.
    if (! (targets[pitchClass] == semitones))
        tableDirty = true;
    targets[pitchClass] = semitones;
    return resultOk;
}

float Corvel::getNoteTarget (int pitchClass)
{
    return isValidPitchClass (pitchClass) ? targets[pitchClass] : 0.0f;
}

int Corvel::setNoteEnabled (int pitchClass, bool on)
{
    if (! isValidPitchClass (pitchClass))
        return resultInvalid;
    if (enabled[pitchClass] != on)
        tableDirty = true;
    enabled[pitchClass] = on;
    return resultOk;
}

bool Corvel::isNoteEnabled (int pitchClass)
{
    return isValidPitchClass (pitchClass) && enabled[pitchClass];
}

int Corvel::setReferencePitch (float hz)
{
    if (! (hz > 340.0f && hz < 540.0f))
        return resultInvalid;
    referencePitch = hz;
    return resultOk;
}

float Corvel::getReferencePitch()
{
    return referencePitch;
}

int Corvel::setTargetReferencePitch (float hz)
{
    if (! (hz > 340.0f && hz < 540.0f))
        return resultInvalid;
    targetReferencePitch = hz;
    return resultOk;
}

float Corvel::getTargetReferencePitch()
{
    return targetReferencePitch;
}

int Corvel::setSensitivity (float s)
{
    if (! (s >= 0.0f && s <= 1.0f))
        return resultInvalid;
    // At 0.25 the results are -10, 50, 23 and 3000. The caps freeze the quadratics, the last one
    // above 0.25 and the two tolerances above 0.5; beyond that only this threshold keeps moving.
    analysis.setCandidateThreshold (-40.0f * s);
    const float a = std::min (s, 0.5f);
    analysis.setTrackMatchingTolerance (160.0f * a * a - 160.0f * a + 80.0f);
    analysis.setGapTolerance (432.0f * a * a - 336.0f * a + 80.0f);
    const float c = std::min (s, 0.25f);
    analysis.setHarmonicCeiling (224000.0f * c * c - 108000.0f * c + 16000.0f);
    sensitivity = s;
    return resultOk;
}

float Corvel::getSensitivity()
{
    return sensitivity;
}

// At 1 the long curve gives 30 ms and the short one 10 ms; at 0 they give 50 and 40. Both stay
// positive over the range 0 to 1.5 that setTransientSensitivity accepts.
int Corvel::transientHoldMs (float t, bool shortHold, float& ms) const noexcept
{
    ms = shortHold ? 40.0f - 50.0f * t + 20.0f * t * t : 50.0f - 6.6667f * t - 13.3333f * t * t;
    return ms > 0.0f ? resultOk : resultInvalid;
}

int Corvel::setShortTransientHold (bool on)
{
    float ms = 0.0f;
    if (transientHoldMs (transientSensitivity, on, ms) != resultOk)
        return resultInvalid;
    shortTransientHold = on;
    analysis.setHoldTime (ms);
    return resultOk;
}

int Corvel::setTransientSensitivity (float t)
{
    if (! (t >= 0.0f && t <= 1.5f))
        return resultInvalid;
    // Everything is computed and checked before the first value is stored, so a refused call
    // leaves the previous settings complete.
    float ms = 0.0f;
    if (transientHoldMs (t, shortTransientHold, ms) != resultOk)
        return resultInvalid;
    const float t2 = t * t, t3 = t2 * t, t4 = t2 * t2;
    const float onset = 1.6617f * t2 - 0.2951f * t4 - 1.5166f * t - 0.15f;
    if (! (onset >= -1.0f && onset <= 0.0f))
        return resultInvalid;
    // The polynomial is in decibels: at 0 it is -9 dB, a gain of about 0.355, and at 1 the terms
    // nearly cancel, giving a gain of about 1.
    const float gain = static_cast<float> (std::pow (10.0, (28.9581 * t4 - 71.0663 * t3 + 46.115 * t2 + 4.9933 * t - 9.0) / 20.0));

    transientSensitivity = t;
    analysis.setHoldTime (ms);
    analysis.setOnsetThreshold (onset);
    analysis.setAttackGain (gain);
    return resultOk;
}

float Corvel::getTransientSensitivity()
{
    return transientSensitivity;
}

int Corvel::setSmoothingTime (float ms)
{
    if (! (ms >= 0.0f && ms <= 300.0f))
        return resultInvalid;
    analysis.setSmoothingTime (ms);
    return resultOk;
}

float Corvel::getSmoothingTime()
{
    return analysis.getSmoothingTime();
}

int Corvel::setCorrectionAmount (float amount)
{
    if (! (amount >= 0.0f && amount <= 1.0f))
        return resultInvalid;
    analysis.setCorrectionAmount (amount);
    return resultOk;
}

float Corvel::getCorrectionAmount()
{
    return analysis.getCorrectionAmount();
}

int Corvel::setEnvelopeFrequency (float hz)
{
    if (! (hz > 80.0f && hz < 6000.0f))
        return resultInvalid;
    analysis.setEnvelopeFrequency (hz);
    return resultOk;
}

float Corvel::getEnvelopeFrequency()
{
    return analysis.getEnvelopeFrequency();
}

int Corvel::setFormantShift (float ratio)
{
    if (! (ratio >= 0.5f && ratio <= 2.0f))
        return resultInvalid;
    analysis.setFormantShift (ratio);
    return resultOk;
}

float Corvel::getFormantShift()
{
    return analysis.getFormantShift();
}

void Corvel::setFormantCorrection (bool on)
{
    analysis.setFormantCorrection (on);
}

bool Corvel::isFormantCorrection()
{
    return analysis.isFormantCorrection();
}

// Writes twelve floats to out. The candidates are indices into the peaks of the newest frame, so
// the two must be read together, with no frame analysed in between.
void Corvel::getPitchClassProfile (float* out)
{
    std::fill (out, out + 12, 0.0f);
    const AnalysisFrame* newest = analysis.getNewestFrame();
    if (newest == nullptr)
        return;
    for (int i = 0; i < analysis.getNumCandidates(); ++i)
    {
        const SpectralPeak& peak = newest->peaks[analysis.getCandidates()[i].peak];
        // The logarithm below needs a positive frequency; the negated test skips NaN as well.
        if (! (peak.frequency > 0.0f))
            continue;
        // Uses MIDI note numbers: the reference pitch gives 69, and 69 % 12 = 9 is A. In C++ the
        // remainder of a negative note is negative, so 12 is added before the second modulo: -1
        // becomes 11.
        const int note = roundHalfAway (12.0 * std::log2 (peak.frequency / referencePitch) + 69.0);
        out[(note % 12 + 12) % 12] += peak.magnitude;
    }
    float sum = 0.0f, absolute = 0.0f;
    for (int k = 0; k < 12; ++k)
    {
        sum += out[k];
        absolute += std::abs (out[k]);
    }
    // The test prevents a division by zero; without positive magnitudes the entries stay as
    // summed.
    if (sum > 0.0f)
        for (int k = 0; k < 12; ++k)
            out[k] /= absolute;
}
