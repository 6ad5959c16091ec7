/*
 * Renders generated signals through a real pitch-correcting chain and compares the output with the
 * input, with a fresh start or with a target pitch. A memory player feeds the chain, and a rig
 * sets parameters by name, renders blocks and adds up what rendering allocates and locks. Settings
 * and the on/off switch reach the chain through the message loop, so tests pump messages after a
 * change before they rely on it. Restarts also depend on a background worker, which tests wait for
 * when the outcome must not hang on its timing.
 */
#include "SourcesTestSupport.h"

#include "audio/sources/CorvelAudioChain.h"
#include "tests/common/RealTimeProbe.h"
#include "tests/common/TestSupport.h"
#include "tests/dsp/corvel/CorvelEngineSupport.h"
#include "tests/dsp/corvel/CorvelSignals.h"

#include <cmath>

using namespace velorin::test;
using kvoxControllableLib::ForwardToFirstStrategy;

namespace
{
constexpr double rate = 44100.0;
const double a3 = 220.0;
// A3 raised by 30 cents, about 223.85 Hz: near enough to A that full correction should pull it
// down to 220 Hz.
const double a3Sharp30 = 220.0 * std::pow (2.0, 30.0 / 1200.0);

/** Plays two channels from memory; position 0 starts it again. Silence after the end. */
class TonePlayer : public juce::AudioSource
{
public:
    // Only the length of the left channel is checked while playing, so the right one must be at
    // least as long.
    TonePlayer (std::vector<float> l, std::vector<float> r) : left (std::move (l)), right (std::move (r)) {}

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    // Writes channels 0 and 1 unconditionally, so the buffer needs two channels. The position
    // keeps counting through the silence after the end, so it always tells how many samples were
    // pulled since the last rewind.
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int k = 0; k < info.numSamples; ++k, ++position)
        {
            const bool inside = position < left.size();
            info.buffer->setSample (0, info.startSample + k, inside ? left[position] : 0.0f);
            info.buffer->setSample (1, info.startSample + k, inside ? right[position] : 0.0f);
        }
    }

    std::vector<float> left, right;
    size_t position = 0;
};

/** A chain standing for an engine's loop: others loops correct, limit 4. */
struct LoopChain : CorvelAudioChain
{
    LoopChain() : CorvelAudioChain (new ForwardToFirstStrategy()) {}
    // Replaces the count of other loops by a number the test sets. From 4 on, switching on is
    // refused; -1 means the chain belongs to no engine and has no limit.
    int countOtherCorrectingLoops() override { return others; }
    int others = -1;
};

struct ChainRig
{
    // The right channel is the left at 0.7 of its level. Renders hand back channel 0 only, so
    // expectations compare with the left signal as passed in.
    explicit ChainRig (std::vector<float> left, double sampleRate = rate)
    {
        auto right = left;
        for (auto& x : right)
            x *= 0.7f;

        player = new TonePlayer (std::move (left), std::move (right));
        chain->setRootSource (player, true);
        chain->prepareToPlay (128, sampleRate);
    }

    void set (const char* name, double value)
    {
        chain->getControllable()->getParameter (name)->getValue()->setFloat (value);
    }

    juce::String text (const char* name) { return chain->getControllable()->getParameter (name)->getValue()->getString(); }

    // The switch takes effect only once its message is delivered, hence the pumping. A failed
    // ASSERT leaves just this method, and the calling test runs on.
    void enable()
    {
        set ("corvel.isEnabled", 1.0);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return chain->isCorrectionRequested(); }));
    }

    /** Renders blocks of the size; channel 0 of the whole render. Counts what the chain
        allocates and locks while rendering. */
    std::vector<float> render (int total, int blockSize)
    {
        // The counts add up over all renders of the rig, so a test checks their sum once at its
        // end.
        velorin::test::RenderCounts counts;
        auto out = velorin::test::renderInBlocks (*chain, total, blockSize, 2, &counts);
        allocations += counts.allocations;
        locks += counts.locks;
        return out;
    }

    /** The loop starts again from its beginning. */
    void restart()
    {
        // Restarting the chain does not rewind the player, so both are needed to hear the
        // beginning again. The fade-in test calls restartProcessing alone and therefore continues
        // from a later input position.
        player->position = 0;
        chain->restartProcessing();
    }

    juce::ReferenceCountedObjectPtr<LoopChain> chain { new LoopChain() };
    TonePlayer* player = nullptr;
    int allocations = 0, locks = 0;
};

