#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <set>
#include <vector>

struct GalleryPlayerScene;

/** The windows a user's click opens beside the one clicked in (popup menus): what is on the
    desktop when made, and the visible windows added since. */
class DesktopWindows
{
public:
    DesktopWindows();

    std::vector<juce::Component*> added() const;

private:
    std::set<juce::Component*> before;
};

/** Puts the component on the desktop as a window of its own at the screen's top left, shown and
    focused (a menu stays open only while a window of the program has the focus). */
void showOnDesktop (juce::Component& component);

/** A press and release of the mouse (its right button when `right`) on the point of the
    component, through its window's peer, as a user's click arrives. The component must be on the
    desktop. The screen's pointer is moved there too (the gallery runs on an X server of its own). A
    menu the click opens may run its modal loop inside this call. */
void clickThroughPeer (juce::Component& component, juce::Point<int> point, bool right);

/** A point the component takes clicks at (its hit test), the one nearest its middle on a 2-px grid;
    none where it takes none. For shapes such as the loop editor's ring tabs. */
std::optional<juce::Point<int>> pointTakingClicks (juce::Component& component);

/** The mouse (and the screen's pointer) moved onto the point of the component through its
    window's peer. */
void moveMouseThroughPeer (juce::Component& component, juce::Point<int> point);

/** Runs `open` and, once `shown` holds (looked at every 20 ms, for up to five seconds), `act`:
    inside whatever modal loop `open` runs (a right click's menu, a dialog the product shows
    modally), so `act` can picture what shows and answer it. Then closes every menu. False when it
    never showed. Calls nest: an outer call's `act` runs inside the inner call's loops. */
bool actWhenShown (const std::function<void()>& open, const std::function<bool()>& shown, const std::function<void()>& act);

/** `actWhenShown` for windows of their own (menus): `whileOpen` gets the windows that opened. */
bool whileWindowsOpen (const std::function<void()>& open, const std::function<void (const std::vector<juce::Component*>&)>& whileOpen);

/** The component with its children and the windows over it where they stand on the screen, at the
    scale, over the background colour (transparent when none is given). */
juce::Image paintWithWindows (juce::Component& component, const std::vector<juce::Component*>& windows, float scale,
                              juce::Colour background = {});

/** The scene as the pages of menus and dialogs start from it: the gallery's bank with four loops
    loaded, connected at the size (the main component's default size step unless given), the first
    loop shown in the browser, and the main component on the desktop. */
void openOnDesktop (GalleryPlayerScene& scene, int width = 1176, int height = 785);
