#include "LoopTestSupport.h"
#include "EngineTestSupport.h"
#include "SamplePrepTestSupport.h"

#include "audio/engine/LoopParameterSupport.h"
#include "audio/engine/SampleCacheFiles.h"
#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoop.h"
#include "audio/engine/VelorinLoopPreRender.h"
#include "audio/engine/VelorinMasterChain.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "settings/VelorinSettings.h"
#include "tests/common/SignalMeasures.h"

#include <atomic>
#include <thread>

using namespace velorin::test;

namespace
{
kvoxControllableAPI::Parameter* param (VelorinLoop& loop, const juce::String& name)
{
    auto* p = loop.getControllable()->getParameter (name);
    EXPECT_NE (p, nullptr) << name;
    return p;
}

/** A prepared ramp: channel 0 holds 1000 + i at frame i, its reversed twin the same back to front.
    An unprocessed sample's key: never written to the disk cache. */
PreparedSample::Ptr makeRampSample (int length, const juce::String& name, SamplePoolManager* pool)
{
    return new PreparedSample (makeSampleKey (name, {}), pool, makeRampBuffer (2, length), makeReversedRampBuffer (2, length));
}

/** Hard switches, unit gain, no attack: output values are read positions (plus 1000). */
void makeTransparent (VelorinLoop& loop)
{
    param (loop, "crossfadeBufferSize")->getValue()->setInt (0);
    param (loop, "gainRamp")->getValue()->setInt (0);
    param (loop, "gain.xyMode")->getValue()->setFloat (1.0);
    param (loop, "envelopeAttack")->getValue()->setInt (0);
    loop.prepareToPlay (512, 44100.0);
}

/** What the trigger envelope does on a start: playing, at the loop begin. */
void start (VelorinLoop& loop)
{
    loop.getPlayingParameter()->getValue()->setBool (true);
    loop.getTriggerParameter()->getValue()->setBool (true);
    loop.getEndOfLoopEvent()->fire();
}

/** Two seconds of a 220 Hz tone for the pitch correction to follow. */
void giveLoopSampleForCorrection (VelorinLoop& loop)
{
    constexpr int length = 88200;
    auto* buffer = new juce::AudioBuffer<float> (2, length);

    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            buffer->setSample (c, i, 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / 44100.0));

    loop.getSampleSource()->setBuffer (buffer, true);
}

double stretchOf (VelorinLoop& loop)
{
    return loop.getSampleSource()->getPreRenderChain()->getStretchFactorParameter()->getValue()->getFloat();
}

/** An engine at 120 bpm (master and output); its sixth loop at unit gain. */
VelorinLoop& makeEngineAt120Bpm (VelorinEnginePtr& engine)
{
    engine = new VelorinEngine (nullptr, true);
    auto* chain = engine->getMasterChain();
    chain->getMasterBpmParameter()->getValue()->setFloat (120.0);
    chain->getOutputBpmParameter()->getValue()->setFloat (120.0);
    auto& loop = *engine->getLoops()[5];
    param (loop, "gain.xyMode")->getValue()->setFloat (1.0);
    return loop;
}

class LoopSampleSource : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (engine != nullptr)
            for (auto* loop : engine->getLoops())
                loop->getSampleSource()->jobFinished (nullptr, 0);

        engine = nullptr;
    }

    VelorinLoop& firstLoop()
    {
        engine = std::make_unique<VelorinEngine> (nullptr, true);
        return *engine->getLoops().getFirst();
    }

    std::unique_ptr<VelorinEngine> engine;
};
} // namespace

TEST_F (LoopSampleSource, EachLoopPlaysItsSampleSourceUnderTheEnginesTempos)
{
    auto& loop = firstLoop();
    auto* source = loop.getSampleSource();
    ASSERT_NE (source, nullptr);
    EXPECT_EQ (source, loop.getMemorySource());
    EXPECT_EQ (source->getSampleManager(), engine->getSampleManager());
    EXPECT_EQ (source->getMasterTempoParameter().get(), engine->getMasterBpmParameter());
    EXPECT_EQ (loop.getSampleFileNameParameter(), source->getFileNameParameter().get());

    // The stretch follows the master chain's tempo.
    source->getSourceBpmParameter()->getValue()->setFloat (120.0);
    engine->getMasterBpmParameter()->getValue()->setFloat (100.0);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return stretchOf (loop) == 1.2; }));

    // A new output tempo (without real-time stretching the master tempo follows it).
    engine->getMasterBpmParameter()->getValue()->setFloat (150.0);
    engine->getOutputBpmParameter()->getValue()->setFloat (150.0);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return stretchOf (loop) == 0.8; }));
}

