/*
 * Changes the length and pitch of a stream in two bands: the input is split at a crossover
 * frequency, the low band goes through the inner engine, the high band through overlap-add guided
 * by pitch marks, and their sum is resampled by the pitch. Time scaling runs at stretch times
 * pitch, so the resampling brings the length back to the stretch. One call is setInput, three
 * processStep calls and getOutput in that order, and its input must match framesNeeded, which the
 * getters set. CductaraPro puts FIFOs around these calls of varying size and hands out blocks of
 * outputLength frames.
 */
#include "dsp/engines/DuctaraProDirect.h"

#include "dsp/engines/DuctaraMC.h"
#include "dsp/engines/FFTSplit.h"
#include "dsp/engines/PSOLAAnalysis.h"
#include "dsp/engines/PSOLASynthesis.h"
#include "dsp/engines/PitchMarks.h"
#include "dsp/foundation/VectorLibrary.h"
#include "dsp/foundation/resample/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr float nominalSplitHz = 2000.0f;
// bufferLength and latencyRoom are derived from lowestPitch, and the input FIFO from highestPitch,
// so widening this range also enlarges the buffers.
constexpr float lowestPitch = 0.125f;
constexpr float highestPitch = 8.0f;
/** The drift correction keeps the resampling ratio within these shares of the pitch. */
constexpr float lowestDrift = 1.0f / 3.0f;
constexpr float highestDrift = 5.0f / 3.0f;
// The FIFO sizes in CductaraPro::init assume that outputLength stays at or below this number.
constexpr int largestBlockPerCall = 1024;

// The memory is aligned to 32 bytes and zeroed, so a region read before anything was written to it
// gives silence. It must be released with kvoxfFree.
float* allocateFloats (size_t n)
{
    auto* p = static_cast<float*> (kvoxfAllocate (sizeof (float) * n, 32));
    std::memset (p, 0, sizeof (float) * n);
    return p;
}
} // namespace

// The block doubles with the rate so that it spans a similar time: 2048 frames at 48 kHz and 4096
// at 96 kHz are both about 43 ms. A rate equal to a threshold takes the larger block, so 64000
// gives 4096.
int CductaraProDirect::blockFor (float sampleRate) noexcept
{
    if (sampleRate < 32000.0f)
        return 1024;
    if (sampleRate < 64000.0f)
        return 2048;
    if (sampleRate < 128000.0f)
        return 4096;
    if (sampleRate < 256000.0f)
        return 8192;
    return 16384;
}

// Sets sizes only. init creates the engines and buffers, and it must succeed before processing or
// the setters, which use them directly.
CductaraProDirect::CductaraProDirect (int, int newNumChannels, float newSampleRate, int)
    : sampleRate (newSampleRate), numChannels (std::clamp (newNumChannels, 1, maxChannels))
{
    block = blockFor (sampleRate);
    halfBlock = block / 2;
    quarterBlock = block / 4;
    mcMaxFrames = block / 32;
    // Grows with the block: halfBlock 1024 gives (0.5 + 0.5) * 128 = 128 frames, halfBlock 2048
    // gives (1 + 0.5) * 128 = 192.
    maxFadeLength = static_cast<int> ((static_cast<float> (halfBlock) / 2048.0f + 0.5f) * 128.0f);
    fadeLength = maxFadeLength;
}

CductaraProDirect::~CductaraProDirect()
{
    delete inner;
    // Analysis and synthesis were both created with a pointer to marks, so they go before it.
    if (analysis != nullptr)
        CPSOLAAnalysisIf::destroyInstance (analysis);
    if (synthesis != nullptr)
        PSOLASynthForDuctaraPro::CPSOLASynthesisIf::destroyInstance (synthesis);
    if (marks != nullptr)
        CPitchMarksIf::destroyInstance (marks);
    resampleDestroyInstance (&resampler);
    if (splitter != nullptr)
        CFFTSplit::destroyInstance (splitter);
    for (int c = 0; c < maxChannels; ++c)
    {
        kvoxfFree (lowBand[c]);
        kvoxfFree (highBand[c]);
        kvoxfFree (history[c]);
        kvoxfFree (startLeftover[c]);
        kvoxfFree (fadeTail[c]);
    }
    kvoxfFree (interleavedAllocation);
    kvoxfFree (scratch);
}

