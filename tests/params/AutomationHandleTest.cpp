/*
 * Tests the conversion between parameter values and the host's 0 to 1 scale, and the handles that
 * carry values between a parameter and its host parameter. The first tests call the normalisers
 * directly with ranges and edge cases. The others create handles on a test processor and follow a
 * value both ways: a send goes to the host parameter and comes back as a write to the parameter,
 * while a host write goes straight to the parameter. The last tests cover the audio thread, a
 * handle that outlives its processor, and a handle bound to an existing host parameter by index.
 */
#include "ParamsTestSupport.h"
#include "tests/common/RealTimeProbe.h"
#include "tests/common/TestHostProcessor.h"

#include "params/AutomationHandles.h"
#include "params/AutomationNormalizers.h"
#include "params/ForwardingValues.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace kvoxControllableLib;
using velorin::test::makeFloatParameter;
using velorin::test::ParameterDefPtr;
using velorin::test::pumpMessagesUntil;
using velorin::test::RealTimeProbe;
using velorin::test::RecordingListener;
using velorin::test::runOnOtherThread;
using velorin::test::ScopedAsyncUpdates;

namespace
{
using TestProcessor = velorin::test::TestHostProcessor;

/** What the host hears: gestures and values, in order. */
struct HostRecorder : juce::AudioProcessorListener
{
    // Values are kept apart from the event texts, so that the order of gestures can be compared as
    // strings and the floats as numbers.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.add ("value " + juce::String (index));
        values.push_back (value);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + juce::String (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + juce::String (index)); }

    juce::StringArray events;
    std::vector<float> values;
};

// Bounds and values are written as doubles for integer types too, so one helper serves both. The
// default and the current value start out equal.
ParameterDefPtr makeRanged (SharedParameterType type, const juce::String& name, double minimum, double maximum, double initial)
{
    ParameterDefPtr p (type->createParameter (name));
    p->getMinimum()->setFloat (minimum);
    p->getMaximum()->setFloat (maximum);
    p->getDefaultValue()->setFloat (initial);
    p->getValue()->setFloat (initial);
    return p;
}

/** A loop's automatable settings, their handles and the host parameters they made. */
struct AutomatedLoop
{
    AutomatedLoop()
    {
        // The choices have to be in place before the handle is made: the host parameter gets its
        // number of steps on creation, and four choices give the positions 0 to 3.
        for (auto choice : { 0, 1, 2, 5 })
            mode->getChoices()->addInt (choice);

        // The order of this list fixes the host indexes used throughout: gain 0, slices 1, mode 2,
        // mute 3.
        for (auto* p : { gain.get(), slices.get(), mode.get(), mute.get() })
            p->createAutomationHandle (processor, 0, "loop0." + p->getName(), nullptr);

        // The recorder is attached last, so nothing that happens during set-up ends up in its
        // lists.
        processor.addListener (&host);
    }

    ~AutomatedLoop()
    {
        // The recorder is declared after the processor and is destroyed before it, so it must be
        // taken off the listener list here.
        processor.removeListener (&host);

        // As the plug-in shell does: drop the handles from the parameters, the bridges go with
        // the processor.
        for (auto* p : { gain.get(), slices.get(), mode.get(), mute.get() })
            p->removeAutomationHandle();
    }

    // The index must be one of the four made in the constructor, as the result is dereferenced
    // unchecked.
    juce::AudioProcessorParameter& hostParameter (int index) { return *processor.getParameters()[index]; }

    ParameterDefPtr gain = makeRanged (sharedFloatType, "gain", 0.0, 2.0, 1.0);
    ParameterDefPtr slices = makeRanged (sharedIntType, "slices", 1, 16, 4);
    ParameterDefPtr mode = makeRanged (sharedIntType, "mode", 0, 5, 0);
    ParameterDefPtr mute { sharedBoolType->createParameter ("mute") };
    // Declared after the parameters, so it is destroyed before them and its bridges never outlive
    // the parameters they refer to.
    TestProcessor processor;
    HostRecorder host;
};

