/*
 * Stretches and pitch-shifts one voice by placing grains at pitch marks. processFrames hands the
 * input to the analysis, which appends marks to a shared list, then has the synthesis render a
 * block from the same input. init must succeed before processing, because the calls use the
 * objects it creates without checking them. getInputFramesNeeded with an argument also sets the
 * block length that processFrames renders.
 */
#include "dsp/engines/MonophonicEngine.h"

#include "dsp/engines/EngineResults.h"
#include "dsp/engines/PSOLAAnalysis.h"
#include "dsp/engines/PSOLASynthesis.h"
#include "dsp/engines/PitchMarks.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace velorin::engines
{
namespace
{
int blockFor (float sampleRate)
{
    // A limit belongs to the larger block: 48000 gives 2048, 64000 already 4096. The block so
    // lasts 42.7 ms at both 48000 and 96000.
    return sampleRate < 64000.0f ? 2048 : sampleRate < 128000.0f ? 4096 : sampleRate < 256000.0f ? 8192 : 16384;
}

// Generation 2 sizes its analysis buffer for the widest factors it meets.
constexpr float widestStretch = 0.1f;
constexpr float widestPitch = 4.0f;
// The pitch-tracked modes' largest periods: generation 3 mode 3, generation 2 mode 4.
constexpr int trackedMaxPeriodV3 = 2048;
constexpr int trackedMaxPeriodV2 = 1024;
} // namespace

template <bool isV3>
MonophonicCore<isV3>::MonophonicCore (int newMaxFramesPerCall, int newNumChannels, float newSampleRate, float newMinFactor,
                                      int newMode)
    : maxFramesPerCall (newMaxFramesPerCall), outputLength (newMaxFramesPerCall), block (blockFor (newSampleRate)),
      numChannels (newNumChannels), sampleRate (newSampleRate), minFactor (newMinFactor), mode (newMode)
{
    kvoxfInitialise (-1);
    stepLength = block / 128;
    // With 1024 frames at 48000 Hz this is the largest of 2048, 3072 and 5120.
    minInputFrames = static_cast<int> (std::max ({ 2.0 * maxFramesPerCall, 1.5 * block, 2.5 * block }));
}

template <bool isV3>
MonophonicCore<isV3>::~MonophonicCore()
{
    release();
}

template <bool isV3>
void MonophonicCore<isV3>::release() noexcept
{
    CPitchMarksIf::destroyInstance (pitchMarks);
    CPSOLAAnalysisIf::destroyInstance (analysis);
    delete synthesis;
    // Cleared because the destructor calls release again and would otherwise delete the objects
    // twice.
    pitchMarks = nullptr;
    analysis = nullptr;
    synthesis = nullptr;
}

template <bool isV3>
int MonophonicCore<isV3>::init()
{
    // The list comes first: synthesis and analysis both receive it, and the analysis puts a mark
    // at 0 into an empty list when constructed. After a failure, what was created stays in the
    // members until release.
    if (CPitchMarksIf::createInstance (&pitchMarks) != errOk || pitchMarks->init (markCapacity) != errOk)
        return errOutOfMemory;
    stepLength = outputLength;

    const bool tracked = isPitchTracked();
    int result;
    int bufferLength;
    if constexpr (isV3)
    {
        PSOLASynthForDuctaraProV3::CPSOLASynthesisIf* created = nullptr;
        result = PSOLASynthForDuctaraProV3::CPSOLASynthesisIf::createInstance (&created, pitchMarks, outputLength, numChannels,
                                                                               sampleRate, 0);
        synthesis = created;
        // With block 2048, minFactor 0.5 and 1024 output frames: 10240 + 4096 = 14336.
        bufferLength = getMaxInputFramesNeeded() + 2 * block;
    }
    else
    {
        PSOLASynthForDuctaraPro::CPSOLASynthesisIf* created = nullptr;
        result = PSOLASynthForDuctaraPro::CPSOLASynthesisIf::createInstance (&created, pitchMarks, maxFramesPerCall,
                                                                             numChannels, 0);
        synthesis = created;
        bufferLength = getMaxInputFramesNeeded (widestStretch, widestPitch);
    }
    if (result != errOk)
        return errOutOfMemory;

    // 0 selects the plain analysis, whose frame length follows from the rate. A tracked period is
    // scaled by rate there: 2048 becomes 4096 at 96000 Hz.
    const int maxPeriod = tracked ? (isV3 ? trackedMaxPeriodV3 : trackedMaxPeriodV2) : 0;
    // The 1 selects the buffered analysis, not the real-time one. It refuses a buffer shorter than
    // four of its maximum periods, which also comes back as errOutOfMemory.
    if (CPSOLAAnalysisIf::createInstance (&analysis, pitchMarks, sampleRate, maxPeriod, numChannels, tracked, 1, bufferLength)
        != errOk)
        return errOutOfMemory;
    if (tracked)
        synthesis->disableGrainResampling (1);
    synthesis->setTransientThreshold (0.7f);
    // Transient regions are copied whole: grains cut at marks would skip a click when
    // compressing and repeat it when stretching.
    synthesis->setTransientMode (1);
    return errOk;
}

template <bool isV3>
int MonophonicCore<isV3>::processFrames (const float* const* input, int numInput, float* const* output)
{
    if (input != nullptr)
    {
        analysis->process (input, numInput);
    }
    else
    {
        if (! endOfInput)
        {
            // Done once per stream: it pads with zeros to find the last marks and closes the list
            // with a mark at the input's end.
            analysis->flush();
            endOfInput = true;
        }
        numInput = 0;
    }

    // The synthesis renders stepLength frames per pass; a pass never reaches beyond the block.
    if (stepLength < 1 || output == nullptr)
        return -1;
    // init and estimateNeed set stepLength to outputLength, so one pass covers the block. A step
    // of 256 in 1000 frames would give three passes and return 768.
    for (int offset = 0; offset < outputLength; offset += stepLength)
    {
        if (offset + stepLength > outputLength)
            return offset > 0 ? offset : -1;
        for (int c = 0; c < numChannels; ++c)
            outputs[c] = output[c] + offset;
        const bool first = offset == 0;
        if (synthesis->process (first ? input : nullptr, first ? numInput : 0, outputs) == -1)
            return offset > 0 ? offset : -1;
    }

    if (! endOfInput && pitchMarks->getNumMarks() > markTrimThreshold)
    {
        // Of 1025 marks 897 stay. The synthesis refers to marks by index, so its indices must move
        // by the same 128.
        pitchMarks->keepLast (pitchMarks->getNumMarks() - markTrimCount);
        synthesis->shiftMarkIndices (-markTrimCount);
    }
    return 0;
}

template <bool isV3>
int MonophonicCore<isV3>::estimateNeed()
{
    stepLength = outputLength;
    // Asks about two blocks, which leaves a margin; the real size must be set again below before
    // rendering.
    int need = synthesis->setOutputBlockSize (2 * outputLength);
    if (need < 0)
    {
        // Fallback for a negative answer. Block 2048, stretch 0.5 and 1024 output frames give 4096
        // + 2048 + 1024 = 7168 in generation 3; pitch 2 raises generation 2 to 11264.
        const double slow = block / std::min (1.0, static_cast<double> (stretch));
        if constexpr (isV3)
            need = static_cast<int> (std::max (slow + block + outputLength, static_cast<double> (minInputFrames)));
        else
            need = static_cast<int> (std::max (std::max (1.0, static_cast<double> (pitch)) * slow + block + outputLength,
                                               static_cast<double> (minInputFrames)));
    }
    synthesis->setOutputBlockSize (stepLength);
    framesNeeded = need;
    return need;
}

template <bool isV3>
int MonophonicCore<isV3>::getInputFramesNeeded()
{
    return estimateNeed();
}

template <bool isV3>
int MonophonicCore<isV3>::getInputFramesNeeded (int numOutput)
{
    outputLength = numOutput;
    minInputFrames = static_cast<int> (std::max ({ 2.0 * numOutput, 2.5 * block, 1.5 * block }));
    return estimateNeed();
}

template <bool isV3>
int MonophonicCore<isV3>::getMaxInputFramesNeeded() const
{
    return static_cast<int> (std::max (block / static_cast<double> (minFactor) + 2.0 * (block + outputLength),
                                       static_cast<double> (minInputFrames)));
}

template <bool isV3>
int MonophonicCore<isV3>::getMaxInputFramesNeeded (float newStretch, float newPitch) const
{
    // A pitch below 1 counts as 1. Stretch 0.5 with pitch 2 gives 0.25, so a block of 2048 needs
    // 10240 frames.
    const double scale = std::min (1.0, 1.0 / newPitch) * newStretch;
    return static_cast<int> (std::max (block / scale + block, static_cast<double> (minInputFrames)));
}

template <bool isV3>
int MonophonicCore<isV3>::setStretchPitch (float newStretch, float newPitch)
{
    // A factor that is zero, negative or not a number would make the grain loop divide by zero.
    if (! std::isfinite (newStretch) || ! std::isfinite (newPitch) || newStretch <= 0.0f || newPitch <= 0.0f)
        return refusedFactor;
    synthesis->setStretchFactor (newStretch);
    synthesis->setPitchFactor (newPitch);
    stretch = newStretch;
    pitch = newPitch;
    return errOk;
}

template <bool isV3>
int MonophonicCore<isV3>::reset()
{
    // Lets the next null input flush again. The analysis then empties the mark list and puts back
    // a mark at 0.
    endOfInput = false;
    analysis->reset();
    return synthesis->reset();
}

template <bool isV3>
int MonophonicCore<isV3>::flushOutput (float* const* output)
{
    // A full block is 0 in processFrames and becomes a frame count here.
    return processFrames (nullptr, 0, output) == -1 ? -1 : outputLength;
}

template <bool isV3>
int MonophonicCore<isV3>::getNumBufferedFrames()
{
    return synthesis->getNumOutputFramesReady();
}

template <bool isV3>
double MonophonicCore<isV3>::getInputPosition()
{
    if constexpr (isV3)
        return synthesis != nullptr ? synthesis->getReadPosition() : 0.0;
    else
        return 0.0;
}

// The template bodies are in this source file, so other files can link just these two versions.
template class MonophonicCore<false>;
template class MonophonicCore<true>;
} // namespace velorin::engines
