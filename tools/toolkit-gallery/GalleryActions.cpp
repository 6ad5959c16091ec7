/*
 * Keeps one live player scene between pictures and drives it the way a user would. A named setup
 * builds its scene once through sharedScene, and later calls get it back in whatever state the
 * last picture left, so the helpers aim at a wanted state rather than a change. Clicks go by hit
 * test to the component under the point, while parameters and loop triggers go to the engine
 * directly. Engine changes reach the picture only after audio has been rendered or the scene has
 * settled, so paint last.
 */
#include "GalleryActions.h"
#include "GalleryPages.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoop.h"
#include "audio/engine/VelorinLoopMixer.h"
#include "gui/editors/WavelensComponent.h"
#include "gui/editors/WavelensTabs.h"
#include "gui/main/KeyAssignmentArea.h"
#include "gui/main/LoopsViewComponent.h"
#include "gui/main/OctaveSelector.h"
#include "gui/shell/VelorinMainComponent.h"
#include "settings/VelorinSettings.h"

#include <cmath>
#include <memory>

namespace
{
// The scene and the name of the setup that built it change together: with no scene held, the name
// is empty.
struct Kept
{
    juce::String setup;
    std::unique_ptr<GalleryPlayerScene> scene;
};

Kept& kept()
{
    // Built on first use and destroyed after main returns, so the scene inside must be released
    // earlier, while the framework still runs; main does that with an empty setup.
    static Kept shared;
    return shared;
}
} // namespace

GalleryPlayerScene& sharedScene (const juce::String& setup, const std::function<void (GalleryPlayerScene&)>& prepare)
{
    auto& shared = kept();
    // Lets a scene of another setup go before a new one is made, so two shared players never exist
    // together. An empty name would release and rebuild the scene on each call.
    keepSharedSceneOnlyFor (setup);

    if (shared.scene == nullptr)
    {
        shared.scene = std::make_unique<GalleryPlayerScene>();
        shared.setup = setup;
        prepare (*shared.scene);
        shared.scene->settle();
    }

    return *shared.scene;
}

juce::MouseEvent pointerAt (juce::Component& component, juce::Point<float> at, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    // The press position equals the current one, the click count is 1 and the drag flag is false,
    // so handlers take it for a single click without movement.
    return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, at, now, 1,
             false };
}

void keepSharedSceneOnlyFor (const juce::String& setup)
{
    auto& shared = kept();

    if (shared.scene != nullptr && (setup.isEmpty() || setup != shared.setup))
    {
        shared.scene = nullptr;
        shared.setup = {};
    }
}

juce::Component* clickAt (juce::Component& root, juce::Point<float> at, juce::ModifierKeys mods)
{
    auto* target = root.getComponentAt (at.roundToInt());

    if (target == nullptr)
        return nullptr;

    const auto local = target->getLocalPoint (&root, at);
    // A press may take its component away (a close spot): the release then goes nowhere.
    const juce::Component::SafePointer<juce::Component> pressed (target);
    // The component's handlers are called directly, so no native window is needed. The left button
    // is added to the modifiers for the press only.
    target->mouseDown (pointerAt (*target, local, mods.withFlags (juce::ModifierKeys::leftButtonModifier)));
    if (pressed != nullptr)
        target->mouseUp (pointerAt (*target, local, mods));
    // Runs messages for 20 ms so that work the click posted is done before the caller goes on.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return target;
}

juce::Component* clickOn (juce::Component& component, juce::ModifierKeys mods)
{
    return clickAt (component, component.getLocalBounds().getCentre().toFloat(), mods);
}

void clickTab (WavelensComponent& editor, const juce::String& label)
{
    for (auto* tab : editor.getTabs())
        if (tab->getText() == label)
        {
            // The segment's middle on the ring, 0.95 of the square's half side out.
            const auto square = tab->getBounds().toFloat();
            // The angle runs clockwise from the top. For a square 200 wide at the origin the
            // radius is 95: angle 0 gives (100, 5) and a quarter turn gives (195, 100).
            const double radius = square.getWidth() * 0.5 * 0.95, angle = tab->getAngle();
            clickAt (editor, { (float) (square.getCentreX() + radius * std::sin (angle)), (float) (square.getCentreY() - radius * std::cos (angle)) });
            return;
        }
}

void playLoops (GalleryPlayerScene& scene, const juce::Array<int>& loops, bool on, int blocks)
{
    auto& engine = scene.getEngine();

    // Triggers are only requested here, all of them before the first block is rendered, so the
    // loops start or stop together.
    for (const int loop : loops)
        engine.getLoops()[loop]->requestTrigger (on, 1.0f);

    scene.renderAudio (blocks);
}

