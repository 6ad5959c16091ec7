#include "LoopTestSupport.h"

#include "audio/engine/VelorinLoop.h"

using namespace velorin::test;

namespace
{
constexpr int wrapRampLength = 8000;
constexpr int blockLength = 300;

/** A loop playing a ramp (each sample's value is its frame) with the player's own event crossfade
    of 128 samples, at unit gain without ramp or attack, so every output sample names the frame
    it came from and anything mixed in shows. */
VelorinLoopPtr makeCrossfadingRampLoop()
{
    VelorinLoopPtr loop (new VelorinLoop (nullptr, 1024));
    loop->getMemorySource()->setBuffer (makeRamp (wrapRampLength), true);
    auto* parameters = loop->getControllable();
    EXPECT_EQ (parameters->getParameter ("crossfadeBufferSize")->getValue()->getInt(), 128);
    parameters->getParameter ("gainRamp")->getValue()->setInt (0);
    parameters->getParameter ("gain.xyMode")->getValue()->setFloat (1.0);
    parameters->getParameter ("envelopeAttack")->getValue()->setInt (0);
    loop->prepareToPlay (512, 44100.0);
    return loop;
}
} // namespace

TEST (LoopWrap, PlaysExactlyItsRangeOnEveryPass)
{
    struct Case
    {
        double begin, end;
        bool looping;
    };

    // A range from 2.5 of 8 beats to the sample's end (end 0), one inside the sample and one
    // through the sample's end; looped and single shot. (A reversed loop plays the reversed
    // buffer on the same positions.)
    const Case cases[] = { { 0.3125, 0.0, true },  { 0.25, 0.75, true },  { 0.75, 0.25, true },
                           { 0.3125, 0.0, false }, { 0.25, 0.75, false }, { 0.75, 0.25, false } };

    for (const auto& c : cases)
    {
        const auto loop = makeCrossfadingRampLoop();
        auto* parameters = loop->getControllable();
        parameters->getParameter ("loopingEnabled")->getValue()->setBool (c.looping);
        parameters->getParameter ("beginLoopFraction")->getValue()->setFloat (c.begin);
        parameters->getParameter ("endLoopFraction")->getValue()->setFloat (c.end);

        loop->getPlayingParameter()->getValue()->setBool (true);
        loop->getTriggerParameter()->getValue()->setBool (true);
        loop->getSamplesPlayedParameter()->getValue()->setInt (0);
        loop->getEndOfLoopEvent()->fire();

        const int first = (int) std::lround (c.begin * wrapRampLength);
        const int last = c.end > 0.0 ? (int) std::lround (c.end * wrapRampLength) : wrapRampLength;
        const int passLength = last > first ? last - first : wrapRampLength - first + last;
        const int total = 3 * passLength + 1000;
        const auto out = renderSamples (*loop, total, blockLength);

        // A single shot is silent from the block in which it ends, as a stopped loop is.
        const int playedOnce = passLength / blockLength * blockLength;
        int mismatch = -1;

        for (int i = 0; i < total && mismatch < 0; ++i)
        {
            const int position = (first + i % passLength) % wrapRampLength;
            const float expected = (c.looping || i < playedOnce) ? (float) position : 0.0f;

            if (out[(size_t) i] != expected)
                mismatch = i;
        }

        EXPECT_EQ (mismatch, -1) << "begin " << c.begin << " end " << c.end << (c.looping ? " looped" : " single shot") << ": output " << mismatch << " is "
                                 << (mismatch >= 0 ? out[(size_t) mismatch] : 0.0f);
        loop->getMemorySource()->setBuffer (nullptr, true);
    }
}
