#include "ParamsTestSupport.h"

#include "params/DelegatingParameters.h"

#include <map>

using namespace kvoxControllableLib;
using kvoxControllableAPI::ParameterDefPtr;
using velorin::test::makeFloatParameter;
using velorin::test::pumpMessagesFor;
using velorin::test::pumpMessagesUntil;
using velorin::test::RecordingListener;

namespace
{
using ControllablePtr = juce::ReferenceCountedObjectPtr<BasicControllable>;

// Gives the parameters consecutive values from firstValue on, so a test can tell from a number
// which one it reached: { "gain", "pan" } with 1.0 gives gain 1 and pan 2.
ControllablePtr makeSource (std::initializer_list<const char*> names, double firstValue = 0.0)
{
    ControllablePtr source (new BasicControllable());
    auto v = firstValue;

    for (auto* name : names)
        source->addParameter (makeFloatParameter (name).get(), false)->getValue()->setFloat (v++);

    return source;
}

/** Presents a fixed list of sources. */
struct Sources : TargetProvider
{
    // The list holds plain pointers, so the test has to keep the sources alive itself.
    juce::Array<Controllable*> getTarget() override { return list; }
    juce::Array<Controllable*> list;
};

// Chooses the last source for each name, as the counterpart to the strategy that takes the first.
struct ForwardToLast : AbstractForwardingStrategy
{
    int getForwardingMode (const juce::String&) override { return forwardToLast; }
};

/** The controllable of the loop whose index the index parameter holds, or null outside the list.
    Safe on every thread: the loop slots are atomics. */
struct LoopProvider : DynamicValueProvider<Controllable*>
{
    static constexpr int numLoops = 3;

    // Having no loop is a regular answer: the value becomes null and the result is still 0.
    int getValue (ParameterValue*, Controllable*& value) override
    {
        // With three loops the indices 0 to 2 are accepted, while 7 or a negative index gives null
        // without touching the array.
        const auto index = indexParameter->getValue()->getInt();
        value = juce::isPositiveAndBelow (index, numLoops) ? loops[index].load() : nullptr;
        return 0;
    }

    ParameterPtr indexParameter { sharedIntType->createParameter ("editLoopIndex") };
    // The slots start as null and own nothing. Whoever releases a loop has to change its slot
    // first.
    std::atomic<Controllable*> loops[numLoops] {};
};

// Looks only at the listeners that are served on the message thread, not at synchronous ones.
bool isListenedBy (Parameter* parameter, ParameterChangeListener* listener)
{
    return static_cast<AbstractParameter*> (parameter)->getMessageThreadListeners().contains (listener);
}
} // namespace

TEST (DispatchingControllable, PresentsDirectParametersThenEachNameOnce)
{
    // The sources hold gain 1 and pan 2, then pan 10 and pitch 11. Both have a "pan", so the
    // choice between them can be observed.
    auto a = makeSource ({ "gain", "pan" }, 1.0);
    auto b = makeSource ({ "pan", "pitch" }, 10.0);
    juce::ReferenceCountedObjectPtr<Sources> sources (new Sources());
    sources->list = { a.get(), b.get() };

    juce::ReferenceCountedObjectPtr<DispatchingControllable> dispatcher (
        new DispatchingControllable (sources.get(), new ForwardToFirstStrategy()));
    auto own1 = makeFloatParameter ("tempo");
    auto own2 = makeFloatParameter ("volume");
    dispatcher->addParameter (own1.get(), false);
    dispatcher->addParameter (own2.get(), true);

    const auto& all = dispatcher->getParameters();
    juce::StringArray names;

    for (auto* p : all)
        names.add (p->getName());

    // The dispatcher's own parameters come first, in the order of adding. The sources' names
    // follow in order of first appearance, and "pan" appears once.
    EXPECT_EQ (names, juce::StringArray ({ "tempo", "volume", "gain", "pan", "pitch" }));
    // The same array is handed out again, so the list is built once and then kept.
    EXPECT_EQ (&dispatcher->getParameters(), &all);
    EXPECT_EQ (dispatcher->getParameters().size(), 5);

    auto* pan = dynamic_cast<DelegatingParameter*> (dispatcher->getParameter ("pan"));
    ASSERT_NE (pan, nullptr);
    EXPECT_EQ (pan->getTarget(), a->getParameter ("pan"));
    // The very same value object, not a copy of it.
    EXPECT_EQ (pan->getValue(), a->getParameter ("pan")->getValue());
    EXPECT_EQ (dispatcher->getParameter ("pitch")->getValue()->getFloat(), 11.0);

    // Added after the build: appended behind, no rebuild.
    dispatcher->addParameter (makeFloatParameter ("late").get(), false);
    EXPECT_EQ (dispatcher->getParameters().size(), 6);
    EXPECT_EQ (dispatcher->getParameters().getLast()->getName(), "late");

    // Another mode picks the last source that has the name.
    juce::ReferenceCountedObjectPtr<DispatchingControllable> toLast (
        new DispatchingControllable (sources.get(), new ForwardToLast()));
    EXPECT_EQ (static_cast<DelegatingParameter*> (toLast->getParameter ("pan"))->getTarget(), b->getParameter ("pan"));
    // This dispatcher has no parameters of its own, which leaves gain, pan and pitch.
    EXPECT_EQ (toLast->getParameters().size(), 3);
}

