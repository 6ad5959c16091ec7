#include "audio/engine/LoopBounce.h"
#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/VelorinPrelistenChain.h"
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "library/frontend/ProgressTask.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "tests/audio/engine/EngineTestSupport.h"
#include "tests/audio/engine/SamplePrepTestSupport.h"
#include "tests/common/SignalMeasures.h"
#include "tests/common/TestSupport.h"
#include "tests/library/model/LibraryFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using velorin::test::pumpMessagesUntil;

namespace
{
constexpr double sineHz = 441.0;

struct WavFacts
{
    int frames = 0, bits = 0;
    double rate = 0.0;
    std::vector<float> left;
};

WavFacts readWav (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    WavFacts facts { (int) reader->lengthInSamples, (int) reader->bitsPerSample, reader->sampleRate, {} };
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, facts.frames);
    reader->read (&buffer, 0, facts.frames, 0, true, true);
    facts.left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + facts.frames);
    return facts;
}

double centsOff (const std::vector<float>& signal, double rate)
{
    const auto first = signal.size() / 4, count = signal.size() / 2;
    return 1200.0 * std::log2 (velorin::test::zeroCrossingFrequency (signal, first, count) * rate / sineHz);
}

/** An engine with a fresh export folder and a render cache of the test's own. */
class LoopBounce : public ::testing::Test
{
protected:
    LoopBounce()
    {
        folder.getFile().createDirectory();
        auto* settings = VelorinSettings::getInstance();
        settings->renderCacheDirectoryName.set (folder.getFile().getChildFile ("cache").getFullPathName());
        velorin::test::pumpMessagesFor (50);
    }

    ~LoopBounce() override
    {
        engine = nullptr;
        velorin::test::pumpMessagesFor (50); // copies released off the message thread
        folder.getFile().deleteRecursively();
    }

    /** Writes a two-beat 441 Hz sine at 120 bpm (one second at 44.1 kHz) at the path. */
    juce::File writeSineLoop (const juce::String& name, int bits = 16)
    {
        const auto file = folder.getFile().getChildFile (name);
        const auto sine = velorin::test::makeSine (44100, sineHz / 44100.0, 0.5);
        auto stream = file.createOutputStream();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.release(), 44100.0, 2, bits, {}, 0));
        const float* channels[] = { sine.data(), sine.data() };
        EXPECT_TRUE (writer->writeFromFloatArrays (channels, 2, (int) sine.size()));
        return file;
    }

    /** Sets the engine's tempos (real-time stretching keeps them apart) and gives loop 0 the sample
        prepared at the master tempo. */
    VelorinLoop& prepareLoop (const juce::String& address, double master, double output, int expectedLength)
    {
        engine->getMasterBpmParameter()->getValue()->setFloat (master);
        engine->getOutputBpmParameter()->getValue()->setFloat (output);

        auto& loop = *engine->getLoops().getFirst();
        auto* source = dynamic_cast<VelorinSampleAudioSource*> (loop.getMemorySource());
        EXPECT_NE (source, nullptr);
        source->getMasterTempoParameter()->getValue()->setFloat (master);
        loop.getControllable()->getParameter ("fileName")->getValue()->setString (address);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return loop.getSampleLength() == expectedLength; }, 30000));
        return loop;
    }

    juce::TemporaryFile folder;
    juce::File exports = folder.getFile().getChildFile ("exports");
    velorin::test::ScopedRealtimeStretching stretching { true };
    VelorinEnginePtr engine { new VelorinEngine (nullptr, true) };
};
} // namespace

