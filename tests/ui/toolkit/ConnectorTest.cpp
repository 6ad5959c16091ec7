/*
 * Tests how ControllableComponentConnector ties widgets to parameters, and how
 * FileChooserTextEditor behaves as one of those widgets. Each test builds BindingParameters,
 * connects a named tree or single widgets, changes one side and checks the other. Much of the
 * traffic runs through the message queue, so the tests pump messages until a condition holds, or
 * for a while to see that nothing happens. Locals are destroyed in reverse order of declaration,
 * which decides whether widgets, listeners or the connector go first.
 */
#include "tests/ui/toolkit/BindingTestSupport.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"
#include "ui/toolkit/binding/FileChooserTextEditor.h"
#include "ui/toolkit/binding/ParameterListeners.h"

#include <gtest/gtest.h>

using kvoxControllableToolbox::ControllableComponentConnector;
using velorin::test::BindingParameters;
using velorin::test::pumpMessagesUntil;
using velorin::test::RecordingListener;
using velorin::test::Registration;
using velorin::test::runOnOtherThread;

namespace
{
/** Remembers what the hook was asked and can claim components by name. */
struct RecordingConnector : ControllableComponentConnector
{
    bool connectCustom (kvoxControllableAPI::Controllable*, juce::Component* component, juce::String prefix,
                        kvoxControllableAPI::Parameter* parameter) override
    {
        // Recorded before the claim is decided, so claimed components are listed too. A null
        // parameter is written as "-".
        asked.add (component->getName() + " | " + prefix + " | " + (parameter != nullptr ? parameter->getName() : "-"));
        // True means the hook has dealt with the component, and the connector then makes no
        // connection of its own for it.
        return claimed.contains (component->getName());
    }

    juce::StringArray asked, claimed;
};

/** Counts the notifications a widget sends to its own listeners. */
struct WidgetNotifications : juce::Slider::Listener, juce::Button::Listener, juce::ComboBox::Listener, juce::Label::Listener
{
    void sliderValueChanged (juce::Slider*) override { ++count; }
    void buttonClicked (juce::Button*) override { ++count; }
    void comboBoxChanged (juce::ComboBox*) override { ++count; }
    void labelTextChanged (juce::Label*) override { ++count; }
    // Shared by the four widget kinds, so a single zero shows that none of the watched widgets
    // reported a change.
    int count = 0;
};

/** One widget of every kind, named after its parameter. */
struct WidgetTree
{
    WidgetTree()
    {
        root.addAndMakeVisible (master);
        // This component has no name and adds nothing to the path, so the slider inside it is
        // still found as master.volume.
        master.addAndMakeVisible (unnamed);
        unnamed.addAndMakeVisible (volume);
        // Some parameters have several widgets: mute has two buttons, scale an editor and a
        // button, name an editor, a label and the path field. One change must reach each of them.
        for (auto* c : std::initializer_list<juce::Component*> { &count, &mode, &mute, &toggle, &nameEditor, &scaleEditor,
                                                                  &letters, &label, &choiceButton, &field })
            root.addAndMakeVisible (c);
        field.setName ("name");
        for (auto* b : { &mute, &choiceButton })
            b->setSize (50, 20);
        volume.setSize (200, 20);
    }

    juce::Component root { "root" }, master { "master" }, unnamed;
    juce::Slider volume { "volume" }, count { "count" }, mode { "mode" };
    juce::TextButton mute { "mute" }, choiceButton { "scale" };
    juce::ToggleButton toggle { "mute" };
    juce::TextEditor nameEditor { "name" }, scaleEditor { "scale" };
    juce::ComboBox letters { "letters" };
    juce::Label label { "name" };
    FileChooserTextEditor field;
};
} // namespace