TEST_F (LoopSampleSource, APlayingLoopSwapsItsSampleAtItsNextSnapPoint)
{
    auto& loop = firstLoop();
    makeTransparent (loop);
    auto* source = loop.getSampleSource();
    auto* pool = engine->getSampleManager();

    source->jobFinished (makeRampSample (4000, "first", pool), 0); // idle: in place at once
    ASSERT_EQ (loop.getSampleLength(), 4000);
    param (loop, "loopSnapMode")->getValue()->setInt (4);
    start (loop);

    auto out = renderSamples (loop, 800, 100);
    source->jobFinished (makeRampSample (8000, "second", pool), 0);
    EXPECT_EQ (loop.getSampleLength(), 4000) << "waits for the grid";

    const auto rest = renderSamples (loop, 800, 100);
    out.insert (out.end(), rest.begin(), rest.end());
    EXPECT_EQ (loop.getSampleLength(), 8000);

    // The swap lands at the snap point 0.25: frame 1000 of 4000 goes on as frame 2000 of 8000.
    EXPECT_EQ (out[999], 1999.0f);
    EXPECT_EQ (out[1000], 3000.0f);
    EXPECT_EQ (out[1599], 3599.0f);

    for (size_t k = 1; k < out.size(); ++k)
    {
        if (k != 1000)
        {
            EXPECT_EQ (out[k] - out[k - 1], 1.0f) << k;
        }
    }
}

// A range from inside the sample to its end wraps early, through the lead-in of its begin, and
// never reaches the sample's end: a sample that arrives in the range's last quarter still swaps
// in at the wrap, and goes on from the begin's lead-in.
TEST_F (LoopSampleSource, ARangeToTheSampleEndSwapsItsSampleAtTheWrap)
{
    auto& loop = firstLoop();
    makeTransparent (loop);
    auto* source = loop.getSampleSource();
    auto* pool = engine->getSampleManager();
    param (loop, "loopSnapMode")->getValue()->setInt (4);

    // Without a crossfade the range wraps at the sample's end; with one, that many frames early.
    for (const int crossfade : { 0, 128 })
    {
        SCOPED_TRACE (crossfade);
        param (loop, "crossfadeBufferSize")->getValue()->setInt (crossfade);
        source->jobFinished (makeRampSample (4000, "first", pool), 0);
        param (loop, "beginLoopFraction")->getValue()->setFloat (0.25);
        param (loop, "endLoopFraction")->getValue()->setFloat (0.0);
        start (loop);

        // Frames 1000 to 3199: past the last grid point inside the range (0.75).
        renderSamples (loop, 2200, 100);
        source->jobFinished (makeRampSample (8000, "second", pool), 0);
        EXPECT_EQ (loop.getSampleLength(), 4000) << "waits for the grid";

        // The range's last 800 frames (less the lead-in), then the new sample from the begin's
        // lead-in: frame 2000 - crossfade of 8000.
        const auto out = renderSamples (loop, 800 - crossfade + 400, 100);
        EXPECT_EQ (loop.getSampleLength(), 8000);
        EXPECT_EQ (out.back(), 1000.0f + 2000.0f - (float) crossfade + 400.0f - 1.0f);

        loop.getPlayingParameter()->getValue()->setBool (false);
        loop.getTriggerParameter()->getValue()->setBool (false);
    }
}

