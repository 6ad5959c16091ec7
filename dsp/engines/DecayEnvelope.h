#pragma once

#include "dsp/foundation/TBuffer.h"
#include "dsp/foundation/VectorAllocated.h"

#include <cstdint>

/**
    Brings the decay after each hit of a time-scaled output back to the envelope of its input.
    A frame-based stretch cannot follow a decay shorter than its frames: the frames carried after
    an onset play the tail at the input's speed, and their phases meet out of step, so a hat's tail
    came out several dB too loud while compressing and a kick's or snare's fell 3 to 5 dB into
    holes. The owner knows where each output sample's input lies (the centres of its frames in
    both), so the output's energy over each short block is compared with the input's at that
    place, and the output takes the bounded gain between them, reached at the block's centre, but
    only over a decay: where the input's envelope falls after an onset (a fast
    rise out of what came before), from a few milliseconds after it until shortly before the next
    one, unless it rises again. Each side is taken against its own peak over the hit, never
    raising a tail because the attack came out loud (the attack's level is not the decay's
    business). Steady and beating sounds have no such onset, or rise again, and pass unchanged.
    The input is taken over its whole band even where the output lacks its top (a pitch shift up):
    each side against its own peak, the decay keeps the shape of the whole hit (low-passed, a
    snare's noise fell away behind its tone, and its tail came out up to 2 dB low).

    Times are fractions of the frame length (the owner's frame grows with the sample rate).

    Real time: init allocates (throws std::bad_alloc); everything else allocates nothing, takes no
    lock and never throws. One thread at a time.
*/
class CDecayEnvelope : public VectorAllocated
{
public:
    /** Allocates the input history for frames of frameLength and the channels. */
    void init (int frameLength, int numChannels);
    /** Forgets every input, output and frame position. */
    void reset() noexcept;

    /** Takes count samples of channel c's input in the order they enter the frames (null: silence). */
    void pushInput (int c, const float* input, int count) noexcept;
    /** Notes the frame whose output is taken next: its centre lies halfFrame after the next
        output sample of channel 0 and halfFrame before the end of the input channel 0 was given. */
    void addFrameCentre (int halfFrame) noexcept;
    /** Corrects the next count samples of channel c's finished output in place; with apply off the
        envelopes are followed but the samples left as they are. */
    void process (int c, float* output, int count, bool apply) noexcept;

    /** The rate the owner's output is played at afterwards (input frames per played frame, the
        pitch factor). Lowered in pitch the output is played slower, so the correction's start
        after an onset and its ramp shorten with it and keep to the same time as played. */
    void setPlayRate (float rate) noexcept;

    /** The gain of channel c's last corrected sample (1 while nothing is corrected). */
    float getGain (int c) const noexcept;
    /** Output frames of every channel given a gain other than 1 since init or reset. */
    int64_t getCorrectedFrames() const noexcept { return correctedFrames; }

private:
    /** A signal's energy sample by sample as a sinusoid's squared amplitude: the sample squared
        plus its central difference squared, scaled by the signal's mean square over its
        difference's. A low tone's power has no ripple at twice its frequency this way (a kick's
        ripple ended its decay and would have modulated it); noise gets twice its power, as a tone. */
    struct Energy
    {
        float previous = 0.0f, beforePrevious = 0.0f, signalSum = 0.0f, differenceSum = 0.0f;
        float signalPower = 0.0f, differencePower = 0.0f, scale = 1.0f;
        /** Adds count samples (count >= 2) to the sums of the samples squared and of their central
            differences squared, one sample late. */
        void add (const float* x, int count) noexcept;
        /** Takes count samples in without summing them. */
        void skip (const float* x, int count) noexcept;
        /** The energy summed since the sums were cleared, with the scale given. */
        float energy (float withScale) const noexcept { return signalSum + withScale * differenceSum; }
        /** After count samples: the scale from the powers smoothed by a; clears the sums. */
        void update (int count, float a) noexcept;
    };

    struct Channel
    {
        int64_t inputBlocks = 0, outputSamples = 0;
        int inputFill = 0;
        Energy inputEnergy, outputEnergy;
        // Onset and decay state over the input, per block.
        float held = 0.0f, peak = 0.0f, slowPeak = 0.0f, attackPeak = 0.0f, lowest = 0.0f;
        int64_t onsetBlock = -1, peakBlock = -1;
        bool decaying = false;
        // The output side: smoothed powers and the gain in force.
        float inputSmoothed = 0.0f, inputPower = 0.0f, outputSmoothed = 0.0f, outputPower = 0.0f, gain = 1.0f;
        float inputPlain = 0.0f, inputPlainPower = 0.0f, outputPlain = 0.0f, outputPlainPower = 0.0f;
        // The hit's peak powers in each (over its first milliseconds), and the output age of the
        // onset last seen.
        float peakInput = 0.0f, peakOutput = 0.0f, lastAge = 0.0f;
        bool cold = true; // the smoothed energies start again from the next piece followed
        float applied = 1.0f; // the gain the last call's last sample was given
    };

    void finishInputBlock (int c) noexcept;
    /** Gives the call's output the gains of its pieces (see pieceGain), or leaves it with apply off. */
    void applyGains (Channel& ch, float* output, int pieces, bool apply) noexcept;
    float levelAt (int c, int64_t block, int blocks) const noexcept;
    /** The input position (frames) of an output position and the input frames per output frame
        there, false when they are not known. */
    bool inputPositionOf (double outputPosition, double& inputPosition, double& slope) const noexcept;

    static constexpr int maxChannels = 64;
    static constexpr int maxCentres = 512;
    Channel channels[maxChannels];
    int64_t centreOutput[maxCentres] {}, centreInput[maxCentres] {};
    int64_t centresAdded = 0, correctedFrames = 0;
    // Per channel five rows over the last historyBlocks input blocks (see rowsPerChannel).
    CTBuffer<float> history;
    int32_t numChannels = 0, block = 16, historyBlocks = 0;
    // Output frames: the powers' and the gain's smoothing, and the correction's start after an
    // onset and its ramp to full weight.
    float smoothing = 1.0f, gainSmoothing = 1.0f, scaleSmoothing = 1.0f, startOutput = 0.0f, rampOutput = 1.0f;
    float startPlayed = 0.0f, rampPlayed = 1.0f; // the two as played at a rate of 1
    float guardEnd = 0.0f, guardStart = 1.0f; // the correction ends this far before the next onset
    int32_t lookAheadBlocks = 1;
    int32_t unreadBlocks = 0; // the input blocks the output has not read yet, at least
    static constexpr int maxBlock = 256;
    static constexpr float silence[maxBlock] {}; // the input of a block given none
    // The pieces of one process call (a block each, the first and last maybe shorter) and the
    // gain each reaches at its centre.
    static constexpr int maxPieces = 260; // two frames at 128 blocks a frame, and the ends
    int32_t pieceLength[maxPieces] {};
    float pieceGain[maxPieces] {};
    float heldRelease = 0.99f; // per input block
};
