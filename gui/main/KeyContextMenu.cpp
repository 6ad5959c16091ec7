/*
 * Builds a two-level popup menu from one table of names and command ids, so an entry is added or
 * moved by editing that table.
 */
#include "gui/main/KeyContextMenu.h"

#include <vector>

juce::PopupMenu createKeyContextMenu (juce::ApplicationCommandManager& commandManager)
{
    using namespace KeyCommandIds;

    const std::pair<const char*, std::vector<int>> groups[] = {
        { "Clear", { clearSelectedKeys, clearKeyboard, clearAll } },
        { "Export", { exportOriginal, exportModified } },
        { "Show", { showSampleInBrowser } },
        { "Key Settings", { copySettings, pasteSettings } },
    };

    juce::PopupMenu menu;

    for (const auto& [name, commands] : groups)
    {
        juce::PopupMenu subMenu;

        // JUCE adds an item only for an id registered with the manager; an unregistered one is
        // left out.
        for (const int command : commands)
            subMenu.addCommandItem (&commandManager, command);

        menu.addSubMenu (name, subMenu, true);
    }

    return menu;
}