TEST_F (LoopSampleSource, AGivenBufferReplacesThePreparedSampleAndNeverFreesIt)
{
    auto& loop = firstLoop();
    auto* source = loop.getSampleSource();
    auto* pool = engine->getSampleManager();
    auto prepared = makeRampSample (4000, "prepared", pool);
    source->jobFinished (prepared, 0);
    ASSERT_EQ (source->getCurrentSample(), prepared);

    // The given buffer plays; the prepared sample is let go of (on the preparation thread).
    source->setBuffer (makeRamp (100), true);
    EXPECT_EQ (source->getCurrentSample(), nullptr);
    EXPECT_EQ (loop.getSampleLength(), 100);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return prepared->getReferenceCount() == 1; }));

    // A delivery plays over the given buffer; handing nothing then deletes only that buffer.
    source->jobFinished (prepared, 0);
    EXPECT_EQ (loop.getSampleLength(), 4000);
    source->setBuffer (nullptr, true);
    EXPECT_EQ (prepared->getForwardBuffer().getSample (0, 3999), 4999.0f);
    EXPECT_EQ (loop.getSampleLength(), 0);
}

TEST_F (LoopSampleSource, ReversedSlicesAreHeardReversed)
{
    auto& loop = firstLoop();
    makeTransparent (loop);
    loop.getSampleSource()->jobFinished (makeRampSample (4000, "ramp", engine->getSampleManager()), 0);

    auto& reverse = *loop.getReverseSliceSequencer();
    reverse.getSnapModeParameter()->getValue()->setInt (4);
    auto* slices = reverse.getSlicesParameter()->getValueList();
    ASSERT_EQ (slices->size(), 4);
    slices->getValue (1)->setBool (true);

    struct Case
    {
        bool globalReverse;
        float at500, at1500, at2500;
    };

    // Forward frame j reads 1000 + j, reversed frame j 1000 + 3999 − j.
    for (const auto& c : { Case { false, 1500.0f, 2499.0f, 3500.0f }, Case { true, 4499.0f, 3500.0f, 2499.0f } })
    {
        param (loop, "globalReverse")->getValue()->setBool (c.globalReverse);
        start (loop);
        const auto out = renderSamples (loop, 4000, 128);
        EXPECT_EQ (out[500], c.at500) << c.globalReverse;
        EXPECT_EQ (out[1500], c.at1500) << c.globalReverse;
        EXPECT_EQ (out[2500], c.at2500) << c.globalReverse;
    }
}

TEST (LoopTimeStretchType, TheMenusFollowTheOfflineStretchModeAndPitchSpeed)
{
    VelorinLoopPtr loop (new VelorinLoop (nullptr, 1024));
    auto* mode = param (*loop, "ductaraProcMode");
    auto* type = param (*loop, "timeStretchType");
    auto* source = loop->getSampleSource();
    EXPECT_EQ (mode, source->getPreRenderChain()->getDuctaraSource()->getParameter ("ductaraProcMode"));

    // The stretch modes with "Pitch Speed" third; both start at the mode's default.
    auto* modes = mode->getChoices();
    auto* types = type->getChoices();
    ASSERT_EQ (types->size(), modes->size() + 1);
    EXPECT_EQ (types->getValue (2)->getString(), TimeStretchTypeListener::pitchSpeedText);
    EXPECT_EQ (type->getValue()->getString(), mode->getDefaultValue()->getString());
    EXPECT_EQ (mode->getValue()->getString(), mode->getDefaultValue()->getString());

    // Another offline mode asks for a new render and shows in the type menu.
    source->getPreRenderChain()->getAdjustingParameter()->getValue()->setBool (false);
    mode->getValue()->setString ("Efficient");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return type->getValue()->getString() == "Efficient"; }));
    EXPECT_TRUE (source->getPreRenderChain()->getAdjustingParameter()->getValue()->getBool());
}