TEST (BounceNames, NamesComeFromTheSampleNameAndTheOutputTempo)
{
    const struct { const char* address; double tempo; const char* name; } cases[] = {
        { "velorin:Bank/Loops/Funky Beat 01.wav", 120.0, "Funky Beat 01-mod@120bpm" },
        { "velorin:Bank/Loops/Funky Beat 01.wav", 97.5, "Funky Beat 01-mod@97.5bpm" },
        { "velorin:Bank/Loops/Funky Beat 01.wav", 400.0 / 3.0, "Funky Beat 01-mod@133.333bpm" },
        { "/home/user/Take.2.wav", 90.0, "Take.2-mod@90bpm" },
        { "NoExtension", 100.0, "NoExtension-mod@100bpm" },
        { "velorin:Bank/What?: a \"take\".wav", 100.0, "What a take-mod@100bpm" },
        { "velorin:Bank/..", 100.0, "Loop-mod@100bpm" },
        { "velorin:Bank/", 100.0, "Loop-mod@100bpm" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (makeBounceFileName (c.address, c.tempo), c.name) << c.address;

    for (auto unusable : { "", ".", "..", "...", " . ", "/", "\\" })
        EXPECT_EQ (makeSafeChildFileName (unusable, "Sample"), "Sample") << '"' << unusable << '"';
}

TEST (BounceLength, RangeRatioAndDeviceRateScaleThePreparedLength)
{
    const struct { double begin, end; int mode; double ratio, rate; juce::int64 frames; } cases[] = {
        { 0.0, 1.0, 1, 1.0, 44100.0, 88200 },
        { 0.75, 0.25, 1, 1.0, 44100.0, 44100 }, // wraps: half the sample
        { 0.5, 0.5, 1, 1.0, 44100.0, 88200 },   // an empty range is the whole sample
        { 0.0, 1.0, 0, 2.0, 44100.0, 44100 },   // Vari-Speed
        { 0.0, 1.0, 3, 2.0, 44100.0, 44100 },   // Pitch-Speed
        { 0.0, 1.0, 1, 2.0, 44100.0, 88200 },   // Sliced: the ratio leaves the length
        { 0.0, 1.0, 2, 2.0, 44100.0, 88200 },   // Looped
        { 0.0, 0.5, 1, 1.0, 48000.0, 48000 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (computeBounceLength (88200, c.begin, c.end, c.mode, c.ratio, c.rate), c.frames)
            << c.begin << " " << c.end << " mode " << c.mode;

    // Halves round to the even neighbour.
    EXPECT_EQ (computeBounceLength (1, 0.0, 0.5, 1, 1.0, 44100.0), 0);
    EXPECT_EQ (computeBounceLength (3, 0.0, 0.5, 1, 1.0, 44100.0), 2);
    EXPECT_EQ (computeBounceLength (0, 0.0, 1.0, 1, 1.0, 44100.0), 0);
}

TEST_F (LoopBounce, TheFileHoldsTheLoopAsTheEnginePlaysIt)
{
    const auto file = writeSineLoop ("Loop_120_Sine.wav");
    auto& loop = prepareLoop (file.getFullPathName(), 120.0, 120.0, 44100);

    const auto path = engine->renderLoopToFile (loop, exports);
    ASSERT_EQ (path, exports.getChildFile ("Loop_120_Sine-mod@120bpm.wav").getFullPathName());
    EXPECT_EQ (engine->takePendingDragFile(), path);
    EXPECT_EQ (engine->takePendingDragFile(), "");

    const auto bounced = readWav (path);
    EXPECT_EQ (bounced.frames, 44100) << "once through the whole sample";
    EXPECT_EQ (bounced.rate, 44100.0);
    EXPECT_EQ (bounced.bits, 16) << "a user file";

    // The engine's own loop, played the same way, for comparison.
    juce::AudioBuffer<float> played (2, 44100);
    played.clear();
    loop.prepareToPlay (512, 44100.0);
    loop.getTriggerParameter()->getValue()->setBool (true);
    for (int start = 0; start < played.getNumSamples(); start += 512)
        loop.getNextAudioBlock (juce::AudioSourceChannelInfo (&played, start, juce::jmin (512, played.getNumSamples() - start)));
    loop.getTriggerParameter()->getValue()->setBool (false);
    const std::vector<float> reference (played.getReadPointer (0), played.getReadPointer (0) + played.getNumSamples());

    // The file is the loop's sound: same level (16-bit quantisation aside) and pitch.
    const double cycles = sineHz / 44100.0;
    const auto fileFit = velorin::test::fitSine (bounced.left, 4410, 35280, cycles);
    const auto loopFit = velorin::test::fitSine (reference, 4410, 35280, cycles);
    EXPECT_GT (loopFit.amplitude, 0.2) << "the loop sounds";
    EXPECT_NEAR (juce::Decibels::gainToDecibels (fileFit.amplitude / loopFit.amplitude), 0.0, 0.05);
    EXPECT_NEAR (centsOff (bounced.left, 44100.0), 0.0, 1.0);

    // A second bounce gets the next free name.
    EXPECT_EQ (engine->renderLoopToFile (loop, exports), exports.getChildFile ("Loop_120_Sine-mod@120bpm2.wav").getFullPathName());
    EXPECT_EQ (exports.findChildFiles (juce::File::findFiles, false).size(), 2) << "no temporary files left";
}

TEST_F (LoopBounce, AtAnotherOutputTempoTheFileIsPreparedAtItAndWrittenAtTheDeviceRate)
{
    // Played at master 100 the two beats last 1.2 s; the output tempo 120 gives back 1 s.
    const auto file = writeSineLoop ("Loop_120_Sine.wav");
    auto& loop = prepareLoop (file.getFullPathName(), 100.0, 120.0, 52920);

    engine->getAudioSource()->prepareToPlay (512, 48000.0);
    engine->getAudioSource()->releaseResources();

    const auto path = engine->renderLoopToFile (loop, exports);
    ASSERT_EQ (path, exports.getChildFile ("Loop_120_Sine-mod@120bpm.wav").getFullPathName());
    EXPECT_EQ (loop.getSampleLength(), 52920) << "the engine's loop is untouched";

    const auto bounced = readWav (path);
    EXPECT_EQ (bounced.frames, 48000);
    EXPECT_EQ (bounced.rate, 48000.0);
    EXPECT_NEAR (centsOff (bounced.left, 48000.0), 0.0, 2.0) << "the stretch engine's own deviation allowed";

    // At the level the loop plays: the 0.5 sine under the loop's initial gain of -3 dB.
    const auto fit = velorin::test::fitSine (bounced.left, 4800, 38400, sineHz / 48000.0);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (fit.amplitude / 0.5), -3.0, 0.2);

    // A sample without tempo keeps its length at any tempo: the bounce does not wait for a change.
    const auto plain = writeSineLoop ("Plain Sine.wav");
    auto& other = *engine->getLoops()[1];
    other.getControllable()->getParameter ("fileName")->getValue()->setString (plain.getFullPathName());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return other.getSampleLength() == 44100; }, 30000));
    EXPECT_EQ (readWav (engine->renderLoopToFile (other, exports, 30000)).frames, 48000);
}

