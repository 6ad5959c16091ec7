#pragma once

#include "dsp/engines/DuctaraCoreBase.h"
#include "dsp/foundation/BuffSrc.h"
#include "dsp/foundation/TBuffer.h"
#include "dsp/foundation/resample/FastResample.h"

class CDuctaraV3Direct;
class CDuctaraEffV3Core;
class CPitchMarksIf;
class CPSOLAAnalysisIf;
class CFFTSplitV3;
namespace PSOLASynthForDuctaraProV3 { class CPSOLASynthesisIf; }

/**
    The high-quality generation-3 core ("Pro V3"). It does not transform the signal itself: a
    band splitter gives each block as the full band and as the high band (above 1500 Hz, both
    formant-warped); the high band is time-scaled by pitch-synchronous overlap-add, the full
    band by a complete inner efficient engine (direct stage over CDuctaraEffV3Core) that takes
    the PSOLA result as its side input in the bins it treats as noise. The inner output is then
    resampled by the pitch ratio with drift correction.

    One hop (cycle) is innerStepsPerCycle + 4 steps: split, PSOLA analysis, PSOLA synthesis,
    the inner engine's steps, output. A cycle whose inner engine finds too little input is
    skipped (no output, no time advanced).

    Real time: init allocates everything; the steps, reset and the setters allocate nothing,
    take no lock and never throw. One thread at a time.
*/
class CDuctaraProCore final : public CDuctaraCoreBase
{
public:
    CDuctaraProCore (int numChannels, float sampleRate, float minFactor);
    ~CDuctaraProCore() override;

    void release() override;
    int init() override;
    int allocate() override;
    void resetProcessing() override;
    int processStep (float* const* input, float* const* side, float* const* output, int step) override;
    int processStep (float* const* input, float* const* output, int step) override;
    int resampleOutput (float* const* input, int numFrames, float* const* output, float factor) override;
    void feedInput (float* const* input) override;
    int getNumSubSteps (int numOutput) override;
    int getCurrentStep() override;
    int setStretchPitch (float& stretch, float& pitch, bool fitPitch, bool glide) override;
    void setCutoffFrequency (float hz, bool internal) override;
    int setFreeze (bool freeze, bool consumeInput) override;
    void reset() override;
    int64_t getInputPosition() override;
    int64_t getInputPositionWithOffset() override;
    int setFormantFactor (float factor) override;
    float getFormantFactor() override;
    int setEnvelopeOrder (int order) override;
    int getEnvelopeOrder() override;
    void scaleHops (float ratio) override;
    int getInitialSkip() override;
    int getInputFramesPerHop() override;
    int getSynthesisHopInForce() override;
    int getRepetitionCounter() override;
    int getRepetitions() override;
    bool getFreezeConsumesInput() override;
    int getLatency() override;
    int getMaxFramesPerHop() override;
    /** Forwards to the inner core, re-derives the hops and returns innerStepsPerCycle. */
    int setHopsForFactor (float& factor) override;
    int getSubStepsPerRepeatedHop() override;
    int getSubStepsPerHop() override;
    int getFftSizeDiv64() override;
    bool isAnalysisStep (int cycle) override;
    void setMarkedPosition (int position, bool flag) override;
    bool isMarkedPositionReached() override;

    /** Inner steps of one whole cycle from the inner core's present repetition state. */
    int countInnerSteps();

    // For tests and owners.
    int getSplitterBlock() const noexcept { return splitterBlock; }
    CDuctaraEffV3Core* getInnerCore() const noexcept { return innerCore; }
    CDuctaraV3Direct* getInnerEngine() const noexcept { return innerEngine; }
    /** Cycles skipped because the inner engine found too little input. */
    int getStarvedCycles() const noexcept { return starvedCycles; }
    /** Split input that did not fit the split FIFO (none expected). */
    int getSplitFifoFailures() const noexcept { return splitFifoFailures; }
    int getNumPitchMarks() const noexcept;

private:
    void rederiveHops();
    int splitterLatency() const noexcept { return splitterBlock / 2; }
    /** The splitter's hop: the inner analysis hop where the stretch moved it a little under the
        splitter's usual hop (so the cycle splits exactly what the inner core reads), else that
        usual hop. */
    int splitHopFor (int innerAnalysisHop) const noexcept;
    bool acceptsPair (float stretch, float pitch);

    CDuctaraV3Direct* innerEngine = nullptr;
    CDuctaraEffV3Core* innerCore = nullptr; // owned by innerEngine
    CPitchMarksIf* pitchMarks = nullptr;
    CPSOLAAnalysisIf* analysis = nullptr;
    PSOLASynthForDuctaraProV3::CPSOLASynthesisIf* synthesis = nullptr;
    CFastResample resampler;
    CFFTSplitV3* splitter = nullptr;
    int32_t splitterBlock = 0;
    int32_t splitHop = 0;
    int32_t splitFrames = 0;
    int32_t innerWriteOffset = 0;
    int32_t maxCycleInput = 0;
    int32_t innerStepCount = 0;
    int32_t innerStepsPerCycle = 0;
    int32_t innerHopsPerCycle = 1;
    int32_t innerCycleStart = 3;
    float hopScale = 1.0f;
    bool inputStarved = false;
    bool hopReturnPending = false; // the inner core still reads its larger analysis hop once
    CTBuffer<float> workBuffer, splitBuffer;
    CBuffSrc splitFifo;
    int32_t starvedCycles = 0;
    int32_t splitFifoFailures = 0;
};
