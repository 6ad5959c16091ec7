/*
 * Plays buffers held in memory and fills them from files. The fixture holds a ramp whose sample j
 * has the value j, so the samples read show the position they came from. The playing tests set a
 * position, read a block and check the audio, the new position or the notifications. The loading
 * test goes through the result codes 0 to 4 on a single source, whose first good load is the state
 * that the later failures must leave alone.
 */
#include "SourcesTestSupport.h"

#include "tests/common/TestSupport.h"

#include <limits>

using namespace velorin::test;

namespace
{
struct CountingListener : kvoxControllableAPI::ParameterChangeListener
{
    void parameterChanged (kvoxControllableAPI::ParameterPtr) override { ++calls; }
    int calls = 0;
};

/** A memory source over a mono ramp (sample j holds j) that owns its buffer. */
struct RampSource
{
    explicit RampSource (int length, bool looping = true)
    {
        source->setBuffer (makeBuffer (1, length, [] (int, int j) { return (float) j; }), true);
        source->getLoopingParameter()->getValue()->setBool (looping);
    }

    ~RampSource() { source->setBuffer (nullptr, true); }

    // The output has two channels although the ramp has one, so a test can look at either.
    std::vector<float> read (int numSamples, int channel = 0)
    {
        juce::AudioBuffer<float> out (2, numSamples);
        out.clear();
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, numSamples));
        std::vector<float> samples;

        for (int i = 0; i < numSamples; ++i)
            samples.push_back (out.getSample (channel, i));

        return samples;
    }

    MemoryAudioSourcePtr source { new MemoryAudioSource() };
};

// Joins runs that each stop before their second number: { 90, 100 } and { 0, 40 } give 90 to 99
// and then 0 to 39.
std::vector<float> sequence (std::initializer_list<std::pair<int, int>> runs) // [from, to) each
{
    std::vector<float> out;

    for (auto [from, to] : runs)
        for (int j = from; j < to; ++j)
            out.push_back ((float) j);

    return out;
}

/** A reader that claims a shape and reads zeros. */
class ClaimingReader : public juce::AudioFormatReader
{
public:
    // There is no stream behind this reader; its channel count and length are just what the test
    // passes in.
    ClaimingReader (unsigned int channels, juce::int64 length) : AudioFormatReader (nullptr, "claiming")
    {
        numChannels = channels;
        lengthInSamples = length;
        sampleRate = 48000.0;
        bitsPerSample = 16;
    }

    bool readSamples (int* const* dest, int numDestChannels, int startOffset, juce::int64, int numSamples) override
    {
        // JUCE allows null entries for channels that the caller does not want.
        for (int c = 0; c < numDestChannels; ++c)
            if (dest[c] != nullptr)
                std::fill (dest[c] + startOffset, dest[c] + startOffset + numSamples, 0);

        return true;
    }
};

/** A RIFF/WAVE header of 8-bit mono at 44100 Hz whose data chunk claims the byte count. */
juce::MemoryBlock wavHeaderClaiming (juce::uint32 dataBytes)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // 36 bytes lie between this size field and the samples: 4 for WAVE, 24 for the fmt chunk with
    // its header and 8 for the data header.
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);       // fmt chunk size
    out.writeShort (1);      // PCM
    out.writeShort (1);      // channels
    out.writeInt (44100);    // sample rate
    out.writeInt (44100);    // bytes per second
    out.writeShort (1);      // block align
    out.writeShort (8);      // bits per sample
    out.write ("data", 4);
    // No samples follow the header. A frame is one byte here, so the byte count is also the frame
    // count. The cast keeps the bits, so a count above the int range is still written as claimed.
    out.writeInt ((int) dataBytes);
    return out.getMemoryBlock();
}
} // namespace

