#include "tests/gui/shell/ShellTestFixture.h"

#include "gui/editors/CorvelTabView.h"
#include "gui/main/BaseLoopComponent.h"
#include "gui/editors/WavelensComponent.h"
#include "gui/editors/WavelensTabs.h"
#include "gui/editors/XyModeEditors.h"
#include "gui/main/LoopsViewComponent.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/MouseEvents.h"

#include <cmath>

namespace velorin::test
{
namespace
{
/**
    The real player's loop editor, bound by the player's connector as start-up binds it, with
    loop 3 in edit and loops 1 and 5 selected beside it, as a click and two Ctrl-clicks give it.
*/
class LoopEditorPages : public ShellTest
{
protected:
    LoopEditorPages()
    {
        main().setSize (1176, 785);
        main().setVisible (true);
        connect();

        // Loops 0 … 5 hold the bank's first samples (an empty loop cannot be put in edit).
        for (int i = 0; i < 6; ++i)
            parameter ("loop" + juce::String (i) + ".fileName").getValue()->setString (TestBank::url (i));

        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE (pumpMessagesUntil ([&] { return parameter ("loop" + juce::String (i) + ".totalLength").getValue()->getInt() > 0; },
                                            30000))
                << i;

        auto& view = *main().getLoopsView();
        view.selectLoop (1);

        for (const int index : { 5, 3 })
        {
            auto* slot = view.getSlot (index);
            const auto centre = slot->getLocalBounds().getCentre().toFloat();
            view.handleLoopClick (index, mouseAt (*slot, centre, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier));
        }

        pumpMessagesUntil ([this] { return parameter ("editLoopIndex").getValue()->getInt() == 3; }, 5000);
    }

    WavelensComponent& wavelens() { return main().getWavelensScreen()->getComponent(); }

    /** A click on the tab's segment of the ring, where a user points. */
    void clickTab (const juce::String& label)
    {
        for (auto* tab : wavelens().getTabs())
            if (tab->getText() == label)
            {
                const auto square = tab->getBounds().toFloat();
                const double radius = square.getWidth() * 0.5 * 0.95, angle = tab->getAngle();
                gesture ({ juce::Point<float> ((float) (square.getCentreX() + radius * std::sin (angle)),
                                               (float) (square.getCentreY() - radius * std::cos (angle))) });
                return;
            }

        ADD_FAILURE() << "no tab " << label;
    }

    /** A press, drag and release through the points (loop editor coordinates), each event going to
        the component the first point hits. */
    void gesture (const juce::Array<juce::Point<float>>& points)
    {
        auto* target = wavelens().getComponentAt (points.getFirst().roundToInt());
        ASSERT_NE (target, nullptr);
        const auto local = [&] (juce::Point<float> p) { return target->getLocalPoint (&wavelens(), p); };
        const auto down = local (points.getFirst());
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        target->mouseDown (mouseAt (*target, down, left));

        for (int i = 1; i < points.size(); ++i)
            target->mouseDrag (mouseDragAt (*target, down, local (points[i])));

        target->mouseUp (mouseDragAt (*target, down, local (points.getLast()), {}));
    }

    /** A drag on the shown page's pad from its middle to the position (0 … 1 across, upwards). */
    void dragPad (XyModeEditor& page, float nx, float ny)
    {
        const auto pad = page.computePadBounds();
        const auto at = [&] (float x, float y) {
            return wavelens().getLocalPoint (&page, juce::Point<float> (pad.getX() + x * pad.getWidth(), pad.getBottom() - y * pad.getHeight()));
        };
        gesture ({ at (0.5f, 0.5f), at (0.55f, 0.45f), at (nx, ny) });
    }

    /** The value at the path ("gain.xyMode") on loops 1, 3 and 5; fails unless all three agree. */
    double onSelected (const juce::String& rest)
    {
        const double value = parameter ("loop3." + rest).getValue()->getFloat();

        for (const int index : { 1, 5 })
            EXPECT_EQ (parameter ("loop" + juce::String (index) + "." + rest).getValue()->getFloat(), value) << rest << " on loop " << index;

        return value;
    }
};

TEST_F (LoopEditorPages, EveryTabOpensItsPageAndItsMainControlReachesLoopsOneThreeAndFive)
{
    ASSERT_EQ (parameter ("editLoopIndex").getValue()->getInt(), 3);
    const auto shown = [this] (const juce::String& label) -> XyModeEditor* {
        clickTab (label);

        // A tab of the page already shown (PITCH, then FORMANT) closes it; the next click opens it.
        if (wavelens().getCurrentXyEditor() == nullptr)
            clickTab (label);

        pumpMessagesFor (20);
        auto* page = wavelens().getCurrentXyEditor();
        EXPECT_TRUE (page != nullptr && page->isVisible() && page->isConnected()) << label;
        return page != nullptr && page->isVisible() ? page : nullptr;
    };

    if (auto* corvel = dynamic_cast<XyModeEditorCorvel*> (shown ("CORVEL")))
    {
        corvel->getTabView().getOnButton().triggerClick();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return onSelected ("corvel.isEnabled") == 1.0; }, 5000));
    }
    else
        ADD_FAILURE() << "CORVEL";

    if (auto* time = dynamic_cast<XyModeEditorTime*> (shown ("TIME")))
    {
        auto& box = time->getFxFactorBox().comboBox;
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == "4")
                box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);
        EXPECT_NEAR (onSelected ("resamplingRatio.xyMode"), 4.0, 1e-6);
    }
    else
        ADD_FAILURE() << "TIME";

    for (const auto& [label, path, value] : { std::tuple ("PITCH", "pitchSemitones.xyMode", 12.0), std::tuple ("FORMANT", "formantFactor.xyMode", 0.5),
                                              std::tuple ("VOLUME", "gain.xyMode", 0.0), std::tuple ("PANORAMA", "balance.xyMode", -1.0),
                                              std::tuple ("CUTOFF", "filterFrequency.xyMode", 20.0), std::tuple ("RESONANCE", "filterQ.xyMode", 0.1) })
    {
        auto* page = shown (label);
        ASSERT_NE (page, nullptr) << label;

        if (juce::String (label) == "CUTOFF")
            parameter ("editLoop.filterType").getValue()->setString ("Low"); // "Off" ignores the pad

        // To the bottom left corner, except pitch, which goes to the top.
        dragPad (*page, -0.2f, juce::String (label) == "PITCH" ? 1.2f : -0.2f);
        EXPECT_NEAR (onSelected (path), value, 1e-6) << label;
    }

    if (auto* reverse = shown ("REVERSE"))
    {
        const bool before = parameter ("loop3.globalReverse").getValue()->getBool();
        dragPad (*reverse, 0.5f, 0.5f);
        EXPECT_EQ (onSelected ("globalReverse"), before ? 0.0 : 1.0);
    }

    if (auto* envelope = dynamic_cast<XyModeEditorEnvelope*> (shown ("ENVELOPE")))
    {
        const bool before = parameter ("loop3.loopingEnabled").getValue()->getBool();
        envelope->getLoopButton().triggerClick();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return onSelected ("loopingEnabled") == (before ? 0.0 : 1.0); }, 5000));
    }
    else
        ADD_FAILURE() << "ENVELOPE";

    EXPECT_EQ (parameter ("loop2.gain.xyMode").getValue()->getFloat(), parameter ("loop2.gain.xyMode").getDefaultValue()->getFloat())
        << "an unselected loop keeps its own";
    EXPECT_FALSE (parameter ("loop2.corvel.isEnabled").getValue()->getBool());
}
} // namespace
} // namespace velorin::test
