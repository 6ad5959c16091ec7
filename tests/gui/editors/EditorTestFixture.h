#pragma once

#include "gui/editors/WavelensComponent.h"
#include "gui/main/LoopsViewComponent.h"
#include "tests/gui/GuiTestFixture.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

#include <memory>

/**
    What the loop-editor tests stand on: the screen test fixture's player with its main component
    on the desktop, holding a loops view (its selection names the linked loops) and the loop
    editor's screen, bound by a component connector as the application binds it. Loops 0 … 5 hold
    the first six bank samples and are prepared; loop 3 is in edit.
*/
namespace velorin::test
{
class EditorTest : public GuiTest
{
protected:
    EditorTest();
    ~EditorTest() override;

    TestMainComponent& host() { return player->getTestMainComponent(); }
    WavelensComponent& wavelens() { return screen->getComponent(); }

    /** Makes the loop the only selected one and the edit loop, as a click on its slot does. */
    void editLoop (int loopIndex);

    /** Adds the loop to the selection as a Ctrl-click on its slot does. */
    void ctrlClick (int loopIndex);

    /** Paints the component as it would show on screen (markers take their shapes then). */
    juce::Image snapshot (juce::Component& component);

    /** The point of the loop fraction at that share of the ring's radius, in the Wavelens
        component's coordinates. */
    juce::Point<float> ringPoint (double fraction, double radiusShare);

    /** A press, an optional drag through the points and a release, as the pointer gives them:
        each event goes to the component the point hits inside the root (its hitTest decides). */
    void gesture (juce::Component& root, const juce::Array<juce::Point<float>>& points, int modifiers = 0);

    /** Pumps messages until the predicate holds (at most 10 s). */
    bool await (const std::function<bool()>& predicate);

    LoopsViewComponent view;
    std::unique_ptr<WavelensScreen> screen;
    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector { new kvoxControllableToolbox::ControllableComponentConnector() };

    static constexpr int numLoadedLoops = 6, editedLoop = 3;
};

/** A synthesised mouse event on the component at the position (its own coordinates). */
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition, int modifiers,
                               bool dragged);
} // namespace velorin::test
