/*
 * Drives a tempo-style slider with hand-made mouse events and checks what reaches its parameter,
 * its listeners and the host. Plain mapping tests come first, turning proportions into values and
 * back without a component. The fixture's tests then bind a real slider to a parameter of the
 * running engine, press, drag and release at track positions, and read the value straight back.
 * Handle moves caused by the parameter, as well as change messages, come through the message loop,
 * so those checks pump messages before they look. The last tests cover the lifetime of listeners
 * on either side of the slider's own.
 */
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoop.h"
#include "gui/editors/ContinuousIncrementalSlider.h"
#include "gui/editors/MultiSelectionListeners.h"
#include "params/ParameterHandles.h"
#include "tests/common/TestAutomatedProcessor.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/GuiTestFixture.h"
#include "tests/gui/MouseEvents.h"
#include "tests/gui/editors/GestureCounter.h"
#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"

#include <atomic>
#include <thread>

using velorin::test::GuiTest;
using velorin::test::mouseAt;
using velorin::test::pumpMessagesFor;
using velorin::test::pumpMessagesUntil;

namespace
{
/** Width and height of the sliders under test: r = 10, so the usable track is x 10 … 210. */
constexpr int sliderWidth = 220, sliderHeight = 22;

/** The x of a proportion on the test slider's track. */
int xFor (float proportion)
{
    // Multiples of 0.005 land on whole pixels, so the slider reads back the proportion the test
    // asked for: 0.53 gives x 116, and (116 - 10) / 200 is 0.53 again.
    return juce::roundToInt (10.0f + 200.0f * proportion);
}

// Counts finished drags and remembers which slider reported the last one. The tests never remove
// it from a slider, which relies on the slider skipping listeners that are already destroyed.
struct CountingListener : ContinuousIncrementalSlider::SliderListener
{
    void sliderDragEnded (ContinuousIncrementalSlider* slider) override
    {
        ++calls;
        lastSlider = slider;
    }

    int calls = 0;
    ContinuousIncrementalSlider* lastSlider = nullptr;
};

/** Counts the calls the parameter's synchronous listeners get: every write, on its own thread. */
struct WriteCounter : kvoxControllableAPI::ParameterChangeListener
{
    // Registers for synchronous calls and unregisters in the destructor, so only writes made
    // within the counter's scope are counted. Create it after the setup whose writes should not
    // show up.
    explicit WriteCounter (kvoxControllableAPI::Parameter& watched) : parameter (&watched) { parameter->addListener (this, true); }
    ~WriteCounter() override { parameter->removeListener (this, true); }
    void parameterChanged (kvoxControllableAPI::ParameterPtr) override { ++writes; }

    kvoxControllableAPI::ParameterPtr parameter;
    // Atomic because a write from a worker thread increments it on that thread while the test
    // reads it on the message thread.
    std::atomic<int> writes { 0 };
};

// Counts change messages. A plain int is enough, since JUCE delivers these on the message thread,
// but the count only moves once messages are pumped.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

// Adds slider creation and mouse gestures to the GUI fixture. The gestures call the slider's mouse
// methods directly, so nothing is synthesised: a double-click has to be sent explicitly, and a
// press stays open until the test releases it.
class SliderTest : public GuiTest
{
protected:
    /** A slider of the test size bound to the parameter; the handle follows its first notification. */
    std::unique_ptr<ContinuousIncrementalSlider> makeSlider (const juce::String& path, bool centred)
    {
        auto slider = std::make_unique<ContinuousIncrementalSlider> (centred);
        slider->setSize (sliderWidth, sliderHeight);
        slider->setParameter (&parameter (path));
        // Sends a notification without changing the value, and the pump after it lets the handle
        // take its place. Without both, a test could start with the handle not yet showing the
        // parameter.
        parameter (path).informListeners (0, false);
        pumpMessagesFor (10);
        return slider;
    }

    void press (ContinuousIncrementalSlider& slider, int x, int clicks = 1)
    {
        // y 11 is the middle of the 22 pixel high slider, so only x varies between the gestures.
        slider.mouseDown (mouseAt (slider, { (float) x, 11.0f }, juce::ModifierKeys::leftButtonModifier, clicks));
    }

