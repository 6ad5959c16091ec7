#pragma once

#include "audio/sources/CrossfadeChain.h"
#include "params/ValueModifiers.h"

#include <atomic>
#include <memory>

namespace kvoxControllableAudio
{
/** Shows a stretch factor as log10 (1 / factor) (0.5 shows 0.30103) and stores a shown v as
    10^(−v): larger values play faster. */
class StretchLinearizerModifier : public kvoxControllableLib::LogarithmicValueModifier
{
public:
    StretchLinearizerModifier();

    int toExternalDouble (kvoxControllableAPI::ParameterValue* value, const double& in, double& out) override;
    int toInternalDouble (kvoxControllableAPI::ParameterValue* value, const double& in, double& out) override;
};

/** Shows a frequency ratio in cents, 1200 · log2 (ratio), and stores a shown v as 2^(v / 1200). */
class PitchCentsModifier : public kvoxControllableLib::LogarithmicValueModifier
{
public:
    PitchCentsModifier();

    int toExternalDouble (kvoxControllableAPI::ParameterValue* value, const double& in, double& out) override;
    int toInternalDouble (kvoxControllableAPI::ParameterValue* value, const double& in, double& out) override;
};

//==============================================================================
/**
    The chain stage that stretches its input in time and shifts it in pitch and formant through a
    Ductara engine. "ductaraProcMode" picks the engine ("Pro V3", "Efficient V3", "Pro",
    "Efficient", "Transient"); "stretchFactor" is output duration over input duration (0.25..4,
    with the view "stretchLinear"), "pitchFactor" a frequency ratio (0.125..8, with the views
    "pitchSemitones" and "pitchCents"), "formantFactor" a formant ratio (0.25..4). The stage feeds
    the engine exactly the input it asks for and counts in "ductaraReadAhead" the input frames fed
    but not yet heard. With bypass allowed, neutral factors (all within 0.001 of 1) pass the
    input through untouched and leave the engine alone.

    The engine makes at most engineBlockSize (128) output frames per call; longer blocks go to it
    in pieces.

    Engines realise only some products of stretch and pitch (whole analysis and synthesis hops).
    The stage keeps the pitch exact and lets the engine round the stretch; when the stretch falls
    between two realisable ones, the stage plays the one below and the one above by turns, so the
    input consumed never strays more than stretchDriftLimit frames from what the asked stretch
    consumes and the duration holds over any length. A turn falls on the output frame where the
    drift passes the limit, whatever the block sizes, so the output does not depend on them.

    Threads and real time: rendering (getNextAudioBlock, resetEngine, setFeedSilence, the
    crossfade hooks) happens on one thread at a time under the stage's recursive lock and
    allocates, frees and waits on nothing. prepareToPlay, releaseResources, ensureInputCapacity
    and getFramesNeededPerBlock (the first time) build or free engines and arrays outside the
    lock and hold it only to swap pointers; they belong to the thread that owns the chain. A mode
    change builds the new engine on the thread that sets "ductaraProcMode" (never set it on the
    audio thread); the renderer swaps it in at its next block and hands the old one back, which
    the next build, prepareToPlay or releaseResources destroys. Factors are read through their
    stored values; any thread may set them.
*/
class DuctaraAudioSource : public ChainableAudioSourceProvider,
                           public juce::AudioSource,
                           public kvoxControllableLib::BasicControllable,
                           public CrossfadeableSource,
                           private kvoxControllableAPI::ParameterChangeListener
{
public:
    /** With allowBypass neutral factors skip the engine (master and prelisten chains); the
        pre-render chain passes false. */
    explicit DuctaraAudioSource (bool allowBypass);
    ~DuctaraAudioSource() override;

    juce::AudioSource* getAudioSource() override { return this; }
    bool hasControllable() override { return true; }
    Controllable* getControllable() override { return this; }
    bool isPositionable() override { return false; }

    /** Records the chain; the input is fetched anew at every block. */
    void inputChanged (AudioSourceChain* chain, AudioSourceProvider* previousInput,
                       AudioSourceProvider* newInput) override;

    /** Builds the engine for the current mode at this rate (an existing one is only reset and
        keeps its rate until releaseResources) with input arrays for its largest need. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;

    /** Destroys the engines and frees the input arrays. */
    void releaseResources() override;

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Builds an engine for "ductaraProcMode" at the prepared rate and puts it in place of the
        current one (which is destroyed here, off the rendering thread). "ductaraReadAhead" becomes
        0 and the factors are sent again. The factory's result (0 on success). */
    int createEngine();

    /** Empties the engine of the input it holds, sets "ductaraReadAhead" to 0 and makes the next
        block send the factors again. Rendering thread or the owner's. */
    void resetEngine();

    /** While set, the engine is fed silence instead of input and "ductaraReadAhead" stays. */
    void setFeedSilence (bool shouldFeedSilence) noexcept { feedSilence = shouldFeedSilence; }
    bool isFeedingSilence() const noexcept { return feedSilence; }

    /** With queueing on (the master chain's choice; message thread, before rendering), the stage
        pulls its input a little every block, about what the block consumes, into a queue that
        stays one engine hop ahead, instead of pulling a whole hop in the block that needs it: the
        cost of the input's sources is spread evenly over the blocks, and kept out of the blocks
        where the engine computes a hop. The engine is fed the same
        input in the same calls either way, so the output is the same. "ductaraReadAhead" then
        counts the queued input as well; resetEngine empties the queue. */
    void setInputQueueing (bool shouldQueue);
    bool isInputQueueing() const noexcept { return queueing; }

    /** With queueing on and the engine in use (factors not neutral), pulls into the queue the
        input the engine's first call for a block of n frames asks for: right after a reset that
        is its whole first window, which the block would otherwise render from the sources. The
        engine is later fed the same input in the same calls. Returns the frames pulled. The
        owner's thread while no block renders (before rendering starts); allocates nothing. */
    int primeInput (int n);

    /** Input frames pulled into the queue and not yet given to the engine. */
    int getQueuedInputFrames() const noexcept { return queued; }

    /** Frames the input queue holds at most. */
    static constexpr int inputQueueCapacity = 16384;

    /** Never bypass from now on. */
    void disableBypass() noexcept { allowBypass = false; }
    bool isBypassAllowed() const noexcept { return allowBypass; }

    /** "ductaraReadAhead" rounded to the nearest integer. */
    int getReadAheadSamples() const noexcept;

    /** The input position of the next output sample: the chain root's read position minus the
        read-ahead (0 without a positionable root). */
    juce::int64 getOutputReadPosition() const;

    /** Input frames one engine block of engineBlockSize output frames consumes with neutral
        factors: measured on the prepared engine, else once on a probe engine at 44.1 kHz. Not on
        the rendering thread the first time. */
    int getFramesNeededPerBlock();

    /** Gives every prepared engine input arrays of n frames (allocated here, swapped in under the
        lock). Not the rendering thread. */
    void ensureInputCapacity (int n);

    /** Frames each input array holds (0 without an engine). */
    int getInputCapacity() const noexcept;

    /** The engine mode in use: 10 + generation-3 mode, else the generation-2 mode (−1 none). */
    int getCurrentEngineMode() const noexcept { return currentMode.load (std::memory_order_relaxed); }

    void beginCrossfade() override;
    void endCrossfade() override;

    kvoxControllableHandle::FloatParamDefHandle& getStretchFactor() noexcept { return stretchFactor; }
    kvoxControllableHandle::FloatParamDefHandle& getPitchFactor() noexcept { return pitchFactor; }
    kvoxControllableHandle::FloatParamDefHandle& getPitchSemitones() noexcept { return pitchSemitones; }
    kvoxControllableHandle::FloatParamDefHandle& getFormantFactor() noexcept { return formantFactor; }
    kvoxControllableHandle::StringParamDefHandle& getProcMode() noexcept { return procMode; }
    kvoxControllableHandle::FloatParamDefHandle& getReadAhead() noexcept { return readAhead; }

    /** The most output frames per engine call. */
    static constexpr int engineBlockSize = 128;

    /** Input frames the realised stretch may run ahead of or behind the asked one before the
        stage turns to the realisable stretch on the other side. Whatever strays here moves the
        output in time: a beat of a stretched loop lands up to this many input frames (times the
        stretch) off its place, so it is kept to about a tenth of a millisecond. */
    static constexpr double stretchDriftLimit = 4.0;

    /** Engine mode of each "ductaraProcMode" choice, in choice order (10 and up: generation 3). */
    static constexpr int modeNumbers[] = { 10, 11, 0, 2, 1 };

    class Engine;

private:
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** The engine mode the current "ductaraProcMode" text names, −1 for none. */
    int modeForCurrentChoice();

    /** Builds an engine for the mode at the prepared rate unless it is in use or waiting. */
    void buildPendingEngine (int mode);

    /** Renderer: takes a waiting engine in place of the current one. */
    void adoptPendingEngine();

    /** Destroys a waiting and a handed-back engine. Not the rendering thread. */
    void disposeSpareEngines();

    /** Resets the engine and the stretch state; the input queue is emptied unless kept, and
        "ductaraReadAhead" becomes what stays queued. */
    void resetEngineLocked (bool keepQueue = false);

    /** Renderer: moves the first n queued frames into the engine's input arrays. */
    void takeFromQueue (Engine& eng, int n) noexcept;

    /** Renderer: tops the queue up by about what a block of n output frames consumes, nothing in
        a block where the engine takes a whole hop (hopInput, its need for the block's first
        piece) that the queue already holds. Returns the frames pulled. */
    int topUpQueue (juce::AudioSource& source, int n, double stretch, int hopInput);

    /** Renderer, bypassing: plays queued input before pulling more. Returns the frames played. */
    int drainQueue (const juce::AudioSourceChannelInfo& info) noexcept;

    /** Renderer: gives the engine the factors with the pitch exact and finds the realisable
        stretches on both sides of the asked one. */
    void applyFactors (Engine& eng, double stretch, double pitch, double formant);

    /** True when a new stretch lies between the two realisable ones in use, so that (with pitch
        and formant unchanged) the engine keeps its setting and only the drift changes pace. */
    bool stretchStaysBetween (double stretch) const noexcept;

    /** Renderer: counts an engine call's output against the asked stretch and turns to the other
        realisable stretch once the drift passes its limit. */
    void holdStretch (Engine& eng, int outputFrames, double stretch, double pitch);

    /** Stretch, pitch and formant as a block renders them (formant as the engine takes it). */
    struct Factors
    {
        double stretch, pitch, formant;
    };

    Factors currentFactors() const noexcept;

    /** True when the stage may pass its input through untouched at these factors. */
    bool bypasses (const Factors& factors) const noexcept;

    /** Renderer: gives the engine factors that changed since the last call. */
    void updateFactors (Engine& eng, double stretch, double pitch, double formant);

    /** The drift after this many more output frames at the present pace. */
    double driftAfter (juce::int64 frames) const noexcept;

    /** Renderer: the drift so far becomes the start of a new run. */
    void keepDrift() noexcept;

    /** Renderer: keeps the drift so far and counts on from here at the pace of the side in use
        against the stretch (0 when not alternating). */
    void setDriftPace (double stretch) noexcept;

    /** Renderer: output frames the side in use may still play before the drift passes its limit
        (the largest int when it heads for none). */
    int framesBeforeTurn() const noexcept;

    void renderThroughEngine (juce::AudioSource* source, const juce::AudioSourceChannelInfo& info,
                              double stretch, double pitch, double formant);

    kvoxControllableHandle::StringParamDefHandle procMode;
    kvoxControllableHandle::FloatParamDefHandle stretchFactor { "stretchFactor" };
    kvoxControllableHandle::FloatParamDefHandle stretchLinear;
    kvoxControllableHandle::FloatParamDefHandle pitchFactor { "pitchFactor" };
    kvoxControllableHandle::FloatParamDefHandle pitchSemitones;
    kvoxControllableHandle::FloatParamDefHandle pitchCents;
    kvoxControllableHandle::FloatParamDefHandle formantFactor { "formantFactor" };
    kvoxControllableHandle::FloatParamDefHandle readAhead { "ductaraReadAhead" };

    juce::CriticalSection lock;      // engine in use, read-ahead and last factors; held while rendering
    juce::CriticalSection buildLock; // serialises the building threads; never the renderer
    std::unique_ptr<Engine> engine;
    std::atomic<Engine*> pendingEngine { nullptr }, retiredEngine { nullptr };
    std::atomic<int> currentMode { -1 };
    std::atomic<double> sampleRate { 0.0 };
    std::atomic<bool> prepared { false };

    std::atomic<int> framesNeededPerBlock { 0 };
    std::atomic<int> requestedCapacity { 0 };
    std::atomic<bool> allowBypass;
    bool feedSilence = false;

    // The input queue (renderer only, after setInputQueueing): queued frames from index 0, the
    // largest input one engine call asked for since the last reset, and the last hop's input.
    bool queueing = false;
    juce::AudioBuffer<float> queueBuffer;
    int queued = 0;
    int largestNeedSinceReset = 0;
    int lastHopInput = 0; // the last input need of two blocks or more: the engine's hop
    double lastStretch = -1.0, lastPitch = -1.0, lastFormant = -1.0;

    // The realisable stretches around the asked one (index 0 the shorter), the requests that give
    // them, the one in use and the input frames consumed beyond the asked stretch. Renderer only.
    float stretchRequests[2] = { 1.0f, 1.0f };
    double realisedStretches[2] = { 1.0, 1.0 };
    int stretchSide = 0;
    double stretchDrift = 0.0;         // the drift when the present run began
    juce::int64 runFrames = 0;         // output frames played in the present run
    double runDriftPerFrame = 0.0;     // what each of them adds to the drift
    bool alternatingStretch = false;
    juce::int64 savedRootPosition = 0;

    JUCE_DECLARE_NON_COPYABLE (DuctaraAudioSource)
};

using DuctaraAudioSourcePtr = juce::ReferenceCountedObjectPtr<DuctaraAudioSource>;
} // namespace kvoxControllableAudio