TEST_F (LoopBounce, FailuresReturnNothingAndLeaveNoFile)
{
    // An empty slot.
    EXPECT_EQ (engine->renderLoopToFile (*engine->getLoops()[5], exports), "");

    // A sample that never becomes ready: the bounce gives up after its time limit.
    const auto broken = folder.getFile().getChildFile ("Loop_120_Broken.wav");
    broken.replaceWithText ("not audio");
    auto& loop = *engine->getLoops()[3];
    loop.getControllable()->getParameter ("fileName")->getValue()->setString (broken.getFullPathName());
    EXPECT_EQ (engine->renderLoopToFile (loop, exports, 1500), "");

    // A folder that cannot be made (a file is in its place).
    const auto file = writeSineLoop ("Loop_120_Sine.wav");
    auto& playable = prepareLoop (file.getFullPathName(), 120.0, 120.0, 44100);
    const auto blocked = folder.getFile().getChildFile ("blocked");
    blocked.replaceWithText ("a file");
    EXPECT_EQ (engine->renderLoopToFile (playable, blocked.getChildFile ("sub")), "");

    EXPECT_EQ (engine->takePendingDragFile(), "");
    EXPECT_FALSE (exports.exists() && exports.getNumberOfChildFiles (juce::File::findFiles) > 0);
}

TEST_F (LoopBounce, BounceOnAWorkerThread)
{
    const auto file = writeSineLoop ("Loop_120_Sine.wav");
    auto& loop = prepareLoop (file.getFullPathName(), 120.0, 120.0, 44100);

    juce::String path;
    std::atomic<bool> done { false };
    std::thread worker ([&] {
        path = engine->renderLoopToFile (loop, exports);
        done = true;
    });

    // The copy is prepared through the message thread's timers.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return done.load(); }, 30000));
    worker.join();
    EXPECT_EQ (readWav (path).frames, 44100);
}

//==============================================================================
/** A library with one bank, "Bank", holding Loops/Funky Beat 01.wav (24 bits) and a text entry. */
class LibraryBounce : public LoopBounce
{
protected:
    LibraryBounce()
    {
        VelorinLibraryDatabase::getDatabaseFile().getParentDirectory().deleteRecursively();

        const auto source = folder.getFile().getChildFile ("bank");
        source.getChildFile ("Loops").createDirectory();
        writeSineLoop ("sine24.wav", 24).moveFileTo (source.getChildFile ("Loops/Funky Beat 01.wav"));
        source.getChildFile ("Info.plist").replaceWithText (velorin::test::plistText ("Bank"));

        KTArchive::ArchiveWriteRequest request;
        request.sourceFolder = source;
        request.targetFile = folder.getFile().getChildFile ("Bank.velorin");
        EXPECT_TRUE (KTArchive::writeSoundbankArchive (request).wasWritten());
        sampleBytes = source.getChildFile ("Loops/Funky Beat 01.wav");

        library = std::make_unique<VelorinLibraryDatabase>();
        std::atomic<double> progress { 0.0 };
        const auto result = library->addSoundbank (request.targetFile.getFullPathName(), progress);
        EXPECT_NE (std::get_if<juce::int64> (&result), nullptr);

        engine = new VelorinEngine (library.get(), true);

        // Here the files go where the player puts them: the export folder.
        exports = getExportFolder();
        exports.deleteRecursively();
    }