    void drag (ContinuousIncrementalSlider& slider, int x)
    {
        slider.mouseDrag (mouseAt (slider, { (float) x, 11.0f }, juce::ModifierKeys::leftButtonModifier));
    }

    void release (ContinuousIncrementalSlider& slider, int x)
    {
        slider.mouseUp (mouseAt (slider, { (float) x, 11.0f }));
    }

    void click (ContinuousIncrementalSlider& slider, int x)
    {
        press (slider, x);
        release (slider, x);
    }

    double tempo() { return number ("editLoop.relativeBpm"); }
};
} // namespace

//==============================================================================
TEST (ContinuousIncrementalSliderMapping, LinearFormsMapProportionsAndValuesBothWays)
{
    using Linear = ContinuousIncrementalSlider::LinearModifier;
    // The arguments run minimum, maximum, default, then the proportions of the two ends and of the
    // middle. When centred, each half is linear by itself: 0.25 lies halfway between 0.25 and 1,
    // giving 0.625, and 0.75 lies halfway between 1 and 4, giving 2.5.
    Linear centred (0.25f, 4.0f, 1.0f, 0.0f, 1.0f, 0.5f);
    // The default 46 is far from the midpoint 150, so the case at proportion 0.5 shows that the
    // uncentred mapping ignores the default.
    Linear plain (0.0f, 300.0f, 46.0f, 0.0f, 1.0f, 0.5f);
    plain.setCentred (false);

    // A default at an end leaves that half no range: the half stands for the end value.
    Linear defaultAtMinimum (0.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.5f);
    Linear defaultAtMaximum (0.0f, 2.0f, 2.0f, 0.0f, 1.0f, 0.5f);

    const struct
    {
        Linear* modifier;
        float proportion, value;
        bool invertible;
    } cases[] = {
        { &centred, 0.5f, 1.0f, true },         { &centred, 0.25f, 0.625f, true },     { &centred, 0.75f, 2.5f, true },
        { &centred, 0.0f, 0.25f, true },        { &centred, 1.0f, 4.0f, true },        { &plain, 0.5f, 150.0f, true },
        { &plain, 0.0f, 0.0f, true },           { &plain, 1.0f, 300.0f, true },        { &defaultAtMinimum, 0.25f, 0.0f, false },
        { &defaultAtMinimum, 0.75f, 1.0f, true }, { &defaultAtMaximum, 0.75f, 2.0f, false }, { &defaultAtMaximum, 0.25f, 1.0f, true },
    };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (c.modifier->proportionToValue (c.proportion), c.value) << c.proportion;

        // In a half without range many proportions share one value, so there is no way back: 0.25
        // gives 0.0 for the default at the minimum, but 0.0 maps to 0.5.
        if (c.invertible)
        {
            EXPECT_FLOAT_EQ (c.modifier->valueToProportion (c.value), c.proportion) << c.value;
        }
    }

    // The end value itself stands in the middle, where the default mark is.
    EXPECT_FLOAT_EQ (defaultAtMinimum.valueToProportion (0.0f), 0.5f);
    EXPECT_FLOAT_EQ (defaultAtMaximum.valueToProportion (2.0f), 0.5f);
}