TEST (MemoryAudioSource, ReadsLoopedOrOnceAndKeepsCountingPastTheEnd)
{
    RampSource looped (100);
    looped.source->setNextReadPosition (90);
    // 10 samples up to the end, two full rounds and 40 more make 250, so the next position is 40.
    EXPECT_EQ (looped.read (250), sequence ({ { 90, 100 }, { 0, 100 }, { 0, 100 }, { 0, 40 } }));
    EXPECT_EQ (looped.source->getNextReadPosition(), 40);

    RampSource once (100, false);
    once.source->setNextReadPosition (95);
    auto out = once.read (10);
    EXPECT_EQ (std::vector<float> (out.begin(), out.begin() + 5), sequence ({ { 95, 100 } }));
    EXPECT_EQ (std::vector<float> (out.begin() + 5, out.end()), std::vector<float> (5, 0.0f));
    // Without looping the position runs on through the silence, 95 + 10 = 105, and does not stop
    // at the length of 100.
    EXPECT_EQ (once.source->getNextReadPosition(), 105);
    EXPECT_EQ (once.read (4), std::vector<float> (4, 0.0f));
    EXPECT_EQ (once.source->getNextReadPosition(), 109);

    // One channel feeds both output channels; setLooping leaves "sourceLooping" alone.
    looped.source->setNextReadPosition (3);
    EXPECT_EQ (looped.read (2, 1), sequence ({ { 3, 5 } }));
    once.source->setLooping (true);
    EXPECT_FALSE (once.source->isLooping());
}

TEST (MemoryAudioSource, ClearBuffersAndNoBufferLeaveTheOutputSilentAndStillInform)
{
    MemoryAudioSourcePtr source (new MemoryAudioSource());
    CountingListener listener;
    source->getNextReadPositionParameter()->addListener (&listener, true);

    juce::AudioBuffer<float> out (2, 8);
    out.clear();
    // Writing a sample takes away the buffer's clear mark and leaves a value that the source has
    // to replace with silence.
    out.setSample (0, 3, 0.5f);
    source->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 8));
    EXPECT_EQ (out.getMagnitude (0, 8), 0.0f);
    // The position's listener is told once for the block, even with no buffer to play.
    EXPECT_EQ (listener.calls, 1);

    // A source buffer marked clear writes nothing into an output marked clear.
    auto* silent = new juce::AudioBuffer<float> (1, 16);
    silent->clear();
    source->setBuffer (silent, true);
    out.clear();
    source->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 8));
    // JUCE drops the clear mark as soon as a write pointer is taken, so the mark is still there if
    // the source left the output untouched.
    EXPECT_TRUE (out.hasBeenCleared());

    source->setBuffer (nullptr, true);
    // The listener is destroyed before the source, so it has to be taken off the parameter first.
    source->getNextReadPositionParameter()->removeListener (&listener, true);
}

TEST (MemoryAudioSource, EmptyLoopsAndPositionsBeforeTheBufferPlaySilence)
{
    // A looping buffer of no samples once divided by zero and never left its loop.
    MemoryAudioSourcePtr empty (new MemoryAudioSource());
    // The loop length is 0 here, so there is nothing to wrap around, and the position has to stay
    // at 0.
    empty->setBuffer (new juce::AudioBuffer<float> (2, 0), true);
    juce::AudioBuffer<float> out (2, 16);
    out.clear();
    out.setSample (1, 5, 0.25f);
    empty->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 16));
    EXPECT_EQ (out.getMagnitude (0, 16), 0.0f);
    EXPECT_EQ (empty->getNextReadPosition(), 0);
    empty->setBuffer (nullptr, true);

    // A 64-bit position narrowed to a negative one read before the buffer.
    for (const bool looping : { true, false })
    {
        RampSource ramp (100, looping);
        ramp.source->setNextReadPosition (((juce::int64) 1 << 32) - 3); // narrows to -3
        // The first three zeros are silence for positions -3 to -1. The fourth is already the
        // ramp's first sample, followed by 1 and 2.
        EXPECT_EQ (ramp.read (6), (std::vector<float> { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 2.0f }));

        // The lowest int lies so far before the buffer that all eight samples are silent, looped
        // or not.
        ramp.source->setNextReadPosition (std::numeric_limits<int>::min());
        EXPECT_EQ (ramp.read (8), std::vector<float> (8, 0.0f));
    }
}