    ~LibraryBounce() override
    {
        engine = nullptr;
        library = nullptr;
        VelorinLibraryDatabase::getDatabaseFile().getParentDirectory().deleteRecursively();
        exports.deleteRecursively();
    }

    HeadlessTaskRunner runner; // the library's start-up tasks run without windows
    ScopedTaskRunner scopedRunner { runner };
    std::unique_ptr<VelorinLibraryDatabase> library;
    juce::File sampleBytes;
    const juce::String address { "velorin:Bank/Loops/Funky Beat 01.wav" };
};

TEST_F (LibraryBounce, ALibrarySampleBouncesAtItsOwnDepthAndExportsByteForByte)
{
    auto& loop = prepareLoop (address, 120.0, 120.0, 44100);

    const auto bounced = engine->renderLoopToFile (loop);
    EXPECT_EQ (bounced, exports.getChildFile ("Funky Beat 01-mod@120bpm.wav").getFullPathName());
    EXPECT_EQ (readWav (bounced).bits, 24);

    // The export replaces a file of the same name with the library's bytes.
    const auto target = exports.getChildFile ("Funky Beat 01.wav");
    target.replaceWithText ("an older file");
    EXPECT_EQ (exportOriginalSampleOfLoop (loop, library.get()), target.getFullPathName());
    juce::MemoryBlock expected, written;
    sampleBytes.loadFileAsData (expected);
    target.loadFileAsData (written);
    EXPECT_EQ (written, expected);

    // A sample the library cannot give leaves the old file as it was.
    target.replaceWithText ("an older file");
    loop.getControllable()->getParameter ("fileName")->getValue()->setString ("velorin:Bank/Loops/Gone.wav");
    EXPECT_EQ (exportOriginalSampleOfLoop (loop, library.get(), exports), "");
    EXPECT_EQ (target.loadFileAsString(), "an older file");

    // An address whose last part is no file name stays inside the folder.
    for (auto odd : { "velorin:Bank/..", "velorin:Bank/" })
    {
        loop.getControllable()->getParameter ("fileName")->getValue()->setString (odd);
        EXPECT_EQ (exportOriginalSampleOfLoop (loop, library.get(), exports), "") << odd;
    }
}

TEST_F (LibraryBounce, AfterTheDatabaseIsDetachedTheAuditionNeverReachesIt)
{
    auto prelisten = engine->getPrelistenChain();
    auto* source = prelisten->getPrelistenSource();
    ASSERT_TRUE (source->loadSample (address));
    EXPECT_EQ (source->getTotalLength(), 44100);

    // The library goes away after the engine let go of it; a later audition plays silence.
    engine->detachDatabase();
    library = nullptr;
    ASSERT_TRUE (source->loadSample (address));
    prelisten->onSampleLoaded (address);
    prelisten->applyCorvelDefaultsForUrl (address);
    EXPECT_EQ (source->getTotalLength(), 0);
}

TEST_F (LibraryBounce, AfterTheDatabaseIsDetachedSamplePreparationNeverReachesIt)
{
    // Counted, so the manager leaves it to this test.
    struct Result : public SamplePreparationCallback, public juce::ReferenceCountedObject
    {
        void jobFinished (PreparedSample::Ptr sample, int result) override
        {
            gotSample = sample != nullptr;
            code = result;
        }
        std::atomic<bool> gotSample { false };
        std::atomic<int> code { -1 };
    };
    auto* manager = engine->getSampleManager();

    // Once the engine let go of the library, library addresses load as missing, even while the
    // library itself is still open and holds the sample.
    {
        VelorinSampleManager attached (library.get());
        juce::ReferenceCountedObjectPtr<Result> before (new Result);
        attached.requestSample (address, before.get());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return before->code.load() >= 0; }, 30000));
        EXPECT_EQ (before->code.load(), 0);
    }
    engine->detachDatabase();
    juce::ReferenceCountedObjectPtr<Result> after (new Result);
    manager->requestSample (address, after.get());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return after->code.load() >= 0; }, 30000));
    EXPECT_NE (after->code.load(), 0);
    EXPECT_FALSE (after->gotSample.load());
}
