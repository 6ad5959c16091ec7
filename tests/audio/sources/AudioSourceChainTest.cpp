#include "SourcesTestSupport.h"

#include "params/ParameterTypes.h"

using namespace velorin::test;
using kvoxControllableLib::ForwardToFirstStrategy;

namespace
{
using EventRef = juce::ReferenceCountedObjectPtr<LoggingEvent>;
using Log = std::vector<std::pair<LoggingEvent*, double>>;

/** A stage recording its inputChanged calls; optionally has a controllable with one parameter. */
class RecordingStage : public ChainableAudioSourceProvider, public kvoxControllableLib::BasicControllable
{
public:
    explicit RecordingStage (const juce::String& parameterName = {})
    {
        if (parameterName.isNotEmpty())
            addParameter (kvoxControllableLib::sharedIntType->createParameter (parameterName), true);
    }

    juce::AudioSource* getAudioSource() override { return nullptr; }
    bool hasControllable() override { return getParameters().size() > 0; }
    Controllable* getControllable() override { return this; }

    void inputChanged (AudioSourceChain* newChain, AudioSourceProvider* previous, AudioSourceProvider* now) override
    {
        calls.push_back ({ newChain, previous, now });
    }

    struct Call
    {
        AudioSourceChain* chain;
        AudioSourceProvider* previous;
        AudioSourceProvider* now;
    };

    std::vector<Call> calls;
};

/** A chain over a counting root, an event log and events made on demand. */
struct CountingChain
{
    CountingChain()
    {
        chain->setRootSource (counter, true);
        log.reserve (64);
    }

    LoggingEvent* addEvent (int priority, double time)
    {
        auto* event = new LoggingEvent (priority, time, &log);
        chain->addEvent (event);
        return event;
    }

    std::vector<int> renderBlock (int numSamples)
    {
        juce::AudioBuffer<float> buffer (1, numSamples);
        counter->pieces.clear();
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, numSamples));
        return counter->pieces;
    }

    double now() { return chain->getEventQueue()->getTimeline()->getCurrentTime(); }

    CountingSource* counter = new CountingSource();
    AudioSourceChainPtr chain { new AudioSourceChain (new ForwardToFirstStrategy()) };
    Log log;
};
} // namespace

TEST (AudioSourceChain, SplitsBlocksAtEventsAndPerformsEachOnItsSample)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, double>> events; // priority, time
        std::vector<int> firstBlock, secondBlock;   // pieces rendered in two blocks of 8
        std::vector<double> performedAt;
    };

    const Case cases[] = {
        { "no events: one piece per block", {}, { 8 }, { 8 }, {} },
        { "event at offset 3", { { 0, 3.0 } }, { 3, 5 }, { 8 }, { 3.0 } },
        { "two events at one sample, priority first", { { 1, 5.0 }, { 2, 5.0 } }, { 5, 3 }, { 8 }, { 5.0, 5.0 } },
        { "exactly one block ahead: next block, before its first sample", { { 0, 8.0 } }, { 8 }, { 8 }, { 8.0 } },
        { "event at the first sample", { { 0, 0.0 } }, { 8 }, { 8 }, { 0.0 } },
    };

    for (const auto& c : cases)
    {
        CountingChain fixture;
        std::vector<LoggingEvent*> events;

        for (auto [priority, time] : c.events)
            events.push_back (fixture.addEvent (priority, time));

        EXPECT_EQ (fixture.renderBlock (8), c.firstBlock) << c.name;
        EXPECT_EQ (fixture.renderBlock (8), c.secondBlock) << c.name;
        EXPECT_EQ (fixture.now(), 16.0) << c.name;

        ASSERT_EQ (fixture.log.size(), c.performedAt.size()) << c.name;

        for (size_t i = 0; i < c.performedAt.size(); ++i)
            EXPECT_EQ (fixture.log[i].second, c.performedAt[i]) << c.name;

        if (c.events.size() == 2)
        {
            EXPECT_EQ (fixture.log[0].first->getPriority(), 2) << c.name;
        }
    }
}