TEST (ComponentConnector, NamesGivePathsAndIndicesAndTheHookIsAskedFirst)
{
    BindingParameters p;
    juce::Component root ("root"), master ("master"), unnamed;
    // The number in brackets picks a value list entry, counted from zero: gain[2] gives 3. Without
    // a number, gain[x] falls back to entry 0, which is 1, and gain[-1] stands for the current
    // value, 9.
    juce::Slider volume ("volume"), second ("gain[2]"), letter ("gain[x]"), current ("gain[-1]"), blanks ("gain[ 7 ]");
    juce::ComboBox combo ("mode[3]");
    juce::Slider claimed ("count");
    // The children are added without being made visible, so the walk through the tree must not
    // depend on visibility.
    root.addChildComponent (master);
    master.addChildComponent (unnamed);
    unnamed.addChildComponent (volume);
    for (auto* c : std::initializer_list<juce::Component*> { &second, &letter, &current, &blanks, &combo, &claimed })
        root.addChildComponent (c);

    juce::ReferenceCountedObjectPtr<RecordingConnector> connector (new RecordingConnector());
    // Has to be set before the tree is connected, because the hook is asked during that call.
    connector->claimed.add ("count");
    connector->connectComponentTree (p.controllable.get(), &root);

    EXPECT_TRUE (connector->asked.contains ("volume | master. | master.volume"));
    // The prefix comes from the parents alone: the unnamed component passes on "master."
    // unchanged, while master itself is asked with an empty one.
    EXPECT_TRUE (connector->asked.contains (" | master. | -"));
    EXPECT_TRUE (connector->asked.contains ("master |  | -"));
    EXPECT_TRUE (connector->asked.contains ("count |  | count"));
    EXPECT_EQ (connector->getNumConnections(), 6); // every slider and the combo box, not the claimed one

    ASSERT_TRUE (pumpMessagesUntil ([&] { return volume.getValue() == 0.25; }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return second.getValue() == 3.0 && letter.getValue() == 1.0 && current.getValue() == 9.0; }));
    // Zero is the slider's untouched start value. A fallback to entry 0 would show 1, and the
    // current value would show 9.
    EXPECT_EQ (blanks.getValue(), 0.0); // entry 7 of three: never moved
    EXPECT_EQ (blanks.getMaximum(), 10.0); // the range still applies
    EXPECT_EQ (combo.getSelectedId(), 2); // mode = 20, choice 1: the current value, not entry 3
    EXPECT_EQ (claimed.getValue(), 0.0);

    // A gesture on an entry past the end of the list does nothing.
    blanks.setValue (4.0, juce::sendNotificationSync);
    EXPECT_EQ (p.gain->getValue()->getFloat(), 9.0);
}

