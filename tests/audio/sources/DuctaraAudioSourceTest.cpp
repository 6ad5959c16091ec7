#include "SourcesTestSupport.h"

#include "audio/sources/DuctaraAudioSource.h"
#include "audio/sources/LevelStages.h"
#include "tests/common/RealTimeProbe.h"
#include "tests/common/SignalMeasures.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace velorin::test;
using kvoxControllableLib::ForwardToFirstStrategy;

namespace
{
/** The stretch stage as the master chain drives it: a memory source, the stage, and a limiter
    that hands the stage pieces of at most 128 frames. */
struct StretchChain
{
    explicit StretchChain (juce::AudioBuffer<float>* content, bool allowBypass = true)
        : stage (new DuctaraAudioSource (allowBypass))
    {
        memory->setBuffer (content, true);
        memory->getLoopingParameter()->getValue()->setBool (false);
        chain->setRootSource (memory.get(), false);
        chain->addProvider (stage.get());
        limiter->setMaxBlockSize (DuctaraAudioSource::engineBlockSize);
        chain->addProvider (limiter.get());
    }

    ~StretchChain()
    {
        chain->releaseResources();
        memory->setBuffer (nullptr, true);
    }

    void set (const char* name, double value) { stage->getParameter (name)->getValue()->setFloat (value); }
    void setMode (const juce::String& mode) { stage->getParameter ("ductaraProcMode")->getValue()->setString (mode); }

    MemoryAudioSourcePtr memory { new MemoryAudioSource() };
    DuctaraAudioSourcePtr stage;
    juce::ReferenceCountedObjectPtr<BlockSizeLimitingSource> limiter { new BlockSizeLimitingSource() };
    AudioSourceChainPtr chain { new AudioSourceChain (new ForwardToFirstStrategy()) };
};

using velorin::test::centsBetween;

const char* const modes[] = { "Pro V3", "Efficient V3", "Pro", "Efficient", "Transient" };
} // namespace

/** First and last frame at which |x| reaches half the level. */
std::pair<int, int> halfLevelSpan (const std::vector<float>& signal, double level)
{
    int first = -1, last = -1;

    for (int i = 0; i < (int) signal.size(); ++i)
    {
        if (std::abs (signal[(size_t) i]) >= 0.5 * level)
        {
            if (first < 0)
                first = i;

            last = i;
        }
    }

    return { first, last };
}

/** Energy centroid, in frames, of signal[first .. last). */
double centroid (const std::vector<float>& signal, int first, int last)
{
    double weighted = 0.0, total = 0.0;

    for (int i = first; i < last; ++i)
    {
        const double e = (double) signal[(size_t) i] * signal[(size_t) i];
        weighted += e * i;
        total += e;
    }

    return total > 0.0 ? weighted / total : -1.0;
}

constexpr double toneLevel = 0.5, toneHz = 440.0;

/** Two bursts of a 440 Hz sine, toneSeconds long, gapSeconds apart, after leadSeconds of silence. */
juce::AudioBuffer<float>* twoBursts (double rate, double leadSeconds, double toneSeconds, double gapSeconds)
{
    const int lead = (int) (leadSeconds * rate), tone = (int) (toneSeconds * rate), gap = (int) (gapSeconds * rate);

    return makeBuffer (2, lead + 2 * tone + gap + lead, [=] (int, int j) {
        const int k = j - lead;
        const bool on = (k >= 0 && k < tone) || (k >= tone + gap && k < 2 * tone + gap);
        return on ? (float) (toneLevel * std::sin (2.0 * juce::MathConstants<double>::pi * toneHz / rate * k)) : 0.0f;
    });
}

/** Frequency (Hz) and level of the sine in signal[centre ± length / 2]. */
std::pair<double, double> measureSine (const std::vector<float>& signal, int centre, int length, double rate)
{
    const auto first = (size_t) (centre - length / 2);
    const double hz = zeroCrossingFrequency (signal, first, (size_t) length) * rate;
    return { hz, fitSine (signal, first, (size_t) length, hz / rate).amplitude };
}

class StretchModes : public ::testing::TestWithParam<std::tuple<const char*, double>>
{
};

