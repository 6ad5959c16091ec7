// Gallery page "key context menu": the loops view's right-click menu with its "Clear" entry
// open, and its four sub-menus, drawn by the application look-and-feel.

#include "GalleryPages.h"

#include "gui/main/KeyContextMenu.h"
#include "gui/main/VelorinLookAndFeel.h"
#include "settings/VelorinColours.h"

namespace
{
constexpr int margin = 20, standardItemHeight = 24, columnGap = 6;

/** The key commands with the names the loops view gives them. */
struct KeyCommandNames : juce::ApplicationCommandTarget
{
    ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }

    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        using namespace KeyCommandIds;
        ids.addArray ({ clearSelectedKeys, clearKeyboard, clearAll, exportOriginal, exportModified, showSampleInBrowser,
                        copySettings, pasteSettings });
    }

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        using namespace KeyCommandIds;
        const std::pair<int, const char*> names[] = {
            { clearSelectedKeys, "Clear Selected Keys" }, { clearKeyboard, "Clear Upper Keyboard" },
            { clearAll, "Clear All" },                   { exportOriginal, "Export Original" },
            { exportModified, "Export Modified" },       { showSampleInBrowser, "Sample in Browser" },
            { copySettings, "Copy Settings" },           { pasteSettings, "Paste Settings" },
        };

        for (const auto& [commandId, name] : names)
            if (commandId == id)
                info.shortName = name;
    }

    bool perform (const InvocationInfo&) override { return true; }
};

/** Draws one menu the way the popup window lays it out: each item at its ideal size inside the
    look's border, the highlighted item (index, or -1) as under the mouse. */
juce::Rectangle<int> drawMenu (juce::Graphics& g, VelorinLookAndFeel& look, const juce::PopupMenu& menu, juce::Point<int> origin,
                               int highlighted)
{
    const int border = look.getPopupMenuBorderSize();
    int width = 0, height = 0;
    std::vector<std::pair<juce::PopupMenu::Item, int>> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        int w = 0, h = 0;
        const auto& item = it.getItem();
        look.getIdealPopupMenuItemSize (item.text, item.isSeparator, standardItemHeight, w, h);
        width = juce::jmax (width, w + (item.subMenu != nullptr ? standardItemHeight : 0));
        items.push_back ({ item, h });
        height += h;
    }

    const juce::Rectangle<int> bounds (origin.x, origin.y, width + 2 * border, height + 2 * border);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (bounds.getPosition());
        look.drawPopupMenuBackground (g, bounds.getWidth(), bounds.getHeight());

        int y = border, index = 0;
        for (const auto& [item, h] : items)
        {
            look.drawPopupMenuItem (g, { border, y, width, h }, item.isSeparator, item.isEnabled, index == highlighted,
                                    item.isTicked, item.subMenu != nullptr, item.text, item.shortcutKeyDescription, nullptr,
                                    nullptr);
            y += h;
            ++index;
        }
    }

    return bounds;
}

juce::Image paintKeyContextMenuPage (float scale)
{
    VelorinLookAndFeel look;
    KeyCommandNames names;
    juce::ApplicationCommandManager manager;
    manager.registerAllCommandsForTarget (&names);
    const auto menu = createKeyContextMenu (manager);

    constexpr int width = 560, height = 260;
    juce::Image page (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true);
    juce::Graphics g (page);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (VelorinColours::charcoal));

    // The menu with "Clear" open beside it, and the other sub-menus below that.
    const auto top = drawMenu (g, look, menu, { margin, margin }, 0);
    int x = top.getRight() + columnGap, y = margin;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (auto* subMenu = it.getItem().subMenu.get())
            y = drawMenu (g, look, *subMenu, { x, y }, -1).getBottom() + columnGap;

    return page;
}

const GalleryPageRegistration keyContextMenuPage { "key context menu", std::function<juce::Image (float)> (paintKeyContextMenuPage) };
} // namespace