using Normaliser = std::unique_ptr<kvoxControllableAPI::AutomationNormalizer>;

// Calls go through the base interface, as a handle would see a normaliser, with the range passed
// in on each call.
float normaliseWith (kvoxControllableAPI::AutomationNormalizer& n, double v, double minimum, double maximum)
{
    return n.normalise (v, minimum, maximum);
}

double denormaliseWith (kvoxControllableAPI::AutomationNormalizer& n, float v, double minimum, double maximum)
{
    return n.denormalise (v, minimum, maximum);
}
} // namespace

TEST (AutomationNormalizer, EachFormMapsItsRangeOntoZeroToOneAndBack)
{
    // The argument is the width of the snap around the middle: 0.52 and 0.48 are 0.02 away from
    // 0.5 and become 5.0, while 0.531 is 0.031 away and stays 5.31.
    LinearAutomationNormalizer linear (0.03f);
    EXPECT_FLOAT_EQ (normaliseWith (linear, 2.5, 0.0, 10.0), 0.25f);
    EXPECT_FLOAT_EQ (normaliseWith (linear, 12.0, 0.0, 10.0), 1.2f); // outside the range: outside 0..1
    EXPECT_EQ (denormaliseWith (linear, 0.52f, 0.0, 10.0), 5.0);     // snapped to the middle
    EXPECT_EQ (denormaliseWith (linear, 0.48f, 0.0, 10.0), 5.0);
    EXPECT_NEAR (denormaliseWith (linear, 0.531f, 0.0, 10.0), 5.31, 1e-6); // single-precision input

    auto cutoff = makeRanged (sharedFloatType, "cutoff", 20.0, 20000.0, 1000.0);
    // The base is maximum / minimum = 1000, and a value stands at log (v / 20) / log (1000): 200
    // gives log (10) / log (1000) = 1/3. The middle is 20 * sqrt (1000) = 632.46, to which 0.51
    // snaps as well.
    LogarithmicAutomationNormalizer logarithmic (cutoff.get(), 0.03f);
    EXPECT_EQ (logarithmic.getBase(), 1000.0);
    EXPECT_FLOAT_EQ (normaliseWith (logarithmic, 200.0, 20.0, 20000.0), 1.0f / 3.0f);
    EXPECT_NEAR (denormaliseWith (logarithmic, 0.5f, 20.0, 20000.0), 632.455532, 1e-5);
    EXPECT_NEAR (denormaliseWith (logarithmic, 0.51f, 20.0, 20000.0), 632.455532, 1e-5);
    EXPECT_NEAR (denormaliseWith (logarithmic, 1.0f, 20.0, 20000.0), 20000.0, 1e-6);

    // The position is the square root of the linear one: sqrt (25 / 100) = 0.5, and back 0.5 * 0.5
    // * 100 = 25.
    SqrtAutomationNormalizer root;
    EXPECT_FLOAT_EQ (normaliseWith (root, 25.0, 0.0, 100.0), 0.5f);
    EXPECT_DOUBLE_EQ (denormaliseWith (root, 0.5f, 0.0, 100.0), 25.0);

    // The linear position is raised to the exponent: (50 / 100) squared is 0.25, and the way back
    // takes the root, 0.5 * 100 = 50.
    PowerFunctionNormalizer square (2.0);
    EXPECT_FLOAT_EQ (normaliseWith (square, 50.0, 0.0, 100.0), 0.25f);
    EXPECT_DOUBLE_EQ (denormaliseWith (square, 0.25f, 0.0, 100.0), 50.0);

    BoolAutomationNormalizer boolean;
    EXPECT_EQ (normaliseWith (boolean, 1.0, 0.0, 1.0), 1.0f);
    // No threshold is applied at this stage: 0.25 comes back as 0.25, neither on nor off.
    EXPECT_EQ (denormaliseWith (boolean, 0.25f, 0.0, 1.0), 0.25);

    // Choices 1, 2, 4: positions 0, 0.5, 1; a value between choices takes the one below it.
    auto choice = makeRanged (sharedFloatType, "choice", 1.0, 4.0, 1.0);
    for (auto c : { 1.0, 2.0, 4.0 })
        choice->getChoices()->addFloat (c);

    // The minimum and maximum are passed as 0 because the positions come from the choices alone:
    // index / (count - 1).
    ChoiceAutomationNormalizer choices (choice.get());
    EXPECT_EQ (normaliseWith (choices, 2.0, 0.0, 0.0), 0.5f);
    EXPECT_EQ (normaliseWith (choices, 2.000001, 0.0, 0.0), 0.5f);
    EXPECT_EQ (normaliseWith (choices, 3.0, 0.0, 0.0), 0.5f);
    // A value below the first choice has index -1, hence -1 / 2 = -0.5. On the way back, positions
    // outside 0 to 1 end at the first or last choice.
    EXPECT_EQ (normaliseWith (choices, 0.5, 0.0, 0.0), -0.5f);
    EXPECT_EQ (normaliseWith (choices, 4.0, 0.0, 0.0), 1.0f);
    EXPECT_EQ (denormaliseWith (choices, 0.74f, 0.0, 0.0), 2.0); // round (1.48) = 1
    EXPECT_EQ (denormaliseWith (choices, 0.75f, 0.0, 0.0), 4.0); // round (1.5) = 2, the even neighbour
    EXPECT_EQ (denormaliseWith (choices, -0.2f, 0.0, 0.0), 1.0);
    EXPECT_EQ (denormaliseWith (choices, 7.0f, 0.0, 0.0), 4.0);
}

