#pragma once

#include "audio/engine/SamplePreparationJobs.h"
#include "audio/engine/SliceSequencer.h"
#include "audio/engine/VelorinLoopTimeline.h"

#include "audio/sources/CrossfadeChain.h"
#include "audio/sources/DuctaraAudioSource.h"
#include "audio/sources/MemoryAudioSource.h"

#include "params/Controllables.h"
#include "params/ParameterHandles.h"
#include "params/ShortcutValues.h"

class VelorinEngine;
class VelorinLoop;

/**
    The offline chain that bakes a loop's tempo, pitch and formant into a new prepared sample: the
    loaded sample in memory, a Ductara stretch stage (never bypassed) and a 128-sample block
    limiter. Owned by the loop's sample source; it renders only inside its VelorinLoopPreRenderJob
    on the preparation thread.

    Parameters: "inverseStretchFactor" (1 ÷ the Ductara "stretchFactor", for the chain's
    timeline), "pitchSemitones.xyMode" (−12..12), "pitchSemitones.fine" (−0.5..0.5),
    "formantFactor.xyMode" (0.5..2) and the busy flags "adjusting" and "rendering".

    Pitch and formant can differ per slice: two slice sequencers (the pitch one, then the formant
    one) over the Ductara "pitchSemitones" and "formantFactor" put their events on the chain's
    queue, whose timeline counts fractions of the unprocessed sample (its length and the inverse
    stretch), so a slice lands where it lies in the sample at any stretch. The Ductara pitch is
    slice + xyMode + fine semitones (an adding combiner), its formant slice × xyMode (a
    multiplying one). Pitch slices default to 0 (−12..12), formant slices to 1 (0.5..2). The
    loop reaches the sequencers' ".slices", ".snapMode" and ".snapTimes" through its dispatcher.

    Threads: built and destroyed on the message thread; settings may change from any thread
    while a render runs (the render uses the values current at each block; slice events run on
    the rendering thread and skip a slice whose list is being resized, see SliceSequencerGuard).
*/
class VelorinLoopPreRenderChain : public kvoxControllableAudio::EventCrossfadeAudioChain
{
public:
    /** The chain of the loop, with the engine's snap grids (either may be null: a free-standing
        chain, as tests make, keeps a grid maker of its own). */
    VelorinLoopPreRenderChain (VelorinEngine* engine, VelorinLoop* loop);
    ~VelorinLoopPreRenderChain() override;

    /** The text of every setting the render depends on: the settings document of the loop's
        tempo, pitch, formant, crossfade and time-stretch parameters, the master tempo, and
        "-beatSynched" in the Pitch-Speed resampling mode. Any thread but the audio thread. */
    juce::String getRenderStateText();

    /** The unprocessed sample to render from and its address (null: none). */
    void setSourceSample (const juce::String& name, PreparedSample::Ptr sample);
    PreparedSample::Ptr getSourceSample() const { return sourceSample; }
    void releaseSourceSample();
    juce::String getSourceName() const { return sourceName; }

    /** Where the render-state text finds the loop's parameters by name (the loop's controllable
        by default; the sample source sets itself for a chain without loop). */
    void setParameterSource (kvoxControllableAPI::Controllable* controllable) noexcept { parameterSource = controllable; }

    /** The master tempo the render-state text ends with. */
    void setMasterTempoParameter (kvoxControllableAPI::Parameter* tempo) { masterTempo = tempo; }

    kvoxControllableAudio::MemoryAudioSource* getMemorySource() const noexcept { return memorySource.get(); }
    kvoxControllableAudio::DuctaraAudioSource* getDuctaraSource() const noexcept { return ductaraSource.get(); }

    kvoxControllableAPI::ParameterPtr getStretchFactorParameter() const;
    kvoxControllableAPI::ParameterPtr getPitchFactorParameter() const;
    kvoxControllableAPI::ParameterPtr getPitchXyModeParameter() const { return pitchXyMode.def; }
    kvoxControllableAPI::ParameterPtr getPitchFineParameter() const { return pitchFine.def; }
    kvoxControllableAPI::ParameterPtr getFormantXyModeParameter() const { return formantXyMode.def; }
    kvoxControllableAPI::ParameterPtr getAdjustingParameter() const { return adjusting.def; }
    kvoxControllableAPI::ParameterPtr getRenderingParameter() const { return rendering.def; }

