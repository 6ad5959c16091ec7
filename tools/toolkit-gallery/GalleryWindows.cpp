/*
 * Opens menus and dialogs as a user's click would and pictures them while they are up. Clicks go
 * through the window's peer, so showOnDesktop has to come first. A click may sit in a modal loop
 * until its menu closes, so actWhenShown does its work from a timer that fires inside that loop.
 * DesktopWindows finds the new windows by comparing the desktop with an earlier snapshot, and
 * paintWithWindows must run while they are still open.
 */
#include "GalleryWindows.h"
#include "GalleryPages.h"
#include "GalleryPlayerScene.h"

// The pointers are kept for comparison and not followed, so a window in the set may be deleted
// later.
DesktopWindows::DesktopWindows()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        before.insert (desktop.getComponent (i));
}

std::vector<juce::Component*> DesktopWindows::added() const
{
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); before.count (window) == 0 && window->isVisible())
            windows.push_back (window);
    return windows;
}

namespace
{
void sendMouse (juce::Component& component, juce::Point<int> point, juce::ModifierKeys buttons, juce::int64 time)
{
    // The pointer goes there too: a menu opens where the pointer is and follows it.
    juce::Desktop::setMousePosition (component.localPointToGlobal (point));

    // The peer expects coordinates of its own component, which may be a parent of the one clicked.
    // Without a peer the pointer moves but no event is sent.
    if (auto* peer = component.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->getComponent().getLocalPoint (&component, point).toFloat(), buttons, 0.0f, 0.0f, time);
}
} // namespace

void showOnDesktop (juce::Component& component)
{
    // This creates the peer, with no style flags and so no title bar. The focus can be taken once
    // the window is visible.
    component.addToDesktop (0);
    component.setTopLeftPosition (0, 0);
    component.setVisible (true);
    if (auto* peer = component.getPeer())
        peer->grabFocus();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

void clickThroughPeer (juce::Component& component, juce::Point<int> point, bool right)
{
    const auto time = juce::Time::currentTimeMillis();
    // The buttons held tell the events apart: none is a move that brings the pointer over the
    // component, one button is the press, none again is the release, 59 ms later.
    sendMouse (component, point, {}, time);
    sendMouse (component, point, juce::ModifierKeys (right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier),
               time + 1);
    sendMouse (component, point, {}, time + 60);
}

std::optional<juce::Point<int>> pointTakingClicks (juce::Component& component)
{
    std::optional<juce::Point<int>> best;
    const auto centre = component.getLocalBounds().getCentre();
    // On equal distances the first point found stays. In a fully clickable 10 x 10 component the
    // middle is (5, 5), and (4, 4) wins over (6, 4), (4, 6) and (6, 6).
    for (int y = 0; y < component.getHeight(); y += 2)
        for (int x = 0; x < component.getWidth(); x += 2)
            if (component.hitTest (x, y) && (! best || centre.getDistanceFrom ({ x, y }) < centre.getDistanceFrom (*best)))
                best = juce::Point<int> (x, y);
    return best;
}

void moveMouseThroughPeer (juce::Component& component, juce::Point<int> point)
{
    sendMouse (component, point, {}, juce::Time::currentTimeMillis());
}

bool actWhenShown (const std::function<void()>& open, const std::function<bool()>& shown, const std::function<void()>& act)
{
    struct Watcher : juce::Timer
    {
        void timerCallback() override
        {
            const bool isShown = shown();
            if (! isShown && juce::Time::getMillisecondCounter() < deadline)
                return;

            // Stopped before `act`, which may run messages itself; a timer still going would then
            // call `act` again.
            stopTimer();
            if (isShown)
            {
                wasShown = true;
                act();
            }
            // Also done after a timeout, so that an `open` waiting on a menu can return.
            juce::PopupMenu::dismissAllActiveMenus();
            done = true;
        }

        std::function<bool()> shown;
        std::function<void()> act;
        // Counted from before `open` is called, so time spent inside `open` uses up the five
        // seconds.
        juce::uint32 deadline = juce::Time::getMillisecondCounter() + 5000;
        bool wasShown = false, done = false;
    } watcher;

    watcher.shown = shown;
    watcher.act = act;
    // The timer must run before `open`, which may not return until the menu has closed. If `open`
    // returns at once, the loop below waits for the watcher instead.
    watcher.startTimer (20);
    open();

    while (! watcher.done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // The menus' windows go on the messages their dismissal posts.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    return watcher.wasShown;
}

bool whileWindowsOpen (const std::function<void()>& open, const std::function<void (const std::vector<juce::Component*>&)>& whileOpen)
{
    // The snapshot has to be taken before `open`, or the new windows would count as old ones.
    const DesktopWindows before;
    return actWhenShown (open, [&] { return ! before.added().empty(); }, [&] { whileOpen (before.added()); });
}

juce::Image paintWithWindows (juce::Component& component, const std::vector<juce::Component*>& windows, float scale, juce::Colour background)
{
    auto image = paintComponentImage (component, scale, background);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));

    // Screen positions become positions within the component: with its corner at (100, 50), a menu
    // at (300, 90) is painted at (200, 40), or pixel (400, 80) at scale 2. Parts of a window
    // beyond the component's edges are cut off.
    const auto origin = component.getScreenPosition();
    for (auto* window : windows)
        paintComponentAt (g, *window, window->getScreenPosition() - origin);
    return image;
}

void openOnDesktop (GalleryPlayerScene& scene, int width, int height)
{
    scene.fillWithBank (4);
    scene.connect (width, height);
    // Comes after connect, because the browser has to be connected to show the sample, and it
    // settles the moves before the window appears.
    scene.revealFirstLoopInBrowser();
    showOnDesktop (*scene.main);
}