TEST (ComponentConnector, EveryWidgetFollowsWorkerThreadChangesAndEachGestureWritesOnce)
{
    BindingParameters p;
    WidgetTree w;
    WidgetNotifications notified;
    // The listeners go on before the connection is made, so the count also covers updates caused
    // by connecting.
    w.volume.addListener (&notified);
    w.toggle.addListener (&notified);
    w.letters.addListener (&notified);
    w.label.addListener (&notified);

    ControllableComponentConnector::Ptr connector (new ControllableComponentConnector());
    connector->connectComponentTree (p.controllable.get(), &w.root);
    // slider x3 (volume, count, mode), two buttons, toggle, two editors, combo, label, path field
    EXPECT_EQ (connector->getNumConnections(), 11);

    // The writes happen off the message thread, where widgets must not be touched, so the widgets
    // can follow only once messages are pumped below.
    runOnOtherThread ([&]
    {
        p.volume->getValue()->setFloat (0.75);
        p.count->getValue()->setInt (7);
        p.mode->getValue()->setInt (30);
        p.mute->getValue()->setBool (true);
        p.name->getValue()->setString ("second");
        p.scale->getValue()->setString ("Minor");
        p.letters->getValue()->setString ("B");
    });

    // Puts the widgets' state into one line in a fixed order, so one comparison covers them all
    // and a failure prints the whole state.
    auto shown = [&]
    {
        juce::StringArray parts;
        parts.add (juce::String (w.volume.getValue()));
        parts.add (juce::String (w.count.getValue()));
        parts.add (juce::String (w.mode.getValue()));
        parts.add (juce::String ((int) w.toggle.getToggleState()));
        parts.add (juce::String ((int) w.mute.getToggleState()));
        parts.add (w.nameEditor.getText());
        parts.add (w.label.getText());
        parts.add (w.field.getTextEditor().getText());
        parts.add (w.scaleEditor.getText());
        parts.add (w.choiceButton.getButtonText());
        parts.add (juce::String (w.letters.getNumItems()));
        parts.add (juce::String (w.letters.getSelectedId()));
        return parts.joinIntoString (" ");
    };
    // The mode slider shows 2, the position of 30 in 10, 20, 30. The closing "2 0" is the combo
    // box's item count and its selected id.
    const juce::String expected = "0.75 7 2 1 1 second second second Minor Minor 2 0";
    // The result is ignored so that a timeout fails in the next line, where both strings are
    // printed.
    pumpMessagesUntil ([&]() -> bool { return shown() == expected; });
    ASSERT_EQ (shown(), expected);
    EXPECT_EQ (notified.count, 0);
    EXPECT_EQ (w.volume.getInterval(), 0.00001);
    EXPECT_EQ (w.count.getInterval(), 1.0);
    EXPECT_EQ (w.mode.getMaximum(), 2.0);
    EXPECT_EQ (w.letters.getNumItems(), 2);
    // An item id is the choice's position plus one. B is the second item but the choice at
    // position 2, so its id is 3.
    EXPECT_EQ (w.letters.getItemId (1), 3);

    // Each gesture writes its parameter exactly once (a synchronous listener counts writes).
    struct Gesture
    {
        kvoxControllableAPI::Parameter* parameter;
        std::function<void()> act;
        // Polled rather than read once, because clicks and the Return key take effect through
        // posted messages.
        std::function<bool()> stored;
    };
    // The order matters, because each gesture must change the value it finds. The worker thread
    // left mute true, the click makes it false, and only then is switching the toggle on a change.
    // In the same way scale goes from Minor, the last choice, round to Major, and name from second
    // to third to fourth.
    const Gesture gestures[] = {
        { p.volume.get(), [&] { w.volume.setValue (0.5, juce::sendNotificationSync); },
          [&] { return p.volume->getValue()->getFloat() == 0.5; } },
        { p.count.get(), [&] { w.count.setValue (2.0, juce::sendNotificationSync); },
          [&] { return p.count->getValue()->getInt() == 2; } },
        { p.mode.get(), [&] { w.mode.setValue (0.0, juce::sendNotificationSync); },
          [&] { return p.mode->getValue()->getInt() == 10; } },
        { p.mute.get(), [&] { w.mute.triggerClick(); }, [&] { return ! p.mute->getValue()->getBool(); } },
        { p.mute.get(), [&] { w.toggle.setToggleState (true, juce::sendNotificationSync); },
          [&] { return p.mute->getValue()->getBool(); } },
        { p.scale.get(), [&] { w.choiceButton.triggerClick(); }, [&] { return p.scale->getValue()->getString() == "Major"; } },
        { p.letters.get(), [&] { w.letters.setSelectedItemIndex (0, juce::sendNotificationSync); },
          [&] { return p.letters->getValue()->getString() == "A"; } },
        { p.name.get(), [&] { w.label.setText ("third", juce::sendNotificationSync); },
          [&] { return p.name->getValue()->getString() == "third"; } },
        { p.name.get(), [&] { w.nameEditor.setText ("fourth", true); w.nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); },
          [&] { return p.name->getValue()->getString() == "fourth"; } },
    };

    for (size_t i = 0; i < std::size (gestures); ++i)
    {
        RecordingListener writes;
        // Registered for one gesture at a time, so each count starts at zero. Declared after
        // writes, it is destroyed before the listener it refers to.
        Registration registration (gestures[i].parameter, &writes, true);
        gestures[i].act();
        ASSERT_TRUE (pumpMessagesUntil (gestures[i].stored)) << "gesture " << i;
        // Pumping goes on after the value has arrived, so a second write, such as one set off by
        // widgets updating each other, would still be counted.
        velorin::test::pumpMessagesFor (30);
        EXPECT_EQ (writes.calls.load(), 1) << "gesture " << i;
    }

    // Past the maximum: the slider shows the stored (clamped) value at once.
    w.volume.setRange (0.0, 2.0);
    w.volume.setValue (1.5, juce::sendNotificationSync);
    EXPECT_EQ (p.volume->getValue()->getFloat(), 1.0);
    EXPECT_EQ (w.volume.getValue(), 1.0);

    // The counter is destroyed before the widget tree, so the widgets have to drop their pointers
    // to it first.
    w.volume.removeListener (&notified);
    w.toggle.removeListener (&notified);
    w.letters.removeListener (&notified);
    w.label.removeListener (&notified);
}

