/*
 * Runs the metronome, file recorder and transport stages inside a small source chain and checks
 * what comes out. Each test gives the chain a root source, adds the stage as a provider and
 * prepares the chain before pulling blocks through getNextAudioBlock. The results are then read
 * from the rendered samples, from the written WAV file or from the stage's parameters. Transport
 * commands take effect through the message loop, so that test pumps messages before it looks.
 */
#include "SourcesTestSupport.h"

#include "audio/sources/PeripheryStages.h"
#include "tests/common/TestSupport.h"

using namespace velorin::test;
using kvoxControllableLib::ForwardToFirstStrategy;

namespace
{
/** A silent root. */
class Silence : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override { info.clearActiveBufferRegion(); }
};

/** Clicks every `period` samples from `first` on. */
struct EveryPeriod : MetronomeBeatClock
{
    EveryPeriod (double firstClick, double clickPeriod) : first (firstClick), period (clickPeriod) {}

    // The result lies strictly after `time`, so asking at a click gives the following one. With
    // first 118 and period 1000, time 0 gives 118 and time 118 gives 118 + 1000 * (0 + 1) = 1118.
    double getNextClickTime (double time) override
    {
        return time < first ? first : first + period * (std::floor ((time - first) / period) + 1.0);
    }

    double first, period;
};

struct StopCounter : TransportSourceProvider::TransportListener
{
    void transportStopped (TransportSourceProvider*) override { ++stops; }
    int stops = 0;
};
} // namespace

TEST (MetronomeAudioSource, AClickStartingTenSamplesBeforeTheEndRunsOnIntoTheNextBlock)
{
    AudioSourceChainPtr chain (new AudioSourceChain (new ForwardToFirstStrategy()));
    chain->setRootSource (new Silence(), true);
    // The click at 118 has ten samples in the first block of 128 and 30 in the second; the period
    // of 1000 keeps the next click out of the 256 rendered samples.
    juce::ReferenceCountedObjectPtr<MetronomeAudioSource> metronome (new MetronomeAudioSource (new EveryPeriod (118.0, 1000.0)));
    chain->addProvider (metronome.get());
    chain->prepareToPlay (128, 44100.0);
    EXPECT_EQ (metronome->getClickEvent()->describeParameters(), "MetronomeEvent @ 118");

    juce::AudioBuffer<float> block (2, 128);
    std::vector<float> out;

    for (int b = 0; b < 2; ++b)
    {
        block.clear();
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 128));
        out.insert (out.end(), block.getReadPointer (1), block.getReadPointer (1) + 128);
    }

    // Gain 0.5: ten samples each of -0.5, +0.5, -0.5, +0.5 from sample 118 on.
    for (int k = 0; k < 256; ++k)
    {
        // Sample 127 is inClick 9 and expects -0.5, sample 128 is 10 and expects +0.5, sample 157
        // is 39 and expects +0.5, and 158 is past the end. The check for negative values is needed
        // because -5 / 10 truncates to 0 and would count as the first half wave.
        const int inClick = k - 118;
        const float expected = inClick < 0 || inClick >= 40 ? 0.0f : ((inClick / 10) % 2 == 0 ? -0.5f : 0.5f);
        ASSERT_EQ (out[(size_t) k], expected) << k;
    }

    EXPECT_FALSE (metronome->getParameter ("metronomeClickTrigger")->getValue()->getBool());
    EXPECT_EQ (metronome->getClickEvent()->getTime(), 1118.0) << "moved on to the next click";
}

TEST (StreamingAudioFileRecorder, RelativeNameWritesIntoTheWorkingDirectoryAndIsNotSaved)
{
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto previous = juce::File::getCurrentWorkingDirectory();
    folder.getFile().setAsCurrentWorkingDirectory();

    {
        AudioSourceChainPtr chain (new AudioSourceChain (new ForwardToFirstStrategy()));
        chain->setRootSource (new CountingSource(), true);
        juce::ReferenceCountedObjectPtr<StreamingAudioFileRecorder> recorder (new StreamingAudioFileRecorder (24));
        chain->addProvider (recorder.get());
        recorder->getParameter ("outputFileName")->getValue()->setString ("take");

        auto* parameter = recorder->getParameter ("outputFileName");
        EXPECT_TRUE (parameter->isTransient());

        const auto take = folder.getFile().getChildFile ("take.wav");

        // Round 0 writes 192 samples and round 1 writes 256, so a stale file (192) or an appended
        // one (448) would show in the length.
        for (int round = 0; round < 2; ++round)
        {
            chain->prepareToPlay (64, 48000.0);
            EXPECT_EQ (recorder->getOutputFile(), take);
            juce::AudioBuffer<float> block (2, 64);

            for (int b = 0; b < 3 + round; ++b)
                chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 64));

            chain->releaseResources();

            juce::WavAudioFormat wav;
            // release() hands the stream to createReaderFor, which deletes it if opening fails;
            // otherwise the reader owns it and closes the file at the end of the round.
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (take.createInputStream().release(), true));
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->lengthInSamples, 64 * (3 + round)) << "the second run replaced the first file";
            EXPECT_EQ (reader->numChannels, 2u);
            EXPECT_EQ (reader->bitsPerSample, 24u);
            EXPECT_EQ (reader->sampleRate, 48000.0);
        }
    }

    previous.setAsCurrentWorkingDirectory();
    folder.getFile().deleteRecursively();
}

TEST (TransportSourceProvider, StopWhilePlayingRewindsAndClearsPlaying)
{
    MemoryAudioSourcePtr memory (new MemoryAudioSource());
    memory->setBuffer (makeBuffer (2, 44100, [] (int, int j) { return (float) j; }), true);

    AudioSourceChainPtr chain (new AudioSourceChain (new ForwardToFirstStrategy()));
    chain->setRootSource (memory.get(), false);
    juce::ReferenceCountedObjectPtr<TransportSourceProvider> transport (new TransportSourceProvider());
    chain->addProvider (transport.get());
    chain->prepareToPlay (128, 44100.0);

    StopCounter counter;
    transport->addTransportListener (&counter);

    auto* stop = transport->getParameter ("stop");
    auto* playing = transport->getParameter ("playing");

    // Stopped: "stop" changes only itself.
    stop->getValue()->setBool (true);
    // That nothing happens can only be seen once messages have had time to arrive.
    pumpMessagesFor (20);
    EXPECT_TRUE (stop->getValue()->getBool());
    EXPECT_EQ (counter.stops, 0);
    // Back to false, so that setting it to true further down is a change again.
    stop->getValue()->setBool (false);

    playing->getValue()->setBool (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return transport->isTransportPlaying(); }));

    juce::AudioBuffer<float> block (2, 128);
    for (int b = 0; b < 8; ++b)
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 128));
    EXPECT_EQ (transport->getNextReadPosition(), 8 * 128);

    stop->getValue()->setBool (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! playing->getValue()->getBool(); }));
    EXPECT_FALSE (transport->isTransportPlaying());
    EXPECT_EQ (transport->getNextReadPosition(), 0);
    EXPECT_FALSE (stop->getValue()->getBool());
    EXPECT_EQ (counter.stops, 1);

    // The counter is destroyed before the transport, so it has to leave the listener list first.
    transport->removeTransportListener (&counter);
    chain->releaseResources();
    memory->setBuffer (nullptr, true);
}