std::vector<float> demonstrationTone (double seconds)
{
    return harmonicTone (a3Sharp30, rate, 20, (int) (seconds * rate));
}

// Converts a frequency ratio to cents: 1.0 gives 0, and 223.85 / 220 gives about 30.
double cents (double ratio) { return 1200.0 * std::log2 (ratio); }
} // namespace

TEST (CorvelAudioChain, SwitchedOffItIsTheUnprocessedChainAndSettingsReadAsText)
{
    const auto tone = demonstrationTone (0.1);
    ChainRig rig (tone);
    // Full correction is set but the switch stays off, so the output must equal the input sample
    // for sample.
    rig.set ("corvel.pitchCorrectFactor", 1.0);
    EXPECT_EQ (rig.render ((int) tone.size(), 100), tone);
    EXPECT_FALSE (rig.chain->isCorrecting());

    EXPECT_EQ (rig.text ("corvel.sensitivityFactor"), "50%");
    EXPECT_EQ (rig.text ("corvel.smoothingFactor"), "46ms");
    EXPECT_EQ (rig.text ("corvel.transientFactor"), "100%");
    rig.set ("corvel.rootPitch", 1.0);
    EXPECT_EQ (rig.text ("corvel.rootPitch"), "C#");
    EXPECT_EQ (formatNoteName (12), "");
    EXPECT_EQ (formatPercent (0.125), "12%") << "halves go to the even neighbour";

    juce::StringArray names;
    for (auto* parameter : rig.chain->getControllable()->getParameters())
        names.add (parameter->getName());
    const juce::StringArray expected { "crossfadeBufferSize", "corvel.sensitivityFactor", "corvel.transientFactor",
                                       "corvel.smoothingFactor", "corvel.pitchCorrectFactor", "corvel.rootPitch",
                                       "corvel.pitchOffsetInSemitones", "corvel.chroma", "corvel.isEnabled",
                                       "corvel.wasDisabledDueToInstanceLimit", "corvel.dryWetFactor", "corvel.mapPoint0" };
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (names[i], expected[i]);
    // mapPoint0 is at index 11, the last of the twelve expected names, so mapPoint11 must be at 12
    // + 10 = 22, with the other points between them.
    EXPECT_EQ (names.indexOf ("corvel.mapPoint11"), expected.size() + 10);

    std::vector<int> points;
    for (int i = 0; i < 12; ++i)
        points.push_back (rig.chain->getControllable()->getParameter ("corvel.mapPoint" + juce::String (i))->getValue()->getInt());
    // The default map keeps the major scale's positions and pulls each one outside it down a
    // semitone, for example 1 to 0, 6 to 5 and 10 to 9.
    EXPECT_EQ (points, (std::vector<int> { 0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11 }));
}

