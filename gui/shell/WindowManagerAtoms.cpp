#include "gui/shell/WindowManagerAtoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#endif

namespace WindowManagerAtoms
{
bool makeBeforeTheFirstWindow()
{
   #if JUCE_LINUX || JUCE_BSD
    JUCE_ASSERT_MESSAGE_THREAD

    // The framework keeps its display open from then on, and with it the server's atoms.
    static bool madeOnce = false;

    if (madeOnce)
        return true;

    // The framework loads the X library at run time too: the plug-in needs none to load.
    void* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (library == nullptr)
        return false;

    using Display = void;
    using OpenDisplay = Display* (*) (const char*);
    using CloseDisplay = int (*) (Display*);
    using InternAtom = unsigned long (*) (Display*, const char*, int);

    const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay"));
    const auto internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));
    bool made = false;

    if (openDisplay != nullptr && closeDisplay != nullptr && internAtom != nullptr)
    {
        if (auto* display = openDisplay (nullptr))
        {
            made = true;

            // The names the framework only looks up; each call is a round trip, so the server
            // holds them before the framework asks.
            for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                      "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
                made = internAtom (display, name, 0) != 0 && made;

            // The framework opens its own connection now, while this one keeps the atoms alive (a
            // server forgets its atoms when its last client leaves).
            juce::Desktop::getInstance();
            closeDisplay (display);
        }
    }

    dlclose (library);
    madeOnce = made;
    return made;
   #else
    return true;
   #endif
}
} // namespace WindowManagerAtoms
