#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VelorinPlayerInstanceBase;

/**
    The player's menus: "Velorin", "Edit" and "Help" of the menu bar, and the pop-up "UISize".
    Their command items come from the player's command manager (its target gives their texts),
    "Edit" is the key context menu, "UISize" lists the preference "guiWidthOnStartup". Menus are
    built anew at each request, so ticks and the standalone-only items follow the current state.

    Message thread only. The player instance is not owned and must outlive the model's use of it.
*/
class MainMenuModel : public juce::MenuBarModel
{
public:
    MainMenuModel() = default;
    ~MainMenuModel() override;

    /** "Velorin", "Edit", "Help". */
    juce::StringArray getMenuBarNames() override;

    /** The menu of that name (the index is not used); an empty menu for any other name, and for
        the command menus while no player instance is set. */
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;

    /** Hands the id to the loops view's colour entries (they ignore every other id). Command
        items are carried out by the command manager, items with actions by their actions. */
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    /** Keeps the instance and watches its command manager (a new manager replaces the old one). */
    virtual void setPlayerInstance (VelorinPlayerInstanceBase* player);

    VelorinPlayerInstanceBase* getPlayerInstance() const noexcept { return playerInstance; }

private:
    VelorinPlayerInstanceBase* playerInstance = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainMenuModel)
};
