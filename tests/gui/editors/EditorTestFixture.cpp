/*
 * Builds the scene for the loop-editor tests: a host on the desktop with a loops view and the
 * editor screen, both connected to the player, and a set of loaded loops with one in edit.
 * Construction connects first, then loads and selects, so the components follow these changes as
 * they happen; destruction disconnects before it takes the components down. The pointer helpers
 * call the components' handlers directly with synthesised events, and the waiting helpers pump
 * messages until the engine has caught up.
 */
#include "tests/gui/editors/EditorTestFixture.h"

#include "gui/main/LoopSlotComponents.h"
#include "gui/editors/WavelensLayers.h"
#include "tests/common/TestSupport.h"

namespace velorin::test
{
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition, int modifiers,
                               bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    // Press and event share one time stamp and the click count is 1, so the event does not read as
    // a double click.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys (modifiers), 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &component, &component, now, downPosition, now, 1, dragged);
}

EditorTest::EditorTest()
{
    host().setSize (1000, 900);
    host().addToDesktop (0);
    host().setVisible (true);

    host().addAndMakeVisible (view);
    view.setBounds (0, 700, 1000, 200);
    view.connectToEngine (*player);
    view.createKeyComponents();
    host().loopsView = &view;

    screen = std::make_unique<WavelensScreen>();
    host().addAndMakeVisible (*screen);
    screen->setBounds (0, 0, 800, 700);
    wavelens().connectToEngine (*connector, *player);

    // All file names are set before the first wait, so the loops can load while an earlier one is
    // awaited.
    for (int i = 0; i < numLoadedLoops; ++i)
        parameter ("loop" + juce::String (i) + ".fileName").getValue()->setString (TestBank::url (i));

    for (int i = 0; i < numLoadedLoops; ++i)
        EXPECT_TRUE (awaitLoopReady (i));

    editLoop (editedLoop);
    pumpMessagesFor (20);
}

EditorTest::~EditorTest()
{
    // The connector lets go while the screen's components still exist. The view is a member and
    // outlives this body, so the host's pointer to it is cleared here.
    connector->disconnectAll();
    host().removeChildComponent (screen.get());
    screen.reset();
    host().removeChildComponent (&view);
    host().loopsView = nullptr;
    host().removeFromDesktop();
}

void EditorTest::editLoop (int loopIndex)
{
    view.selectLoop (loopIndex);
    pumpMessagesUntil ([&] { return parameter ("editLoopIndex").getValue()->getInt() == loopIndex; }, 5000);
}

void EditorTest::ctrlClick (int loopIndex)
{
    auto* slot = view.getSlot (loopIndex);
    ASSERT_NE (slot, nullptr);
    const auto centre = slot->getLocalBounds().getCentre().toFloat();
    const int ctrl = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier;
    EXPECT_TRUE (view.handleLoopClick (loopIndex, mouseEventAt (*slot, centre, centre, ctrl, false)));
}

juce::Image EditorTest::snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

juce::Point<float> EditorTest::ringPoint (double fraction, double radiusShare)
{
    const auto ring = wavelens().getBeginMarker().getBounds().toFloat();
    const double radius = ring.getWidth() * 0.5 * radiusShare, angle = fraction * juce::MathConstants<double>::twoPi;
    // Fraction 0 is at the top and fractions grow clockwise; y grows downwards, hence the minus. A
    // fraction of 0.25 gives sin 1 and cos 0, the rightmost point.
    return { (float) (ring.getCentreX() + radius * std::sin (angle)), (float) (ring.getCentreY() - radius * std::cos (angle)) };
}

void EditorTest::gesture (juce::Component& root, const juce::Array<juce::Point<float>>& points, int modifiers)
{
    if (points.isEmpty())
        return;

    const int mods = modifiers | juce::ModifierKeys::leftButtonModifier;
    const auto down = points.getFirst();
    // The target is chosen once, at the press, and also receives the drags and the release when
    // they fall outside it. A press that hits nothing ends the gesture without an event.
    auto* target = root.getComponentAt (down.roundToInt());

    if (target == nullptr)
        return;

    const auto local = [&] (juce::Point<float> p) { return target->getLocalPoint (&root, p); };
    target->mouseDown (mouseEventAt (*target, local (down), local (down), mods, false));

    for (int i = 1; i < points.size(); ++i)
        target->mouseDrag (mouseEventAt (*target, local (points[i]), local (down), mods, true));

    // A single point sends no drag and is released as not dragged, which makes it a click.
    target->mouseUp (mouseEventAt (*target, local (points.getLast()), local (down), mods, points.size() > 1));
}

bool EditorTest::await (const std::function<bool()>& predicate)
{
    return pumpMessagesUntil (predicate, 10000);
}
} // namespace velorin::test
