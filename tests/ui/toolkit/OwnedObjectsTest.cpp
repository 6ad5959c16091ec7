/*
 * Checks objects whose lifetime is tied to a component, and the deletion of components through the
 * message queue. Helpers attached to a component react when it is destroyed: they tell their
 * listener, then delete the object at once or post the deletion. The test types write to a shared
 * log or counter in their destructors, so the order of events can be compared. Posted deletions
 * take effect only once messages are pumped.
 */
#include "tests/common/TestSupport.h"
#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"

#include <gtest/gtest.h>

using velorin::test::pumpMessagesUntil;

namespace
{
// The log is held by reference and written to from the destructor, so it must outlive the object,
// including one whose deletion is still waiting in the queue.
struct Counted
{
    explicit Counted (std::vector<std::string>& log, std::string n) : events (log), name (std::move (n)) {}
    ~Counted() { events.push_back (name + " deleted"); }
    std::vector<std::string>& events;
    std::string name;
};

struct TellingListener : quelmar::ComponentOwnedObjectDeleteHelper<Counted>::Listener
{
    explicit TellingListener (std::vector<std::string>& log) : events (log) {}
    ~TellingListener() override { events.push_back ("listener deleted"); }
    void objectWillBeDeleted (juce::Component&, Counted* object) override
    {
        // The name is read here, which requires that the object still exists when the listener is
        // told. A helper without an object passes null.
        events.push_back (object != nullptr ? "told " + object->name : "told nothing");
    }
    std::vector<std::string>& events;
};

// Counts deletions in an outside variable, since the look-and-feel itself can no longer be asked.
struct CountingLookAndFeel : juce::LookAndFeel_V4
{
    explicit CountingLookAndFeel (int& deletions) : deleted (deletions) {}
    ~CountingLookAndFeel() override { ++deleted; }
    int& deleted;
};

struct NotifiedComponent : juce::Component
{
    void lookAndFeelChanged() override { ++changes; }
    int changes = 0;
};
} // namespace

TEST (ComponentOwnedObjects, AsyncObjectsOutliveTheComponentSyncOnesDieInside)
{
    std::vector<std::string> events;
    {
        auto component = std::make_unique<juce::Component>();
        quelmar::ComponentOwnedObjectDeleteHelper<Counted>::attach (
            *component, std::make_unique<Counted> (events, "async"), true, std::make_unique<TellingListener> (events));
        component.reset();
        // The component is gone, yet the object's own entry is missing: its deletion is only
        // posted, while the listener has already been told and deleted.
        EXPECT_EQ (events, (std::vector<std::string> { "told async", "listener deleted" }));
    }
    // The test stops here if the third entry never arrives, as the next check would then look at
    // the wrong event.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return events.size() == 3; }));
    EXPECT_EQ (events.back(), "async deleted");

    events.clear();
    {
        auto component = std::make_unique<juce::Component>();
        quelmar::ComponentOwnedObjectDeleteHelper<Counted>::attach (
            *component, std::make_unique<Counted> (events, "sync"), false, std::make_unique<TellingListener> (events));
        // A helper without an object still tells its listener, and being attached second it is the
        // first to be heard.
        quelmar::ComponentOwnedObjectDeleteHelper<Counted>::attach (*component, nullptr, true, std::make_unique<TellingListener> (events));
        component.reset();
    }
    // Component listeners hear of the deletion last-added first.
    EXPECT_EQ (events, (std::vector<std::string> { "told nothing", "listener deleted", "told sync", "listener deleted",
                                                   "sync deleted" }));
}

TEST (ComponentOwnedObjects, OwnedLookAndFeelsAreClearedOnceAndDeletedLater)
{
    int deletions = 0;
    NotifiedComponent child; // outlives its parent: it hears the look-and-feel changes
    auto component = std::make_unique<juce::Component>();
    component->addAndMakeVisible (child);

    auto first = std::make_unique<CountingLookAndFeel> (deletions);
    auto* firstRaw = first.get();
    quelmar::setOwnedLookAndFeel (*component, std::move (first));
    EXPECT_EQ (&child.getLookAndFeel(), firstRaw);
    quelmar::setOwnedLookAndFeel (*component, std::make_unique<CountingLookAndFeel> (deletions));
    // The first look-and-feel stays alive after being replaced, because its helper still owns it,
    // so comparing with its address remains meaningful.
    EXPECT_NE (&child.getLookAndFeel(), firstRaw);
    // The child sets no look-and-feel of its own and takes its parent's, so it hears one change
    // for each of the two calls.
    EXPECT_EQ (child.changes, 2);

    // At deletion the first helper clears the look-and-feel, the second finds none.
    child.changes = 0;
    component.reset();
    EXPECT_EQ (child.changes, 1);
    // Both objects still exist after the component has gone; their deletions are posted and happen
    // during the pumping below.
    EXPECT_EQ (deletions, 0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return deletions == 2; }));
}

TEST (ComponentOwnedObjects, DeferredComponentDeletionSkipsComponentsAlreadyGone)
{
    auto* posted = new juce::Component();
    juce::WeakReference<juce::Component> alive (posted);
    quelmar::deleteComponentAsync (posted);
    // The call only posts the deletion, so the component stays alive until the messages are
    // pumped.
    EXPECT_NE (alive.get(), nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return alive.get() == nullptr; }));

    auto gone = std::make_unique<juce::Component>();
    quelmar::deleteComponentAsync (gone.get());
    // The component dies before its posted deletion runs, so the message must notice this instead
    // of deleting it a second time.
    gone.reset();
    velorin::test::pumpMessagesFor (20); // the posted deletion finds nothing left to delete
}
