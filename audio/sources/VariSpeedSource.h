#pragma once

#include "audio/sources/CrossfadeChain.h"

#include <atomic>
#include <vector>

namespace kvoxControllableAudio
{
/**
    Plays an input source faster or slower by a ratio (input samples per output sample), changing
    speed and pitch together: linear interpolation between input samples, with a second-order
    low-pass against aliasing (on the input when speeding up, on the output when slowing down).
    The read position is kept in fixed point, so the output does not depend on how it is split
    into blocks, and the source pulls exactly the input samples it needs. Output sample n reads
    input position n · ratio: at ratio 1 the output is the input, sample for sample, without delay.

    Real time: prepareToPlay sizes every buffer for the block size it is given (at most
    maxPieceLength) at any ratio up to maxRatio; getNextAudioBlock allocates nothing, takes no lock
    and renders longer blocks in pieces of that size. The ratio is an atomic that any thread may set; it takes effect
    at the next block. As a crossfade member it saves its state in beginCrossfade and puts it back
    in endCrossfade (its input restores its own position).
*/
class VariSpeedSource : public juce::AudioSource, public CrossfadeableSource
{
public:
    /** The input is not owned. */
    VariSpeedSource (juce::AudioSource* input, int numChannels);

    /** Input samples per output sample, limited to minRatio..maxRatio. Any thread. */
    void setResamplingRatio (double ratio) noexcept;
    double getResamplingRatio() const noexcept { return ratioValue.load (std::memory_order_acquire); }

    /** Prepares the input for the input block this needs at the current ratio and sizes the
        buffers for the largest ratio. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Forgets the interpolation history and the filters' state. Not during rendering. */
    void flushBuffers() noexcept;

    void beginCrossfade() override;
    void endCrossfade() override;

    /** Input samples pulled so far (for tests and measurements). */
    juce::int64 getInputSamplesPulled() const noexcept { return inputPulled; }

    static constexpr double minRatio = 1.0 / 32.0;
    static constexpr double maxRatio = 32.0;
    /** The longest piece of output rendered at once, whatever the block size. */
    static constexpr int maxPieceLength = 512;

private:
    struct Biquad
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };

    struct ChannelState
    {
        float history[3] = {};   // interpolation history: [0] is the sample at the read position
        double inputFilter[2] = {}, outputFilter[2] = {};
    };

    struct State
    {
        std::vector<ChannelState> channels;
        int historySize = 1;
        juce::uint32 fraction = 0; // read position between history[0] and history[1], in 2^-32
    };

    void renderPiece (juce::AudioBuffer<float>& out, int start, int numSamples, juce::uint64 step);
    void updateFilters (double ratio) noexcept;
    static Biquad makeLowPass (double cyclesPerSample) noexcept;
    static float runFilter (const Biquad& f, double* z, float x) noexcept;

    juce::AudioSource* const input;
    const int numChannels;
    std::atomic<double> ratioValue { 1.0 };
    double filterRatio = 0.0;
    Biquad filter;
    bool filterInput = false, filterOutput = false;

    juce::AudioBuffer<float> inputBuffer;
    int maxPieceSamples = 0;
    State state, saved;
    juce::int64 inputPulled = 0;
};
} // namespace kvoxControllableAudio