TEST_F (SliderTest, RasteredMappingStepsThroughTheChoices)
{
    // The tempo factor's nine choices: 1/4, 1/3, 1/2, 2/3, 1, 3/2, 2, 3, 4 in steps of 1/8.
    ContinuousIncrementalSlider::RasteredModifier raster;
    // Nine choices span eight steps, so the index is the proportion times 8, rounded: 0.53 gives
    // 4.24 and thus choice 4, the value 1. Exact halves go to the even index, which the 2.5 and
    // 3.5 rows pin down.
    raster.setChoices (parameter ("editLoop.relativeBpm").getChoices());

    const struct
    {
        float proportion, value;
    } toValue[] = { { 0.0f, 0.25f }, { 0.125f, 1.0f / 3.0f }, { 0.5f, 1.0f }, { 1.0f, 4.0f },
                    { 2.5f / 8.0f, 0.5f }, // d × p = 2.5: the even step, choice 2
                    { 3.5f / 8.0f, 1.0f }, // 3.5: choice 4
                    { 0.53f, 1.0f } };

    for (const auto& c : toValue)
        EXPECT_FLOAT_EQ (raster.proportionToValue (c.proportion), c.value) << c.proportion;

    // Backwards, the nearest choice by value wins: 1.2 is 0.2 from 1 but 0.3 from 3/2, so it gives
    // index 4 and 4/8. Values beyond the list, such as 9 and 0, take the last or first choice.
    const struct
    {
        float value, proportion;
    } toProportion[] = { { 1.0f, 0.5f }, { 1.2f, 0.5f }, { 1.4f, 0.625f },
                         { 1.75f, 0.625f }, // halfway between 3/2 and 2: the earlier choice
                         { 9.0f, 1.0f },   { 0.0f, 0.0f } };

    for (const auto& c : toProportion)
        EXPECT_FLOAT_EQ (raster.valueToProportion (c.value), c.proportion) << c.value;

    EXPECT_FLOAT_EQ (raster.getValueForChoiceIndex (5), 1.5f);
    // Nine choices end at index 8; an index past the end answers -1 instead of a choice.
    EXPECT_FLOAT_EQ (raster.getValueForChoiceIndex (9), -1.0f);

    // Four choices take four steps: the right end gives the last choice, never −1.
    kvoxControllableHandle::FloatParamDefHandle even ("even");
    for (double choice : { 10.0, 20.0, 30.0, 40.0 })
        even.choices.add (choice);

    raster.setChoices (even.def->getChoices());
    // 1.0 times four steps is index 4, one past the end, and is held at index 3. Both 0.75 and 1.0
    // therefore give 40, and the way back picks 3/4.
    EXPECT_FLOAT_EQ (raster.proportionToValue (1.0f), 40.0f);
    EXPECT_FLOAT_EQ (raster.proportionToValue (0.75f), 40.0f);
    EXPECT_FLOAT_EQ (raster.proportionToValue (0.5f), 30.0f);
    EXPECT_FLOAT_EQ (raster.valueToProportion (40.0f), 0.75f);
}

TEST_F (SliderTest, PressesOutsideTheTrackGiveItsEnds)
{
    auto slider = makeSlider ("editLoop.corvel.smoothingFactor", false);
    EXPECT_FLOAT_EQ (slider->getHandleRadius(), 10.0f);

    // The track starts one handle radius from each edge, so x 3 and x 219 lie beyond it and must
    // clamp to 0 and 1 rather than run past the parameter's range of 0 to 300.
    const struct
    {
        int x;
        float proportion;
        double value;
    } cases[] = { { 3, 0.0f, 0.0 }, { 10, 0.0f, 0.0 }, { 110, 0.5f, 150.0 }, { 210, 1.0f, 300.0 }, { 219, 1.0f, 300.0 } };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (slider->getProportionForX (c.x), c.proportion) << c.x;
        click (*slider, c.x);
        EXPECT_NEAR (number ("editLoop.corvel.smoothingFactor"), c.value, 1e-4) << c.x;
    }
}