TEST (LoopTimeStretchType, PitchSpeedPlaysTheSampleAtTheMasterTempoByResampling)
{
    VelorinLoopPtr loop (new VelorinLoop (nullptr, 1024));
    makeTransparent (*loop);
    auto* source = loop->getSampleSource();
    auto* ratio = param (*loop, "resamplingRatio");
    source->getMasterTempoParameter()->getValue()->setFloat (90.0);
    source->getSourceBpmParameter()->getValue()->setFloat (120.0);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (stretchOf (*loop) - 120.0 / 90.0) < 1e-12; }));
    EXPECT_DOUBLE_EQ (ratio->getValue()->getFloat(), 1.0);

    param (*loop, "timeStretchType")->getValue()->setString (TimeStretchTypeListener::pitchSpeedText);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return param (*loop, "resamplingMode")->getValue()->getInt() == 3; }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return stretchOf (*loop) == 1.0 && ratio->getValue()->getFloat() == 0.75; }));

    // On the output: a 120 bpm ramp under master 90 advances 0.75 frames per sample.
    source->setBuffer (makeRamp (90000), true);
    start (*loop);
    const auto out = renderSamples (*loop, 1000, 100);
    EXPECT_NEAR (out[900] - out[100], 600.0, 1.0);

    // Beats of the master tempo: 88200 frames at 90 bpm are 3 beats of the sample, 4 as heard.
    source->setNextReadPosition (88200);
    EXPECT_DOUBLE_EQ (loop->getPlayPositionInBeats(), 4.0);
    source->setBuffer (nullptr, true);

    // The offline bounce's copy follows its own tempo.
    kvoxControllableHandle::FloatParamDefHandle bounceTempo ("masterBpm");
    bounceTempo.value.set (60.0);
    loop->setMasterTempoParameter (bounceTempo.def);
    EXPECT_EQ (loop->getEngine(), nullptr);
    EXPECT_EQ (source->getMasterTempoParameter().get(), bounceTempo.def);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ratio->getValue()->getFloat() == 0.5; }));

    // Leaving Pitch-Speed returns both menus and the stretch.
    param (*loop, "timeStretchType")->getValue()->setString ("Pro");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return param (*loop, "resamplingMode")->getValue()->getInt() != 3; }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return stretchOf (*loop) == 2.0 && ratio->getValue()->getFloat() == 1.0; }));
}

namespace
{
using LoopPitchCorrection = LoopSampleSource;

bool correctionOn (VelorinLoop& loop)
{
    return loop.getEnabledParameter()->getValue()->getBool();
}

void switchCorrection (VelorinLoop& loop, bool on)
{
    loop.getEnabledParameter()->getValue()->setBool (on);
}
} // namespace

TEST_F (LoopPitchCorrection, TheEngineLimitsHowManyLoopsCorrect)
{
    auto& first = firstLoop();
    auto* settings = VelorinSettings::getInstance();
    const int limitBefore = settings->maxCorvelInstanceCount.get();
    settings->maxCorvelInstanceCount.set (4);
    const auto& loops = engine->getLoops();

    for (int i = 0; i < 4; ++i)
    {
        switchCorrection (*loops[i], true);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return loops[i]->isCorrectionRequested(); })) << i;
    }

    EXPECT_EQ (first.countOtherCorrectingLoops(), 3);

    // A fifth is refused and says why.
    auto* refused = loops[4]->getControllable()->getParameter ("corvel.wasDisabledDueToInstanceLimit");
    switchCorrection (*loops[4], true);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return refused->getValue()->getBool(); }));
    EXPECT_FALSE (correctionOn (*loops[4]));

    // A higher limit lets it in.
    settings->maxCorvelInstanceCount.set (6);
    switchCorrection (*loops[4], true);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return loops[4]->isCorrectionRequested(); }));
    EXPECT_FALSE (refused->getValue()->getBool());

    for (int i = 0; i < 5; ++i)
        switchCorrection (*loops[i], false);

    pumpMessagesFor (50);
    settings->maxCorvelInstanceCount.set (limitBefore);

    // A loop of no engine knows no limit.
    VelorinLoopPtr alone (new VelorinLoop (nullptr, 1024));
    EXPECT_EQ (alone->countOtherCorrectingLoops(), -1);
}