TEST (ComponentConnector, ListenerTablesAndEdgeCases)
{
    BindingParameters p;
    ControllableComponentConnector::Ptr connector (new ControllableComponentConnector());

    // Choice slider: halves to the even neighbour.
    juce::Slider choice ("mode");
    // The index -1 binds the parameter's value itself and not an entry of its value list. The
    // widgets in this test are declared after the connector and so die before it.
    connector->connect (p.mode.get(), &choice, -1);
    for (auto [position, stored] : { std::pair { 2.5, 30 }, std::pair { 1.5, 30 }, std::pair { 0.4, 10 } })
    {
        // Nothing is pumped before the check, so the write must happen inside this call. Positions
        // 2.5 and 1.5 both land on choice 2, stored as 30, and 0.4 lands on choice 0, stored as
        // 10.
        choice.setValue (position, juce::sendNotificationSync);
        EXPECT_EQ (p.mode->getValue()->getInt(), stored) << position;
    }

    // Combo box over A, "", B: ids 1 and 3; B has no item at position 2, so nothing is selected.
    juce::ComboBox combo ("letters");
    connector->connect (p.letters.get(), &combo, -1);
    p.letters->getValue()->setString ("B");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return combo.getNumItems() == 2; }));
    EXPECT_EQ (combo.getItemId (0), 1);
    EXPECT_EQ (combo.getItemId (1), 3);
    EXPECT_EQ (combo.getSelectedId(), 0);

    // Choice button on the last choice (or none) goes to the first.
    juce::TextButton stepper ("scale");
    connector->connect (p.scale.get(), &stepper, -1);
    // Minor is the last of two choices, so the click has to wrap round. It leaves scale at Major,
    // which the editor below waits for.
    p.scale->getValue()->setString ("Minor");
    stepper.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return p.scale->getValue()->getString() == "Major"; }));

    // Completion against Major and Minor.
    juce::TextEditor editor ("scale");
    connector->connect (p.scale.get(), &editor, -1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor.getText() == "Major"; }));
    // Text changes reach the listener through posted messages.
    editor.setText ({}, true);
    velorin::test::pumpMessagesFor (30);
    editor.setText ("m", true);
    velorin::test::pumpMessagesFor (30);
    // Major and Minor both start with this letter, whatever the case, so there is no single match
    // to complete.
    EXPECT_EQ (editor.getText(), "m");
    editor.setText ("ma", true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor.getText() == "Major"; }));
    // The two typed letters stay outside the selection and the added "jor" is selected, so further
    // typing replaces it.
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (2, 5));
    editor.setText ("ma", true); // the selection deleted: no longer than before, no completion
    velorin::test::pumpMessagesFor (30);
    EXPECT_EQ (editor.getText(), "ma");

    // Text editors write only on Return or loss of focus; Escape restores; Return on the
    // parameter's own text writes nothing.
    juce::TextEditor nameEditor ("name");
    connector->connect (p.name.get(), &nameEditor, -1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return nameEditor.getText() == "first"; }));
    nameEditor.setText ("typed", true);
    // Gives a write on every keystroke the time to show up before the value is checked.
    velorin::test::pumpMessagesFor (30);
    EXPECT_EQ (p.name->getValue()->getString(), "first");
    nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return nameEditor.getText() == "first"; }));
    {
        RecordingListener writes;
        Registration registration (p.name.get(), &writes, true);
        nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        velorin::test::pumpMessagesFor (30);
        EXPECT_EQ (writes.calls.load(), 0);
    }

    // Ctrl-click without dragging resets to the default; a drag or no default does nothing.
    juce::Slider volume ("volume");
    volume.setSize (200, 20);
    connector->connect (p.volume.get(), &volume, -1);
    p.volume->getValue()->setFloat (0.9);
    // Called directly and not added to the slider, so the slider's own mouse handling plays no
    // part. The value was moved to 0.9, away from the default 0.5, so that a reset shows.
    kvoxControllableToolbox::SliderResetMouseListener resetOnCtrl (p.volume.get());
    resetOnCtrl.mouseUp (velorin::test::mouseEventAt (volume, { 10.0f, 10.0f }, juce::ModifierKeys::ctrlModifier, true));
    EXPECT_EQ (p.volume->getValue()->getFloat(), 0.9);
    resetOnCtrl.mouseUp (velorin::test::mouseEventAt (volume, { 10.0f, 10.0f }));
    EXPECT_EQ (p.volume->getValue()->getFloat(), 0.9);
    resetOnCtrl.mouseUp (velorin::test::mouseEventAt (volume, { 10.0f, 10.0f }, juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (p.volume->getValue()->getFloat(), 0.5);
}

TEST (ComponentConnector, AutomatedParametersGoThroughTheHost)
{
    BindingParameters p;
    velorin::test::TestProcessor processor;
    velorin::test::HostRecorder host;
    processor.addListener (&host);
    int position = 0;
    // With a handle in place, a widget's change is reported to the processor, where the recorder
    // can see it.
    for (auto* parameter : { p.volume.get(), p.mode.get(), p.count.get() })
        parameter->createAutomationHandle (processor, position++, parameter->getName(), nullptr);

    ControllableComponentConnector::Ptr connector (new ControllableComponentConnector());
    juce::Slider slider ("volume");
    slider.setSize (200, 20);
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    // Without a text box the track takes up the slider's width, so the mouse positions 150 and 170
    // fall on it.
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    connector->connect (p.volume.get(), &slider, -1);
    // The drag should run over the parameter's range of 0 to 1 and not over the slider's default
    // range.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return slider.getMaximum() == 1.0; }));

    slider.mouseDown (velorin::test::mouseEventAt (slider, { 150.0f, 10.0f }));
    slider.mouseDrag (velorin::test::mouseEventAt (slider, { 170.0f, 10.0f }, {}, true));
    slider.mouseUp (velorin::test::mouseEventAt (slider, { 170.0f, 10.0f }, {}, true));
    // How many values are sent depends on which mouse steps change the value, so just the shape is
    // checked: begin first, a send right after it, end last.
    ASSERT_GE (host.events.size(), 3);
    EXPECT_EQ (host.events[0], "begin");
    EXPECT_EQ (host.events[host.events.size() - 1], "end");
    EXPECT_EQ (host.events.indexOf ("send"), 1);

    host.events.clear();
    juce::ComboBox combo ("mode");
    connector->connect (p.mode.get(), &combo, -1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return combo.getNumItems() == 3; }));
    // Position 2 is the choice 30 while the value is 20, so this is a change. A pick from a list
    // has no drag to mark its start and end, so the binding must put begin and end around the
    // single value.
    combo.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (host.events, juce::StringArray ({ "begin", "send", "end" }));
    host.events.clear();
    combo.setSelectedId (0, juce::sendNotificationSync); // nothing selected: nothing sent
    EXPECT_TRUE (host.events.isEmpty());

    juce::TextEditor editor ("count");
    connector->connect (p.count.get(), &editor, -1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor.getText() == "3"; }));
    host.events.clear();
    editor.setText ("5", true);
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return p.count->getValue()->getInt() == 5; }));
    // A stored value does not prove that the end of the gesture has been recorded, so the events
    // are waited for separately. The exact comparison then rejects any surplus event.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return host.events.size() >= 3; }));
    EXPECT_EQ (host.events, juce::StringArray ({ "begin", "send", "end" }));

    // Teardown has an order. The widgets are cut off first, then the recorder leaves the
    // processor, which outlives it, and the handles are removed while the processor they were made
    // with still exists. The parameters themselves live longer than both.
    connector->disconnectAll();
    processor.removeListener (&host);
    for (auto* parameter : { p.volume.get(), p.mode.get(), p.count.get() })
        parameter->removeAutomationHandle();
}