TEST (DispatchingControllable, PrefixedNamesAreThePrefixFollowedByTheName)
{
    struct Prefixing : AbstractForwardingStrategy
    {
        int getForwardingMode (const juce::String&) override { return forwardToFirst; }

        juce::String getForwardedName (Parameter* parameter, Controllable* controllable) override
        {
            // The map's operator adds an empty prefix for a controllable it does not know, so such
            // a parameter would keep its plain name.
            return prefixes[controllable] + parameter->getName();
        }

        void createForwardingParameters (const juce::Array<Controllable*>& targets, ParameterArray& out) override
        {
            for (auto* target : targets)
                for (auto* parameter : target->getParameters())
                    out.add (createDelegatingParameter (parameter, target));
        }

        std::map<Controllable*, juce::String> prefixes;
    };

    auto master = makeSource ({ "gain", "tempo" });
    auto loop0 = makeSource ({ "gain" });
    auto loop12 = makeSource ({ "gain" });
    auto* strategy = new Prefixing();
    // Filled before the dispatcher is first asked for its parameters, since the names are made
    // from these prefixes.
    strategy->prefixes = { { master.get(), "master." }, { loop0.get(), "loop0." }, { loop12.get(), "loop12." } };

    juce::ReferenceCountedObjectPtr<Sources> sources (new Sources());
    sources->list = { master.get(), loop0.get(), loop12.get() };
    juce::ReferenceCountedObjectPtr<DispatchingControllable> dispatcher (
        new DispatchingControllable (sources.get(), strategy));

    EXPECT_EQ (dispatcher->getParameter ("master.gain")->getValue(), master->getParameter ("gain")->getValue());
    EXPECT_EQ (dispatcher->getParameter ("loop12.gain")->getValue(), loop12->getParameter ("gain")->getValue());
    EXPECT_NE (dispatcher->getParameter ("loop0.gain"), nullptr);
    // The dot comes from the prefix text, and nothing adds or drops one during lookup.
    EXPECT_EQ (dispatcher->getParameter ("loop0gain"), nullptr);
    EXPECT_EQ (dispatcher->getParameter ("gain"), nullptr);
    EXPECT_EQ (dispatcher->getParameter ("Master.gain"), nullptr);
    // Two from the master and one from each loop.
    EXPECT_EQ (dispatcher->getParameters().size(), 4);
}

