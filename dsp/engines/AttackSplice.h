#pragma once

#include "dsp/foundation/TBuffer.h"

#include <cstdint>

/**
    Plays each attack of a stretched signal as the input has it. A frame-based stretch spreads a
    hit over the frames that hold it, and their sum depends on where the hit falls against the
    hops: equal clicks came out anywhere from 4 dB low to 5 dB loud, and the frames reaching back
    across an onset sounded it before its place. Around an attack the vocoder's output is replaced
    by the input itself, unstretched, placed where the stretch puts the attack, from a few
    milliseconds before it to a few after, and crossfaded back into the vocoder's output there.
    The splice lies in the vocoder's output, so what resamples that output for pitch resamples
    the attack with it.

    An attack is found in channel 0 as the input passes the frame centre: a short span whose power
    rises well above the span before it. Every channel then takes its own input around it.

    Before the splice the frames that hold the attack smear it backwards: there the vocoder's
    output is held down to the input's own envelope stretched in time (read from channel 0's
    recent input), so an attack out of silence has nothing of it before its place.

    Resampled for pitch, the splice alone would be pitched too: a click raised 7 semitones came
    out a third shorter (1.8 dB less energy) and its largest sample depended on where the
    resampler's points fell. So after the resampler the first milliseconds around each attack are
    played again from the input at the output rate, sample for sample (restore): the input is read
    at the output's own pace around the attack and, either side of it, at a pace that moves
    smoothly to the resampled one, reaching the resampled splice's own place and pace before the
    splice hands over to the vocoder. The waveform stays continuous (no crossfade between two
    pitches), the attack keeps its shape, its peak and its energy at any pitch, and the bodies
    after it stay pitched.

    Real time: init allocates; everything else allocates nothing, takes no lock, never throws.
*/
class CAttackSplice
{
public:
    /** Buffers for frame length N (the input frame holds N samples, its centre at N / 2). */
    void init (int N, int numChannels);
    void reset() noexcept;

    /** The share of the band the vocoder synthesises (its bins in use over half the transform):
        below 1 the attacks are low-passed there as well, so that where the output is resampled
        to a higher pitch the splice holds no more of the top than the frames around it. */
    void setBand (float share) noexcept;
    /** Channel 0's input frame after a shift of shift samples (every shift, splicing or not). */
    void feed (const float* inputFrame, int shift) noexcept;
    /** Looks for an attack in input frame positions [N / 2, N / 2 + shift) of channel 0 (the
        samples the frame centre passed with the last shift fed) and, found, notes where the
        stretch by factor puts it in the output accumulator (the frame centre at N / 2). */
    void findAttack (const float* inputFrame, int shift, float factor) noexcept;
    /** Takes channel c's input around an attack findAttack noted in this frame. */
    void capture (int c, const float* inputFrame) noexcept;
    /** Splices the attacks into the accumulator's first count samples of channel c. */
    void apply (int c, float* accumulator, int count) noexcept;
    /** The accumulator moved on by hop (after every channel's apply). */
    void advance (int hop) noexcept;

    /** Whether a splice still reaches into the accumulator. */
    bool isActive() const noexcept;

    /** After the accumulator's output was resampled: numFrames frames, the last of them the last
        the accumulator moved on by, became produced outputs, the first read at time time0 of the
        resampler (frames from the first of them, less the resampler's lag of two) and each next
        step frames on. Begins going through the attacks whose restore reaches these outputs. */
    void beginRestore (int produced, int numFrames, double time0, double step) noexcept;
    /** The next attack reaching this call's outputs, its input (in the vocoder's channel coding)
        read at the restore's places into restoreRows; false when there is none left. */
    bool nextRestore() noexcept;
    float* const* restoreRows() const noexcept { return restoreScratch.getRows(); }
    /** The outputs nextRestore filled, from restoreFirst on. */
    int restoreFrames() const noexcept { return restoreCount; }
    /** Blends the rows (decoded to the output's channels) into the outputs. */
    void applyRestore (float* const* output) noexcept;

private:
    /** segment = the band's low-pass of the input frame at places first .. first + length (the
        frame's taps only where it ends). */
    void lowPass (float* segment, const float* in, int first) const noexcept;
    /** A restore for the splice just noted, its onset at accumulator place at. */
    void noteRestore (int splice, int at, int cut) noexcept;

    static constexpr int maxSplices = 4;
    struct Splice
    {
        int32_t start = 0;   // accumulator place of the segment's first sample
        int32_t input = 0;   // input frame place of the segment's first sample (capture only)
        float floor = 0.0f;  // the least the output before it is held to (far below the attack)
        int32_t cut = 0;     // how much shorter than hold the input alone holds
        bool active = false, fresh = false;
    };
    Splice splices[maxSplices];
    // An attack to restore after the resampler: its onset's place in the accumulator's output
    // (frames since reset), the output it is played at once fixed, and its input (rows per
    // restore x channel + slot, as the splice's segment).
    static constexpr int maxRestores = 8;
    struct Restore
    {
        int64_t onset = 0, output = 0;
        int32_t from = 0, to = 0; // the places relative to the onset (accumulator frames) it spans
        bool active = false, placed = false, captured = false;
    };
    Restore restores[maxRestores];
    int32_t restoreOfSplice[maxSplices] {};
    CTBuffer<float> restoreInput, restoreScratch, restoreWeight;
    int64_t emitted = 0, restored = 0;  // accumulator frames moved on by; outputs restored over
    int64_t callFirst = 0, callOutput = 0; // this call: the accumulator frame of its first input, its first output
    double callTime = 0.0, callStep = 1.0;
    int32_t callProduced = 0, restoreNext = 0, restoreFirst = 0, restoreCount = 0, restoreSpan = 0;
    int32_t coreBefore = 0, turnBefore = 0, coreAfter = 0, turnAfter = 0; // output frames
    CTBuffer<float> segments;  // row maxSplices x channel + slot: the input around the attack
    CTBuffer<float> weights;   // the input's share over a segment
    CTBuffer<float> history;   // channel 0's last 2 N input samples, a ring ending at historyEnd
    CTBuffer<float> envelopes; // per slot and block before the segment: the stretched input's peak
    CTBuffer<float> follow;    // per slot x channel + slot: the held-down output's peak follower
    CTBuffer<float> kernel;    // the low-pass for a band below 1 (2 taps + 1 taps)
    float band = 1.0f;
    int32_t taps = 0;          // the kernel's half length
    int32_t frameLength = 0, numChannels = 0, length = 0;
    int32_t rampIn = 0, before = 0, hold = 0, rampOut = 0, guard = 0, block = 0, guardBlocks = 0;
    float release = 0.0f;
    int32_t quietUntil = 0; // input frame place before which no new attack is looked for
    int32_t historyEnd = 0; // where the next input goes into history
};