// One cent and one decibel; one per cent of the duration is about 8 ms here, well above the
// centroids' jitter.
TEST_P (StretchModes, StretchTwoDoublesTheDurationAndKeepsTheSine)
{
    const auto [mode, rate] = GetParam();
    const double toneSeconds = 0.3, gapSeconds = 0.2;

    StretchChain fixture (twoBursts (rate, 0.1, toneSeconds, gapSeconds));
    fixture.setMode (mode);
    fixture.set ("stretchFactor", 2.0);
    fixture.chain->prepareToPlay (512, rate);

    const auto out = renderInBlocks (*fixture.chain, (int) (2.2 * rate), 512);
    const auto [first, last] = halfLevelSpan (out, toneLevel);
    ASSERT_GT (first, 0);

    // The bursts' centres move apart by the stretch, whatever the engine's latency.
    const int split = (first + last) / 2;
    const double apart = centroid (out, split, (int) out.size()) - centroid (out, 0, split);
    EXPECT_NEAR (apart / ((toneSeconds + gapSeconds) * rate), 2.0, 0.02);

    const auto [hz, level] = measureSine (out, (first + split) / 2, (int) (0.2 * rate), rate);
    EXPECT_NEAR (centsBetween (hz, toneHz), 0.0, 1.0);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (level / toneLevel), 0.0, 1.0);
}

TEST_P (StretchModes, SevenSemitonesUpMakeAFifth)
{
    const auto [mode, rate] = GetParam();
    const double fifth = toneHz * std::pow (2.0, 7.0 / 12.0); // 659.26 Hz

    StretchChain fixture (twoBursts (rate, 0.1, 0.4, 0.1));
    fixture.setMode (mode);
    fixture.set ("pitchSemitones", 7.0);
    fixture.chain->prepareToPlay (512, rate);

    const auto out = renderInBlocks (*fixture.chain, (int) (0.6 * rate), 512);
    const auto [first, last] = halfLevelSpan (out, toneLevel);
    ASSERT_GT (first, 0);

    const auto [hz, level] = measureSine (out, first + (int) (0.2 * rate), (int) (0.2 * rate), rate);
    EXPECT_NEAR (centsBetween (hz, fifth), 0.0, 1.0);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (level / toneLevel), 0.0, 1.0);
}

// The engines round stretch x pitch to whole hops and may write back a pitch off by up to 16
// cents when asked to keep the stretch; the stage keeps the pitch exact and makes up the
// stretch, so a fifth stays a fifth while stretching.
TEST_P (StretchModes, SevenSemitonesUpStayAFifthWhileStretching)
{
    const auto [mode, rate] = GetParam();
    const double fifth = toneHz * std::pow (2.0, 7.0 / 12.0);
    for (const double stretch : { 0.5, 1.25, 2.0 })
    {
        SCOPED_TRACE (testing::Message() << "stretch " << stretch);
        StretchChain fixture (twoBursts (rate, 0.1, 1.0, 0.1));
        fixture.setMode (mode);
        fixture.set ("stretchFactor", stretch);
        fixture.set ("pitchSemitones", 7.0);
        fixture.chain->prepareToPlay (512, rate);

        const auto out = renderInBlocks (*fixture.chain, (int) ((0.1 + 1.2 * stretch) * rate), 512);
        const auto [first, last] = halfLevelSpan (out, toneLevel);
        ASSERT_GT (first, 0);
        const auto [hz, level] = measureSine (out, (first + last) / 2, (int) (0.2 * rate), rate);
        EXPECT_NEAR (centsBetween (hz, fifth), 0.0, 1.0);
    }
}

class StretchesBetweenHops : public ::testing::TestWithParam<std::tuple<const char*, double>>
{
};