// The inner engine comes first because its hop and frame size decide bufferLength, which the later
// creations and allocations take. After a failure, what was already made stays in the members for
// the destructor to release.
int CductaraProDirect::init()
{
    try
    {
        CDuctaraMCIf* engine = nullptr;
        if (CDuctaraMCIf::createInstance (engine, mcMaxFrames, numChannels, sampleRate, 2) != 0)
            return errOutOfMemory;
        inner = static_cast<CDuctaraMC*> (engine);
        // Sizes are taken at a time scale of 0.1, where a given amount of output needs far more
        // input than at 1.
        float tenth = 0.1f;
        inner->setStretchPitchFitStretch (tenth, 1.0f, false);

        if (CPitchMarksIf::createInstance (&marks) != 0 || marks->init (2048) != 0)
            return errOutOfMemory;
        positionLead = inner->getAnalysisHop() / (sampleRate < 32000.0f ? 4 : 2);

        CResampleBase* probe = nullptr;
        // This temporary resampler only answers how much input halfBlock output frames take; if it
        // can't be created, halfBlock itself stands in.
        resampleCreateInstance (&probe, 3, 5 * halfBlock, numChannels, resampleFloatSamples, false);
        const int resamplerInput = probe != nullptr ? resampleGetNumInputFramesNeeded (probe, halfBlock, pitch, 1.0f) : halfBlock;
        resampleDestroyInstance (&probe);

        bufferLength = std::max (32768, static_cast<int> (1.5 * inner->getInputFramesNeeded (resamplerInput + positionLead)));
        // This call applies a setting and runs reset while splitter, analysis, synthesis and
        // resampler are still null, so the null checks in setStretchPitch and reset are needed.
        // 0.025 at pitch 4 is again a product of 0.1: with halfBlock 1024 the start alone takes
        // about 20480 + 2560 = 23040 frames.
        bufferLength = std::max (bufferLength, getMaxInputFramesNeeded (0.025f, 4.0f) + halfBlock);
        // Room for one call's output at the most extreme accepted setting: the inner block
        // (at most 1.25 inner frames) resampled at the lowest pitch and drift.
        const int innerFrame = inner->getFrameSize();
        // An inner frame of 4096 gives 1.25 * 4096 * 24 = 122880 frames. Half of that is enough
        // for bufferLength because the interleaved buffer holds twice bufferLength.
        const double largestCallOutput = 1.25 * innerFrame / (lowestPitch * lowestDrift);
        bufferLength = std::max (bufferLength, static_cast<int> (largestCallOutput / 2.0) + quarterBlock);

        if (CPSOLAAnalysisIf::createInstance (&analysis, marks, sampleRate, -1, numChannels, false, 1, bufferLength) != 0)
            return errOutOfMemory;
        if (PSOLASynthForDuctaraPro::CPSOLASynthesisIf::createInstance (&synthesis, marks, mcMaxFrames, numChannels, bufferLength) != 0)
            return errOutOfMemory;
        synthesis->disableGrainResampling (1);
        synthesis->setTransientThreshold (0.7f);
        // Transient regions are copied whole: without this, compressing skips the grains that
        // carry a drum hit's attack.
        synthesis->setTransientMode (1);

        if (resampleCreateInstance (&resampler, 3, bufferLength, numChannels, resampleFloatSamples, false) != 0)
            return errOutOfMemory;
        if (CFFTSplit::createInstance (&splitter, static_cast<int> (sampleRate), numChannels, nominalSplitHz, halfBlock, bufferLength) != 0)
            return errOutOfMemory;

        inner->reset();
        inner->setFrequencyLimit (nominalSplitHz);

        for (int c = 0; c < numChannels; ++c)
        {
            lowBand[c] = allocateFloats (static_cast<size_t> (bufferLength));
            highBand[c] = allocateFloats (static_cast<size_t> (bufferLength));
            history[c] = allocateFloats (static_cast<size_t> (bufferLength));
            startLeftover[c] = allocateFloats (static_cast<size_t> (bufferLength));
            fadeTail[c] = allocateFloats (static_cast<size_t> (std::max (maxFadeLength, 128)));
        }
        const size_t frames = static_cast<size_t> (quarterBlock + 2 * bufferLength);
        interleavedAllocation = allocateFloats (frames * static_cast<size_t> (numChannels));
        // Starts quarterBlock frames into the allocation, so interleavedAllocation is the pointer
        // to free; 2 * bufferLength frames remain from here on.
        interleaved = interleavedAllocation + quarterBlock * numChannels;
        scratch = allocateFloats (static_cast<size_t> (bufferLength) * static_cast<size_t> (numChannels));
    }
    catch (const std::bad_alloc&)
    {
        return errOutOfMemory;
    }

    formantWarp = 1.0f;
    envelopeOrder = 128;
    float one = 1.0f;
    setStretchPitchFitStretch (one, 1.0f, false);
    reset();
    return 0;
}

// Clears the stream but keeps product and pitch, so the stretch setting survives. The formantWarp
// and envelopeOrder fields do return to 1 and 128.
int CductaraProDirect::reset()
{
    if (splitter != nullptr)
        splitter->reset();
    if (inner != nullptr)
        inner->reset();
    if (marks != nullptr)
        marks->reset();
    if (analysis != nullptr)
        analysis->reset();
    if (synthesis != nullptr)
        synthesis->reset();
    if (resampler != nullptr)
        resampleReset (resampler);
    analysisEnded = false;
    fastStartPending = false;
    fresh = true;
    blocksDone = 0;
    outputTimeTotal = readTotal = targetPosition = resamplerTotal = 0.0;
    innerPosition = 0.0;
    flushRemaining = 4 * halfBlock;
    synthesisStretch = 1.0f;
    ratio = 1.0f;
    formantWarp = 1.0f;
    envelopeOrder = 128;
    fadeLength = maxFadeLength;
    outputOffset = outputFrames = splitFramesHeld = splitFrames = stepIndex = 0;
    positionCorrection = leftoverFrames = fastStartTaken = fadeFrames = 0;
    return 0;
}