TEST (ComponentConnector, WidgetsDeletedFirstAreSkippedAndDisconnectStopsAllTraffic)
{
    BindingParameters p;
    ControllableComponentConnector::Ptr connector (new ControllableComponentConnector());
    // Kept on the heap so that the test can destroy the widgets while the connector still holds
    // connections to them.
    auto tree = std::make_unique<WidgetTree>();
    connector->connectComponentTree (p.controllable.get(), &tree->root);
    velorin::test::pumpMessagesFor (30);

    // A listener the caller registered and owns, recorded without ownership.
    RecordingListener own;
    p.name->addListener (&own, false);
    // The component in this entry is the tree's root, which dies below, while the listener and the
    // parameter live on.
    connector->addConnection (&tree->root, nullptr, p.name.get(), &own, false, nullptr);

    tree.reset(); // every widget dies before the connector lets go of it
    runOnOtherThread ([&]
    {
        p.volume->getValue()->setFloat (0.1);
        p.name->getValue()->setString ("x");
        p.mute->getValue()->setBool (true);
        p.letters->getValue()->setString ("B");
    });
    // The listener must still be called although the component in its entry is gone. Pumping also
    // gives updates meant for the dead widgets a chance to run.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return own.calls.load() > 0; }));

    connector->disconnectAll();
    // The second call finds nothing left to disconnect and must leave the count at zero.
    connector->disconnectAll();
    EXPECT_EQ (connector->getNumConnections(), 0);
    const int before = own.calls.load();
    p.name->getValue()->setString ("y");
    velorin::test::pumpMessagesFor (50);
    EXPECT_EQ (own.calls.load(), before); // unregistered, still alive (it is ours)

    // With living widgets: no traffic either way after disconnectAll.
    WidgetTree w;
    // The same connector is used again after disconnectAll. Nothing is pumped before the next
    // disconnect, so an update still waiting from this connection must not reach the slider
    // either.
    connector->connectComponentTree (p.controllable.get(), &w.root);
    connector->disconnectAll();
    w.volume.setValue (0.9, juce::sendNotificationSync);
    // 0.1 is the value written from the worker thread above, so the slider's 0.9 has not come
    // through.
    EXPECT_EQ (p.volume->getValue()->getFloat(), 0.1);
    p.volume->getValue()->setFloat (0.2);
    velorin::test::pumpMessagesFor (50);
    EXPECT_EQ (w.volume.getValue(), 0.9);
}