// The engines realise none of these stretches exactly (their hops give 0.7969 or 0.7988,
// 1.1992 and 1.3320); the sine must not follow the rounding.
TEST_P (StretchesBetweenHops, KeepTheSine)
{
    const auto [mode, stretch] = GetParam();
    const double rate = 44100.0;

    StretchChain fixture (twoBursts (rate, 0.1, 0.6, 0.1), false);
    fixture.setMode (mode);
    fixture.set ("stretchFactor", stretch);
    fixture.chain->prepareToPlay (512, rate);

    const auto out = renderInBlocks (*fixture.chain, (int) (0.8 * stretch * rate), 512);
    const auto [first, last] = halfLevelSpan (out, toneLevel);
    ASSERT_GT (first, 0);

    const auto [hz, level] = measureSine (out, first + (int) (0.3 * stretch * rate), (int) (0.3 * rate), rate);
    EXPECT_NEAR (centsBetween (hz, toneHz), 0.0, 1.0);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (level / toneLevel), 0.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P (AllModes, StretchesBetweenHops,
                          ::testing::Combine (::testing::ValuesIn (modes), ::testing::Values (0.8, 1.2, 4.0 / 3.0)),
                          [] (const auto& testInfo) {
                              return juce::String (std::get<0> (testInfo.param)).removeCharacters (" ").toStdString()
                                     + "_" + std::to_string (juce::roundToInt (std::get<1> (testInfo.param) * 1000.0));
                          });

INSTANTIATE_TEST_SUITE_P (AllModes, StretchModes,
                          ::testing::Combine (::testing::ValuesIn (modes), ::testing::Values (44100.0, 48000.0)),
                          [] (const auto& testInfo) {
                              return juce::String (std::get<0> (testInfo.param)).removeCharacters (" ").toStdString()
                                     + "_" + std::to_string ((int) std::get<1> (testInfo.param));
                          });

namespace
{
/** A ramp, so that every output sample of a bypass names the input sample it came from. */
juce::AudioBuffer<float>* rampContent (int length)
{
    return makeBuffer (2, length, [] (int c, int j) { return (float) (j % 1000) * 0.001f * (c == 0 ? 1.0f : -1.0f); });
}

juce::AudioBuffer<float>* sineContent (int length, double cyclesPerSample = 0.01)
{
    return makeBuffer (2, length, [cyclesPerSample] (int, int j) {
        return (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * cyclesPerSample * j));
    });
}

double readAheadOf (DuctaraAudioSource& stage)
{
    return stage.getParameter ("ductaraReadAhead")->getValue()->getFloat();
}
} // namespace

TEST (DuctaraAudioSource, ParametersViewsAndDefaults)
{
    DuctaraAudioSourcePtr stage (new DuctaraAudioSource (true));
    auto value = [&] (const char* name) { return stage->getParameter (name)->getValue(); };

    EXPECT_EQ (value ("ductaraProcMode")->getString(), "Pro");
    EXPECT_EQ (stage->getParameter ("ductaraProcMode")->getDefaultValue()->getString(), "Pro V3");
    EXPECT_EQ (stage->getCurrentEngineMode(), 0);

    juce::StringArray names;
    for (auto* p : stage->getParameters())
        names.add (p->getName());
    EXPECT_EQ (names.joinIntoString (","), "pitchFactor,pitchSemitones,pitchCents,stretchFactor,stretchLinear,"
                                           "formantFactor,ductaraProcMode,ductaraReadAhead");

    for (const char* view : { "stretchLinear", "pitchSemitones", "pitchCents" })
    {
        EXPECT_DOUBLE_EQ (value (view)->getFloat(), 0.0) << view;
        EXPECT_TRUE (stage->getParameter (view)->isTransient()) << view;
    }

    // Views write through to the stored factors; shown bounds follow the stored ones.
    struct Case
    {
        const char* view;
        double shown;
        const char* stored;
        double expected;
    };
    const Case cases[] = {
        { "pitchSemitones", 12.0, "pitchFactor", 2.0 },
        { "pitchCents", -1200.0, "pitchFactor", 0.5 },
        { "pitchCents", 5000.0, "pitchFactor", 8.0 },
        { "stretchLinear", 0.30103, "stretchFactor", 0.5 },
        { "stretchLinear", 1.0, "stretchFactor", 0.25 },
        { "stretchLinear", -1.0, "stretchFactor", 4.0 },
    };

    for (const auto& c : cases)
    {
        value (c.view)->setFloat (c.shown);
        EXPECT_NEAR (value (c.stored)->getFloat(), c.expected, 1.0e-5) << c.view << " " << c.shown;
    }

    value ("pitchSemitones")->setFloat (12.0);
    EXPECT_NEAR (value ("pitchCents")->getFloat(), 1200.0, 1.0e-9);
    EXPECT_NEAR (stage->getParameter ("stretchLinear")->getMaximum()->getFloat(), std::log10 (4.0), 1.0e-12);
    EXPECT_NEAR (stage->getParameter ("stretchLinear")->getMinimum()->getFloat(), -std::log10 (4.0), 1.0e-12);
    EXPECT_NEAR (stage->getParameter ("pitchCents")->getMinimum()->getFloat(), -3600.0, 1.0e-9);
    EXPECT_EQ (stage->getParameter ("pitchSemitones")->getChoices()->size(), 25);
}