TEST_F (LoopPitchCorrection, EveryStartRestartsCorrection)
{
    auto& loop = firstLoop();
    auto* chain = engine->getMasterChain();
    giveLoopSampleForCorrection (loop);
    switchCorrection (loop, true);
    chain->prepareToPlay (128, 44100.0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return loop.isCorrectionRequested(); }));

    juce::AudioBuffer<float> block (2, 128);
    auto render = [&] (int blocks) {
        for (int b = 0; b < blocks; ++b)
            chain->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
    };

    render (4);
    EXPECT_EQ (loop.getImmediateRestarts() + loop.getStandbyRestarts(), 0);

    struct Step
    {
        bool state;
        int restarts;
    };

    // Starts restart the correction; releases let it ring out without one. (An idle loop is not
    // rendered: its first start finds the units just switched on, fresh, with nothing to restart.)
    for (const auto& step : { Step { true, 0 }, Step { false, 0 }, Step { true, 1 }, Step { false, 1 }, Step { true, 2 } })
    {
        engine->setLoopTrigger (0, step.state, 1.0f);
        render (8);
        loop.waitForWorker();
        EXPECT_EQ (loop.getImmediateRestarts() + loop.getStandbyRestarts(), step.restarts) << step.state;
    }

    EXPECT_TRUE (loop.isCorrecting());
    engine->setLoopTrigger (0, false, 1.0f);
    render (8);
    chain->releaseResources();
    switchCorrection (loop, false);
    pumpMessagesFor (50);
    loop.getSampleSource()->setBuffer (nullptr, true);
}

// A WAV loop goes the whole way: its file name to the sample preparation, the prepared sample to
// the loop, starts and releases from another thread through the mailbox, the sound out of the
// master chain. The requests arrive between two blocks (the requesting thread and the rendering
// thread take turns), so the output shows where each one took effect.
TEST (LoopEndToEnd, AWavLoopTriggeredFromAnotherThreadStartsReleasesAndKeepsItsPitchAndLevel)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velorin-loop-end-to-end", {});
    velorin::test::useFreshRenderCache (folder);

    // Four beats at 120 bpm of a 441 Hz sine (100 samples a cycle, so the loop wraps in phase).
    constexpr int length = 88200;
    const auto sine = velorin::test::makeSine (length, 0.01, 0.5);
    const auto file = folder.getChildFile ("Loop_120_Pad.wav");
    ASSERT_TRUE (writeWavFile (file, { sine, sine }, 44100.0));

    VelorinEnginePtr engine;
    auto& loop = makeEngineAt120Bpm (engine);
    auto* chain = engine->getMasterChain();
    param (loop, "fileName")->getValue()->setString (file.getFullPathName());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return loop.getSampleLength() == length; }, 30000));

    constexpr int blockSize = 128, startBlock = 10, releaseBlock = 60, blocks = 80;
    chain->prepareToPlay (blockSize, 44100.0);
    juce::AudioBuffer<float> block (2, blockSize);
    std::vector<float> out;

    std::atomic<int> rendered { 0 }, requested { 0 };
    std::thread keys ([&] {
        for (const auto& [at, state] : { std::pair { startBlock, true }, std::pair { releaseBlock, false } })
        {
            while (rendered.load() < at)
                std::this_thread::yield();

            loop.requestTrigger (state, 1.0f);
            ++requested;
        }
    });

    for (int b = 0; b < blocks; ++b)
    {
        const int due = (b >= startBlock ? 1 : 0) + (b >= releaseBlock ? 1 : 0);

        while (requested.load() < due)
            std::this_thread::yield();

        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        rendered = b + 1;
    }

    keys.join();
    const size_t start = startBlock * blockSize, release = releaseBlock * blockSize;

    // Silent until the start's block; sound from its first samples on (the resampler's history
    // holds the very first one back).
    for (size_t i = 0; i < start; ++i)
        ASSERT_EQ (out[i], 0.0f) << i;

    EXPECT_NE (out[start + 2], 0.0f);

    // Between the attack and the release: the file's pitch and level.
    const auto fit = velorin::test::fitSine (out, start + 256, 4096, 0.01);
    EXPECT_NEAR (fit.amplitude, 0.5, 0.005);
    EXPECT_GT (fit.snrDb, 60.0);
    EXPECT_NEAR (velorin::test::zeroCrossingFrequency (out, start + 256, 4096), 0.01, 0.01 * 1.0e-4);

    // The release fades linearly over 220 samples, then the loop is silent and stopped. The sine
    // repeats every 100 samples, so each faded sample over the same phase before the release is
    // the gain of the fade there (the one-sample lag of the resampler allowed for).
    for (size_t k = 0; k < 200; ++k)
    {
        const float full = out[release - 100 + k % 100];

        if (std::abs (full) > 0.2f)
        {
            EXPECT_NEAR (out[release + k] / full, 1.0f - (float) k / 220.0f, 0.01f) << k;
        }
    }

    for (size_t i = release + 222; i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.0f) << i;

    EXPECT_FALSE (loop.isPlaying());
    EXPECT_FALSE (loop.isTriggerOn());

    chain->releaseResources();
    engine = nullptr;
    folder.deleteRecursively();
}