TEST_F (SliderTest, PressAndDragWriteAndEveryReleaseTellsTheListenersOnce)
{
    auto slider = makeSlider ("editLoop.relativeBpm", true);
    EXPECT_FLOAT_EQ (slider->getProportion(), 0.5f);

    CountingListener listener;
    // Adding the same listener twice must register it once; otherwise each release below would
    // count double.
    slider->addListener (&listener);
    slider->addListener (&listener);
    EXPECT_EQ (slider->getNumListeners(), 1);

    ChangeCounter changes;
    slider->addChangeListener (&changes);

    // The press itself already writes, without waiting for a drag: 0.75 is halfway between 1 and
    // 4, so 2.5. Slider listeners hear nothing until the release.
    press (*slider, xFor (0.75f));
    EXPECT_NEAR (tempo(), 2.5, 1e-5);
    drag (*slider, xFor (0.25f));
    EXPECT_NEAR (tempo(), 0.625, 1e-5);
    EXPECT_EQ (listener.calls, 0);
    release (*slider, xFor (0.25f));
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (listener.lastSlider, slider.get());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return changes.changes > 0; }, 5000));

    // A click where the handle already stands writes nothing but still ends a drag.
    WriteCounter writes (parameter ("editLoop.relativeBpm"));
    click (*slider, xFor (0.25f));
    EXPECT_EQ (listener.calls, 2);
    EXPECT_EQ (writes.writes.load(), 0);

    // A double-click writes the default and puts the handle in the middle.
    press (*slider, xFor (0.9f));
    release (*slider, xFor (0.9f));
    // The release before and the one after the double-click each end a drag, which brings the
    // count from 2 to 4. The double-click itself must not add a call.
    slider->mouseDoubleClick (mouseAt (*slider, { (float) xFor (0.9f), 11.0f }, {}, 2));
    release (*slider, xFor (0.9f));
    EXPECT_DOUBLE_EQ (tempo(), 1.0);
    EXPECT_FLOAT_EQ (slider->getProportion(), 0.5f);
    EXPECT_EQ (listener.calls, 4);

    // JUCE's change broadcaster keeps plain pointers, and the counter is destroyed before the
    // slider because it was declared later, so it has to be removed by hand.
    slider->removeChangeListener (&changes);
}

TEST_F (SliderTest, AChangeFromAnotherThreadMovesTheHandleWithoutWritingBack)
{
    auto slider = makeSlider ("editLoop.relativeBpm", true);
    // The tempo stands at 1, a choice in the middle of both mappings, so the switch moves nothing.
    // Pumping before the counters are attached keeps leftover setup messages out of their counts.
    slider->setRastered (true);
    pumpMessagesFor (10);

    ChangeCounter changes;
    slider->addChangeListener (&changes);
    WriteCounter writes (parameter ("editLoop.relativeBpm"));

    // 2.9 lies nearest the choice 3 (index 7): the handle shows 7/8, the value stays.
    std::thread worker ([this] { parameter ("editLoop.relativeBpm").getValue()->setFloat (2.9); });
    worker.join();

    EXPECT_TRUE (pumpMessagesUntil ([&] { return slider->getProportion() == 0.875f; }, 5000));
    // Gives a late write-back the chance to arrive before the counts are read. Writing the snapped
    // 3 back would replace the 2.9 that was set from outside.
    pumpMessagesFor (20);
    EXPECT_DOUBLE_EQ (tempo(), 2.9);
    EXPECT_EQ (writes.writes.load(), 1) << "only the worker's own write";
    EXPECT_EQ (changes.changes, 0);

    slider->removeChangeListener (&changes);
}

TEST_F (SliderTest, RasteredDragWritesTheNearestChoiceAndSettlesOnIt)
{
    auto slider = makeSlider ("editLoop.relativeBpm", true);
    slider->setRastered (true);

    // Starts away from the middle, because the tempo is already 1 and a drag straight to 0.53
    // could not show that it wrote anything.
    press (*slider, xFor (0.8f));
    drag (*slider, xFor (0.53f));
    EXPECT_DOUBLE_EQ (tempo(), 1.0) << "choice 4";
    EXPECT_FLOAT_EQ (slider->getProportion(), 0.53f) << "the handle follows the mouse first";
    release (*slider, xFor (0.53f));

    // The handle moves from the mouse position 0.53 to its choice's place, 4/8, only once messages
    // run.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return slider->getProportion() == 0.5f; }, 5000));
    EXPECT_DOUBLE_EQ (tempo(), 1.0);
}