TEST (DuctaraAudioSource, ModifiersConvertBothWays)
{
    StretchLinearizerModifier linear;
    PitchCentsModifier centsModifier;
    const std::tuple<kvoxControllableLib::LogarithmicValueModifier*, double, double> cases[] = {
        { &linear, 0.5, std::log10 (2.0) }, { &linear, 4.0, -std::log10 (4.0) }, { &linear, 1.0, 0.0 },
        { &centsModifier, 2.0, 1200.0 },    { &centsModifier, 0.125, -3600.0 },  { &centsModifier, 1.0, 0.0 },
    };

    for (auto [modifier, stored, shown] : cases)
    {
        double out = 0.0, back = 0.0;
        modifier->toExternalDouble (nullptr, stored, out);
        modifier->toInternalDouble (nullptr, shown, back);
        EXPECT_NEAR (out, shown, 1.0e-9) << stored;
        EXPECT_NEAR (back, stored, 1.0e-12) << shown;
    }

    // Zero stores no infinity: the shown value is that of the smallest stored value.
    double shown = 0.0;
    centsModifier.toExternalDouble (nullptr, 0.0, shown);
    EXPECT_TRUE (std::isfinite (shown));
}

TEST (DuctaraAudioSource, NeutralFactorsBypassBitExactlyAndLeaveTheEngineAlone)
{
    const int length = 20000;
    StretchChain fixture (rampContent (length));
    fixture.set ("stretchFactor", 1.5);
    fixture.chain->prepareToPlay (512, 44100.0);

    renderInBlocks (*fixture.chain, 2048, 512);
    const double heldBack = readAheadOf (*fixture.stage);
    const auto position = fixture.memory->getNextReadPosition();
    ASSERT_GT (heldBack, 0.0);

    fixture.set ("stretchFactor", 1.0005); // within the neutral tolerance
    const auto out = renderInBlocks (*fixture.chain, 4096, 512);

    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ (out[(size_t) i], fixture.memory->getBuffer()->getSample (0, (int) position + i)) << i;

    EXPECT_EQ (readAheadOf (*fixture.stage), heldBack);

    // Without the bypass the same factors go through the engine.
    fixture.stage->disableBypass();
    renderInBlocks (*fixture.chain, 512, 512);
    EXPECT_NE (readAheadOf (*fixture.stage), heldBack);
}

TEST (DuctaraAudioSource, ReadAheadIsInputFedMinusOutputOverStretch)
{
    for (double stretch : { 1.0, 1.5, 0.5 })
    {
        StretchChain fixture (sineContent (60000), false);
        fixture.set ("stretchFactor", stretch);
        fixture.chain->prepareToPlay (512, 44100.0);

        // One engine block: the read-ahead is the engine's start-up need less the block.
        const auto firstBlock = [&] {
            renderInBlocks (*fixture.chain, DuctaraAudioSource::engineBlockSize, DuctaraAudioSource::engineBlockSize);
            return readAheadOf (*fixture.stage);
        };

        if (stretch == 1.0)
        {
            // The engine holds back its latency; after a reset it starts as new.
            const double startUp = firstBlock();
            EXPECT_EQ (startUp, (double) fixture.memory->getNextReadPosition() - DuctaraAudioSource::engineBlockSize);
            EXPECT_GE (startUp, fixture.stage->getFramesNeededPerBlock() - DuctaraAudioSource::engineBlockSize);

            renderInBlocks (*fixture.chain, 4096, 512);
            fixture.stage->resetEngine();
            EXPECT_EQ (readAheadOf (*fixture.stage), 0.0);
            EXPECT_EQ (firstBlock(), startUp);
            fixture.memory->setNextReadPosition (0);
            fixture.stage->resetEngine();
        }

        firstBlock();

        const int output = 8192;
        renderInBlocks (*fixture.chain, output - DuctaraAudioSource::engineBlockSize, 512);
        const auto fed = (double) fixture.memory->getNextReadPosition();

        EXPECT_NEAR (readAheadOf (*fixture.stage), fed - output / stretch, 1.0e-6) << stretch;
        EXPECT_EQ (fixture.stage->getOutputReadPosition(),
                   (juce::int64) fed - juce::roundToInt (fed - output / stretch)) << stretch;
    }
}

