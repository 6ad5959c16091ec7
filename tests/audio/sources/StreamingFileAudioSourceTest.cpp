/*
 * Writes a short WAV file with known sample values, then drives a StreamingFileAudioSource through
 * the positionable source it hands out. The file name goes in as a parameter, and length, position
 * and samples are read back through the proxy and the parameters. All steps share one source and
 * one block, so each depends on the state the previous one left.
 */
#include "SourcesTestSupport.h"

#include "audio/sources/StreamingFileAudioSource.h"
#include "tests/common/TestSupport.h"

using namespace velorin::test;

TEST (StreamingFileAudioSource, StreamsTheNamedFileThroughItsProxy)
{
    const auto folder = testHomeFolder().getChildFile ("streaming-source");
    folder.createDirectory();
    const auto wavFile = folder.getChildFile ("take.wav");
    {
        // The scope destroys the writer before the source opens the file, so header and samples
        // are complete on disk by then.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (wavFile), 22050.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        // Sample j holds j / 4096, so a value tells its position; the last, 2999 / 4096 or about
        // 0.73, stays below full scale.
        writer->writeFromAudioSampleBuffer (*std::unique_ptr<juce::AudioBuffer<float>> (
                                                makeBuffer (1, 3000, [] (int, int j) { return (float) j / 4096.0f; })),
                                            0, 3000);
    }

    juce::ReferenceCountedObjectPtr<StreamingFileAudioSource> source (new StreamingFileAudioSource());
    auto* proxy = source->getPositionableAudioSource();
    EXPECT_EQ (proxy->getTotalLength(), -1) << "no file yet";

    juce::AudioBuffer<float> block (2, 64);
    // Without a non-zero sample here, a proxy that left the block untouched would pass the silence
    // check too.
    block.setSample (0, 0, 0.5f);
    proxy->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 64));
    EXPECT_EQ (block.getMagnitude (0, 64), 0.0f) << "an empty slot renders silence";

    source->getParameter ("audioFileName")->getValue()->setString (wavFile.getFullPathName());
    EXPECT_EQ (proxy->getTotalLength(), 3000);
    EXPECT_EQ (source->getParameter ("totalLength")->getValue()->getInt(), 3000);
    EXPECT_EQ (source->getSampleRate(), 22050.0);

    proxy->prepareToPlay (64, 22050.0);
    proxy->setNextReadPosition (1000);
    proxy->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 64));
    EXPECT_NEAR (block.getSample (0, 0), 1000.0f / 4096.0f, 1.0e-5f) << "the block starts at the position set";
    EXPECT_EQ (proxy->getNextReadPosition(), 1064);
    EXPECT_NEAR (source->getParameter ("nextReadSeconds")->getValue()->getFloat(), 1064.0 / 22050.0, 1.0e-9);

    source->getParameter ("audioFileName")->getValue()->setString (folder.getChildFile ("nothing.wav").getFullPathName());
    EXPECT_EQ (proxy->getTotalLength(), -1);
}