TEST (MemoryAudioSource, CrossfadeHooksRestoreThePositionAndSetBufferResetsIt)
{
    RampSource ramp (100);
    ramp.source->setNextReadPosition (10);
    // Remembers position 10. The read of 32 samples moves it on, and endCrossfade puts it back, so
    // audio rendered for a crossfade does not use up the source.
    ramp.source->beginCrossfade();
    ramp.read (32);
    ramp.source->endCrossfade();
    EXPECT_EQ (ramp.source->getNextReadPosition(), 10);

    CountingListener lengthListener;
    ramp.source->getTotalLengthParameter()->addListener (&lengthListener, true);
    // The new buffer brings its length of 7 and starts at 0, although the position was 10 before.
    // The length listener is told exactly once.
    ramp.source->setBuffer (makeBuffer (1, 7, [] (int, int) { return 0.0f; }), true);
    EXPECT_EQ (ramp.source->getTotalLength(), 7);
    EXPECT_EQ (ramp.source->getNextReadPosition(), 0);
    EXPECT_EQ (lengthListener.calls, 1);
    ramp.source->getTotalLengthParameter()->removeListener (&lengthListener, true);
}

TEST (MemoryAudioSource, ReversedCopyTwiceGivesTheBufferBack)
{
    // A value is the channel times 10 plus the index, so swapped channels would show as well as a
    // wrong order. Index 0 of the second reversed channel holds 14, formerly its last sample.
    std::unique_ptr<juce::AudioBuffer<float>> original (makeBuffer (2, 5, [] (int c, int j) { return (float) (c * 10 + j); }));
    std::unique_ptr<juce::AudioBuffer<float>> reversed (createReversedCopy (*original));
    EXPECT_EQ (reversed->getSample (1, 0), 14.0f);
    EXPECT_EQ (reversed->getSample (0, 4), 0.0f);

    std::unique_ptr<juce::AudioBuffer<float>> back (createReversedCopy (*reversed));

    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ (back->getSample (c, j), original->getSample (c, j));
}

TEST (MemoryAudioSource, LoadFromFileResults)
{
    const auto folder = testHomeFolder().getChildFile ("memory-source");
    folder.createDirectory();

    // 0: a real file, in both forms.
    const auto wavFile = folder.getChildFile ("tone.wav");
    {
        // The inner block ends the writer's life before the load, since JUCE completes the WAV
        // header when the writer is destroyed.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (wavFile), 22050.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> tone (2, 300);
        tone.clear();
        // The one audible sample is the last frame of the second channel, so finding it after the
        // load shows that both channels and the full length arrived.
        tone.setSample (1, 299, 0.5f);
        writer->writeFromAudioSampleBuffer (tone, 0, 300);
    }

    MemoryAudioSourcePtr source (new MemoryAudioSource());
    // This call passes the path as text; the later ones pass a File.
    EXPECT_EQ (source->loadFromFile (wavFile.getFullPathName()), 0);
    EXPECT_EQ (source->getTotalLength(), 300);
    EXPECT_EQ (source->getSampleRate(), 22050.0);
    EXPECT_NEAR (source->getBuffer()->getSample (1, 299), 0.5f, 1.0e-4f); // 16-bit quantisation

    // 1: not audio; 3: a header without samples; 4: a header claiming 2^31 frames.
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio");
    const auto empty = folder.getChildFile ("empty.wav");
    ASSERT_TRUE (writeEmptyWavFile (empty));
    const auto huge = folder.getChildFile ("huge.wav");
    // 2^31 frames are one more than the largest int, 2147483647.
    huge.replaceWithData (wavHeaderClaiming (0x80000000u).getData(), wavHeaderClaiming (0x80000000u).getSize());

    EXPECT_EQ (source->loadFromFile (text), 1);
    EXPECT_EQ (source->loadFromFile (empty), 3);
    EXPECT_EQ (source->loadFromFile (huge), 4);
    // A missing file gives the same code as one that is not audio.
    EXPECT_EQ (source->loadFromFile (folder.getChildFile ("missing.wav")), 1);

    // 2: a reader with no channels (no file format here gives one).
    EXPECT_EQ (source->loadFromReader (std::make_unique<ClaimingReader> (0u, 10)), 2);

    EXPECT_EQ (source->getTotalLength(), 300) << "a failed load keeps the buffer";
    source->setBuffer (nullptr, true);
}