TEST (DuctaraAudioSource, StretchBetweenHopsConsumesTheInputOfTheAskedStretch)
{
    // 0.8 is realised as 0.7969 ("Pro") and 0.7988 ("Pro V3"): kept, that would read 2600 and
    // 1300 frames too much input over these 16 seconds. Taking turns with the stretch above keeps
    // the difference within what the engines hold back from block to block, also when the asked
    // stretch moves at every block (as under a host's tempo automation).
    constexpr double rate = 44100.0;
    constexpr int block = 512, step = 43 * block, steps = 32;

    struct Case
    {
        const char* mode;
        double stretch, wobble;
    };

    for (const auto& c : { Case { "Pro", 0.8, 0.0 }, Case { "Pro V3", 0.8, 0.0 }, Case { "Pro", 0.8, 0.0002 } })
    {
        StretchChain fixture (sineContent ((int) ((steps + 6) * step / c.stretch)), false);
        fixture.setMode (c.mode);
        fixture.set ("stretchFactor", c.stretch);
        fixture.chain->prepareToPlay (block, rate);

        renderInBlocks (*fixture.chain, 4 * step, block);
        const auto start = (double) fixture.memory->getNextReadPosition();
        double asked = 0.0, lowest = 0.0, highest = 0.0;
        std::vector<float> out;

        for (int k = 0; k < steps; ++k)
        {
            out.clear();

            for (int b = 0; b < step / block; ++b)
            {
                const double stretch = c.stretch + (b % 2) * c.wobble;
                fixture.set ("stretchFactor", stretch);
                const auto piece = renderInBlocks (*fixture.chain, block, block);
                out.insert (out.end(), piece.begin(), piece.end());
                asked += block / stretch;
            }

            const double beyond = (double) fixture.memory->getNextReadPosition() - start - asked;
            lowest = juce::jmin (lowest, beyond);
            highest = juce::jmax (highest, beyond);
        }

        EXPECT_LT (highest - lowest, 768.0) << c.mode << " " << c.wobble;
        EXPECT_NEAR (centsBetween (zeroCrossingFrequency (out, 0, out.size()), 0.01), 0.0, 1.0) << c.mode;
    }
}

TEST (DuctaraAudioSource, FedSilenceLeavesTheInputAndTheReadAhead)
{
    StretchChain fixture (sineContent (30000), false);
    fixture.chain->prepareToPlay (512, 44100.0);
    renderInBlocks (*fixture.chain, 2048, 512);

    const double heldBack = readAheadOf (*fixture.stage);
    const auto position = fixture.memory->getNextReadPosition();

    // Long enough to flush what the engine held: the sine fades to exact silence.
    fixture.stage->setFeedSilence (true);
    const auto out = renderInBlocks (*fixture.chain, 16384, 512);
    fixture.stage->setFeedSilence (false);

    EXPECT_EQ (fixture.memory->getNextReadPosition(), position);
    EXPECT_EQ (readAheadOf (*fixture.stage), heldBack);
    EXPECT_GT (std::abs (out.front()) + std::abs (out[100]), 0.0f) << "the held-back input comes out first";
    EXPECT_EQ (std::abs (out.back()), 0.0f);
}