// The two totals differ after a glide, when targetPosition was moved by the difference between
// block / pitch and block and the drift correction works that off; the latency is then a whole
// block. Otherwise it shrinks or grows with the pitch: block 2048 at pitch 2 gives 1024.
int CductaraProDirect::getLatency()
{
    if (targetPosition != outputTimeTotal)
        return block;
    return static_cast<int> (static_cast<float> (block) / pitch);
}

int CductaraProDirect::getNumSteps()
{
    return 3;
}

// With halfBlock 1024 and product 1 this is 2048 + 2048 + 512 = 4608 frames. It also stores the
// result in framesNeeded, so the next setInput accepts exactly this count.
int CductaraProDirect::getStartInputFramesNeeded()
{
    framesNeeded = static_cast<int> (2.0f * static_cast<float> (halfBlock) / product) + 2 * halfBlock + halfBlock / 2;
    return framesNeeded;
}

// While the inner engine's buffered count is negative it is still filling, and the request covers
// its own need plus half a block; later one analysis hop, or quarterBlock if larger, will do.
// Frames already queued by a fast start are taken off. The result is rounded up to whole
// quarterBlocks: 700 becomes 1024 when quarterBlock is 512. Like the start variant, it overwrites
// framesNeeded.
int CductaraProDirect::getInputFramesNeeded()
{
    const int hopS = inner->getSynthesisHop(), hopA = inner->getAnalysisHop();
    int a;
    if (inner->getNumBufferedFrames() < 0)
    {
        a = std::max (quarterBlock, inner->getInputFramesNeeded (hopS * std::max (1, quarterBlock / hopA)) + halfBlock);
        a = std::max (a, static_cast<int> (inner->getInputPosition()));
    }
    else
    {
        a = std::max (quarterBlock, hopA);
    }
    a -= fastStartTaken;
    a = std::max (a, 1);
    a = (a + quarterBlock - 1) / quarterBlock * quarterBlock;
    framesNeeded = a;
    return a;
}

// The inner engine gets stretch * pitch as a pure time scale and may realise a slightly different
// value, so either stretch or pitch must give way. For stretch 1.5 and pitch 2 it is asked for 3;
// if it realises 2.9, fitting the stretch keeps pitch 2 and writes 1.45, while fitting the pitch
// keeps 1.5 and writes 1.933. Refused while a fast start is pending, because its fade tail was
// rendered at the present pitch.
int CductaraProDirect::setStretchPitch (float stretch, float givenPitch, bool fitStretch, float& written, bool glide) noexcept
{
    if (fastStartPending)
        return errNotReady;
    // Pitch is bounded so that the latency and one call's output fit the buffers.
    if (! (givenPitch >= lowestPitch && givenPitch <= highestPitch) || std::isnan (stretch))
        return errInvalidArgument;
    // The pitch test above is written as a negation so that NaN fails it as well.
    const float q = stretch * givenPitch;
    float realised = q;
    const int result = inner->setStretchPitchFitStretch (realised, 1.0f, false);
    if (result != 0)
        return result;
    inner->clearForceResample();

    product = realised;
    float writtenStretch = stretch;
    if (fitStretch)
    {
        pitch = givenPitch;
        writtenStretch = product / pitch;
        written = writtenStretch;
    }
    else
    {
        pitch = product * givenPitch / q;
        written = pitch;
    }
    positionLead = inner->getAnalysisHop() / 2;
    // A glide starts the target off by the latency difference instead of jumping: at block 2048
    // and pitch 2 it lies 1024 frames ahead of outputTimeTotal, and step 1 closes the gap through
    // the ratio. Before the first output there is nothing to glide from, so both totals stay
    // equal.
    targetPosition = glide && ! fresh ? outputTimeTotal - (block / pitch - block) : outputTimeTotal;

    // A long stretch moves the split up so the phase vocoder carries more of the spectrum.
    float limit = nominalSplitHz;
    // The curve meets the nominal split without a jump: stretch 2.5 gives 1 * 2000 Hz, stretch 3
    // gives 3.375 * 2000 = 6750 Hz, and stretch 4 would give 31250 Hz but is held to half the
    // sample rate.
    if (writtenStretch > 2.5f)
        limit = std::min (std::pow (writtenStretch - 1.5f, 3.0f) * nominalSplitHz, sampleRate / 2.0f);
    splitFrequency = limit;
    if (splitter != nullptr)
        splitter->setSplitFrequency (limit);
    inner->setFrequencyLimit (limit);

    if (fresh)
        flushRemaining = static_cast<int> ((getStartInputFramesNeeded() + block) * std::max (1.0f / pitch, 1.0f));
    return 0;
}

int CductaraProDirect::setStretchPitchFitStretch (float& stretch, float givenPitch, bool glide)
{
    float written = 0.0f;
    const int result = setStretchPitch (stretch, givenPitch, true, written, glide);
    if (result == 0)
        stretch = written;
    return result;
}