TEST_F (SliderTest, SwitchingToRasteredWritesOnlyWhenTheHandleMoves)
{
    auto slider = makeSlider ("editLoop.relativeBpm", true);

    {
        // 1.0 is a choice standing in the middle in both mappings.
        WriteCounter writes (parameter ("editLoop.relativeBpm"));
        slider->setRastered (true);
        EXPECT_EQ (writes.writes.load(), 0);
        slider->setRastered (false);
        EXPECT_EQ (writes.writes.load(), 0);
    }

    parameter ("editLoop.relativeBpm").getValue()->setFloat (1.2);
    // The handle must first follow 1.2, to about 0.533 in the linear mapping. Switching then moves
    // it to 0.5, and that move is what makes the slider write 1.
    pumpMessagesFor (20);
    slider->setRastered (true);
    EXPECT_DOUBLE_EQ (tempo(), 1.0) << "snapped to the nearer choice";
    EXPECT_FLOAT_EQ (slider->getProportion(), 0.5f);
}

TEST_F (SliderTest, InputWithoutAParameterOrWithoutChoicesIsIgnored)
{
    CountingListener listener;
    ContinuousIncrementalSlider unbound (true);
    unbound.setSize (sliderWidth, sliderHeight);
    unbound.addListener (&listener);
    // With no parameter the whole click is dropped: the handle stays in the middle and not even
    // the end of a drag is reported.
    click (unbound, xFor (0.9f));
    unbound.mouseDoubleClick (mouseAt (unbound, { 50.0f, 11.0f }, {}, 2));
    unbound.setRastered (true);
    EXPECT_FLOAT_EQ (unbound.getProportion(), 0.5f);
    EXPECT_EQ (listener.calls, 0);

    // A parameter with a range but no choices. It is declared before the slider bound to it and so
    // outlives it.
    kvoxControllableHandle::FloatParamDefHandle plain ("plain");
    plain.minimum.set (0.0);
    plain.maximum.set (10.0);
    plain.defaultValue.set (5.0);
    plain.value.set (5.0);

    ContinuousIncrementalSlider rastered (false);
    rastered.setSize (sliderWidth, sliderHeight);
    rastered.setParameter (plain.def);
    rastered.setRastered (true);
    click (rastered, xFor (0.9f));
    EXPECT_DOUBLE_EQ (plain.value.get(), 5.0);
    EXPECT_FLOAT_EQ (rastered.getProportion(), 0.5f);

    // The same click at the same x now writes 9 of 10, which shows that only the missing choices
    // blocked it before.
    rastered.setRastered (false);
    click (rastered, xFor (0.9f));
    EXPECT_NEAR (plain.value.get(), 9.0, 1e-4);
}

TEST_F (SliderTest, PressAndReleaseAreGesturesOfTheHostsAutomation)
{
    auto slider = makeSlider ("editLoop.relativeBpm", true);
    velorin::test::TestAutomatedProcessor host;
    const int loop = parameter ("editLoopIndex").getValue()->getInt();
    // The host automates the parameter of the loop that is being edited, while the slider is bound
    // to the editLoop path. The counts therefore also need the gesture to reach the loop's own
    // parameter.
    ASSERT_NE (host.addAutomatedParameter (engine().getLoops()[loop]->getControllable()->getParameter ("relativeBpm"), "Tempo", nullptr),
               nullptr);
    velorin::test::GestureCounter counter;
    host.addListener (&counter);

    press (*slider, xFor (0.75f));
    EXPECT_EQ (counter.begun[0], 1);
    EXPECT_EQ (counter.ended[0], 0);
    // A drag belongs to the gesture the press opened; a second begin here would leave the host
    // with unbalanced pairs.
    drag (*slider, xFor (0.7f));
    release (*slider, xFor (0.7f));
    EXPECT_EQ (counter.begun[0], 1);
    EXPECT_EQ (counter.ended[0], 1);

    host.removeListener (&counter);
}