TEST (AutomationNormalizer, RangesWithoutAScaleGiveFiniteAnswers)
{
    // These ranges would lead to a division by zero, a logarithm of zero or of a negative number,
    // or a root of a negative number if the formulas were applied as they stand.
    auto single = makeRanged (sharedFloatType, "single", 0.0, 10.0, 3.0);
    single->getChoices()->addFloat (3.0);
    auto none = makeRanged (sharedFloatType, "none", 0.0, 10.0, 6.0);
    auto fromZero = makeRanged (sharedFloatType, "fromZero", 0.0, 100.0, 0.0);
    auto fromBelowZero = makeRanged (sharedFloatType, "fromBelowZero", -10.0, 10.0, 0.0);
    auto flat = makeRanged (sharedFloatType, "flat", 10.0, 10.0, 10.0);
    auto cutoff = makeRanged (sharedFloatType, "cutoff", 20.0, 20000.0, 20.0);

    // A row holds two separate questions: what "value" normalises to, and what "normalised"
    // denormalises to. The two are not meant to be inverses of each other.
    struct Case
    {
        const char* what;
        kvoxControllableAPI::AutomationNormalizer* normaliser;
        double value, minimum, maximum;
        float expectedNormalised;
        float normalised;
        double expectedValue;
    };

    // With one choice, count - 1 is 0 and cannot be a divisor, so the position is 0 and the way
    // back gives that choice. With no choices, the way back gives 6.0, which the parameter holds
    // both as its value and its default.
    ChoiceAutomationNormalizer singleChoice (single.get()), noChoice (none.get());
    // The snap width is 0 here, so that no result is moved to the middle. A minimum of 0 has no
    // finite maximum / minimum, which is why those rows expect the linear result: 50 of 0 to 100
    // is 0.5.
    LogarithmicAutomationNormalizer logFromZero (fromZero.get(), 0.0f), logFromBelowZero (fromBelowZero.get(), 0.0f),
        logFlat (flat.get(), 0.0f), logCutoff (cutoff.get(), 0.0f);
    LinearAutomationNormalizer linear;
    SqrtAutomationNormalizer root;
    PowerFunctionNormalizer cube (3.0);

    const Case cases[] = {
        { "one choice", &singleChoice, 3.0, 0, 0, 0.0f, 0.8f, 3.0 },
        { "one choice, value below it", &singleChoice, 1.0, 0, 0, 0.0f, 0.0f, 3.0 },
        { "no choices: stays where it is", &noChoice, 2.0, 0, 0, 1.0f, 0.3f, 6.0 },
        { "log from 0: linear", &logFromZero, 50.0, 0, 100, 0.5f, 0.25f, 25.0 },
        { "log across 0: linear", &logFromBelowZero, 0.0, -10, 10, 0.5f, 1.0f, 10.0 },
        { "log of an empty range", &logFlat, 10.0, 10, 10, 0.0f, 0.7f, 10.0 },
        { "log of a value at 0", &logCutoff, 0.0, 20, 20000, 0.0f, 0.0f, 20.0 },
        { "log of a negative value", &logCutoff, -5.0, 20, 20000, 0.0f, 0.0f, 20.0 },
        { "linear empty range", &linear, 5.0, 5, 5, 0.0f, 0.3f, 5.0 },
        { "sqrt below the minimum", &root, -5.0, 0, 100, 0.0f, 0.0f, 0.0 },
        { "power below the minimum", &cube, -5.0, 0, 100, 0.0f, 1.0f, 100.0 },
    };

    for (const auto& c : cases)
    {
        // Names the failing row in the test output, as all rows share the same checks.
        SCOPED_TRACE (c.what);
        const auto n = normaliseWith (*c.normaliser, c.value, c.minimum, c.maximum);
        const auto v = denormaliseWith (*c.normaliser, c.normalised, c.minimum, c.maximum);
        // Checked apart from the expected value so that a NaN or an infinity is reported as such.
        EXPECT_TRUE (std::isfinite (n));
        EXPECT_TRUE (std::isfinite (v));
        EXPECT_FLOAT_EQ (n, c.expectedNormalised);
        EXPECT_NEAR (v, c.expectedValue, 1e-9);
    }
}