int CductaraProDirect::setStretchPitchFitPitch (float stretch, float& givenPitch, bool glide)
{
    float written = 0.0f;
    const int result = setStretchPitch (stretch, givenPitch, false, written, glide);
    if (result == 0)
        givenPitch = written;
    return result;
}

// Tries the setting out on the live engines: it is applied, the inner engine is put into its
// filling state by a negative buffered count so that both getters answer for a start, and then the
// old setting is restored. The closing reset discards the stream, so this must not be called while
// one is running. Returns -1 if the setting is refused.
int CductaraProDirect::getMaxInputFramesNeeded (float stretch, float newPitch)
{
    const float keptProduct = product, keptPitch = pitch;
    float p = newPitch;
    if (setStretchPitchFitPitch (stretch, p, true) != 0)
        return -1;
    inner->setBufferedFrames (-2 * block);
    const int e = getStartInputFramesNeeded();
    const int f = getInputFramesNeeded();
    inner->setBufferedFrames (-block);
    float restored = keptPitch;
    setStretchPitchFitPitch (keptProduct / keptPitch, restored, false);
    reset();
    return std::max (e, f);
}

// The count must equal framesNeeded, so a getter has to run before each call. Leftover frames of a
// fast start go through the splitter first, which keeps the samples in stream order; new band
// frames are appended after those still held.
int CductaraProDirect::setInput (const float* const* input, int frames)
{
    if (frames != framesNeeded)
        return errInvalidArgument;
    outputFrames = 0;
    stepIndex = 0;

    float* low[maxChannels];
    float* high[maxChannels];
    if (leftoverFrames > 0)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            low[c] = lowBand[c] + splitFramesHeld;
            high[c] = highBand[c] + splitFramesHeld;
            inputPointers[c] = startLeftover[c];
        }
        splitFramesHeld += splitter->process (inputPointers, low, high, leftoverFrames, 0.0f);
        leftoverFrames = 0;
    }
    for (int c = 0; c < numChannels; ++c)
    {
        low[c] = lowBand[c] + splitFramesHeld;
        high[c] = highBand[c] + splitFramesHeld;
    }
    splitFramesHeld += splitter->process (input, low, high, frames, 0.0f);
    splitFrames = splitFramesHeld;

    if (blocksDone == 0 && splitFramesHeld >= quarterBlock)
    {
        // The splitter's own latency.
        for (int c = 0; c < numChannels; ++c)
        {
            std::memmove (lowBand[c], lowBand[c] + quarterBlock, sizeof (float) * static_cast<size_t> (splitFramesHeld - quarterBlock));
            std::memmove (highBand[c], highBand[c] + quarterBlock, sizeof (float) * static_cast<size_t> (splitFramesHeld - quarterBlock));
        }
        splitFramesHeld -= quarterBlock;
        splitFrames = splitFramesHeld;
    }
    return 0;
}