TEST_F (SliderTest, PaintsTrackCentreMarkAndHandleAtTheProportion)
{
    auto slider = makeSlider ("editLoop.relativeBpm", true);
    parameter ("editLoop.relativeBpm").getValue()->setFloat (2.5);
    pumpMessagesFor (20);

    const auto image = slider->createComponentSnapshot (slider->getLocalBounds(), true, 1.0f);
    const juce::Colour track (ContinuousIncrementalSlider::trackColour), handle (ContinuousIncrementalSlider::handleColour);

    // Handle at 0.75: centre (160, 11); its ring (outer radius 7.4, inner 5.03) covers the pixel
    // rows 6 … 7 away from the centre in full.
    EXPECT_EQ (image.getPixelAt (160, 4), handle);
    EXPECT_EQ (image.getPixelAt (160, 17), handle);
    // Row 8 is about 2.5 pixels from the centre, well within the inner radius of 5.03.
    EXPECT_EQ (image.getPixelAt (160, 8).getAlpha(), 0) << "the ring is hollow";
    EXPECT_EQ (image.getPixelAt (60, 8).getAlpha(), 0) << "no background";

    // The centre mark (x 110, y 11 ± 6.8) and the track (y 11), 1.1 thick, cover about half of
    // the pixels they cross.
    for (const auto& point : { juce::Point<int> (110, 6), juce::Point<int> (60, 11) })
    {
        const auto pixel = image.getPixelAt (point.x, point.y);
        EXPECT_GT (pixel.getAlpha(), 100) << point.toString();
        // The colour of a partly covered pixel is recovered from premultiplied channels, so
        // rounding may shift it slightly; hence the tolerance of 2.
        EXPECT_NEAR (pixel.getRed(), track.getRed(), 2) << point.toString();
        EXPECT_NEAR (pixel.getBlue(), track.getBlue(), 2) << point.toString();
    }
}

//==============================================================================
TEST_F (SliderTest, AnAttachedListenerDiesAfterItsSliderOnTheMessageThreadOnce)
{
    // Reports its own death through references, since its members cannot be read afterwards. The
    // safe pointer turns null when the slider is destroyed, which lets the destructor tell who
    // went first.
    struct Mortal : MultiSelectionSliderListener
    {
        Mortal (int& deathsCounted, juce::Component::SafePointer<juce::Component>& watchedSlider, bool& sliderGoneFirst)
            : MultiSelectionSliderListener (nullptr), deaths (deathsCounted), slider (watchedSlider), sliderGone (sliderGoneFirst)
        {
        }

        ~Mortal() override
        {
            ++deaths;
            sliderGone = slider == nullptr && juce::MessageManager::getInstance()->isThisTheMessageThread();
        }

        int& deaths;
        juce::Component::SafePointer<juce::Component>& slider;
        bool& sliderGone;
    };

    // Declared before the slider and the listener, so the referenced variables are still alive
    // whenever the listener dies.
    int deaths = 0;
    bool sliderGoneFirst = false;
    juce::Component::SafePointer<juce::Component> watched;

    auto slider = makeSlider ("editLoop.relativeBpm", true);
    watched = slider.get();
    auto listener = std::make_unique<Mortal> (deaths, watched, sliderGoneFirst);
    // Registered through the raw pointer before ownership moves to the helper in the next
    // statement, which leaves the local pointer empty.
    slider->addListener (listener.get());
    quelmar::ComponentOwnedObjectDeleteHelper<ContinuousIncrementalSlider::SliderListener>::attach (*slider, std::move (listener), true);

    slider.reset();
    EXPECT_EQ (deaths, 0) << "deleted later, not inside the slider's destructor";
    EXPECT_TRUE (pumpMessagesUntil ([&] { return deaths > 0; }, 5000));
    // Keeps pumping after the first death so that a second deletion would show in the count.
    pumpMessagesFor (20);
    EXPECT_EQ (deaths, 1);
    EXPECT_TRUE (sliderGoneFirst);
}

TEST_F (SliderTest, AListenerDestroyedFirstIsSkipped)
{
    auto slider = makeSlider ("editLoop.relativeBpm", true);
    CountingListener survivor;
    auto early = std::make_unique<CountingListener>();
    slider->addListener (early.get());
    slider->addListener (&survivor);
    // Destroyed without being removed first. The click below must pass over it and still reach the
    // listener registered after it.
    early.reset();

    click (*slider, xFor (0.6f));
    EXPECT_EQ (survivor.calls, 1);
}
