#pragma once

#include "dsp/engines/DuctaraCoreBase.h"
#include "dsp/engines/PhaseVocoderV3.h"
#include "dsp/engines/PhaseVocoderV3mobile.h"
#include "dsp/foundation/resample/FastResample.h"

/**
    What the two efficient generation-3 cores share: a phase vocoder realises the time factor
    (stretch x pitch) with its hop ratio, factors above 6 are split into repeated syntheses of
    one analysis, every synthesised hop is resampled by the pitch factor (with a drift control
    keeping the rate on track), and freeze repeats the last analysis.

    Real time as CDuctaraCoreBase: init allocates, nothing else does.
*/
template <typename Vocoder, bool lowCost>
class CDuctaraEffCoreCommon : public CDuctaraCoreBase
{
public:
    CDuctaraEffCoreCommon (int numChannels, float sampleRate, float minFactor);
    ~CDuctaraEffCoreCommon() override;

    void release() override;
    int init() override;
    int allocate() override;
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
    int setFormantFactor (float factor) override;
    float getFormantFactor() override;
    int setEnvelopeOrder (int order) override;
    int getEnvelopeOrder() override;
    void scaleHops (float ratio) override;
    int getInitialSkip() override;
    int getLatency() override;
    int getMaxFramesPerHop() override;
    int setHopsForFactor (float& factor) override;
    int getSubStepsPerRepeatedHop() override;
    int getSubStepsPerHop() override;
    bool isAnalysisStep (int hopIndex) override;

    /** How much sooner (output frames) the first frame's output comes than half a frame: its
        centre lies that much further into the input when the hop does not divide half a frame. */
    int getFirstFrameLead();

    Vocoder& getVocoder() noexcept { return vocoder; }
    /** Whether scaleHops back to smaller hops lets the next hop still read the larger analysis
        hop (the default; see scaleHops). A core that derives its own hops from this one per hop
        switches it off. */
    void setDeferredHopReturn (bool on) noexcept { deferHopReturn = on; }
    /** The smaller analysis hop waiting for the next hop to be done (see scaleHops); 0 when none. */
    int getDeferredAnalysisHop() const noexcept { return deferredAnalysisHop; }

protected:
    void runVocoder (float* const* input, float* const* side, float* const* output, int step) noexcept;
    float inlineCorrectedFactor (double drift) const noexcept;

    Vocoder vocoder;
    CFastResample resampler;
    int32_t skippedStages = 3;
    int32_t deferredAnalysisHop = 0; // the analysis hop scaleHops applies once the next hop is done
    uint8_t deferHopReturn = 1;
};

/** The efficient core ("Efficient V3") over CPhaseVocoderV3; its noise substitution and side
    input serve the high-quality core, which owns one of these. */
class CDuctaraEffV3Core final : public CDuctaraEffCoreCommon<CPhaseVocoderV3, false>
{
public:
    CDuctaraEffV3Core (int numChannels, float sampleRate, float minFactor);

    void resetProcessing() override;
    void setMarkedPosition (int position, bool flag) override;
    bool isMarkedPositionReached() override;

    void setNoiseSubstitution (bool on);
    bool getNoiseSubstitution();
    void setSideInputEnabled (bool on);
    /** Side signal replaces noise from this frequency up. */
    void setNoiseStartBin (float hz);
};

/** The low-cost core over CPhaseVocoderV3mobile. */
class CDuctaraEffV3mobileCore final : public CDuctaraEffCoreCommon<CPhaseVocoderV3mobile, true>
{
public:
    CDuctaraEffV3mobileCore (int numChannels, float sampleRate, float minFactor);

    void resetProcessing() override;
    /** No: its vocoder normalises the overlap with a gain table for one hop, so after a change
        of hop the frames still overlapping at the old hop come out up to 15 dB too low. */
    bool canScaleHopsForAWhile() override { return false; }
};