TEST (DispatchingControllable, SameForwardedNameTwiceKeepsTheFirst)
{
    struct OneName : ForwardToFirstStrategy
    {
        // Maps gain and pan to one name, so the second of them finds it taken.
        juce::String getForwardedName (Parameter*, Controllable*) override { return "only"; }
    };

    auto a = makeSource ({ "gain", "pan" });
    juce::ReferenceCountedObjectPtr<Sources> sources (new Sources());
    sources->list = { a.get() };
    juce::ReferenceCountedObjectPtr<DispatchingControllable> dispatcher (
        new DispatchingControllable (sources.get(), new OneName()));

    ASSERT_EQ (dispatcher->getParameters().size(), 1);
    EXPECT_EQ (static_cast<DelegatingParameter*> (dispatcher->getParameter ("only"))->getTarget(),
               a->getParameter ("gain"));
}

TEST (DelegatingParameter, DelegatesValuesButKeepsItsOwnNameAndListeners)
{
    auto target = makeFloatParameter ("target");
    juce::ReferenceCountedObjectPtr<DelegatingParameter> delegating (new DelegatingParameter ("shown", target.get()));

    EXPECT_EQ (delegating->getName(), "shown");
    EXPECT_EQ (delegating->getType(), target->getType());
    EXPECT_EQ (delegating->getValue(), target->getValue());
    EXPECT_EQ (delegating->getMinimum(), target->getMinimum());
    EXPECT_EQ (delegating->getChoices(), target->getChoices());

    delegating->setTransient (true);
    EXPECT_FALSE (delegating->isTransient());
    target->setTransient (true);
    EXPECT_TRUE (delegating->isTransient());

    auto* value = delegating->getValue();
    // Neither call gets through: value and converter are still the target's afterwards.
    delegating->setValueConverter (nullptr);
    delegating->replaceValue (value, nullptr);
    EXPECT_EQ (delegating->getValue(), value);
    EXPECT_EQ (delegating->getValueConverter(), target->getValueConverter());

    auto other = makeFloatParameter ("choices");
    delegating->setChoices (other->getChoices());
    EXPECT_EQ (delegating->getChoices(), other->getChoices());

    RecordingListener listener;
    delegating->addListener (&listener, false);
    EXPECT_FALSE (isListenedBy (target.get(), &listener));
    delegating->getValue()->setFloat (0.5);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.calls == 1; }));
    EXPECT_EQ (listener.lastParameter.load(), delegating.get());
    EXPECT_EQ (target->getValue()->getFloat(), 0.5);
    delegating->removeListener (&listener, false);

    // Gone: the target's later changes reach no freed listener.
    delegating = nullptr;
    EXPECT_FALSE (target->hasListeners());
    target->getValue()->setFloat (0.7);
    pumpMessagesFor (50);
}

TEST (DelegatingParameter, MultiTargetCopiesTheFirstTargetsValueOnceDelivered)
{
    auto first = makeFloatParameter ("a");
    auto second = makeFloatParameter ("b");
    auto third = makeFloatParameter ("c");
    ParameterArray targets;
    targets.add (first.get());
    // The null entry is skipped: of the four entries, one becomes the main target and two become
    // the others.
    targets.add (nullptr);
    targets.add (second.get());
    targets.add (third.get());

    juce::ReferenceCountedObjectPtr<MultiTargetDelegatingParameter> multi (
        new MultiTargetDelegatingParameter ("all", targets));
    // The constructor takes over the array's contents and leaves the caller's array empty.
    EXPECT_TRUE (targets.isEmpty());
    EXPECT_EQ (multi->getTarget(), first.get());
    EXPECT_EQ (multi->getOtherTargets().size(), 2);

    multi->getValue()->setFloat (0.25);
    // The first target has the value at once. The others still hold 0 because they are updated
    // when the change is delivered through the message loop.
    EXPECT_EQ (first->getValue()->getFloat(), 0.25);
    EXPECT_EQ (second->getValue()->getFloat(), 0.0);

    ASSERT_TRUE (pumpMessagesUntil ([&] {
        return second->getValue()->getFloat() == 0.25 && third->getValue()->getFloat() == 0.25;
    }));

    // Not copied back.
    second->getValue()->setFloat (0.9);
    // Gives a copy in the wrong direction the time to happen before the check.
    pumpMessagesFor (50);
    EXPECT_EQ (first->getValue()->getFloat(), 0.25);
}