    /** The pitch sequencer, then the formant sequencer. */
    const juce::ReferenceCountedArray<SliceSequencer>& getSliceSequencers() const noexcept { return sliceSequencers; }
    SliceSequencer* getPitchSequencer() const noexcept { return sliceSequencers[0].get(); }
    SliceSequencer* getFormantSequencer() const noexcept { return sliceSequencers[1].get(); }

    /** Whether the settings ask for any processing (else the loaded sample is played as it is). */
    bool needsProcessing();

private:
    /** One sequencer over the Ductara target with its slice defaults and range and its combiner. */
    void addSliceSequencer (kvoxControllableAPI::Parameter* target, double sliceDefault, double lowest, double highest,
                            bool adding, kvoxControllableAPI::Parameter* base, kvoxControllableAPI::Parameter* fine);

    VelorinLoop* const loop;
    SnapParameterFactoryPtr snapFactory;
    juce::String sourceName;
    PreparedSample::Ptr sourceSample;
    kvoxControllableHandle::FloatParamDefHandle inverseStretchFactor { "inverseStretchFactor" };
    kvoxControllableHandle::BoolParamDefHandle adjusting, rendering;
    kvoxControllableAudio::MemoryAudioSourcePtr memorySource;
    kvoxControllableAudio::DuctaraAudioSourcePtr ductaraSource;
    kvoxControllableHandle::FloatParamDefHandle pitchXyMode { "pitchSemitones.xyMode" };
    kvoxControllableHandle::FloatParamDefHandle pitchFine { "pitchSemitones.fine" };
    kvoxControllableHandle::FloatParamDefHandle formantXyMode { "formantFactor.xyMode" };
    kvoxControllableAPI::Controllable* parameterSource = nullptr;
    kvoxControllableAPI::ParameterPtr masterTempo;
    juce::ReferenceCountedArray<SliceSequencer> sliceSequencers;

    JUCE_DECLARE_NON_COPYABLE (VelorinLoopPreRenderChain)
};

/**
    Renders a loop's chain from start to end into a new prepared sample (with its reversed twin):
    a loop as a cycle, the stretch reading on through its start after its end and the first
    samples handing over from that continuation, edges unfaded; a single shot from silence with
    a 16-sample fade-in and a 128-sample fade-out. Or it finds that render in the pool or the
    disk cache, or hands on the loaded sample itself when the settings ask for no processing; the chain
    lets go of the loaded sample either way. Results: 0, or 1 when the chain has no sample to
    render from.

    One job per loop sample source, queued again for every preparation; never twice at once.
*/
class VelorinLoopPreRenderJob : public SampleRenderJob
{
public:
    VelorinLoopPreRenderJob (SamplePreparationCallback* callback, VelorinLoopPreRenderChain* chain);

    int work (SamplePoolManager* pool) override;
    int getWeight() override { return SampleJobWeights::render; }
    juce::String getRenderStateText() override;
    void setSourceSample (const juce::String& name, PreparedSample::Ptr sample) override;

    /** Lets go of the result once it was delivered. */
    void releaseResultSample() { resultSample = nullptr; }

    VelorinLoopPreRenderChain* getChain() const noexcept { return chain; }

    /** Samples of a single shot's fade-out; the fade-in is an eighth of it. */
    static constexpr int fadeLength = 128;

    /** Samples over which a loop's render hands over from the continuation past its end to its
        own start (at most the render's length). */
    static constexpr int joinLength = 4096;

    /** The most samples a loop's render is turned by so that it starts in the quiet before a
        sound the stretch placed a little ahead of the loop's start (its first beat, heard across
        the wrap): a start from the loop's begin then hears that sound whole. */
    static constexpr int leadInLimit = 16;
    static constexpr int renderBlockSize = 1024;

private:
    VelorinLoopPreRenderChain* const chain;
    kvoxControllableLib::IntShortcutValue lengthValue, positionValue;
    kvoxControllableLib::FloatShortcutValue stretchValue;
};
