/*
 * Plays a ramp backwards and forwards through a chain and loads sample files by name. The ramp's
 * sample j holds the value j, so a played value is also its position in the buffer. The loading
 * test writes its own WAV file first, then drives the source through its fileName parameter and
 * reads the outcome from both the source and that parameter.
 */
#include "SourcesTestSupport.h"

#include "audio/sources/FileSources.h"
#include "tests/common/TestSupport.h"

using namespace velorin::test;

TEST (PositionableReverser, PlaysTheInputBackwardsAndReSeeksWhenForwardAgain)
{
    constexpr int length = 1000;
    MemoryAudioSourcePtr memory (new MemoryAudioSource());
    memory->setBuffer (makeBuffer (1, length, [] (int, int j) { return (float) j; }), true);
    memory->getLoopingParameter()->getValue()->setBool (false);

    AudioSourceChainPtr chain (new AudioSourceChain (new kvoxControllableLib::ForwardToFirstStrategy()));
    chain->setRootSource (memory.get(), false);
    juce::ReferenceCountedObjectPtr<PositionableReverser> reverser (new PositionableReverser());
    chain->addProvider (reverser.get());
    reverser->getParameter ("reverse")->getValue()->setBool (true);
    chain->prepareToPlay (64, 44100.0);

    // Blocks longer than prepared are played in pieces of the prepared size.
    for (int blockSize : { 64, 100 })
    {
        // Each pass has to go back to the start, as the previous one moved the position on. With
        // reverse on, position 0 is the last of the 1000 samples, so the output runs 999, 998 and
        // so on down to 700.
        reverser->setNextReadPosition (0);
        const auto out = renderInBlocks (*chain, 300, blockSize);

        for (int k = 0; k < 300; ++k)
            ASSERT_EQ (out[(size_t) k], (float) (length - 1 - k)) << "block " << blockSize << " sample " << k;
    }

    EXPECT_EQ (reverser->getTotalLength(), length);

    // Once reverse is off, positions count from the front again, so position 10 gives 10, 11 and
    // 12.
    reverser->getParameter ("reverse")->getValue()->setBool (false);
    reverser->setNextReadPosition (10);
    EXPECT_EQ (renderInBlocks (*chain, 3, 3), (std::vector<float> { 10.0f, 11.0f, 12.0f }));
    memory->setBuffer (nullptr, true);
}

TEST (MemoryFileAudioSource, LoadsTheNamedFileAndRefusesOthers)
{
    const auto folder = testHomeFolder().getChildFile ("file-source");
    folder.createDirectory();
    const auto wavFile = folder.getChildFile ("take.wav");
    {
        // The writer has to be destroyed before the file is loaded, because JUCE completes the WAV
        // header then.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (wavFile), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> samples (1, 100);
        samples.clear();
        writer->writeFromAudioSampleBuffer (samples, 0, 100);
    }

    juce::ReferenceCountedObjectPtr<MemoryFileAudioSource> source (new MemoryFileAudioSource());
    auto* name = source->getParameter ("fileName")->getValue();

    name->setString (wavFile.getFullPathName());
    EXPECT_EQ (source->getTotalLength(), 100);
    EXPECT_EQ (source->getLoadedFileName(), wavFile.getFullPathName());
    EXPECT_FALSE (source->getParameter ("loading")->getValue()->getBool());

    // A name without a folder and a full path to no file are both refused, and the parameter falls
    // back to an empty text.
    for (const auto& bad : { juce::String ("take.wav"), folder.getChildFile ("missing.wav").getFullPathName() })
    {
        name->setString (bad);
        EXPECT_EQ (name->getString(), "") << bad;
        EXPECT_EQ (source->getTotalLength(), 100) << "the loaded buffer stays";
    }

    EXPECT_TRUE (source->getParameter ("fileName")->isTransient() == false);
}