TEST (AutomationHandle, HostParametersAreMadeInOrderWithTheirRangesAndDefaults)
{
    AutomatedLoop loop;
    // A reference to the processor's own list, not a copy, so the size check at the end sees
    // whatever the refused calls might have added.
    const auto& list = loop.processor.getParameters();
    ASSERT_EQ (list.size(), 4);

    auto* gain = dynamic_cast<juce::AudioParameterFloat*> (list[0]);
    auto* slices = dynamic_cast<juce::AudioParameterInt*> (list[1]);
    auto* mode = dynamic_cast<juce::AudioParameterInt*> (list[2]);
    auto* mute = dynamic_cast<juce::AudioParameterBool*> (list[3]);
    // The casts give null for another class, and the checks below dereference the results, so the
    // test has to stop here.
    ASSERT_TRUE (gain != nullptr && slices != nullptr && mode != nullptr && mute != nullptr);

    EXPECT_EQ (gain->paramID, "loop0.gain");
    EXPECT_EQ (gain->name, "loop0.gain");
    EXPECT_EQ (loop.gain->getAutomationHandle()->getName(), "loop0.gain");
    EXPECT_EQ (loop.gain->getAutomationHandle()->getParameter(), loop.gain.get());

    // The host sees normalised values, defaults included.
    EXPECT_EQ (gain->range.start, 0.0f);
    EXPECT_EQ (gain->range.end, 1.0f);
    // The default 1.0 in the range 0 to 2 is 0.5 for the host.
    EXPECT_EQ (list[0]->getDefaultValue(), 0.5f);
    EXPECT_EQ (list[0]->getValue(), 0.5f);

    // Integer parameters get a step per value, or per choice.
    EXPECT_EQ (slices->getRange(), juce::Range<int> (1, 16));
    EXPECT_EQ (slices->get(), 4);
    // The values run up to 5, but the host counts choices: 0, 1, 2 and 5 take the positions 0 to
    // 3.
    EXPECT_EQ (mode->getRange(), juce::Range<int> (0, 3));
    EXPECT_FALSE (mute->get());

    // Text has no host form, and a number without bounds no range: no handle, nothing added.
    ParameterDefPtr text (sharedStringType->createParameter ("title"));
    auto unbounded = makeFloatParameter ("unbounded");
    auto* normaliser = new LinearAutomationNormalizer();
    EXPECT_EQ (text->createAutomationHandle (loop.processor, 0, "loop0.title", normaliser), nullptr);
    EXPECT_EQ (unbounded->createAutomationHandle (loop.processor, 0, "loop0.unbounded", nullptr), nullptr);
    EXPECT_EQ (text->getAutomationHandle(), nullptr);
    EXPECT_EQ (list.size(), 4);
}

