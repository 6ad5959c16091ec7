#include "LoopTestSupport.h"

#include "audio/engine/VelorinLoop.h"

#include "tests/common/WrapMeasure.h"

#include <functional>

using namespace velorin::test;

namespace
{
constexpr int wrapRampLength = 8000;
constexpr int blockLength = 300;
constexpr int crossfadeLength = 128;

/** A loop playing the buffer with the player's own event crossfade of 128 samples, at unit gain
    without ramp or attack, so that the output is the buffer's frames as the loop reads them. */
VelorinLoopPtr makeCrossfadingLoop (juce::AudioBuffer<float>* buffer)
{
    VelorinLoopPtr loop (new VelorinLoop (nullptr, 1024));
    loop->getMemorySource()->setBuffer (buffer, true);
    auto* parameters = loop->getControllable();
    EXPECT_EQ (parameters->getParameter ("crossfadeBufferSize")->getValue()->getInt(), crossfadeLength);
    parameters->getParameter ("gainRamp")->getValue()->setInt (0);
    parameters->getParameter ("gain.xyMode")->getValue()->setFloat (1.0);
    parameters->getParameter ("envelopeAttack")->getValue()->setInt (0);
    loop->prepareToPlay (512, 44100.0);
    return loop;
}

/** Sets the range and looping, starts the loop at its begin and renders total samples. */
std::vector<float> playRange (VelorinLoop& loop, double begin, double end, bool looping, int total)
{
    auto* parameters = loop.getControllable();
    parameters->getParameter ("loopingEnabled")->getValue()->setBool (looping);
    parameters->getParameter ("beginLoopFraction")->getValue()->setFloat (begin);
    parameters->getParameter ("endLoopFraction")->getValue()->setFloat (end);

    loop.getPlayingParameter()->getValue()->setBool (true);
    loop.getTriggerParameter()->getValue()->setBool (true);
    loop.getSamplesPlayedParameter()->getValue()->setInt (0);
    loop.getEndOfLoopEvent()->fire();

    auto out = renderSamples (loop, total, blockLength);
    loop.getMemorySource()->setBuffer (nullptr, true);
    return out;
}

/** Two channels of frames made by the generator (frame index → value). */
juce::AudioBuffer<float>* makeBuffer (int length, const std::function<float (int)>& generator)
{
    auto* buffer = new juce::AudioBuffer<float> (2, length);

    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < length; ++j)
            buffer->setSample (c, j, generator (j));

    return buffer;
}
} // namespace

TEST (LoopWrap, PlaysExactlyItsRangeOnEveryPass)
{
    struct Case
    {
        double begin, end;
        bool looping;
    };

    // A range from 2.5 of 8 beats to the sample's end (end 0), one inside the sample, one
    // through the sample's end and one from the sample's start (its lead-in is the sample's
    // end); looped and single shot. (A reversed loop plays the reversed buffer on the same
    // positions.)
    const Case cases[] = { { 0.3125, 0.0, true },  { 0.25, 0.75, true },  { 0.75, 0.25, true },  { 0.0, 0.5, true },
                           { 0.3125, 0.0, false }, { 0.25, 0.75, false }, { 0.75, 0.25, false }, { 0.0, 0.5, false } };

    for (const auto& c : cases)
    {
        const int first = (int) std::lround (c.begin * wrapRampLength);
        const int last = c.end > 0.0 ? (int) std::lround (c.end * wrapRampLength) : wrapRampLength;
        const int passLength = last > first ? last - first : wrapRampLength - first + last;
        const int total = 3 * passLength + 1000;
        const auto loop = makeCrossfadingLoop (makeRamp (wrapRampLength));
        const auto out = playRange (*loop, c.begin, c.end, c.looping, total);

        // A single shot is silent from the block in which it ends, as a stopped loop is. A loop's
        // last 128 samples of each pass crossfade into the 128 leading into its begin, which
        // sounds exactly when the pass ends.
        const int playedOnce = passLength / blockLength * blockLength;
        int mismatch = -1;

        for (int i = 0; i < total && mismatch < 0; ++i)
        {
            const int inPass = i % passLength;
            const int position = (first + inPass) % wrapRampLength;
            float expected = (c.looping || i < playedOnce) ? (float) position : 0.0f;
            const int k = inPass - (passLength - crossfadeLength);

            if (c.looping && k >= 0)
                expected = (float) position * (1.0f - (float) k / crossfadeLength)
                           + (float) ((first - crossfadeLength + k + wrapRampLength) % wrapRampLength) * (float) k / crossfadeLength;

            if (std::abs (out[(size_t) i] - expected) > 0.25f)
                mismatch = i;
        }

        EXPECT_EQ (mismatch, -1) << "begin " << c.begin << " end " << c.end << (c.looping ? " looped" : " single shot") << ": output " << mismatch << " is "
                                 << (mismatch >= 0 ? out[(size_t) mismatch] : 0.0f);
    }
}

