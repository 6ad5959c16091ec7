#include "audio/engine/VelorinEngine.h"
#include "gui/editors/ContinuousIncrementalSlider.h"
#include "gui/editors/MultiSelectionListeners.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/MouseEvents.h"
#include "tests/gui/editors/EditorTestFixture.h"

using velorin::test::EditorTest;
using velorin::test::mouseAt;
using velorin::test::pumpMessagesFor;

namespace
{
/** Paints nothing; counts how often the window paints it (it lies inside the Wavelens component,
    so a repaint of the whole component reaches it). */
struct PaintProbe : juce::Component
{
    PaintProbe() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

/** Loop 3 in edit with loops 1 and 5 selected as well (the linked loops); loop 2 stays apart. */
class MultiSelection : public EditorTest
{
protected:
    MultiSelection()
    {
        editLoop (1);
        ctrlClick (5);
        ctrlClick (3); // the last Ctrl-click puts its loop in edit
        EXPECT_EQ (view.getSelection(), juce::Array<int> ({ 1, 5, 3 }));
        EXPECT_EQ (parameter ("editLoopIndex").getValue()->getInt(), editedLoop);
    }

    /** A combo box bound to the edit loop's parameter as the pages bind theirs, with a listener. */
    struct BoundBox
    {
        BoundBox (MultiSelection& test, const juce::String& name, bool editable = false)
            : listener (&test.wavelens(), &test.parameter ("editLoop." + name))
        {
            box.setName (name);
            box.setEditableText (editable);
            test.connector->connectByName (test.engine().getControllable(), &box, "editLoop.");
            box.addListener (&listener);
            test.await ([this] { return box.getNumItems() > 0; }); // the choices arrive on the message thread
        }

        ~BoundBox() { box.removeListener (&listener); }

        juce::ComboBox box;
        MultiSelectionComboBoxListener listener;
    };

    static juce::String loopPath (int loop, const juce::String& name) { return "loop" + juce::String (loop) + "." + name; }

    /** The position of the loop's value in the parameter's choice list (the time effect type
        shows a value of the resampler's mode, so its own choice index says nothing), or -1. */
    int choiceOf (int loop, const juce::String& name)
    {
        auto& target = parameter (loopPath (loop, name));
        auto* choices = target.getChoices();

        for (int i = 0; choices != nullptr && i < choices->size(); ++i)
            if (choices->getValue (i)->getString() == target.getValue()->getString())
                return i;

        return -1;
    }
    double numberOf (int loop, const juce::String& name) { return number (loopPath (loop, name)); }