TEST (AutomationHandle, UserChangesGoThroughTheHostAndComeBackOnce)
{
    AutomatedLoop loop;
    RecordingListener listener;
    // Registered with true, the listener is called within the write, so its count can be read
    // without pumping messages.
    loop.gain->addListener (&listener, true);
    auto* handle = loop.gain->getAutomationHandle();

    // A drag: gesture, value, gesture; the parameter is written once, by the host's echo.
    handle->beginChangeGesture();
    double dragged = 1.5;
    handle->sendFloat (dragged);
    handle->endChangeGesture();

    // 1.5 of 0 to 2 is 0.75 for the host, and the host's echo turns that back into exactly 1.5.
    EXPECT_EQ (loop.host.events, (juce::StringArray { "begin 0", "value 0", "end 0" }));
    EXPECT_EQ (loop.host.values, (std::vector<float> { 0.75f }));
    EXPECT_EQ (loop.gain->getValue()->getFloat(), 1.5);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (handle->getNormalisedValue(), 0.75f);
    EXPECT_EQ (handle->getNormalisedDefaultValue(), 0.5f);

    // Sending what the parameter holds already reaches the host but changes nothing.
    handle->sendFloat (dragged);
    EXPECT_EQ (listener.calls, 1);

    // Beyond the range: the host gets its end, the parameter the nearest end of its range.
    double tooLoud = 5.0;
    handle->sendFloat (tooLoud);
    // back() on an empty vector is undefined, so the test must stop if nothing was recorded.
    ASSERT_FALSE (loop.host.values.empty());
    // 5.0 / 2 would be 2.5; the host receives 1.0, which comes back as the maximum 2.0.
    EXPECT_EQ (loop.host.values.back(), 1.0f);
    EXPECT_EQ (loop.gain->getValue()->getFloat(), 2.0);
    // The listener is destroyed before the loop, which was declared first, so it must not stay
    // registered.
    loop.gain->removeListener (&listener, true);

    // A double sent to an int parameter is truncated first; ints and bools travel the same road.
    double slices = 3.7;
    // 3.7 becomes 3, and 3 in the range 1 to 16 is (3 - 1) / 15 for the host.
    loop.slices->getAutomationHandle()->sendFloat (slices);
    EXPECT_EQ (loop.slices->getValue()->getInt(), 3);
    EXPECT_FLOAT_EQ (loop.host.values.back(), 2.0f / 15.0f);

    int mode = 5;
    // 5 is the last of four choices, so its position is 3 / 3 = 1.0.
    loop.mode->getAutomationHandle()->sendInt (mode);
    EXPECT_EQ (loop.mode->getValue()->getInt(), 5);
    EXPECT_EQ (loop.host.values.back(), 1.0f);

    RecordingListener muteListener;
    loop.mute->addListener (&muteListener, true);
    loop.mute->getAutomationHandle()->sendBool (true);
    EXPECT_TRUE (loop.mute->getValue()->getBool());
    EXPECT_EQ (muteListener.calls, 1);
    // The switch is already on, so the second send must not call the listener again.
    loop.mute->getAutomationHandle()->sendBool (true);
    EXPECT_EQ (muteListener.calls, 1);
    loop.mute->removeListener (&muteListener, true);
}