TEST (CorvelAudioChain, NoteTargetsFollowRootMapPointsAndTransposition)
{
    struct Inspectable : quelmar::CorvelUnit
    {
        // Reads the target from the unit's instance while the pin is held; the pin is released
        // only after the value was fetched.
        float target (int pitchClass)
        {
            const Pin pin (*this);
            return pin.instance->getNoteTarget (pitchClass);
        }
    } unit;
    ASSERT_TRUE (unit.reconfigure (quelmar::ProcessingUnitConfiguration (44100.0f, 128), {}));

    CorvelParameterSet settings (false);
    settings.rootPitch = 2;
    *settings.mapPoints[1] = 0;
    settings.applyTo (unit);
    // A target is the shift in semitones from the played note: its map point minus its position
    // above the root. F is 5 - 2 = 3 above D, point 3 holds 2, and 2 - 3 = -1. Transposition is
    // added on top, so D# at -1 becomes -13 below.
    EXPECT_EQ (unit.target (3), -1.0f) << "D#, position 1 above D, pulled to D";
    EXPECT_EQ (unit.target (2), 0.0f);
    EXPECT_EQ (unit.target (5), -1.0f) << "F, position 3 above D, pulled to E";

    settings.pitchOffsetInSemitones = -12;
    settings.applyTo (unit);
    EXPECT_EQ (unit.target (3), -13.0f);
}

TEST (CorvelAudioChain, CorrectsTheDemonstrationToneOntoA3WithoutAllocating)
{
    ChainRig rig (demonstrationTone (1.8));
    rig.set ("corvel.pitchCorrectFactor", 1.0);
    rig.enable();

    int allocations = 0, locks = 0;
    std::vector<float> out;
    juce::AudioBuffer<float> block (2, 128);

    for (int done = 0; done < (int) rig.player->left.size(); done += 128)
    {
        // A new probe for each block, read before the output is appended: the growing vector
        // allocates too and must not be counted.
        RealTimeProbe probe;
        rig.chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 128));
        allocations += probe.getAllocations();
        locks += probe.getLocks();
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + 128);
    }

    EXPECT_TRUE (rig.chain->isCorrecting());
    // The limits of 208 and 232 Hz enclose the uncorrected 223.85 Hz as well, so an uncorrected
    // tone would show up as about 30 cents off. Three cents are about 0.38 Hz here.
    const double measured = meanFrequency (out, rate, 26460, 44100, a3 - 12.0, a3 + 12.0);
    EXPECT_NEAR (cents (measured / a3), 0.0, 3.0) << measured;

    if (RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
        // Short locks only: the event queue's scan and the timeline's listener list, per block
        // of input the chain renders.
        EXPECT_LE (locks, (int) out.size() / 128 * 4);
    }

    auto* chroma = rig.chain->getControllable()->getParameter ("corvel.chroma")->getValueList();
    std::vector<double> levels;
    for (int k = 0; k < 12; ++k)
        levels.push_back (chroma->getValue (k)->getFloat());
    EXPECT_EQ (std::max_element (levels.begin(), levels.end()) - levels.begin(), 9) << "A shows in the display";
    EXPECT_GT (levels[9], 0.0);
}

TEST (CorvelAudioChain, DryOnlyIsTheInputAlignedAndBlockSizesDoNotMatter)
{
    const auto tone = demonstrationTone (0.4);

    {
        ChainRig rig (tone);
        rig.set ("corvel.dryWetFactor", 0.0);
        rig.set ("corvel.pitchCorrectFactor", 1.0);
        rig.enable();
        // Exact equality also means no delay is heard at the output: sample k of the render is
        // sample k of the input.
        EXPECT_EQ (rig.render ((int) tone.size(), 128), tone) << "dry, delayed exactly like the engine";
    }

    std::vector<float> reference;

    // The first size sets the reference; the others, smaller and larger than the prepared 128,
    // must match it bit for bit.
    for (int blockSize : { 128, 7, 512 })
    {
        ChainRig rig (tone);
        rig.set ("corvel.pitchCorrectFactor", 1.0);
        rig.enable();
        const auto out = rig.render ((int) tone.size(), blockSize);

        if (reference.empty())
            reference = out;
        else
            EXPECT_EQ (out, reference) << blockSize;
    }

    // Without this check a chain that never corrected would pass, since its output does not depend
    // on the block size either.
    EXPECT_NE (reference, tone) << "corrected";
}

