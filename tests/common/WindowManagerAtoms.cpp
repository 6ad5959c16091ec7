// Linked into test programs that open real windows (popup menus, popup lists, top-level
// windows). The framework only looks the window manager's atoms up when it first opens the
// display; a private X server without a window manager has none of them yet, and setting a window
// up would then fail on atom 0. So they are made before the framework starts (static
// initialisation), on a connection that stays open: an X server forgets its atoms when its last
// client goes.

#include <cstdlib>

#include <X11/Xlib.h>

namespace
{
// The connection stays open for the whole run and is closed when the program ends.
Display* keptOpenDisplay = nullptr;

bool makeWindowManagerAtoms()
{
    // A test that checks how the program meets a bare server asks for it to stay bare.
    if (std::getenv ("VELORIN_TEST_BARE_X_SERVER") != nullptr)
        return false;

    keptOpenDisplay = XOpenDisplay (nullptr);

    if (auto* display = keptOpenDisplay)
    {
        std::atexit ([] { XCloseDisplay (keptOpenDisplay); });

        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, name, False);
        return true;
    }

    return false;
}

[[maybe_unused]] const bool windowManagerAtomsMade = makeWindowManagerAtoms();
} // namespace