namespace
{
struct AnsweredField : FileChooserTextEditor
{
    // Answers in place of the file dialog: it keeps the flags it was asked with and hands back the
    // prepared file, with true for a choice that was made.
    bool runChooser (int browserFlags, juce::Array<juce::File>& results) override
    {
        askedFlags = browserFlags;
        results.add (answer);
        return true;
    }
    int askedFlags = 0;
    juce::File answer;
};
} // namespace

TEST (FileChooserTextEditor, LaysOutAndWritesAChosenFolderAtOnce)
{
    AnsweredField field;
    EXPECT_EQ (field.getBounds(), juce::Rectangle<int> (0, 0, 300, 32));
    // The widths add up to 300: 262 for the editor, a gap of 2, 34 for the button and 2 at the
    // right edge. The button is 28 high, which is 32 less 2 above and 2 below.
    EXPECT_EQ (field.getTextEditor().getBounds(), juce::Rectangle<int> (0, 0, 262, 32));
    EXPECT_EQ (field.getBrowseButton().getBounds(), juce::Rectangle<int> (264, 2, 34, 28));
    EXPECT_EQ (field.getBrowseButton().getButtonText(), "...");
    EXPECT_EQ (field.getChooserFlags(), 5);
    EXPECT_EQ (field.getStartLocation(), juce::File::getSpecialLocation (juce::File::userHomeDirectory));

    BindingParameters p;
    ControllableComponentConnector::Ptr connector (new ControllableComponentConnector());
    connector->connect (p.name.get(), &field, -1);
    const auto folder = velorin::test::testHomeFolder().getChildFile ("Samples");
    field.setChooserOptions ("Choose", "*", velorin::test::testHomeFolder());
    // The new options change the flags from 5 to 9, and the same 9 must reach runChooser when the
    // button is clicked.
    EXPECT_EQ (field.getChooserFlags(), 9);
    field.answer = folder;
    field.getBrowseButton().triggerClick();
    // No Return key is pressed here: unlike typed text, a chosen path is written straight away.
    // The wait is for the click, which runs through the message queue.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return p.name->getValue()->getString() == folder.getFullPathName(); }));
    EXPECT_EQ (field.askedFlags, 9);
}
