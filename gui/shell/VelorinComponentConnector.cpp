/*
 * Wires a component to the player and engine according to its concrete class. connectCustom tries
 * one cast after another, and the first match hands the component what it needs and ends the
 * search. True means the component was recognised and dealt with here; false means it was not, or
 * that the component, player or engine was null. The controllable, the string and the parameter
 * passed in play no part in the choice.
 */
#include "gui/shell/VelorinComponentConnector.h"

#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/SamplePreparationThread.h"
#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/browser/BrowserSyncArea.h"
#include "gui/browser/LibraryFilterArea.h"
#include "gui/editors/FrequencyResponsePanel.h"
#include "gui/editors/WavelensComponent.h"
#include "gui/main/ExportDragSource.h"
#include "gui/main/JobQueueProgressBar.h"
#include "gui/main/KeyAssignmentArea.h"
#include "gui/main/LoopInfoComponent.h"
#include "gui/main/LoopsViewComponent.h"
#include "gui/main/MenuAreaComponent.h"
#include "gui/main/SmallBrowser.h"
#include "gui/main/TopBarComponent.h"
#include "gui/shell/VelorinPlayerInstance.h"
#include "library/frontend/VelorinLibraryDatabase.h"

// Keeps the plain pointer without checking it; a null player is accepted here and makes
// connectCustom return false.
VelorinComponentConnector::VelorinComponentConnector (VelorinPlayerInstance* player) : playerInstance (player)
{
}

bool VelorinComponentConnector::connectCustom (kvoxControllableAPI::Controllable*, juce::Component* component, juce::String,
                                               kvoxControllableAPI::Parameter*)
{
    // Debug builds assert here when called off the message thread.
    JUCE_ASSERT_MESSAGE_THREAD

    if (component == nullptr || playerInstance == nullptr || playerInstance->engine == nullptr)
        return false;

    // Both references are valid from here on because the null checks above have already returned.
    auto& player = *playerInstance;
    auto& engine = *player.engine;

    if (auto* view = dynamic_cast<LoopsViewComponent*> (component))
    {
        // Stores the player, registers the view's commands, follows "editLoopIndex" and
        // "master.triggerPlayMode" and makes the slots.
        view->connectToEngine (player);
        // Runs second, so that the player stored by the call above is already in place.
        view->createKeyComponents();
        return true;
    }

    if (auto* area = dynamic_cast<KeyAssignmentArea*> (component))
    {
        area->connectToEngine (*this, player);
        return true;
    }

    if (auto* editor = dynamic_cast<WavelensComponent*> (component))
    {
        editor->connectToEngine (*this, player);
        return true;
    }

    if (auto* panel = dynamic_cast<FrequencyResponsePanel*> (component))
    {
        panel->connectToEngine (*this, engine);
        return true;
    }

    // Returning true without doing anything still reports the screen as handled, so the caller
    // does not get the false meant for unknown components.
    if (dynamic_cast<WavelensScreen*> (component) != nullptr)
        return true; // its editor inside is wired on its own

    if (auto* screen = dynamic_cast<BrowserScreen*> (component))
    {
        screen->connectParameters();
        return true;
    }

    if (auto* dragSource = dynamic_cast<ExportDragSource*> (component))
    {
        // A drag source that already has a task keeps it and is not given the engine; it still
        // counts as connected.
        if (dragSource->getTask() == nullptr)
            dragSource->setEngine (engine);

        return true;
    }

    if (auto* bar = dynamic_cast<JobQueueProgressBar*> (component))
    {
        bar->connectToEngine (player);

        // The progress connection needs the sample manager, its preparation thread and the
        // progress parameter, and each may be absent. The bar is then connected to the player
        // only, and the result is still true. When all exist, the bar is passed to addConnection
        // along with the parameter.
        if (auto* manager = engine.getSampleManager())
            if (auto* thread = manager->getPreparationThread())
                if (auto progress = thread->getJobQueueProgressParameter())
                    addConnection (bar, nullptr, progress.get(), bar, false, nullptr);

        return true;
    }

    if (auto* menuArea = dynamic_cast<MenuAreaComponent*> (component))
    {
        menuArea->connectToEngine (*this, player);
        return true;
    }

    if (auto* topBar = dynamic_cast<TopBarComponent*> (component))
    {
        topBar->connectToEngine (*this, player);
        return true;
    }

    if (auto* listArea = dynamic_cast<BrowserListArea*> (component))
    {
        listArea->connectParameters (player);
        return true;
    }

    if (auto* prelistenArea = dynamic_cast<BrowserPrelistenArea*> (component))
    {
        prelistenArea->connectParameters (*this, player);
        return true;
    }

    if (auto* syncArea = dynamic_cast<BrowserSyncArea*> (component))
    {
        syncArea->connectParameters (*this, player);
        return true;
    }

    if (auto* filterArea = dynamic_cast<LibraryFilterArea*> (component))
    {
        auto* database = player.getLibraryDatabase();
        // Without a library database the area is still connected, but receives null for its filter
        // options. With one, it gets a pointer to the options obtained from the database, not a
        // copy made here.
        filterArea->connectParameters (*this, player, database != nullptr ? &database->getFilterOptions() : nullptr);
        return true;
    }

    if (auto* smallBrowser = dynamic_cast<SmallBrowser*> (component))
    {
        smallBrowser->connectToEngine (*this, player);
        return true;
    }

    if (auto* loopInfo = dynamic_cast<LoopInfoComponent*> (component))
    {
        loopInfo->connectToEngine (player);
        return true;
    }

    // No cast matched, so nothing has been connected. A new component class needs its own branch
    // above this point, and a class derived from one already listed must be tested before its
    // base, or the base's branch will take it.
    return false;
}