TEST (AutomationHandle, HostAutomationReachesEveryValueOfTheRange)
{
    AutomatedLoop loop;
    RecordingListener listener;
    loop.gain->addListener (&listener, true);

    // setValue is the call a host makes to deliver automation. 0.25 of 0 to 2 is 0.5, and
    // repeating the same position does not call the listener a second time.
    loop.hostParameter (0).setValue (0.25f);
    EXPECT_EQ (loop.gain->getValue()->getFloat(), 0.5);
    loop.hostParameter (0).setValue (0.25f);
    EXPECT_EQ (listener.calls, 1);
    loop.gain->removeListener (&listener, true);

    // Every integer of the range is reachable, not only its two ends.
    for (int v = 1; v <= 16; ++v)
    {
        // Exact positions of the 16 values: for v = 4 it is 3 / 15 = 0.2, which has to come back
        // as 4 despite single-precision rounding.
        loop.hostParameter (1).setValue ((float) (v - 1) / 15.0f);
        EXPECT_EQ (loop.slices->getValue()->getInt(), v);
    }

    // Positions are scaled by 3 and rounded to a choice: 0.4 * 3 = 1.2 gives index 1, 0.6 * 3 =
    // 1.8 gives index 2, and 1.0 gives index 3, which holds 5.
    const std::pair<float, int> modes[] = { { 0.0f, 0 }, { 0.4f, 1 }, { 0.6f, 2 }, { 1.0f, 5 } };

    for (auto [position, expected] : modes)
    {
        loop.hostParameter (2).setValue (position);
        EXPECT_EQ (loop.mode->getValue()->getInt(), expected);
    }

    loop.hostParameter (3).setValue (0.7f);
    EXPECT_TRUE (loop.mute->getValue()->getBool());
}

TEST (AutomationHandle, HostAutomationOfAProvidedValueChangesNothing)
{
    // Always supplies 0.5, so whatever the host writes must not show in the parameter.
    struct Constant : DynamicValueProvider<double>
    {
        int getValue (kvoxControllableAPI::ParameterValue*, double& value) override
        {
            value = 0.5;
            return 0;
        }
    };

    TestProcessor processor;
    auto provided = makeRanged (sharedFloatType, "provided", 0.0, 1.0, 0.5);
    // The value is swapped before the handle is made, so the handle meets the provided value from
    // the start.
    provided->getValue()->replaceWith (new DynamicFloatParameterValue (provided.get(), new Constant(), true));
    auto* handle = provided->createAutomationHandle (processor, 0, "provided", nullptr);
    ASSERT_NE (handle, nullptr);

    // In the range 0 to 1 this would be 0.9 if the write took effect.
    processor.getParameters()[0]->setValue (0.9f);
    EXPECT_EQ (provided->getValue()->getFloat(), 0.5);
    provided->removeAutomationHandle();
}

TEST (AutomationHandle, HostWritesFromTheAudioThreadNeitherLockNorAllocate)
{
    ScopedAsyncUpdates updates;
    AutomatedLoop loop;
    RecordingListener listener;
    // Registered with false, the listener is not called by the writing thread but later, from the
    // message thread.
    loop.gain->addListener (&listener, false);

    // The counts start at -1 so that they cannot pass as 0 if the lambda never sets them.
    int allocations = -1, locks = -1;

    runOnOtherThread ([&] {
        // The probe is created on the thread that does the writing, after that thread has started.
        RealTimeProbe probe;

        for (int block = 0; block < 64; ++block)
        {
            // Alternating positions make every write a real change; a repeated value could take a
            // shorter path and prove nothing. Gain, slices and mute cover the float, integer and
            // bool types.
            loop.hostParameter (0).setValue (block % 2 == 0 ? 0.25f : 0.75f);
            loop.hostParameter (1).setValue (block % 2 == 0 ? 0.0f : 1.0f);
            loop.hostParameter (3).setValue (block % 2 == 0 ? 1.0f : 0.0f);
        }

        // The counts are read before the probe ends and before any message is pumped, so delivery
        // to the listener is not part of them.
        allocations = probe.getAllocations();
        locks = probe.getLocks();
    });

    // Without a working probe the counts mean nothing, but the value checks below still apply.
    if (RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (locks, 0);
    }

    // The last block is number 63, an odd one, so gain ends at 0.75 * 2 = 1.5 and slices at the
    // top of its range, 16.
    EXPECT_EQ (loop.gain->getValue()->getFloat(), 1.5);
    EXPECT_EQ (loop.slices->getValue()->getInt(), 16);

    // The message thread hears of the changes through the type's queue.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.calls > 0; }));
    loop.gain->removeListener (&listener, false);
}