// With queueing (the master chain's way) the input is pulled a little every block instead of a
// whole engine hop in one, and not in the block where the engine computes its hop: the engine
// gets the same input in the same calls, so the output is the same to the bit, and the
// read-ahead counts the queued input as well.
TEST (DuctaraAudioSource, QueuedInputIsPulledEvenlyAndGivesTheSameOutput)
{
    constexpr double stretch = 1.2;
    constexpr int block = 128, blocks = 300;
    StretchChain direct (sineContent (60000), false), queued (sineContent (60000), false);
    queued.stage->setInputQueueing (true);

    std::vector<float> outputs[2];
    int largestPull[2] = { 0, 0 };
    int hopBlocks = 0, hopBlocksPulling = 0;
    int index = 0;

    for (auto* fixture : { &direct, &queued })
    {
        fixture->set ("stretchFactor", stretch);
        fixture->setMode ("Pro");
        fixture->chain->prepareToPlay (block, 44100.0);

        for (int b = 0; b < blocks; ++b)
        {
            const auto before = fixture->memory->getNextReadPosition();
            const int queuedBefore = fixture->stage->getQueuedInputFrames();
            const auto out = renderInBlocks (*fixture->chain, block, block);
            outputs[index].insert (outputs[index].end(), out.begin(), out.end());
            const int pulled = (int) (fixture->memory->getNextReadPosition() - before);

            // Past the start (the engine's first need, and the queue filling up).
            if (b >= 20)
            {
                largestPull[index] = juce::jmax (largestPull[index], pulled);

                // The queue gave the engine a hop (more than two blocks' worth) in this block.
                if (fixture == &queued && queuedBefore + pulled - fixture->stage->getQueuedInputFrames() > 2 * block / stretch)
                {
                    ++hopBlocks;
                    hopBlocksPulling += pulled > 0 ? 1 : 0;
                }
            }
        }

        const auto fed = (double) fixture->memory->getNextReadPosition();
        EXPECT_NEAR (readAheadOf (*fixture->stage), fed - blocks * block / stretch, 1.0e-6) << index;
        ++index;
    }

    ASSERT_EQ (outputs[0].size(), outputs[1].size());

    for (size_t i = 0; i < outputs[0].size(); ++i)
        ASSERT_EQ (outputs[0][i], outputs[1][i]) << i;

    // Queued, the blocks between two hops pull about what a block consumes (at most half as much
    // again) and the blocks that compute a hop pull nothing.
    const int share = (int) std::ceil (block / stretch * 1.5) + 1;
    EXPECT_GE (largestPull[0], 2 * share) << "unqueued, a block that needs a hop pulls all of it";
    EXPECT_LE (largestPull[1], share);
    EXPECT_GT (hopBlocks, 40);
    EXPECT_EQ (hopBlocksPulling, 0);
    EXPECT_GT (queued.stage->getQueuedInputFrames(), 0);

    // A reset empties the queue with the engine.
    queued.stage->resetEngine();
    EXPECT_EQ (queued.stage->getQueuedInputFrames(), 0);
    EXPECT_EQ (readAheadOf (*queued.stage), 0.0);
}

// A sample that is not a number must not stay in the engine: the output stays finite and the sine
// goes on after the bad input, queued or not.
TEST (DuctaraAudioSource, NonFiniteInputNeverReachesTheOutput)
{
    for (const bool queueing : { false, true })
    {
        auto* content = sineContent (40000);

        for (const int at : { 5000, 5001, 5002, 5003 })
            content->setSample (0, at, std::numeric_limits<float>::quiet_NaN());

        content->setSample (1, 9000, std::numeric_limits<float>::infinity());

        StretchChain fixture (content, false);
        fixture.stage->setInputQueueing (queueing);
        fixture.set ("stretchFactor", 1.2);
        fixture.chain->prepareToPlay (128, 44100.0);
        const auto out = renderInBlocks (*fixture.chain, 40000, 128);

        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_TRUE (std::isfinite (out[i])) << queueing << " " << i;

        const auto [hz, amplitude] = measureSine (out, 30000, 4096, 44100.0);
        EXPECT_NEAR (amplitude, 0.5, 0.05) << queueing;
        EXPECT_NEAR (hz, 441.0, 2.0) << queueing;
    }
}

TEST (DuctaraAudioSource, PrimedInputLeavesTheFirstBlockNothingToPullAndGivesTheSameOutput)
{
    constexpr double stretch = 1.2;
    constexpr int blocks = 200;

    for (const int block : { 128, 64 })
    {
        StretchChain plain (sineContent (60000), false), primed (sineContent (60000), false);
        std::vector<float> outputs[2];
        juce::int64 firstBlockPull[2] = { 0, 0 };
        int index = 0;

        for (auto* fixture : { &plain, &primed })
        {
            fixture->stage->setInputQueueing (true);
            fixture->set ("stretchFactor", stretch);
            fixture->setMode ("Pro");
            fixture->chain->prepareToPlay (block, 44100.0);

            if (fixture == &primed)
            {
                const int pulled = fixture->stage->primeInput (block);
                EXPECT_GT (pulled, 4 * block) << "the engine's first window";
                EXPECT_EQ (fixture->memory->getNextReadPosition(), pulled);
                EXPECT_EQ (readAheadOf (*fixture->stage), (double) pulled);
                EXPECT_EQ (fixture->stage->primeInput (block), 0) << "primed once";
            }

            for (int b = 0; b < blocks; ++b)
            {
                const auto before = fixture->memory->getNextReadPosition();
                const auto out = renderInBlocks (*fixture->chain, block, block);
                outputs[index].insert (outputs[index].end(), out.begin(), out.end());

                if (b == 0)
                    firstBlockPull[index] = fixture->memory->getNextReadPosition() - before;
            }

            const auto fed = (double) fixture->memory->getNextReadPosition();
            EXPECT_NEAR (readAheadOf (*fixture->stage), fed - blocks * block / stretch, 1.0e-6) << block;
            ++index;
        }

        EXPECT_GT (firstBlockPull[0], 4 * block) << block;
        EXPECT_EQ (firstBlockPull[1], 0) << block;
        ASSERT_EQ (outputs[0].size(), outputs[1].size());

        for (size_t i = 0; i < outputs[0].size(); ++i)
            ASSERT_EQ (outputs[0][i], outputs[1][i]) << block << " " << i;
    }

    // Nothing to prime: neutral factors bypass the engine, and a stage that does not queue.
    StretchChain neutral (sineContent (6000)), unqueued (sineContent (6000), false);
    neutral.stage->setInputQueueing (true);
    unqueued.set ("stretchFactor", stretch);

    for (auto* fixture : { &neutral, &unqueued })
    {
        fixture->chain->prepareToPlay (128, 44100.0);
        EXPECT_EQ (fixture->stage->primeInput (128), 0);
        EXPECT_EQ (fixture->memory->getNextReadPosition(), 0);
    }
}

