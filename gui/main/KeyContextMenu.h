#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The loops view's key commands, which the key context menu lists. */
namespace KeyCommandIds
{
enum
{
    clearSelectedKeys = 10010,
    clearKeyboard = 10011,
    clearAll = 10012,
    exportOriginal = 10020,
    exportModified = 10021,
    showSampleInBrowser = 10030,
    copySettings = 10040,
    pasteSettings = 10041
};
} // namespace KeyCommandIds

/** The key context menu (and the menu bar's "Edit" menu): the sub-menus "Clear", "Export",
    "Show" and "Key Settings", each entry a command item of the manager, whose target (the loops
    view) gives its text, enabled state and shortcut. Message thread. */
juce::PopupMenu createKeyContextMenu (juce::ApplicationCommandManager& commandManager);