// Runs one step per call. Step 0 analyses the high band, step 1 time-scales the low band, step 2
// synthesises the high band, sums and resamples. Analysis has to come first because step 2
// overwrites highBand in place.
int CductaraProDirect::processStep()
{
    if (stepIndex == 0)
    {
        if (! analysisEnded)
            analysis->process (highBand, splitFrames);
        if (marks->getNumMarks() > 256 && synthesis->getLastMarkIndex() > 128)
        {
            // Drops the oldest 128 marks, and the synthesis indices move by the same amount so
            // that they still point at the same marks: of 300 marks 172 stay, and index 200
            // becomes 72. Both numbers must change together.
            marks->keepLast (marks->getNumMarks() - 128);
            synthesis->shiftMarkIndices (-128);
        }
        ++stepIndex;
        return 0;
    }

    if (stepIndex == 1)
    {
        const int hopS = inner->getSynthesisHop(), hopA = inner->getAnalysisHop();
        mcBlock = hopS;
        if (blocksDone > 0)
        {
            // Takes as many inner hops as fit in quarterBlock of input, at least one: quarterBlock
            // 512, hopA 128 and hopS 160 give 4 * 160 = 640 frames. The first block is a single
            // hop.
            mcBlock = hopS * std::max (1, quarterBlock / hopA);
            mcMaxFrames = mcBlock;
        }
        inner->getInputFramesNeeded (mcBlock);
        synthesis->setOutputBlockSize (mcBlock);
        // The high band takes over a new stretch only once the inner engine holds less than a
        // block of buffered output, so the setting doesn't change under output that is already
        // queued.
        if (inner->getNumBufferedFrames() < mcBlock)
        {
            synthesis->setStretchFactor (product);
            synthesisStretch = product;
        }

        // readTotal plus resamplerTotal is the number of frames really produced, so x is how far
        // the output has run ahead of its target. A positive x raises the ratio, which yields
        // fewer frames.
        const double x = readTotal - targetPosition + resamplerTotal;
        if (static_cast<long long> (readTotal - targetPosition) == 0)
        {
            ratio = pitch;
        }
        else
        {
            // Taking d as at least 1.5 * |x| keeps the ratio between 1/3 and 5/3 of the pitch, as
            // the buffer sizes assume. With block 2048, x = 512 gives 2560 / 2048 = 1.25 times the
            // pitch; x = 4096 gives d = 6144 and 1.667 times.
            const double d = std::max (static_cast<double> (block), 1.5 * std::abs (x));
            driftScale = static_cast<float> (d);
            ratio = static_cast<float> ((x + d) / d * pitch);
        }
        outputTimeTotal += mcBlock / static_cast<double> (pitch);
        targetPosition += mcBlock / static_cast<double> (pitch);
        readTotal += mcBlock / static_cast<double> (ratio);

        // Taken before the low band is processed, and used again in step 2 to decide whether the
        // high band is mixed in.
        innerPosition = static_cast<double> (inner->getInputPosition());
        // The high band is read where the low band is: a lead of half an inner hop put every
        // attack up to 12 ms ahead of its low band when stretching.
        synthesis->setReadPosition (innerPosition);
        // On failure stepIndex stays 1, which is how runCall tells this from a step that merely
        // produced nothing.
        if (inner->processFrames (lowBand, splitFramesHeld, lowBand) != 0)
        {
            outputOffset += outputFrames;
            return -1;
        }
        ++stepIndex;
        return 0;
    }

    // Step 2: the high band, the sum and the resampling.
    if (synthesis->process (highBand, splitFrames, highBand) != 0 && ! analysisEnded)
    {
        analysis->flush();
        synthesis->process (nullptr, 0, highBand);
        analysisEnded = true;
    }
    float* out = interleaved + static_cast<size_t> (outputOffset + outputFrames) * static_cast<size_t> (numChannels);
    // processDirect starts the position at -block, so the high band stays out until the position
    // is within half a block of the input's start.
    const bool lowOnly = innerPosition < -halfBlock;
    for (int i = 0; i < mcBlock; ++i)
        for (int c = 0; c < numChannels; ++c)
            out[i * numChannels + c] = lowOnly ? lowBand[c][i] : lowBand[c][i] + highBand[c][i];
    const int produced = std::max (resampleProcess (resampler, out, out, ratio, 1.0f, numChannels, mcBlock), 0);
    outputFrames += produced;
    // Records what the resampler delivered against the ideal count: 512 frames at ratio 1 that
    // yield 500 add -12, which lowers a later ratio once the correction is active.
    resamplerTotal += produced - mcBlock / static_cast<double> (ratio);
    splitFramesHeld = splitFrames = 0;
    ++stepIndex;
    // stepIndex is already 3 here, so an empty result still passes through getOutput and counts as
    // a finished block.
    return outputFrames == 0 ? -1 : 0;
}

int CductaraProDirect::getOutput (float* const* output)
{
    const float* in = interleaved;
    for (int i = 0; i < outputFrames; ++i)
        for (int c = 0; c < numChannels; ++c)
            output[c][i] = in[i * numChannels + c];
    // Completes the crossfade of a fast start: this output ramps up while fadeTail already carries
    // its falling weight. With 128 fade frames the two weights add up to 127/128 at each frame. If
    // the output is shorter than the fade, the start stays pending and the stretch setters keep
    // refusing.
    if (fastStartPending && outputFrames >= fadeFrames)
    {
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < fadeFrames; ++i)
                output[c][i] = static_cast<float> (i) / static_cast<float> (fadeFrames) * output[c][i] + fadeTail[c][i];
        fastStartPending = false;
        fastStartTaken = 0;
        fadeLength = 0;
    }
    ++blocksDone;
    outputOffset = 0;
    fresh = false;
    return outputFrames;
}

// Returns the frames written, or -1 if the input count was refused or the inner engine could not
// deliver. In the latter case the held band frames are dropped, so the next call starts with empty
// bands.
int CductaraProDirect::runCall (const float* const* input, int frames, float* const* output) noexcept
{
    if (setInput (input, frames) != 0)
        return -1;
    for (int step = 0; step < getNumSteps(); ++step)
        if (processStep() != 0 && stepIndex == 1)
            break; // the inner engine could not deliver
    if (stepIndex < 3)
    {
        splitFramesHeld = splitFrames = 0;
        return outputFrames > 0 ? getOutput (output) : -1;
    }
    return getOutput (output);
}

// Starts a stream with the inner position one block before the input. Frames beyond the start need
// are left unused, and fewer than needed give -1 because setInput wants the exact count.
int CductaraProDirect::processDirect (const float* const* input, int frames, float* const* output)
{
    inner->setBufferedFrames (0);
    inner->setInputPosition (-block);
    framesNeeded = getStartInputFramesNeeded();
    const int result = runCall (input, std::min (frames, framesNeeded), output);
    fastStartPending = false;
    flushRemaining = static_cast<int> ((getStartInputFramesNeeded() + block) * std::max (1.0f / pitch, 1.0f));
    return result;
}