TEST (DelegatingParameter, StrategyBuildsOneParameterOverSeveralControllables)
{
    auto a = makeSource ({ "gain" });
    auto b = makeSource ({ "pan" });
    auto c = makeSource ({ "gain" });
    ForwardToFirstStrategy strategy;
    // The middle controllable has no "gain" and is left out, so the first one provides the target
    // and the third the only other target.
    juce::ReferenceCountedObjectPtr<MultiTargetDelegatingParameter> multi (
        strategy.createMultiTargetParameter (a->getParameter ("gain"), { a.get(), b.get(), c.get() }));

    ASSERT_NE (multi, nullptr);
    EXPECT_EQ (multi->getName(), "gain");
    EXPECT_EQ (multi->getTarget(), a->getParameter ("gain"));
    ASSERT_EQ (multi->getOtherTargets().size(), 1);
    EXPECT_EQ (multi->getOtherTargets()[0].get(), c->getParameter ("gain"));
}

//==============================================================================
struct DynamicDelegation : testing::Test
{
    // Loop 0 holds gain 0 and pan 1, loop 1 holds gain 10 and pan 11, and loop 2 has no gain at
    // all. The slots are filled before the dynamic parameter is created, so that it can find its
    // first target.
    DynamicDelegation()
    {
        for (int i = 0; i < LoopProvider::numLoops; ++i)
        {
            loops.add (i == 2 ? makeSource ({ "pan" }) : makeSource ({ "gain", "pan" }, 10.0 * i));
            provider.loops[i] = loops.getLast().get();
        }

        // The first name is the parameter's own, the second is the one it looks up in the current
        // loop. The index parameter is the trigger for looking again.
        dynamic = new DynamicDelegatingParameter ("editLoop.gain", "gain", &provider, provider.indexParameter.get());
    }

    // Releases the parameter while the provider and the loops it refers to still exist.
    ~DynamicDelegation() override { dynamic = nullptr; }

    void selectLoop (int index) { provider.indexParameter->getValue()->setInt (index); }

    // Null for loop 2, which has no such parameter.
    Parameter* gainOf (int loop) { return loops[loop]->getParameter ("gain"); }

    LoopProvider provider;
    juce::ReferenceCountedArray<BasicControllable> loops;
    juce::ReferenceCountedObjectPtr<DynamicDelegatingParameter> dynamic;
};

TEST_F (DynamicDelegation, FollowsTheTriggerAndMovesItsListenerRegistration)
{
    EXPECT_TRUE (dynamic->isTransient());
    EXPECT_EQ (dynamic->getTarget(), gainOf (0));
    // The dynamic parameter listens to its target even before it has a listener of its own.
    EXPECT_TRUE (isListenedBy (gainOf (0), dynamic.get()));

    RecordingListener listener;
    dynamic->addListener (&listener, false);

    selectLoop (1);
    // Each selection must bring exactly one further call. Waiting for the exact count also makes
    // sure that the move has been carried out before the target is checked.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.calls == 1; }));
    EXPECT_EQ (dynamic->getValue(), gainOf (1)->getValue());
    EXPECT_EQ (dynamic->getValue()->getFloat(), 10.0);
    // The registration has to move along with the target, or changes of the old loop would still
    // be reported.
    EXPECT_FALSE (isListenedBy (gainOf (0), dynamic.get()));
    EXPECT_TRUE (isListenedBy (gainOf (1), dynamic.get()));

    // Changes of the new target reach the listeners; the old target's do not.
    gainOf (1)->getValue()->setFloat (11.0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.calls == 2; }));
    gainOf (0)->getValue()->setFloat (1.0);
    // Pumps for a while so that a wrong call from the old target would have arrived before the
    // count is checked.
    pumpMessagesFor (50);
    EXPECT_EQ (listener.calls, 2);

    // The same loop again: informed once more, nothing re-registered.
    provider.indexParameter->informListeners (0, false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.calls == 3; }));
    EXPECT_TRUE (isListenedBy (gainOf (1), dynamic.get()));

    // A loop without the name, then none at all: no target, registered nowhere.
    selectLoop (2);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.calls == 4; }));
    EXPECT_EQ (dynamic->getTarget(), nullptr);
    // Without a target there is no value and no type either, so callers have to be ready for null.
    EXPECT_EQ (dynamic->getValue(), nullptr);
    EXPECT_EQ (dynamic->getType(), nullptr);
    EXPECT_FALSE (isListenedBy (gainOf (1), dynamic.get()));

    selectLoop (7);
    // The listeners are informed although the target was null before and stays null.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.calls == 5; }));
    EXPECT_EQ (dynamic->getTarget(), nullptr);

    selectLoop (0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.calls == 6; }));
    // Loop 0 received this 1.0 while loop 1 was selected, so the value comes from the target
    // itself and not from an earlier reading.
    EXPECT_EQ (dynamic->getValue()->getFloat(), 1.0);
    dynamic->removeListener (&listener, false);
}