TEST (LoopPreRenderSlices, PitchAndFormantSlicesAreLoopSettingsThatAskForANewRender)
{
    VelorinLoopPtr loop (new VelorinLoop (nullptr, 1024));
    auto* adjusting = loop->getSampleSource()->getPreRenderChain()->getAdjustingParameter()->getValue();

    for (const juce::String name : { "pitchSemitones", "formantFactor" })
    {
        adjusting->setBool (false);
        param (*loop, name + ".snapMode")->getValue()->setInt (4);
        EXPECT_TRUE (adjusting->getBool()) << name;

        adjusting->setBool (false);
        auto* slices = param (*loop, name + ".slices")->getValueList();
        ASSERT_NE (slices, nullptr);
        ASSERT_EQ (slices->size(), 4);
        slices->getValue (1)->setFloat (name == "pitchSemitones" ? 3.0 : 1.5);
        EXPECT_TRUE (adjusting->getBool()) << name;
    }
}

// A drum loop at another tempo, as it is heard: 8 equal clicks of a 100 bpm loop rendered for
// 120 bpm and played twice round through the master chain come out within 1 dB of each other,
// the one at the wrap (the render's start, taken over from what follows its end) and the
// first after the start included. In the modes whose stretch keeps equal clicks equal
// ("Efficient", a plain phase vocoder, changes its clicks' levels by 4 to 8 dB in the render
// itself; "Pro V3" and "Efficient V3" did by up to 9 dB, peaking at 1.41, before they played
// each attack from the input).
TEST (LoopEndToEnd, EqualClicksRenderedToAnotherTempoComeOutEqual)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velorin-loop-clicks", {});
    velorin::test::useFreshRenderCache (folder);
    const ScopedRealtimeStretching offline (false);

    constexpr int framesPerBeat = 26460, beats = 8; // 100 bpm at 44.1 kHz
    const auto clicks = makeBeatClicks (framesPerBeat, beats);

    const auto file = folder.getChildFile ("Loop_100_Clicks.wav");
    ASSERT_TRUE (writeWavFile (file, { clicks, clicks }, 44100.0));

    for (const char* mode : { "Pro", "Transient", "Pro V3", "Efficient V3" })
    {
        SCOPED_TRACE (mode);
        VelorinEnginePtr engine;
        auto& loop = makeEngineAt120Bpm (engine);
        auto* chain = engine->getMasterChain();
        param (loop, "envelopeAttack")->getValue()->setInt (0);
        param (loop, "ductaraProcMode")->getValue()->setString (mode);
        param (loop, "fileName")->getValue()->setString (file.getFullPathName());
        constexpr int renderedLength = framesPerBeat * beats * 5 / 6;
        ASSERT_TRUE (pumpMessagesUntil ([&] { return loop.getSampleLength() == renderedLength; }, 60000));

        constexpr int blockSize = 512;
        chain->prepareToPlay (blockSize, 44100.0);
        loop.requestTrigger (true, 1.0f);
        juce::AudioBuffer<float> block (2, blockSize);
        std::vector<float> out;

        while ((int) out.size() < 2 * renderedLength)
        {
            chain->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        }

        std::vector<float> peaks;

        for (const int at : findClickPeaks (out, framesPerBeat * 5.0 / 6.0, 2 * beats))
            peaks.push_back (std::abs (out[(size_t) at]));

        // The start's first click too: the stretch puts the loop's first beat 11 samples before
        // the end of its render, across the wrap, and a start from the begin must still hear it
        // whole.
        const auto [low, high] = std::minmax_element (peaks.begin(), peaks.end());
        ASSERT_GT (*low, 0.0f);
        EXPECT_LT (juce::Decibels::gainToDecibels (*high / *low), 1.0) << "peaks " << ::testing::PrintToString (peaks);

        chain->releaseResources();
        engine = nullptr;
    }

    folder.deleteRecursively();
}