// Returns how many frames were written to output at once. The resampler is reset afterwards
// because the regular path begins again from the same input.
int CductaraProDirect::processFastStart (const float* const* input, int frames, float* const* output, int lookAhead)
{
    if (frames < halfBlock)
        return -1;
    // The first frames go straight through the resampler, so output exists at once.
    const int wanted = lookAhead > 0 ? lookAhead + maxFadeLength : inner->getSynthesisHop();
    const int needed = std::min (resampleGetNumInputFramesNeeded (resampler, wanted, pitch, 1.0f), std::min (frames, bufferLength));
    for (int i = 0; i < needed; ++i)
        for (int c = 0; c < numChannels; ++c)
            scratch[i * numChannels + c] = input[c][i];
    const int produced = std::max (resampleProcess (resampler, scratch, scratch, pitch, 1.0f, numChannels, needed), 0);
    resampleReset (resampler);
    // Part of the direct output is held back for the crossfade: 400 produced frames with a limit
    // of 128 give 272 now and 128 in fadeTail, while 100 frames split into 50 and 50.
    fadeFrames = std::min (maxFadeLength, produced / 2);
    const int direct = produced - fadeFrames;
    for (int c = 0; c < numChannels; ++c)
    {
        for (int i = 0; i < direct; ++i)
            output[c][i] = scratch[i * numChannels + c];
        for (int k = 0; k < fadeFrames; ++k)
            fadeTail[c][k] = scratch[(direct + k) * numChannels + c] * (1.0f - static_cast<float> (k + 1) / static_cast<float> (fadeFrames));
    }
    fadeLength = fadeFrames;

    // Half a block is queued now; the rest waits for the next call.
    framesNeeded = halfBlock;
    setInput (input, halfBlock);
    leftoverFrames = std::min (frames - halfBlock, bufferLength);
    for (int c = 0; c < numChannels; ++c)
        std::copy (input[c] + halfBlock, input[c] + halfBlock + leftoverFrames, startLeftover[c]);
    // Makes the next getInputFramesNeeded ask for that much less, since these frames are already
    // split.
    fastStartTaken = halfBlock;
    positionCorrection = direct;
    fastStartPending = true;
    return direct;
}

double CductaraProDirect::getInputPosition()
{
    return positionCorrection + static_cast<double> (inner->getInputPosition());
}

// Returns -1 once the budget is used up, and 0 for a call that yielded nothing. The getter has to
// run before framesNeeded is cleared, because it overwrites that field and setInput must see 0.
int CductaraProDirect::flushStep (float* const* output)
{
    if (flushRemaining <= 0)
        return -1;
    flushRemaining -= CductaraProDirect::getInputFramesNeeded();
    framesNeeded = 0;
    const int result = runCall (nullptr, 0, output);
    return std::max (result, 0);
}

int CductaraProDirect::setStereoCouplingMode (int mode)
{
    return inner->setStereoCouplingMode (mode);
}

int CductaraProDirect::setFormantFactor (float factor)
{
    if (! std::isfinite (factor) || factor <= 0.0f)
        return errInvalidArgument;
    formantWarp = factor;
    splitter->setFormantFactor (factor);
    // Warping upwards lowers the envelope order in proportion: order 128 at factor 2 becomes 64.
    // setEnvelopeOrder applies the same rule, so the two setters can come in either order.
    splitter->setEnvelopeOrder (factor > 1.0f ? static_cast<int> (static_cast<float> (envelopeOrder) / factor) : envelopeOrder);
    return 0;
}

int CductaraProDirect::setEnvelopeOrder (int order)
{
    // The order is given for 44.1 kHz and scaled to the actual rate: 128 becomes 139 at 48 kHz.
    envelopeOrder = static_cast<int> (std::floor (sampleRate / 44100.0f * static_cast<float> (order)));
    splitter->setEnvelopeOrder (formantWarp > 1.0f ? static_cast<int> (static_cast<float> (envelopeOrder) / formantWarp) : envelopeOrder);
    return 0;
}

// ---------------------------------------------------------------------------------------------

CductaraPro::CductaraPro (int maxFramesPerCall, int newNumChannels, float newSampleRate, int mode)
    : CductaraProDirect (maxFramesPerCall, newNumChannels, newSampleRate, mode), outputLength (maxFramesPerCall)
{
}

CductaraPro::~CductaraPro()
{
    for (int c = 0; c < maxChannels; ++c)
    {
        // outputFifo points into this allocation, latencyRoom frames from its start, so it isn't
        // freed itself.
        kvoxfFree (outputAllocations[c]);
        kvoxfFree (inputFifo[c]);
    }
}