GalleryPlayerScene& loopEditorScene()
{
    return sharedScene ("loop editor", [] (GalleryPlayerScene& scene) {
        scene.fillWithBank (4);
        scene.connect (defaultWindowWidth, defaultWindowHeight);
        scene.main->setScreenMode (0, true);
        scene.main->addToDesktop (0);
        scene.main->setVisible (true);
        scene.revealFirstLoopInBrowser();
    });
}

juce::Image paintLoopEditor (GalleryPlayerScene& scene, float scale)
{
    // A null screen gives an invalid image, which makes main end the run with an error.
    scene.settle();
    auto* editor = scene.main->getWavelensScreen();
    return editor != nullptr ? paintComponentImage (*editor, scale) : juce::Image();
}

void setParameter (GalleryPlayerScene& scene, const juce::String& path, const juce::var& value)
{
    auto* parameter = scene.getEngine().getControllable()->getParameter (path);
    jassert (parameter != nullptr);

    if (parameter == nullptr)
        return;

    // The type of the value picks the setter, not the parameter's: 2000.0 goes through setFloat,
    // 2000 through setInt.
    if (value.isBool())
        parameter->getValue()->setBool ((bool) value);
    else if (value.isString())
        parameter->getValue()->setString (value.toString());
    else if (value.isInt() || value.isInt64())
        parameter->getValue()->setInt ((int) value);
    else
        parameter->getValue()->setFloat ((double) value);
}

void awaitReady (GalleryPlayerScene& scene, const juce::Array<int>& loops)
{
    awaitLoopsReady (scene.getEngine(), loops);
    scene.settle();
}

void keepPlaying (GalleryPlayerScene& scene, const juce::Array<int>& loops, bool on, int blocks)
{
    juce::Array<int> changing;

    // Loops without a playing parameter are skipped. If none differs from the wanted state, no
    // audio is rendered and the play positions stay where the 1x picture had them.
    for (const int loop : loops)
        if (auto* playing = scene.getEngine().getControllable()->getParameter ("loop" + juce::String (loop) + ".playing");
            playing != nullptr && playing->getValue()->getBool() != on)
            changing.add (loop);

    if (! changing.isEmpty())
        playLoops (scene, changing, on, blocks);
}

void showEditorPage (WavelensComponent& editor, const juce::String& label, bool slices)
{
    if (editor.isSliceMode())
        clickTab (editor, "EDIT");

    // Passing through WAVELENS first gives the same route whatever page the previous picture left
    // open.
    clickTab (editor, "WAVELENS");

    if (label.isNotEmpty())
        clickTab (editor, label);

    if (slices)
        clickTab (editor, "SEQUENCE");
}

namespace
{
/** The slots of the first octave in their states, shown in keys or pads. */
void setSlotStates (GalleryPlayerScene& scene)
{
    auto& engine = scene.getEngine();
    auto& view = *scene.main->getLoopsView();
    engine.getLoopMixer()->setLoopSoloed (3, true);
    engine.getLoopMixer()->setLoopMuted (4, true);
    setParameter (scene, "loop5.globalReverse", true);
    // Reversing makes the loop render again, so wait for it before selecting and playing.
    awaitReady (scene, { 5 });
    view.selectLoop (0);
    view.addToSelection (6, false, false, false);
    view.addToSelection (7, false, false, false);
    playLoops (scene, { 0, 1, 3 }, true);
}
} // namespace

GalleryPlayerScene& keyAreaScene()
{
    return sharedScene ("key area", [] (GalleryPlayerScene& scene) {
        VelorinSettings::getInstance()->showPadView = false;
        scene.fillWithBank (8);
        scene.connect (defaultWindowWidth, defaultWindowHeight);
        scene.main->setVisible (true); // as in its window, so clicks reach it
        scene.revealFirstLoopInBrowser();

        if (auto* octaves = scene.main->getKeyAssignmentArea()->getOctaveSelector())
            octaves->getSelectedViewOctaveParameter()->getValue()->setInt (0);

        setSlotStates (scene);
    });
}

/** Keys or pads, by a click on the area's keys/pads button when they are not shown yet. */
void showPads (GalleryPlayerScene& scene, bool pads)
{
    auto* area = scene.main->getKeyAssignmentArea();
    // The button toggles, so it is clicked only when the setting differs; a second call with the
    // same value just settles.
    if (VelorinSettings::getInstance()->showPadView.get() != pads && area->getPadKeySwitch() != nullptr)
        clickOn (*area->getPadKeySwitch());
    scene.settle();
}
