/*
 * Supplies the parameters and helpers for tests that bind widgets to parameters. BindingParameters
 * fills one controllable with float, int, bool and string parameters whose ranges, choices and
 * start values let a test tell which of them reached a widget. A test attaches widgets, moves them
 * directly or with events from mouseEventAt, and reads back the parameter or the list kept by
 * HostRecorder.
 */
#pragma once

#include "params/Controllables.h"
#include "tests/params/ParamsTestSupport.h"
#include "tests/common/TestHostProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace velorin::test
{
/** A controllable holding a parameter of every kind the widgets bind. */
struct BindingParameters
{
    BindingParameters()
    {
        using namespace kvoxControllableLib;
        volume = add (sharedFloatType, "master.volume");
        volume->getMinimum()->setFloat (0.0);
        volume->getMaximum()->setFloat (1.0);
        volume->getDefaultValue()->setFloat (0.5);
        volume->getValue()->setFloat (0.25);

        gain = add (sharedFloatType, "gain");
        gain->getMinimum()->setFloat (0.0);
        gain->getMaximum()->setFloat (10.0);
        // The current value 9 is not in the value list 1, 2, 3, so a widget showing 9 follows the
        // value and one showing 3 follows list entry 2.
        gain->getValue()->setFloat (9.0);
        for (auto v : { 1.0, 2.0, 3.0 })
            gain->getValueList()->addFloat (v);

        count = add (sharedIntType, "count");
        count->getMinimum()->setInt (0);
        count->getMaximum()->setInt (20);
        count->getValue()->setInt (3);

        mode = add (sharedIntType, "mode");
        mode->getMinimum()->setInt (10);
        mode->getMaximum()->setInt (30);
        for (auto v : { 10, 20, 30 })
            mode->getChoices()->addInt (v);
        // The value 20 sits at position 1 of the choices, so mixing up value and position shows.
        mode->getValue()->setInt (20);

        mute = add (sharedBoolType, "mute");
        mute->getValue()->setBool (false);

        name = add (sharedStringType, "name");
        name->getValue()->setString ("first");

        scale = add (sharedStringType, "scale");
        for (auto* s : { "Major", "Minor" })
            scale->getChoices()->addString (s);
        scale->getValue()->setString ("Major");

        letters = add (sharedStringType, "letters");
        for (auto* s : { "A", "", "B" })
            letters->getChoices()->addString (s);
        letters->getValue()->setString ("A");
    }

    kvoxControllableAPI::ParameterDefPtr add (kvoxControllableLib::SharedParameterType type, const juce::String& parameterName)
    {
        kvoxControllableAPI::ParameterDefPtr p (type->createParameter (parameterName));
        controllable->addParameter (p.get(), false);
        return p;
    }

    juce::ReferenceCountedObjectPtr<kvoxControllableLib::BasicControllable> controllable { new kvoxControllableLib::BasicControllable() };
    kvoxControllableAPI::ParameterDefPtr volume, gain, count, mode, mute, name, scale, letters;
    // Declared last, so it is in place before the constructor body creates parameters and is
    // destroyed before they are released.
    ScopedAsyncUpdates asyncUpdates;
};

using TestProcessor = velorin::test::TestHostProcessor;

/** What the host hears: gestures and values, in order. */
struct HostRecorder : juce::AudioProcessorListener
{
    // Index and value are dropped, so a test can check the order and number of calls but not what
    // was sent.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { events.add ("send"); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { events.add ("begin"); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { events.add ("end"); }
    juce::StringArray events;
};

/** A mouse event on the component at a position, with modifiers. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods = {}, bool dragged = false)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // The position also serves as the mouse-down position, so a drag shows in the flag and not as
    // a distance.
    return juce::MouseEvent (source, position, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                             position, now, 1, dragged);
}
} // namespace velorin::test