TEST_F (DynamicDelegation, OtherThreadsKeepTheTargetUntilTheMessageThreadMovesIt)
{
    // No messages are pumped after this, so the change of the index is stored but not yet
    // delivered.
    selectLoop (1);
    Parameter* seenByWorker = nullptr;
    velorin::test::runOnOtherThread ([&] { seenByWorker = dynamic->getTarget(); });

    // The worker gets the published target and must not move the registration, although the index
    // already says 1.
    EXPECT_EQ (seenByWorker, gainOf (0));
    EXPECT_TRUE (isListenedBy (gainOf (0), dynamic.get()));

    // Asking on the message thread looks up the loop again and moves the target at once, even
    // without a delivered message.
    EXPECT_EQ (dynamic->getTarget(), gainOf (1));
    EXPECT_FALSE (isListenedBy (gainOf (0), dynamic.get()));

    // The old target outlives its controllable while the dynamic parameter may still hand it out.
    const auto liveBefore = AbstractParameter::getLiveInstanceCount();
    // The slot is cleared before the loop is released, so the provider cannot hand out a pointer
    // to a destroyed controllable.
    provider.loops[0] = nullptr;
    loops.set (0, nullptr);
    EXPECT_EQ (AbstractParameter::getLiveInstanceCount(), liveBefore - 1); // only its "pan" went
    dynamic = nullptr;
    // Three in all: the "pan" from before, the old "gain" that was kept until now, and the dynamic
    // parameter itself.
    EXPECT_EQ (AbstractParameter::getLiveInstanceCount(), liveBefore - 3);
}

TEST_F (DynamicDelegation, AudioThreadReadsStaySafeWhileTheTargetMoves)
{
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 }, strange { 0 };

    std::thread audio ([&] {
        while (! stop)
        {
            // Reads through whichever target is published; every one of them stays alive.
            if (auto* value = dynamic->getValue())
            {
                const auto v = value->getFloat();

                // Both loops' gains are never written here, so 0 and 10 are the only valid
                // readings. The rebuilt loop starts at 0 again.
                if (v != 0.0 && v != 10.0)
                    ++strange;
            }

            ++reads;
        }
    });

    for (int i = 0; i < 200; ++i)
    {
        selectLoop (i % 2);
        // The target moves on this thread while messages are dispatched, so the pumping makes each
        // switch take place alongside the reads.
        pumpMessagesFor (1);

        if (i == 100)
        {
            // The loop is rebuilt: its old parameters lose every reference but the dynamic
            // parameter's, while the audio thread may still be reading one of them.
            auto rebuilt = makeSource ({ "gain", "pan" });
            // The new loop is put into the slot before the old one is released in the next step.
            // In the other order the slot would briefly point to a destroyed controllable.
            provider.loops[0] = rebuilt.get();
            loops.set (0, rebuilt);
        }
    }

    // Makes sure that the other thread has really read many times, even if it started late.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return reads > 1000; }));
    stop = true;
    // The thread uses the fixture and the local atomics, so it has to end before the result is
    // read and they go away.
    audio.join();
    EXPECT_EQ (strange, 0);
}
