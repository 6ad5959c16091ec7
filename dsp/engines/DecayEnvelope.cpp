#include "dsp/engines/DecayEnvelope.h"

#include <algorithm>
#include <cmath>

namespace
{
// Fractions of the frame length (4096 at 44.1 and 48 kHz, so N / 128 is about 0.7 ms).
constexpr int energyBlockDivisor = 128;   // the input's energy is kept per block of this many frames
constexpr int historyFrames = 8;          // input kept: enough for a time factor down to 0.15
// Both energies are taken over one block (about 0.7 ms) and the gain reaches its value at the
// block's centre: smoothed over 1 ms more, the gain came 2 ms late and a noisy tail's short swells
// and dips (a hat's, a snare's) were corrected where they had passed, deepening them.
constexpr int smoothingDivisor = energyBlockDivisor;
constexpr int gainSmoothingDivisor = 256; // a piece shorter than a block moves the gain part way
constexpr int scaleSmoothingDivisor = 8;  // the energy's difference scale over about 12 ms
constexpr int startDivisor = 18;          // the correction starts about 5 ms after the onset (output time)
constexpr int rampDivisor = 18;           // and reaches its full weight 5 ms later
// Input blocks: the onset level over about 1.5 ms, the level a decay's end is told by over about
// 3 ms, the level an onset rises out of taken 3 ms back and held with a 10 ms release, and the
// 10 ms within which a hit reaches its peak (a slow swell, as the rise out of a slow beat's
// trough, is no hit).
constexpr int levelBlocks = 2, slowLevelBlocks = 4, heldLagBlocks = 4, attackBlocks = 14;
// Before the next onset the correction ends: from about 10 ms (output) before it the weight falls
// to 0 at 5 ms, so the gain is back at 1 when the attack sounds, wherever within the hop the
// splice puts it (closer, equal clicks came out up to 4 dB apart); before it the splice holds the
// output to the input's envelope.
constexpr int guardEndDivisor = 18, guardStartDivisor = 9;
constexpr float heldReleaseBlocks = 14.0f;
// An onset rises 6 dB over the held level; a decay ends where the slow level rises 3 dB over
// its lowest since the peak. The weight grows from 0.5 to 1.5 dB below the peak.
constexpr float onsetRise = 4.0f, decayEndRise = 2.0f, quietPower = 1e-12f;
constexpr float fallStart = 1.122f, fallFull = 1.413f; // 0.5 and 1.5 dB
// The correction's bounds: up to 14 dB down (tails carried at the input's speed) and 6 dB up.
constexpr float leastGain = 0.2f, largestGain = 2.0f;
// The hit's peak power in the output against the input's, as far as the decay follows it (6 dB).
constexpr float leastLevelRatio = 0.25f, largestLevelRatio = 1.0f;
// The difference scale of a tone down to about 7 Hz (1 / sin^2 of its step).
constexpr float largestScale = 1e6f;
constexpr float noOnsetAhead = 1e9f;
// Energy (as a tone's squared amplitude), decay weight, onset age, blocks to the next onset, the
// energy's difference scale, and the plain power.
constexpr int rowsPerChannel = 6;

int64_t blockOf (int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
} // namespace

void CDecayEnvelope::init (int frameLength, int newNumChannels)
{
    numChannels = std::clamp (newNumChannels, 0, maxChannels);
    block = std::clamp (frameLength / energyBlockDivisor, 4, maxBlock);
    // A power of two, so a block's row index is its number masked.
    historyBlocks = 1 << static_cast<int> (std::ceil (std::log2 (static_cast<double> (std::max (1, historyFrames * frameLength / block)))));
    history.init (rowsPerChannel * numChannels, historyBlocks, true);
    guardEnd = static_cast<float> (frameLength / guardEndDivisor);
    guardStart = static_cast<float> (frameLength / guardStartDivisor);
    unreadBlocks = frameLength / 2 / block - 1;
    // Far enough for the guard at the smallest time factor the history serves.
    lookAheadBlocks = historyFrames * static_cast<int> (guardStart) / block + 1;
    smoothing = static_cast<float> (std::max (1, frameLength / smoothingDivisor));
    gainSmoothing = static_cast<float> (std::max (1, frameLength / gainSmoothingDivisor));
    scaleSmoothing = static_cast<float> (std::max (1, frameLength / scaleSmoothingDivisor));
    startOutput = startPlayed = static_cast<float> (frameLength / startDivisor);
    rampOutput = rampPlayed = static_cast<float> (std::max (1, frameLength / rampDivisor));
    heldRelease = std::exp (-1.0f / heldReleaseBlocks);
    reset();
}

void CDecayEnvelope::reset() noexcept
{
    for (auto& c : channels)
        c = Channel {};
    history.clear();
    centresAdded = correctedFrames = 0;
}

void CDecayEnvelope::Energy::add (const float* x, int count) noexcept
{
    if (count < 2)
    {
        for (int k = 0; k < count; ++k)
        {
            const float q = x[k] - beforePrevious;
            signalSum += previous * previous;
            differenceSum += 0.25f * q * q;
            beforePrevious = previous;
            previous = x[k];
        }
        return;
    }
    // Sample k - 1 squared and (x[k] - x[k - 2]) / 2 squared, summed in lanes so the loop vectorises.
    float signal = previous * previous + x[0] * x[0];
    const float d0 = x[0] - beforePrevious, d1 = x[1] - previous;
    float difference = 0.25f * (d0 * d0 + d1 * d1);
    constexpr int lanes = 8;
    float s[lanes] {}, d[lanes] {};
    int k = 2;
    for (; k + lanes <= count; k += lanes)
        for (int j = 0; j < lanes; ++j)
        {
            const float q = x[k + j] - x[k + j - 2];
            s[j] += x[k + j - 1] * x[k + j - 1];
            d[j] += q * q;
        }
    for (; k < count; ++k)
    {
        const float q = x[k] - x[k - 2];
        signal += x[k - 1] * x[k - 1];
        difference += 0.25f * q * q;
    }
    for (int j = 0; j < lanes; ++j)
    {
        signal += s[j];
        difference += 0.25f * d[j];
    }
    signalSum += signal;
    differenceSum += difference;
    beforePrevious = x[count - 2];
    previous = x[count - 1];
}

void CDecayEnvelope::Energy::skip (const float* x, int count) noexcept
{
    if (count >= 2)
    {
        beforePrevious = x[count - 2];
        previous = x[count - 1];
    }
    else if (count == 1)
    {
        beforePrevious = previous;
        previous = x[0];
    }
}

void CDecayEnvelope::Energy::update (int count, float a) noexcept
{
    const float n = static_cast<float> (std::max (count, 1));
    signalPower += a * (signalSum / n - signalPower);
    differencePower += a * (differenceSum / n - differencePower);
    signalSum = differenceSum = 0.0f;
    if (differencePower > quietPower)
        scale = std::clamp (signalPower / differencePower, 1.0f, largestScale);
}

void CDecayEnvelope::setPlayRate (float rate) noexcept
{
    const float r = std::isfinite (rate) ? std::clamp (rate, 0.0f, 1.0f) : 1.0f;
    startOutput = startPlayed * r;
    rampOutput = std::max (1.0f, rampPlayed * r);
}

float CDecayEnvelope::getGain (int c) const noexcept
{
    return c >= 0 && c < numChannels ? channels[c].gain : 1.0f;
}

void CDecayEnvelope::pushInput (int c, const float* input, int count) noexcept
{
    if (c < 0 || c >= numChannels)
        return;
    Channel& ch = channels[c];
    for (int i = 0; i < count;)
    {
        const int take = std::min (count - i, block - ch.inputFill);
        ch.inputEnergy.add (input != nullptr ? input + i : silence, take);
        ch.inputFill += take;
        i += take;
        if (ch.inputFill == block)
            finishInputBlock (c);
    }
}

float CDecayEnvelope::levelAt (int c, int64_t last, int blocks) const noexcept
{
    const float* power = history[rowsPerChannel * c];
    const int64_t mask = historyBlocks - 1;
    float sum = 0.0f;
    int counted = 0;
    for (int64_t b = std::max<int64_t> (last - blocks + 1, 0); b <= last; ++b, ++counted)
        sum += power[b & mask];
    return counted > 0 ? sum / static_cast<float> (counted) : 0.0f;
}

void CDecayEnvelope::finishInputBlock (int c) noexcept
{
    Channel& ch = channels[c];
    const int64_t b = ch.inputBlocks, mask = historyBlocks - 1;
    float* power = history[rowsPerChannel * c];
    float* weight = history[rowsPerChannel * c + 1];
    float* age = history[rowsPerChannel * c + 2];
    float* ahead = history[rowsPerChannel * c + 3];
    ahead[b & mask] = noOnsetAhead;
    power[b & mask] = ch.inputEnergy.energy (ch.inputEnergy.scale) / static_cast<float> (block);
    history[rowsPerChannel * c + 4][b & mask] = ch.inputEnergy.scale; // the scale this block's energy was taken with
    history[rowsPerChannel * c + 5][b & mask] = ch.inputEnergy.signalSum / static_cast<float> (block);
    ch.inputEnergy.update (block, std::min (1.0f, static_cast<float> (block) / scaleSmoothing));
    ch.inputFill = 0;
    ch.inputBlocks = b + 1;

    const float level = levelAt (c, b, levelBlocks), slow = levelAt (c, b, slowLevelBlocks);
    ch.held = std::max (b >= heldLagBlocks ? levelAt (c, b - heldLagBlocks, levelBlocks) : 0.0f, ch.held * heldRelease);
    // One onset per attack: the level keeps rising over the held one for a few blocks.
    const bool inAttack = ch.decaying && b - ch.peakBlock <= heldLagBlocks;
    if (level > onsetRise * ch.held && level > quietPower && ! inAttack)
    {
        ch.decaying = true;
        ch.onsetBlock = ch.peakBlock = b;
        ch.peak = level;
        ch.slowPeak = ch.lowest = slow;
        // The blocks before it learn how far ahead it lies.
        for (int64_t k = std::max<int64_t> ({ b - lookAheadBlocks, b - historyBlocks + 1, 0 }); k < b; ++k)
            ahead[k & mask] = std::min (ahead[k & mask], static_cast<float> (b - k));
    }
    float w = 0.0f;
    if (ch.decaying)
    {
        if (level >= ch.peak)
        {
            ch.peak = level;
            ch.peakBlock = b;
        }
        ch.slowPeak = std::max (ch.slowPeak, slow);
        if (b - ch.onsetBlock == attackBlocks)
            ch.attackPeak = ch.peak;
        // The lowest slow level since the peak, counted once the slow level has passed it.
        if (b - ch.peakBlock < slowLevelBlocks)
            ch.lowest = slow;
        else
            ch.lowest = std::min (ch.lowest, slow);
        if (slow > decayEndRise * ch.lowest || (b - ch.onsetBlock > attackBlocks && ch.peak > decayEndRise * ch.attackPeak))
        {
            // A fall that rises again this soon was no decay but a beat or a swell: where its blocks
            // have not been read yet (the output reads half a frame and more behind the input), it is
            // not followed at all.
            ch.decaying = false;
            if (b - ch.onsetBlock < unreadBlocks)
                for (int64_t k = ch.onsetBlock; k < b; ++k)
                    weight[k & mask] = 0.0f;
        }
        else
        {
            // Over the slow level: a tone's energy settling after its start is no fall.
            w = std::clamp ((ch.slowPeak - fallStart * slow) / ((fallFull - fallStart) * slow + quietPower), 0.0f, 1.0f);
        }
    }
    weight[b & mask] = w;
    age[b & mask] = ch.decaying ? static_cast<float> (b - ch.onsetBlock) : -1.0f;
}

void CDecayEnvelope::addFrameCentre (int halfFrame) noexcept
{
    if (numChannels == 0)
        return;
    const Channel& ch = channels[0];
    const int i = static_cast<int> (centresAdded % maxCentres);
    centreOutput[i] = ch.outputSamples + halfFrame;
    centreInput[i] = ch.inputBlocks * block + ch.inputFill - halfFrame;
    ++centresAdded;
}

bool CDecayEnvelope::inputPositionOf (double position, double& input, double& slope) const noexcept
{
    const int64_t oldest = std::max<int64_t> (0, centresAdded - maxCentres);
    for (int64_t k = centresAdded - 1; k > oldest; --k)
    {
        const int i = static_cast<int> ((k - 1) % maxCentres), j = static_cast<int> (k % maxCentres);
        if (static_cast<double> (centreOutput[i]) > position)
            continue;
        const double span = static_cast<double> (centreOutput[j] - centreOutput[i]);
        if (span <= 0.0)
            return false;
        slope = static_cast<double> (centreInput[j] - centreInput[i]) / span;
        input = static_cast<double> (centreInput[i]) + (position - static_cast<double> (centreOutput[i])) * slope;
        return true;
    }
    return false;
}

void CDecayEnvelope::process (int c, float* output, int count, bool apply) noexcept
{
    if (c < 0 || c >= numChannels)
        return;
    // The gains of a call's pieces are kept until it ends: at most maxPieces pieces a call.
    const int most = (maxPieces - 2) * block;
    for (; count > most; count -= most, output += most)
        process (c, output, most, apply);
    Channel& ch = channels[c];
    int pieces = 0;
    const float* energy = history[rowsPerChannel * c];
    const float* weight = history[rowsPerChannel * c + 1];
    const float* age = history[rowsPerChannel * c + 2];
    const float* ahead = history[rowsPerChannel * c + 3];
    const float* scale = history[rowsPerChannel * c + 4];
    const float* plain = history[rowsPerChannel * c + 5];
    const int64_t mask = historyBlocks - 1;
    for (int i = 0; i < count;)
    {
        const int64_t position = ch.outputSamples;
        const int len = std::min (count - i, block - static_cast<int> (position % block));
        float* y = output + i;

        // The input over the span this piece of output sounds.
        double first = 0.0, slope = 0.0;
        bool known = inputPositionOf (static_cast<double> (position), first, slope) && slope > 0.0;
        float inputMean = 0.0f, inputPlain = 0.0f, decayWeight = 0.0f, outputAge = -1.0f, inputScale = 1.0f;
        if (known)
        {
            const double last = first + slope * static_cast<double> (len);
            const int64_t b0 = blockOf (static_cast<int64_t> (std::floor (first)), block);
            const int64_t b1 = blockOf (static_cast<int64_t> (std::ceil (last)) - 1, block);
            const int64_t centre = blockOf (static_cast<int64_t> (0.5 * (first + last)), block);
            known = b0 >= 0 && b0 > ch.inputBlocks - historyBlocks && b1 < ch.inputBlocks;
            const float onsetAge = known ? age[centre & mask] : -1.0f;
            // Outside a decay (or past its peak where the input holds its level) with nothing
            // corrected there is nothing to follow: the smoothed energies start again from the
            // next piece that is.
            const bool held = onsetAge >= 0.0f && weight[centre & mask] == 0.0f
                              && onsetAge * static_cast<float> (block) > (startOutput + rampOutput) * static_cast<float> (slope);
            if ((onsetAge < 0.0f || held) && ch.gain == 1.0f)
            {
                pieceLength[pieces] = len;
                pieceGain[pieces++] = 1.0f;
                ch.outputEnergy.skip (y, len);
                ch.cold = true;
                if (onsetAge < 0.0f)
                    ch.lastAge = noOnsetAhead;
                ch.outputSamples = position + len;
                i += len;
                continue;
            }
            if (known)
            {
                double sum = 0.0, plainSum = 0.0, covered = 0.0;
                for (int64_t b = b0; b <= std::max (b0, b1); ++b)
                {
                    const double from = std::max (first, static_cast<double> (b * block));
                    const double to = std::min (std::max (last, first + 1.0), static_cast<double> ((b + 1) * block));
                    const double part = std::max (to - from, 1e-9);
                    sum += part * energy[b & mask];
                    plainSum += part * plain[b & mask];
                    covered += part;
                }
                inputMean = static_cast<float> (sum / covered);
                inputPlain = static_cast<float> (plainSum / covered);
                inputScale = scale[centre & mask];
                if (onsetAge >= 0.0f)
                {
                    outputAge = onsetAge * static_cast<float> (block) / static_cast<float> (slope);
                    const float outputAhead = ahead[centre & mask] * static_cast<float> (block) / static_cast<float> (slope);
                    decayWeight = weight[centre & mask] * std::clamp ((outputAge - startOutput) / rampOutput, 0.0f, 1.0f)
                                  * std::clamp ((outputAhead - guardEnd) / (guardStart - guardEnd), 0.0f, 1.0f);
                }
            }
        }

        // The output's energy with the input's difference scale at that place: the output holds the
        // input's frequencies, and where they change (an onset after a tone) both err alike.
        ch.outputEnergy.add (y, len);
        const float outputSum = ch.outputEnergy.energy (inputScale);
        const float outputPlain = ch.outputEnergy.signalSum / static_cast<float> (len);
        ch.outputEnergy.signalSum = ch.outputEnergy.differenceSum = 0.0f;

        if (ch.cold)
        {
            ch.inputSmoothed = ch.inputPower = inputMean;
            ch.outputSmoothed = ch.outputPower = outputSum / static_cast<float> (len);
            ch.inputPlain = ch.inputPlainPower = inputPlain;
            ch.outputPlain = ch.outputPlainPower = outputPlain;
            ch.cold = false;
        }
        // Both smoothed alike, twice.
        const float a = std::min (1.0f, static_cast<float> (len) / smoothing);
        ch.inputSmoothed += a * (inputMean - ch.inputSmoothed);
        ch.inputPower += a * (ch.inputSmoothed - ch.inputPower);
        ch.outputSmoothed += a * (outputSum / static_cast<float> (len) - ch.outputSmoothed);
        ch.outputPower += a * (ch.outputSmoothed - ch.outputPower);
        ch.inputPlain += a * (inputPlain - ch.inputPlain);
        ch.inputPlainPower += a * (ch.inputPlain - ch.inputPlainPower);
        ch.outputPlain += a * (outputPlain - ch.outputPlain);
        ch.outputPlainPower += a * (ch.outputPlain - ch.outputPlainPower);
        // The decay is followed from the hit's peak level in each: the output may lack the input's
        // top (a pitch shift up cuts it) or hold its attack louder, and its level is the attack's
        // business; its shape after it is the decay's.
        if (outputAge < 0.0f || outputAge < ch.lastAge)
            ch.peakInput = ch.peakOutput = 0.0f;
        ch.lastAge = outputAge < 0.0f ? noOnsetAhead : outputAge;
        if (outputAge >= 0.0f && outputAge < startOutput + rampOutput)
        {
            ch.peakInput = std::max (ch.peakInput, ch.inputPlainPower);
            ch.peakOutput = std::max (ch.peakOutput, ch.outputPlainPower);
        }
        float target = 1.0f;
        if (known && apply && decayWeight > 0.0f && ch.outputPower > quietPower && ch.peakInput > quietPower)
        {
            const float level = std::clamp (ch.peakOutput / ch.peakInput, leastLevelRatio, largestLevelRatio);
            const float g = std::clamp (std::sqrt (ch.inputPower * level / ch.outputPower), leastGain, largestGain);
            target = 1.0f + decayWeight * (g - 1.0f);
        }
        const float gain = ch.gain + std::min (1.0f, static_cast<float> (len) / gainSmoothing) * (target - ch.gain);
        ch.gain = apply ? gain : 1.0f;
        pieceLength[pieces] = len;
        pieceGain[pieces++] = ch.gain;
        ch.outputSamples = position + len;
        i += len;
    }
    applyGains (ch, output, pieces, apply);
}

void CDecayEnvelope::applyGains (Channel& ch, float* output, int pieces, bool apply) noexcept
{
    // Each piece's gain holds at its centre, linear between the centres; from the call's start to
    // the first centre it moves on from where the last call ended, after the last centre it holds.
    if (! apply)
    {
        ch.applied = 1.0f;
        return;
    }
    float from = ch.applied;
    int at = 0;
    double centre = 0.0; // the previous centre, in this call's samples (the call's start at first)
    for (int p = 0; p <= pieces; ++p)
    {
        const double next = p < pieces ? static_cast<double> (at) + 0.5 * pieceLength[p] : static_cast<double> (at);
        const float to = p < pieces ? pieceGain[p] : from;
        const int first = static_cast<int> (std::ceil (centre)), end = static_cast<int> (std::ceil (next));
        if (end > first && (from != 1.0f || to != 1.0f))
        {
            correctedFrames += end - first;
            const double step = (static_cast<double> (to) - from) / std::max (next - centre, 1e-9);
            for (int k = first; k < end; ++k)
                output[k] *= static_cast<float> (from + step * (static_cast<double> (k) - centre));
        }
        if (p < pieces)
            at += pieceLength[p];
        centre = next;
        from = to;
    }
    ch.applied = from;
}