TEST (LoopWrap, ARangeInsideTheSampleWrapsWithoutASeam)
{
    // Ranges of half a second of a 48000-sample sine whose end runs on about a twelfth of a period
    // off its begin's phase, as a range set on beats does: 0.25 to 0.75 of a sine of 240 and a
    // twelfth periods a range; 24008 samples from the start of a sine of 100-sample periods, which
    // loops whole without a seam (so its last samples lead into its start). A hard join steps
    // several times further than the sine ever moves; the wrap's crossfade into the lead-in of
    // the begin keeps level and phase running on.
    constexpr int length = 48000;
    const struct
    {
        int first, passLength;
        double cyclesPerSample;
    } cases[] = { { 12000, 24000, (240.0 + 1.0 / 12.0) / 24000 }, { 0, 24008, 0.01 } };

    for (const auto& [first, passLength, cyclesPerSample] : cases)
    {
        SCOPED_TRACE (first);
        const auto loop = makeCrossfadingLoop (makeBuffer (length, [cycles = cyclesPerSample] (int j) {
            return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * cycles * j);
        }));

        const auto out = playRange (*loop, (double) first / length, (double) (first + passLength) / length, true, 3 * passLength);
        const auto window = (int) std::lround (1.0 / cyclesPerSample);

        // The second pass as a loop: its end is followed by the third pass's start, as played.
        // Measured around the crossfade's middle, so the whole crossfade and the wrap lie within a
        // window.
        const std::vector<float> pass (out.begin() + passLength, out.begin() + 2 * passLength);
        const auto measure = velorin::test::measureWrap (pass, window, passLength - crossfadeLength / 2);
        EXPECT_NEAR (measure.levelChangeDb, 0.0, 1.0);
        EXPECT_LE (measure.stepRatio, 1.05);
        EXPECT_EQ (out[(size_t) (2 * passLength)], out[(size_t) passLength]) << "the begin sounds when the range ends";
    }
}

TEST (LoopWrap, AClickLoopWithARangeInsideTheSampleHearsOnlyItsOwnClicks)
{
    // Eight beats of 2000 frames, a click on each; the range holds beats 2 to 5. Every pass
    // plays its four clicks at their places, at their level, and nothing else: neither the click
    // that follows the range's end nor anything from before its begin.
    constexpr int beat = 2000, beats = 8, burst = 40;
    const auto loop = makeCrossfadingLoop (makeBuffer (beat * beats, [] (int j) {
        return j % beat < burst ? 0.8f * (1.0f - (float) (j % beat) / burst) : 0.0f;
    }));

    const auto out = playRange (*loop, 0.25, 0.75, true, 3 * 4 * beat);

    for (int i = 0; i < (int) out.size(); ++i)
    {
        const int inBeat = i % beat;
        const float expected = inBeat < burst ? 0.8f * (1.0f - (float) inBeat / burst) : 0.0f;
        ASSERT_NEAR (out[(size_t) i], expected, 1.0e-6f) << "output " << i;
    }
}