TEST (AudioSourceChain, AnEventSwitchedOnAfterALaterOneWasSeenStillFiresOnItsSample)
{
    // A slice switched on while the loop plays, ahead of the next slice that changes anything.
    CountingChain fixture;
    auto* switchedOnLater = fixture.addEvent (0, 20.0);
    auto* active = fixture.addEvent (0, 30.0);
    switchedOnLater->setActive (false);

    EXPECT_EQ (fixture.renderBlock (8), (std::vector<int> { 8 }));
    switchedOnLater->setActive (true);
    EXPECT_EQ (fixture.renderBlock (16), (std::vector<int> { 12, 4 }));
    EXPECT_EQ (fixture.renderBlock (16), (std::vector<int> { 6, 10 }));

    ASSERT_EQ (fixture.log.size(), 2u);
    EXPECT_EQ (fixture.log[0], std::make_pair (switchedOnLater, 20.0));
    EXPECT_EQ (fixture.log[1], std::make_pair (active, 30.0));
}

TEST (AudioSourceChain, AnEventMovingTheTimelineBackRendersTheRestFromThere)
{
    CountingChain fixture;
    auto* atZero = fixture.addEvent (0, 0.0);
    auto* jumpBack = fixture.addEvent (0, 5.0);
    auto* timeline = fixture.chain->getEventQueue()->getTimeline();
    jumpBack->action = [timeline] { timeline->setCurrentTime (0.0); };

    fixture.renderBlock (4);
    EXPECT_EQ (atZero->performCount, 1);

    // 1 sample up to time 5, the jump and the event at 0 at once, 5 samples up to the jump again,
    // the jump and the event at 0 again, then the last sample from time 0.
    EXPECT_EQ (fixture.renderBlock (7), (std::vector<int> { 1, 5, 1 }));
    EXPECT_EQ (atZero->performCount, 3);
    EXPECT_EQ (jumpBack->performCount, 2);
    EXPECT_EQ (fixture.now(), 1.0);
}

TEST (AudioSourceChain, AnEventThatStaysDueWhereItIsCannotHoldTheBlock)
{
    // Each perform moves the time away and back: the event is due again at the same sample for
    // ever. The block still renders all its samples, after a bounded number of performs.
    CountingChain fixture;
    auto* stuck = fixture.addEvent (0, 3.0);
    auto* timeline = fixture.chain->getEventQueue()->getTimeline();
    stuck->action = [timeline] {
        const double now = timeline->getCurrentTime();
        timeline->setCurrentTime (now - 1.0);
        timeline->setCurrentTime (now);
    };

    EXPECT_EQ (fixture.renderBlock (8), (std::vector<int> { 3, 1, 4 }));
    EXPECT_EQ (stuck->performCount, 16); // at one sample: twice the events plus one, at least 16
    EXPECT_EQ (fixture.now(), 8.0);
}