int CductaraPro::init()
{
    const int result = CductaraProDirect::init();
    if (result != 0)
        return result;
    try
    {
        // Sized for every accepted setting: the latency at the lowest pitch, the largest block
        // and one call's output in front of it; the input for a block when each call yields
        // the fewest frames (product 0.1, highest pitch and drift), plus the start.
        const int innerFrame = inner->getFrameSize();
        latencyRoom = static_cast<int> (block / lowestPitch) + block;
        outputCapacity = 2 * bufferLength + largestBlockPerCall + latencyRoom;
        // For an inner frame of 4096 the smallest hop is 51 rounded down to the even 50, and 50 /
        // 13.33 - 1 leaves 2 frames per call. A block of 1024 can then take 514 calls, each
        // needing its own input.
        const int smallestHop = static_cast<int> ((innerFrame / 8) * 0.1f) & ~1;
        const int fewest = std::max (1, static_cast<int> (smallestHop / (highestPitch * highestDrift) - 1.0f));
        const int startFrames = static_cast<int> (2.0f * halfBlock / 0.1f) + 2 * halfBlock + halfBlock / 2;
        inputCapacity = startFrames + (largestBlockPerCall / fewest + 2) * std::max (quarterBlock, innerFrame / 8) + bufferLength;
        for (int c = 0; c < numChannels; ++c)
        {
            outputAllocations[c] = allocateFloats (static_cast<size_t> (outputCapacity + latencyRoom));
            inputFifo[c] = allocateFloats (static_cast<size_t> (inputCapacity));
            outputFifo[c] = outputAllocations[c] + latencyRoom;
        }
    }
    catch (const std::bad_alloc&)
    {
        return errOutOfMemory;
    }
    reset();
    return 0;
}

// Before the first call, outFill is set to minus the latency: that many frames must be produced
// and dropped before output counts. Once output exists, shifting outFill would misplace it, so the
// latency then stays fixed. The cap keeps outputFifo + outFill inside the room in front of the
// FIFO.
void CductaraPro::afterSetter() noexcept
{
    if (! firstCall)
        return;
    latency = std::min (getLatency(), latencyRoom);
    outFill = -latency;
}

int CductaraPro::setStretchPitchFitStretch (float& stretch, float givenPitch, bool glide)
{
    const int result = CductaraProDirect::setStretchPitchFitStretch (stretch, givenPitch, glide);
    if (result == 0)
        afterSetter();
    return result;
}

int CductaraPro::setStretchPitchFitPitch (float stretch, float& givenPitch, bool glide)
{
    const int result = CductaraProDirect::setStretchPitchFitPitch (stretch, givenPitch, glide);
    if (result == 0)
        afterSetter();
    return result;
}

int CductaraPro::reset()
{
    CductaraProDirect::reset();
    firstCall = true;
    flushing = false;
    outFill = -latency;
    inFill = 0;
    framesNeededCache = 0;
    inputTotal = deliveredTotal = flushTarget = flushCallsLeft = 0;
    return 0;
}

// Counts, on the cautious side, the calls needed to fill outputLength. The drift estimate is
// steeper than in processStep (x = 1024 at halfBlock 1024 gives 1.8 instead of 1.5 times the
// pitch), and a ratio below the pitch isn't relied on. At block 2048 and pitch 1 with equal hops
// of 128, going from -2048 to 1024 at 511 frames per call takes 7 calls, so 4608 + 7 * 512 = 8192
// frames less what waits in the FIFO.
int CductaraPro::getInputFramesNeeded()
{
    const int hopS = inner->getSynthesisHop(), hopA = inner->getAnalysisHop();
    float r = pitch;
    if (static_cast<long long> (readTotal - targetPosition) != 0)
    {
        const double x = readTotal + resamplerTotal - targetPosition;
        const double d = std::max (static_cast<double> (halfBlock), 1.25 * std::abs (x));
        driftScale = static_cast<float> (d);
        r = std::max (pitch, static_cast<float> ((x + d) / d * pitch));
    }
    // Each call counts as at least one frame of output, so the count always ends.
    const int perCall = std::max (1, static_cast<int> ((hopS * std::max (1, quarterBlock / hopA)) / r - 1.0f));
    const int inputPerCall = std::max (quarterBlock, hopA);
    long long need = -inFill + (firstCall ? CductaraProDirect::getStartInputFramesNeeded() : 0);
    for (long long simulated = outFill; simulated < outputLength; simulated += perCall)
        need += inputPerCall;
    framesNeededCache = static_cast<int> (std::max (need, 0LL));
    return framesNeededCache;
}

// The length given here stays in force for the following processFrames and flushOutput calls.
int CductaraPro::getInputFramesNeeded (int frames)
{
    outputLength = frames;
    return getInputFramesNeeded();
}

void CductaraPro::deliver (float* const* output, int frames) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        std::copy (outputFifo[c], outputFifo[c] + frames, output[c]);
        std::memmove (outputFifo[c], outputFifo[c] + frames, sizeof (float) * static_cast<size_t> (std::max (outFill - frames, 0)));
    }
    outFill -= frames;
    deliveredTotal += frames;
}