TEST (AutomationHandle, AHandleOutlivingItsProcessorSendsNothing)
{
    auto gain = makeRanged (sharedFloatType, "gain", 0.0, 2.0, 1.0);
    auto processor = std::make_unique<TestProcessor>();
    // This counted pointer is what keeps the handle alive once the processor and the parameter
    // have let go of it.
    juce::ReferenceCountedObjectPtr<AutomationHandle> handle (gain->createAutomationHandle (*processor, 0, "gain", nullptr));
    ASSERT_NE (handle, nullptr);
    EXPECT_EQ (handle->getReferenceCount(), 3); // the parameter, the bridge and this test

    processor.reset();
    // The bridge went with the processor and gave up its reference; the parameter still holds its
    // own.
    EXPECT_EQ (handle->getReferenceCount(), 2);

    handle->beginChangeGesture();
    double value = 0.5;
    handle->sendFloat (value);
    handle->endChangeGesture();
    // The sent 0.5 has no host to pass through, and it is not written to the parameter directly
    // either.
    EXPECT_EQ (gain->getValue()->getFloat(), 1.0);

    gain->removeAutomationHandle();
    EXPECT_EQ (handle->getReferenceCount(), 1);
}

TEST (AutomationHandle, ByIndexHandleDrivesAHostParameterThatAlreadyExists)
{
    TestProcessor processor;
    auto* existing = new juce::AudioParameterFloat (juce::ParameterID ("existing", 1), "Existing", 0.0f, 1.0f, 0.0f);
    // The processor takes ownership, so the raw pointer stays valid for the length of the test.
    processor.addParameter (existing);

    auto gain = makeRanged (sharedFloatType, "gain", 0.0, 2.0, 1.0);
    // The handle is built directly, not through createAutomationHandle, and index 0 picks the
    // existing host parameter. The empty name falls back to the parameter's own.
    juce::ReferenceCountedObjectPtr<BasicAutomationHandle> handle (new BasicAutomationHandle (processor, 0, {}, *gain, nullptr));
    EXPECT_EQ (handle->getName(), "gain");

    // The host parameter takes the value; calling back is its own business.
    double value = 1.5;
    handle->sendFloat (value);
    EXPECT_EQ (existing->get(), 0.75f);
    // In this set-up nothing carries the host parameter's change back, so gain keeps its 1.0
    // although the host now has 1.5 / 2 = 0.75.
    EXPECT_EQ (gain->getValue()->getFloat(), 1.0);

    float fromHost = 0.25f;
    // This is the way back, called by hand: 0.25 of 0 to 2 is 0.5.
    handle->setFromHost (fromHost);
    EXPECT_EQ (gain->getValue()->getFloat(), 0.5);

    // The processor has one parameter, so index 1 is past the end: the lookup gives null, and
    // sending must cope with that.
    juce::ReferenceCountedObjectPtr<BasicAutomationHandle> outside (new BasicAutomationHandle (processor, 1, "x", *gain, nullptr));
    EXPECT_EQ (outside->findHostParameter(), nullptr);
    outside->sendFloat (value);
    EXPECT_EQ (existing->get(), 0.75f);
}