TEST (AudioSourceChain, ConnectsStagesAndFindsParametersUpstream)
{
    AudioSourceChainPtr chain (new AudioSourceChain (new ForwardToFirstStrategy()));

    // A root over a source that is neither controllable nor positionable.
    auto* plain = new AudioSourceProviderAdapter (new CountingSource(), true);
    EXPECT_FALSE (plain->hasControllable());
    EXPECT_FALSE (plain->isPositionable());
    chain->setRootProvider (plain);

    juce::ReferenceCountedObjectPtr<RecordingStage> first (new RecordingStage ("gain"));
    juce::ReferenceCountedObjectPtr<RecordingStage> second (new RecordingStage ("gain"));
    juce::ReferenceCountedObjectPtr<RecordingStage> third (new RecordingStage ("pan"));
    chain->addProvider (first.get());
    chain->addProvider (second.get());

    ASSERT_EQ (first->calls.size(), 1u);
    EXPECT_EQ (first->calls[0].now, plain) << "the first stage gets the root";
    EXPECT_EQ (second->calls[0].now, first.get());

    EXPECT_EQ (first->findParameterInChain ("gain"), nullptr) << "never its own, and the root has none";
    EXPECT_EQ (second->findParameterInChain ("gain").get(), first->getParameter ("gain"));

    // Connecting again with the same input keeps the references and still reports.
    const int countBefore = plain->getReferenceCount();
    first->connectToChain (chain.get(), plain);
    EXPECT_EQ (plain->getReferenceCount(), countBefore);
    ASSERT_FALSE (first->calls.empty());
    EXPECT_EQ (first->calls.back().previous, plain);
    EXPECT_EQ (first->calls.back().now, plain);

    // The chain's parameter set is built at the first lookup; a later stage stays out of it.
    auto* controllable = chain->getControllable();
    EXPECT_NE (controllable->getParameter ("gain"), nullptr);
    chain->addProvider (third.get());
    EXPECT_EQ (controllable->getParameter ("pan"), nullptr);

    // A provider whose content changed re-announces the inputs downstream of it.
    chain->providerChanged (first.get());
    ASSERT_FALSE (second->calls.empty());
    ASSERT_FALSE (third->calls.empty());
    EXPECT_EQ (second->calls.back().previous, first.get());
    EXPECT_EQ (third->calls.back().now, second.get());
    EXPECT_EQ (first->calls.size(), 2u);

    chain.reset();
    EXPECT_EQ (third->calls.back().chain, nullptr) << "destruction disconnects every stage";
    EXPECT_EQ (third->getInput(), nullptr);
}

TEST (AudioSourceChain, FilterStagesProcessTheirInputInPlace)
{
    AudioSourceChainPtr chain (new AudioSourceChain (new ForwardToFirstStrategy()));
    auto* counter = new CountingSource();
    chain->setRootSource (counter, true);
    chain->addSource (new ScalingFilter (2.0f), true);
    chain->prepareToPlay (16, 44100.0);
    EXPECT_EQ (counter->prepares, 1);

    const auto out = renderInBlocks (*chain, 4, 4);
    EXPECT_EQ (out, (std::vector<float> { 0.0f, 2.0f, 4.0f, 6.0f }));

    // A filter adapter without an input leaves the block to its filter alone.
    juce::ReferenceCountedObjectPtr<ChainableAudioSourceProviderAdapter> loose (
        new ChainableAudioSourceProviderAdapter (new ScalingFilter (3.0f), true));
    juce::AudioBuffer<float> buffer (1, 2);
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (0, 1, 2.0f);
    loose->getAudioSource()->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 2));
    EXPECT_EQ (buffer.getSample (0, 1), 6.0f);
}

TEST (AudioSourceChain, ProxyMakesTheChainSeekable)
{
    AudioSourceChainPtr chain (new AudioSourceChain (new ForwardToFirstStrategy()));
    MemoryAudioSourcePtr memory (new MemoryAudioSource());
    memory->setBuffer (makeBuffer (1, 100, [] (int, int j) { return (float) j; }), true);
    chain->setRootSource (memory.get(), false);
    chain->addSource (new ScalingFilter (1.0f), true);
    chain->createPositionableProxy();

    auto* proxy = chain->getPositionableAudioSource();
    ASSERT_NE (proxy, nullptr);
    EXPECT_EQ (chain->getAudioSource(), proxy);
    proxy->prepareToPlay (8, 44100.0);
    EXPECT_EQ (proxy->getTotalLength(), 100);

    proxy->setNextReadPosition (40);
    const auto out = renderInBlocks (*proxy, 3, 3);
    EXPECT_EQ (out, (std::vector<float> { 40.0f, 41.0f, 42.0f }));
    EXPECT_EQ (proxy->getNextReadPosition(), 43);

    // The proxy's parameters are the chain's and follow the root's length.
    auto* position = chain->getControllable()->getParameter ("nextReadPosition");
    ASSERT_NE (position, nullptr);
    memory->setBuffer (makeBuffer (1, 50, [] (int, int) { return 0.5f; }), true);
    auto* proxyControllable = dynamic_cast<Controllable*> (proxy);
    EXPECT_EQ (proxyControllable->getParameter ("totalLength")->getValue()->getInt(), 50);

    memory->setBuffer (nullptr, true);
}