// Takes any count that fits, and null input when frames is 0. A return of -1 means that the block
// isn't full yet; the input has been kept or processed, so the caller must go on with new frames
// and not send the same ones again.
int CductaraPro::processFrames (const float* const* input, int frames, float* const* output)
{
    if (frames < 0 || (frames > 0 && input == nullptr))
        return errInvalidArgument;
    // Input that would not fit is refused whole.
    if (frames > inputCapacity - inFill)
        return errInvalidArgument;
    flushing = false; // input after a flush continues the stream; the next flush counts again
    for (int c = 0; c < numChannels; ++c)
        std::copy (input != nullptr ? input[c] : nullptr, input != nullptr ? input[c] + frames : nullptr, inputFifo[c] + inFill);
    inFill += frames;
    inputTotal += frames;

    int consumed = 0;
    if (firstCall)
    {
        const int start = CductaraProDirect::getStartInputFramesNeeded();
        if (inFill < start)
            return -1;
        for (int c = 0; c < numChannels; ++c)
        {
            callInput[c] = inputFifo[c];
            callOutput[c] = outputFifo[c];
        }
        const int result = processDirect (callInput, start, callOutput);
        if (result < 0)
            return result;
        outFill += result;
        firstCall = false;
        consumed = start;
    }

    while (outFill < outputLength && consumed < inFill)
    {
        // Has to run right before runCall, since it sets the count that setInput checks. If too
        // little input waits, the rest stays in the FIFO for the next call.
        const int n = CductaraProDirect::getInputFramesNeeded();
        if (consumed + n > inFill)
            break;
        for (int c = 0; c < numChannels; ++c)
        {
            callInput[c] = inputFifo[c] + consumed;
            callOutput[c] = outputFifo[c] + outFill;
        }
        const int produced = runCall (callInput, n, callOutput);
        outFill += std::max (produced, 0);
        consumed += n;
    }

    // What was processed leaves the input FIFO whether or not the block is full.
    for (int c = 0; c < numChannels; ++c)
        std::memmove (inputFifo[c], inputFifo[c] + consumed, sizeof (float) * static_cast<size_t> (inFill - consumed));
    inFill -= consumed;

    if (outFill < outputLength)
        return -1;
    deliver (output, outputLength);
    return 0;
}

int CductaraPro::runPaddedCall (int frames) noexcept
{
    const int taken = std::min (frames, inFill);
    for (int c = 0; c < numChannels; ++c)
    {
        std::fill (inputFifo[c] + inFill, inputFifo[c] + frames, 0.0f);
        callInput[c] = inputFifo[c];
        // The first call writes at the read position, as in processFrames.
        callOutput[c] = outputFifo[c] + (firstCall ? 0 : outFill);
    }
    const int produced = firstCall ? processDirect (callInput, frames, callOutput) : runCall (callInput, frames, callOutput);
    // Cleared even if the call failed, so flushOutput moves on instead of repeating the start.
    firstCall = false;
    for (int c = 0; c < numChannels; ++c)
        std::memmove (inputFifo[c], inputFifo[c] + taken, sizeof (float) * static_cast<size_t> (inFill - taken));
    inFill -= taken;
    return std::max (produced, 0);
}

// Call repeatedly at the end of the stream: it returns outputLength for a full block, a smaller
// count for the last one, then -1.
int CductaraPro::flushOutput (float* const* output)
{
    if (! flushing)
    {
        // The stream has ended: every input frame given must come out at its stretched
        // position. What waits in the input FIFO goes in first (padded with silence), then
        // silence pushes the rest out of the splitter, the inner engine and the resampler.
        if (firstCall && inFill == 0)
            return -1;
        flushing = true;
        // Fixed when the flush begins: 48000 input frames with product 3 and pitch 2 give 72000.
        // It counts from the start of the stream, so frames already delivered are subtracted
        // below.
        flushTarget = static_cast<long long> (std::ceil (static_cast<double> (inputTotal) * product / pitch));
        // A bound on the calls, whatever the setting: each yields at least one frame on average
        // once the pipeline runs.
        flushCallsLeft = 64 + std::max (0LL, flushTarget - deliveredTotal - std::max (outFill, 0));
    }
    while (outFill < outputLength && deliveredTotal + outFill < flushTarget && flushCallsLeft > 0)
    {
        --flushCallsLeft;
        int produced = 0;
        if (firstCall)
        {
            produced = runPaddedCall (CductaraProDirect::getStartInputFramesNeeded());
        }
        else if (inFill > 0)
        {
            produced = runPaddedCall (CductaraProDirect::getInputFramesNeeded());
        }
        else
        {
            for (int c = 0; c < numChannels; ++c)
                callOutput[c] = outputFifo[c] + outFill;
            CductaraProDirect::getInputFramesNeeded(); // sets the inner engine's block
            framesNeeded = 0;
            produced = std::max (runCall (nullptr, 0, callOutput), 0);
        }
        outFill += produced;
    }
    // Nothing beyond the stretched end of the input is handed out.
    const long long wanted = std::max (0LL, flushTarget - deliveredTotal);
    const int available = static_cast<int> (std::min<long long> (outFill, wanted));
    if (available >= outputLength)
    {
        deliver (output, outputLength);
        return outputLength;
    }
    if (available > 0)
    {
        deliver (output, available);
        // Anything queued past the stretched end is discarded here.
        outFill = 0;
        return available;
    }
    outFill = std::min (outFill, 0);
    return -1;
}

// Queued output hasn't been heard yet, so it is converted back to input time and subtracted: 600
// frames at product 3 and pitch 2 are 400 input frames. A negative outFill moves the position
// forward instead.
double CductaraPro::getInputPosition()
{
    return CductaraProDirect::getInputPosition() - outFill * pitch / product;
}