TEST (DuctaraAudioSource, EndCrossfadeResetsTheEngineAndRewindsTheRoot)
{
    StretchChain fixture (sineContent (60000), false);
    fixture.set ("stretchFactor", 1.5);
    fixture.chain->prepareToPlay (512, 44100.0);
    renderInBlocks (*fixture.chain, 4096, 512);

    // The output's input position is saved; the tail moves the root on; the end comes back.
    const auto outputPosition = fixture.stage->getOutputReadPosition();
    ASSERT_GT (outputPosition, 0);
    fixture.stage->beginCrossfade();
    renderInBlocks (*fixture.chain, 512, 512);
    fixture.stage->endCrossfade();

    EXPECT_EQ (fixture.memory->getNextReadPosition(), outputPosition);
    EXPECT_EQ (readAheadOf (*fixture.stage), 0.0);

    // A saved position before the start rewinds to 0.
    fixture.stage->disableBypass();
    renderInBlocks (*fixture.chain, 512, 512);
    fixture.memory->setNextReadPosition (10);
    ASSERT_LT (fixture.stage->getOutputReadPosition(), 0);
    fixture.stage->beginCrossfade();
    fixture.stage->endCrossfade();
    EXPECT_EQ (fixture.memory->getNextReadPosition(), 0);
}

// The prelisten chain has no limiter: longer blocks must reach the engine in engine-sized pieces,
// which gives exactly the output of the limited chain.
TEST (DuctaraAudioSource, LongBlocksGoToTheEngineInEngineSizedPieces)
{
    auto render = [] (bool limited, int blockSize) {
        StretchChain fixture (sineContent (40000), false);
        fixture.set ("stretchFactor", 1.3);
        fixture.set ("pitchFactor", 0.9);

        if (! limited)
            fixture.limiter->setMaxBlockSize (1024);

        fixture.chain->prepareToPlay (blockSize, 44100.0);
        return renderInBlocks (*fixture.chain, 12000, blockSize);
    };

    const auto reference = render (true, DuctaraAudioSource::engineBlockSize);

    for (int blockSize : { 512, 1000, 300 })
        EXPECT_EQ (render (false, blockSize), reference) << blockSize;
}

TEST (DuctaraAudioSource, ModeChangeSwapsInABuiltEngineAtTheNextBlock)
{
    StretchChain fixture (sineContent (40000), false);
    fixture.chain->prepareToPlay (512, 44100.0);
    renderInBlocks (*fixture.chain, 2048, 512);
    EXPECT_EQ (fixture.stage->getCurrentEngineMode(), 0);

    fixture.setMode ("Efficient V3");
    EXPECT_EQ (fixture.stage->getCurrentEngineMode(), 0) << "built, not yet in use";

    StretchChain fresh (sineContent (40000), false);
    fresh.setMode ("Efficient V3");
    fresh.chain->prepareToPlay (512, 44100.0);
    renderInBlocks (*fresh.chain, DuctaraAudioSource::engineBlockSize, DuctaraAudioSource::engineBlockSize);

    renderInBlocks (*fixture.chain, DuctaraAudioSource::engineBlockSize, DuctaraAudioSource::engineBlockSize);
    EXPECT_EQ (fixture.stage->getCurrentEngineMode(), 11);
    EXPECT_EQ (readAheadOf (*fixture.stage), readAheadOf (*fresh.stage))
        << "the read-ahead started again from 0 with the new engine";

    // A text that names no engine keeps the one in use.
    fixture.setMode ("Turbo");
    renderInBlocks (*fixture.chain, 512, 512);
    EXPECT_EQ (fixture.stage->getCurrentEngineMode(), 11);

    // While bypassed the change waits for the first block through the engine.
    StretchChain second (sineContent (40000));
    second.chain->prepareToPlay (512, 44100.0);
    second.setMode ("Transient");
    renderInBlocks (*second.chain, 512, 512);
    EXPECT_EQ (second.stage->getCurrentEngineMode(), 0);
    second.set ("pitchFactor", 1.5);
    renderInBlocks (*second.chain, 512, 512);
    EXPECT_EQ (second.stage->getCurrentEngineMode(), 1);
}

