#pragma once

/**
    The framework's X11 windows name the window manager's atoms (WM_PROTOCOLS, WM_STATE,
    _NET_WM_STATE, ...) but only look them up, and it looks them up once, when it opens its display.
    On an X server without a window manager they do not exist yet, and the first window the
    framework sets up then fails on atom 0, which ends a host (a plug-in's framework installs no X
    error handler). This makes them before the framework opens its display, on a connection of
    its own that stays open until the framework's connection holds the server's atoms.

    Call on the message thread before the framework's desktop is first used; calls after one that
    made them, and calls on a system without X or without a display, do nothing. True when the
    atoms were made.
*/
namespace WindowManagerAtoms
{
bool makeBeforeTheFirstWindow();
} // namespace WindowManagerAtoms