    void awaitQuietLoops()
    {
        for (const int loop : { 1, 2, 3, 5 })
            ASSERT_TRUE (awaitLoopReady (loop)) << loop;
    }
};
} // namespace

TEST_F (MultiSelection, AComboChoiceReachesEverySelectedLoop)
{
    BoundBox effect (*this, "timeEffectType");
    ASSERT_GE (effect.box.getNumItems(), 3);
    const int loop2Before = choiceOf (2, "timeEffectType");
    ASSERT_NE (loop2Before, 2);

    effect.box.setSelectedItemIndex (2, juce::sendNotificationSync);

    for (const int loop : { 1, 3, 5 })
        EXPECT_EQ (choiceOf (loop, "timeEffectType"), 2) << loop;

    EXPECT_EQ (choiceOf (2, "timeEffectType"), loop2Before);
}

TEST_F (MultiSelection, ATypedTempoReachesEverySelectedLoopAndATextWithoutANumberWritesNothing)
{
    BoundBox tempo (*this, "relativeBpm", true);

    // The box shows the factor as the tempo it gives: type the tempo of the factor 2.5.
    juce::String typed;
    parameter ("editLoop.relativeBpm").getValueConverter()->doubleToString (2.5, typed);
    tempo.box.setText (typed, juce::sendNotificationSync);
    ASSERT_EQ (tempo.box.getSelectedItemIndex(), -1) << "typed, not one of the choices";

    for (const int loop : { 1, 3, 5 })
        EXPECT_NEAR (numberOf (loop, "relativeBpm"), 2.5, 1e-9) << loop;

    EXPECT_DOUBLE_EQ (numberOf (2, "relativeBpm"), 1.0);

    // The tempo's converter would read these as the factor 1.
    for (const char* text : { "abc", "", ".", "-x" })
    {
        tempo.box.setText (text, juce::sendNotificationSync);
        pumpMessagesFor (5);

        for (const int loop : { 1, 3, 5 })
            EXPECT_NEAR (numberOf (loop, "relativeBpm"), 2.5, 1e-9) << loop << " '" << text << "'";

        EXPECT_EQ (tempo.box.getText(), typed) << "'" << text << "'";
    }
}

TEST_F (MultiSelection, OnlyStretchAndProcessingModeBoxesMarkTheLoopsAdjusting)
{
    BoundBox effect (*this, "timeEffectType");
    BoundBox stretch (*this, "timeStretchType");
    BoundBox mode (*this, "ductaraProcMode");
    stretch.listener.setMarksAdjusting();
    mode.listener.setMarksAdjusting();

    const auto pickAnother = [] (juce::ComboBox& box) {
        ASSERT_GE (box.getNumItems(), 2);
        box.setSelectedItemIndex ((box.getSelectedItemIndex() + 1) % box.getNumItems(), juce::sendNotificationSync);
    };

    awaitQuietLoops();
    pickAnother (effect.box);

    for (const int loop : { 1, 3, 5 })
        EXPECT_FALSE (flag (loopPath (loop, "adjusting"))) << loop;

    for (auto* box : { &stretch.box, &mode.box })
    {
        awaitQuietLoops();
        pickAnother (*box);

        // Rendering starts after a quiet time: right after the change the flags say what it asked.
        // The choice indices are up to date.
        for (const int loop : { 1, 3, 5 })
        {
            EXPECT_TRUE (flag (loopPath (loop, "adjusting"))) << loop << " " << box->getName();
            EXPECT_EQ (parameter (loopPath (loop, box->getName())).getValue()->getChoiceIndex(), box->getSelectedItemIndex())
                << loop << " " << box->getName();
        }

        EXPECT_FALSE (flag (loopPath (2, "adjusting"))) << box->getName();
    }
}

TEST_F (MultiSelection, TheSliderChangesTheEditLoopWhileDraggingAndTheOthersOnRelease)
{
    ContinuousIncrementalSlider slider (true);
    slider.setSize (220, 22); // usable track x 10 … 210
    slider.setParameter (&parameter ("editLoop.relativeBpm"));
    MultiSelectionSliderListener listener (&wavelens());
    slider.addListener (&listener);

    const auto at = [&] (int x) { return mouseAt (slider, { (float) x, 11.0f }, juce::ModifierKeys::leftButtonModifier); };

    slider.mouseDown (at (160)); // proportion 0.75: 2.5
    slider.mouseDrag (at (60));  // 0.25: 0.625
    EXPECT_NEAR (numberOf (3, "relativeBpm"), 0.625, 1e-6);
    EXPECT_DOUBLE_EQ (numberOf (1, "relativeBpm"), 1.0);
    EXPECT_DOUBLE_EQ (numberOf (5, "relativeBpm"), 1.0);

    slider.mouseUp (at (60));

    for (const int loop : { 1, 3, 5 })
        EXPECT_NEAR (numberOf (loop, "relativeBpm"), 0.625, 1e-6) << loop;

    EXPECT_DOUBLE_EQ (numberOf (2, "relativeBpm"), 1.0);

    // A click that does not move the handle still hands the value on.
    parameter (loopPath (5, "relativeBpm")).getValue()->setFloat (3.0);
    slider.mouseDown (at (60));
    slider.mouseUp (at (60));
    EXPECT_NEAR (numberOf (5, "relativeBpm"), 0.625, 1e-6);
}

TEST_F (MultiSelection, AToggleReachesEverySelectedLoop)
{
    juce::ToggleButton button;
    button.setName ("freeMode");
    connector->connectByName (engine().getControllable(), &button, "editLoop.");
    MultiSelectionButtonListener listener (&wavelens(), &parameter ("editLoop.freeMode"));
    button.addListener (&listener);
    const bool before = flag (loopPath (3, "freeMode"));
    ASSERT_EQ (flag (loopPath (2, "freeMode")), before);

    button.triggerClick();
    EXPECT_TRUE (await ([&] { return button.getToggleState() != before; }));

    for (const int loop : { 1, 3, 5 })
        EXPECT_EQ (flag (loopPath (loop, "freeMode")), ! before) << loop;

    EXPECT_EQ (flag (loopPath (2, "freeMode")), before);
    button.removeListener (&listener);
}

TEST_F (MultiSelection, WithoutASelectionOnlyTheEditLoopChangesAndTheEditorIsRepainted)
{
    PaintProbe probe;
    wavelens().addAndMakeVisible (probe);
    probe.setBounds (0, 0, 2, 2);
    EXPECT_TRUE (await ([&] { return probe.paints > 0; }));

    view.clearSelection();
    ASSERT_EQ (parameter ("editLoopIndex").getValue()->getInt(), editedLoop);

    BoundBox effect (*this, "timeEffectType");
    const int others = choiceOf (1, "timeEffectType");
    const int picked = (choiceOf (3, "timeEffectType") + 1) % effect.box.getNumItems();
    ASSERT_NE (others, picked);
    pumpMessagesFor (50);
    const int paintsBefore = probe.paints;

    effect.box.setSelectedItemIndex (picked, juce::sendNotificationSync);
    EXPECT_EQ (choiceOf (3, "timeEffectType"), picked);
    EXPECT_EQ (choiceOf (1, "timeEffectType"), others);
    EXPECT_EQ (choiceOf (5, "timeEffectType"), others);
    EXPECT_TRUE (await ([&] { return probe.paints > paintsBefore; }));

    wavelens().removeChildComponent (&probe);
}