TEST (DuctaraAudioSource, FramesNeededPerBlockWithoutAnEngineComeFromAProbe)
{
    DuctaraAudioSourcePtr unprepared (new DuctaraAudioSource (true));
    const int probed = unprepared->getFramesNeededPerBlock();
    EXPECT_GT (probed, DuctaraAudioSource::engineBlockSize);
    EXPECT_EQ (unprepared->getInputCapacity(), 0) << "the probe leaves no engine behind";

    StretchChain fixture (sineContent (1000));
    fixture.chain->prepareToPlay (512, 44100.0);
    EXPECT_EQ (fixture.stage->getFramesNeededPerBlock(), probed) << "mode \"Pro\" is generation 2 mode 0";
    EXPECT_GE (fixture.stage->getInputCapacity(), probed);

    fixture.chain->releaseResources();
    EXPECT_EQ (fixture.stage->getInputCapacity(), 0);
}

// The rendering thread renders the stage as the master chain drives it while another thread
// changes the factors and the mode; every mode change builds its engine on that other thread.
TEST (RealTimeRendering, StretchStageAllocatesNothingWhileFactorsAndModesChange)
{
    StretchChain fixture (sineContent (30000), false);
    fixture.memory->getLoopingParameter()->getValue()->setBool (true);
    fixture.chain->prepareToPlay (512, 44100.0);

    constexpr int blockSize = 512, numBlocks = 300, blocksPerMode = 30;
    std::atomic<bool> rendering { true };
    std::atomic<int> blocks { 0 }, modeChanges { 0 };
    int allocations = -1, locks = -1, swaps = 0;

    std::thread renderer ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        int lastMode = fixture.stage->getCurrentEngineMode();
        RealTimeProbe probe;

        for (int i = 0; i < numBlocks; ++i)
        {
            // Paced by the editing thread, so that every mode change lands while rendering.
            while (modeChanges.load() <= i / blocksPerMode)
                std::this_thread::yield();

            fixture.chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
            blocks.fetch_add (1);

            if (const int mode = fixture.stage->getCurrentEngineMode(); mode != lastMode)
            {
                lastMode = mode;
                ++swaps;
            }
        }

        allocations = probe.getAllocations();
        locks = probe.getLocks();
        rendering = false;
    });

    for (int edit = 0; rendering; ++edit)
    {
        fixture.set ("stretchFactor", 0.5 + (edit % 7) * 0.25);
        fixture.set ("pitchFactor", 0.75 + (edit % 5) * 0.125);
        fixture.set ("formantFactor", edit % 3 == 0 ? 1.0 : 1.25);

        // Each change names another engine than the one before ("Pro V3" first; "Pro" renders).
        if (const int changes = modeChanges.load(); blocks.load() >= changes * blocksPerMode)
        {
            fixture.setMode (modes[changes % (int) std::size (modes)]);
            modeChanges.fetch_add (1);
        }

        std::this_thread::yield();
    }

    renderer.join();
    EXPECT_GE (swaps, numBlocks / blocksPerMode - 1) << "engines were swapped in while rendering";

    if (! RealTimeProbe::isAvailable())
        GTEST_SKIP() << "no allocation counting in sanitizer builds";

    EXPECT_EQ (allocations, 0);

    // Short locks only. Per block: the chain's queue scan and the time's listener list (entered
    // twice). Per engine piece (four per block behind the limiter): the stage's lock and the
    // memory source's buffer lock.
    const int locksPerBlock = 3 + 4 * 2;
    EXPECT_LE (locks, blocks.load() * locksPerBlock);
}

