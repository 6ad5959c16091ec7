// The framework looks up the window-manager atoms only once, when it first opens the display; a
// private X server without a window manager has none yet, and a window's set-up then fails on
// atom 0. The tests that open windows (panels and shadows on the desktop) need them made before
// the framework starts, so this runs during static initialisation.

#include <X11/Xlib.h>

namespace
{
bool makeWindowManagerAtoms()
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                        "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (display, name, False);

    // The connection stays open: an X server forgets its atoms when its last client goes.
    return true;
}

[[maybe_unused]] const bool atomsMade = makeWindowManagerAtoms();
} // namespace