TEST (CorvelAudioChain, RestartsPlayTheStandbyResultWhenNothingChanged)
{
    ChainRig rig (demonstrationTone (0.6));
    rig.set ("corvel.pitchCorrectFactor", 1.0);
    rig.enable();
    rig.render (128 * 20, 128);

    rig.restart();
    const auto first = rig.render (128 * 3, 128);
    EXPECT_EQ (rig.chain->getImmediateRestarts(), 1) << "no standby yet";
    // The standby result is made in the background. Without the wait the next restart could come
    // too early and count as immediate.
    rig.chain->waitForWorker();
    rig.render (128 * 10, 128);

    rig.restart();
    const auto second = rig.render (128 * 3, 128);
    EXPECT_EQ (second, first);
    EXPECT_EQ (rig.chain->getStandbyRestarts(), 1);
    EXPECT_EQ (rig.chain->getImmediateRestarts(), 1);

    // A changed setting spoils the standby result: the next restart is processed at once.
    rig.chain->waitForWorker();
    rig.set ("corvel.smoothingFactor", 20.0);
    // The restart must come after the chain has noticed the change, or it could still play the
    // result made with the old setting.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.chain->haveSettingsChanged(); }));
    rig.restart();
    rig.render (128, 128);
    EXPECT_EQ (rig.chain->getStandbyRestarts(), 1);
    EXPECT_EQ (rig.chain->getImmediateRestarts(), 2);

    if (RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (rig.allocations, 0) << "steady blocks and restarts alike";
        // Short locks only: the queue's scan and the timeline's listeners, per input rendered.
        const int blocks = 20 + 3 + 10 + 3 + 1;
        EXPECT_LE (rig.locks, blocks * 4);
    }
}

// Restarting on every block, whether the worker is done or still busy, always gives the first
// block of a fresh engine; longer blocks are corrected in pieces.
TEST (CorvelAudioChain, RestartingEveryBlockAlwaysGivesTheFreshStart)
{
    // 300 exceeds the prepared 128, so it covers blocks that have to be split.
    for (int blockSize : { 128, 300 })
    {
        ChainRig rig (demonstrationTone (0.4));
        rig.set ("corvel.pitchCorrectFactor", 1.0);
        rig.enable();
        rig.render (128 * 4, 128);

        rig.restart();
        const auto fresh = rig.render (blockSize, blockSize);

        // No wait for the worker here, so restarts meet it in whatever state it is.
        for (int block = 0; block < 30; ++block)
        {
            rig.restart();
            EXPECT_EQ (rig.render (blockSize, blockSize), fresh) << block;
        }

        if (RealTimeProbe::isAvailable())
        {
            EXPECT_EQ (rig.allocations, 0);
        }

        // One restart before the loop and 30 in it. How they divide between standby and immediate
        // depends on timing; only the sum is fixed.
        EXPECT_EQ (rig.chain->getStandbyRestarts() + rig.chain->getImmediateRestarts(), 31);
    }
}

TEST (CorvelAudioChain, InstanceLimitRefusesAndRestoresTheSwitch)
{
    ChainRig rig (demonstrationTone (0.05));
    auto& chain = *rig.chain;
    auto* enabled = chain.getEnabledParameter();
    auto* refused = chain.getControllable()->getParameter ("corvel.wasDisabledDueToInstanceLimit");

    // Four other loops correct: a fifth may not.
    chain.others = 4;
    enabled->getValue()->setBool (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return refused->getValue()->getBool(); }));
    EXPECT_FALSE (enabled->getValue()->getBool());
    EXPECT_FALSE (chain.isCorrectionRequested());

    // Any notification of "off" while the limit is still reached clears the flag.
    enabled->informListeners (0, false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! refused->getValue()->getBool(); }));
    EXPECT_FALSE (enabled->getValue()->getBool());

    // Refused again; once fewer others correct, a notification of "off" switches it back on.
    enabled->getValue()->setBool (true);
    // The flag was cleared above, so the refusal has to be repeated: the set flag is what makes
    // the coming "off" restore the switch.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return refused->getValue()->getBool(); }));
    chain.others = 3;
    enabled->informListeners (0, false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return enabled->getValue()->getBool(); }));
    EXPECT_FALSE (refused->getValue()->getBool());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return chain.isCorrectionRequested(); }));

    // With the flag clear, "off" is an ordinary switch-off and stays off, although only three
    // others correct.
    enabled->getValue()->setBool (false);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! chain.isCorrectionRequested(); }));

    // A chain that is no engine's loop knows no limit.
    chain.others = -1;
    enabled->getValue()->setBool (true);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return chain.isCorrectionRequested(); }));
    EXPECT_FALSE (refused->getValue()->getBool());
}

