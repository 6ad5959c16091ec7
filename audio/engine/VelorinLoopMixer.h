#pragma once

#include "audio/sources/AudioSourceProviders.h"
#include "params/ShortcutValues.h"

#include <array>
#include <atomic>

class VelorinEngine;

/**
    The head of the master chain: once per block it renders every loop that needs it and sums the
    loops that pass solo and mute onto their output channel pairs, then adds the audition
    (prelisten) chain at the "prelistenLevel" preference on the "prelistenOutputBus" pair, whatever
    is soloed or muted. Before rendering the audition it resynchronises it, when asked, to the
    master tempo and the beat position of the first running loop. It also owns the solo and mute
    state of all loops (at most one loop soloed; a loop is never soloed and muted at once) and
    mirrors it into each loop's "soloed" and "muted" parameters.

    Threads and real time: prepareToPlay, releaseResources and getNextAudioBlock run on the audio
    thread; the scratch buffer is sized in prepareToPlay and a longer block is mixed in pieces of
    that size, so rendering never allocates. The solo and mute setters run on the message thread
    without a lock: each set is three 32-bit words, each read and written atomically, so a change
    may take effect in the middle of a block.
*/
class VelorinLoopMixer : public kvoxControllableAudio::AudioSourceProvider, public juce::AudioSource
{
public:
    explicit VelorinLoopMixer (VelorinEngine& engine);
    ~VelorinLoopMixer() override;

    juce::AudioSource* getAudioSource() override { return this; }
    bool hasControllable() override { return false; }

    /** Sizes the scratch buffer for blocks of samplesPerBlock and prepares every loop. */
    void prepareToPlay (int samplesPerBlock, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** False for an index outside 0 to 71. Any thread. */
    bool isLoopMuted (int index) const noexcept;
    bool isLoopSoloed (int index) const noexcept;

    /** Muting un-solos the loop. Message thread. */
    void setLoopMuted (int index, bool muted);

    /** Soloing un-mutes the loop and un-solos the loop soloed before. Message thread. */
    void setLoopSoloed (int index, bool soloed);

    /** Writes the loop's solo and mute bits into its "soloed" and "muted" parameters. */
    void updateSoloMuteParameters (int index);

    int countMutedLoops() const noexcept;
    int countSoloedLoops() const noexcept;

    /** The output channel of scratch channel c for a loop on the given bus: c + 2·bus with
        multiple outputs (bus 0 for a bus out of range or whose pair the output lacks), else c. */
    int getOutputChannel (int scratchChannel, int bus, const juce::AudioSourceChannelInfo& output) const noexcept;

    /** Binds the master tempo (the master chain's "masterBpm"). Message thread, before rendering. */
    void setMasterTempoParameter (kvoxControllableAPI::Parameter* masterTempo);

    double getMasterTempo() const noexcept { return masterTempo.get(); }

    /** How far the first running loop is into its sample, in beats at the master tempo (Pitch-Speed
        loops count their ratio); 0 without a running loop or tempo. Audio thread. */
    double getMasterBeatPosition() const noexcept;

    /** Samples the scratch buffer holds (the longest piece mixed at once). */
    int getScratchLength() const noexcept { return scratch.getNumSamples(); }

    /** Loops of up to 72 slots: three 32-bit words per set. */
    static constexpr int numWords = 3;

private:
    using BitSet = std::array<std::atomic<juce::uint32>, numWords>;

    static bool testBit (const BitSet& set, int index) noexcept;
    static void writeBit (BitSet& set, int index, bool value) noexcept;
    static int countBits (const BitSet& set) noexcept;
    static int highestBit (const BitSet& set) noexcept;

    void mixPiece (juce::AudioBuffer<float>& output, int start, int numSamples, double beatPosition);

    /** Fetch hints for the events the loops perform in the next numSamples samples. */
    void prefetchDueEvents (int numSamples) const noexcept;
    void addToOutput (juce::AudioBuffer<float>& output, int start, int numSamples, int bus);

    VelorinEngine& engine;
    juce::AudioBuffer<float> scratch;
    kvoxControllableLib::FloatShortcutValue masterTempo;
    kvoxControllableLib::FloatShortcutValue prelistenLevel { 1.0 };
    kvoxControllableLib::IntShortcutValue prelistenBus;
    BitSet muteBits {}, soloBits {};

    JUCE_DECLARE_NON_COPYABLE (VelorinLoopMixer)
};

using VelorinLoopMixerPtr = juce::ReferenceCountedObjectPtr<VelorinLoopMixer>;
