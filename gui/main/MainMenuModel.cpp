/*
 * Builds the player's menus on request and routes what the user picks. Command entries carry an id
 * and run through the command manager of the player given to setPlayerInstance, size entries carry
 * an action that writes the width parameter, and menuItemSelected passes ids on to the loops view.
 * The size menu is made before the player is tested and needs only the settings, while the command
 * menus stay empty until a player is set.
 */
#include "gui/main/MainMenuModel.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/main/KeyContextMenu.h"
#include "gui/main/LoopsViewComponent.h"
#include "gui/main/MainCommandIds.h"
#include "gui/main/VelorinMainComponentBase.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "settings/VelorinSettings.h"

MainMenuModel::~MainMenuModel()
{
    // Ends the model's registration as a listener at the watched manager, so that manager must
    // still exist when the model is destroyed.
    setApplicationCommandManagerToWatch (nullptr);
}

juce::StringArray MainMenuModel::getMenuBarNames()
{
    return { "Velorin", "Edit", "Help" };
}

juce::PopupMenu MainMenuModel::getMenuForIndex (int, const juce::String& menuName)
{
    using namespace MainCommandIds;
    juce::PopupMenu menu;

    if (menuName == "UISize")
    {
        auto* settings = VelorinSettings::getInstance();
        kvoxControllableAPI::ParameterPtr width = settings != nullptr ? settings->guiWidthOnStartup.def : nullptr;

        if (width == nullptr || width->getChoices() == nullptr)
            return menu;

        auto* choices = width->getChoices();
        auto* main = playerInstance != nullptr ? playerInstance->getMainComponent() : nullptr;

        for (int i = 0; i < choices->size(); ++i)
        {
            const auto choice = choices->getValue (i);

            // i is the position in the full list of choices, not in the shortened menu; main may
            // be null here and is passed on as it is.
            if (! VelorinMainComponentBase::offersSizeStep (main, i, choice->getInt()))
                continue;

            juce::PopupMenu::Item item (choice->getString());
            // JUCE reserves id 0 for a menu dismissed without a choice, hence the + 1. Skipped
            // steps leave gaps: if only step 1 is not offered, the ids run 1, 3, 4.
            item.itemID = i + 1;
            item.setTicked (width->getValue()->getInt() == choice->getInt());
            // Captured by value because the action runs after this function's locals are gone.
            item.setAction ([width, choice] { width->getValue()->setFromValue (choice.get()); });
            menu.addItem (std::move (item));
        }

        return menu;
    }

    if (playerInstance == nullptr)
        return menu;

    auto& commands = playerInstance->getCommandManager();
    const bool standalone = playerInstance->getEngine().isStandaloneBuild();

    if (menuName == "Velorin")
    {
        menu.addCommandItem (&commands, setup);
        menu.addCommandItem (&commands, preferences);

        if (standalone)
            menu.addCommandItem (&commands, audio);

        menu.addSeparator();

        for (const int id : { getDemoSoundbanks, buySoundbanks, about, showLicenseAgreement })
            menu.addCommandItem (&commands, id);

        if (standalone)
            menu.addCommandItem (&commands, quit);
    }
    else if (menuName == "Edit")
    {
        menu = createKeyContextMenu (commands);
    }
    else if (menuName == "Help")
    {
        for (const int id : { showIntro, toggleTooltips, onlineManual, videoTutorials })
            menu.addCommandItem (&commands, id);
    }

    return menu;
}

void MainMenuModel::menuItemSelected (int menuItemID, int)
{
    if (playerInstance == nullptr)
        return;

    if (auto* mainComponent = playerInstance->getMainComponent())
        if (auto* loopsView = mainComponent->getLoopsView())
            loopsView->setColourOfSelectedLoops (menuItemID);
}

void MainMenuModel::setPlayerInstance (VelorinPlayerInstanceBase* player)
{
    playerInstance = player;
    setApplicationCommandManagerToWatch (player != nullptr ? &player->getCommandManager() : nullptr);
}