TEST (CorvelAudioChain, BelowTheEnginesLowestRateItPlaysUncorrected)
{
    std::vector<float> tone (4000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = (float) std::sin (0.1 * (double) i);

    ChainRig rig (tone, 8000.0);
    rig.set ("corvel.pitchCorrectFactor", 1.0);
    rig.enable();
    // enable() has already seen the correction requested; at 8000 Hz the request stands but
    // nothing is corrected.
    EXPECT_EQ (rig.render ((int) tone.size(), 128), tone);
    EXPECT_FALSE (rig.chain->isCorrecting());
}

// A start right after a release, before a block was rendered: the released note plays on and the
// restart fades in beside it over the block; from the next block on only the restart plays.
TEST (CorvelAudioChain, RestartBesideTheReleasedNoteFadesIn)
{
    // Each sample holds its own index, so an output value tells which input position it came from.
    // Floats hold these whole numbers exactly.
    std::vector<float> ramp (60000);
    for (size_t j = 0; j < ramp.size(); ++j)
        ramp[j] = (float) j;

    ChainRig rig (ramp);
    rig.set ("corvel.dryWetFactor", 0.0);
    rig.enable();
    const auto before = rig.render (128 * 3, 128);
    ASSERT_EQ (before[383], 383.0f);

    quelmar::CorvelUnit probe;
    probe.reconfigure (quelmar::ProcessingUnitConfiguration ((float) rate, 128), {});
    // A fresh unit with the chain's rate and block size tells how much input a restart takes for
    // its first 128 samples.
    const auto freshNeed = (size_t) probe.getRequiredInputSamples (128);

    rig.chain->markReleased();
    rig.chain->restartProcessing();
    const auto block = rig.render (128, 128);
    // The player was not rewound, so the restart begins where reading had got to. That is the
    // position after the render less what the restart took, so it can only be worked out now.
    const float restartStart = (float) (rig.player->position - freshNeed);

    for (int k = 0; k < 128; ++k)
    {
        // The released note goes on after the 384 samples already rendered, at full level, while
        // the restart rises by k / 128. At k = 0 only 384 is heard; at k = 64 it is 448 plus half
        // of the restart's sample.
        const float released = 384.0f + (float) k;
        const float restart = restartStart + (float) k;
        // Sums near 8000: a few float steps of rounding.
        ASSERT_NEAR (block[(size_t) k], released + (float) k / 128.0f * restart, 0.02f) << k;
    }

    const auto next = rig.render (128, 128);
    for (int k = 0; k < 128; ++k)
        ASSERT_EQ (next[(size_t) k], restartStart + 128.0f + (float) k) << k;

    // A block was rendered since the release: the next start is a plain restart.
    rig.chain->markReleased();
    // This block uses up the release, so the restart after it has no note to fade in beside.
    rig.render (128, 128);
    rig.chain->restartProcessing();
    const auto plain = rig.render (128, 128);
    const float plainStart = (float) (rig.player->position - freshNeed);
    // The first sample is already the restart at full level; in a fade-in it would be the released
    // note alone.
    EXPECT_EQ (plain[0], plainStart);
}
