/*
 * Keeps a combo box's menu in step with the library's saved pools and carries out what the user
 * picks there. A change message or a newly set box leads through rebuildComboBox to fillPoolBox,
 * which builds the menu afresh. Load and Delete act at once, while creating and renaming open the
 * box's label for typing and wait in a shared list until a name is committed. Boxes and labels may
 * vanish in between, so they are held by safe pointers, and each action looks up the library again
 * when it runs.
 */
#include "gui/browser/InspirePoolUIComponentManager.h"

#include "gui/main/UserInteraction.h"
#include "gui/main/VelorinMainComponentBase.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "ui/toolkit/dialogs/ComponentOwnedObjects.h"

namespace
{
using BoxPointer = juce::Component::SafePointer<juce::ComboBox>;
using LabelPointer = juce::Component::SafePointer<juce::Label>;

/** The library of the main component that holds the component, or null. */
VelorinLibraryDatabase* findLibrary (const juce::Component* component)
{
    if (component == nullptr)
        return nullptr;

    auto* main = findParentMainComponent (component);
    return main != nullptr ? main->getPlayerInstance().getLibraryDatabase() : nullptr;
}

// Declared ahead because createFinished calls it, while the menu it builds refers to
// createFinished.
void fillPoolBox (BoxPointer box, VelorinLibraryDatabase* library);

void showRefusedName()
{
    UserInteraction::getCurrent().showWarning (InspirePoolUIComponentManager::refusedNameTitle,
                                               InspirePoolUIComponentManager::refusedNameMessage);
}

/** A typed name was committed after "Create new pool": saves the working pool under it and
    loads it, or says why not. */
void createFinished (LabelPointer label)
{
    auto* library = findLibrary (label.getComponent());

    if (library == nullptr)
        return;

    if (! library->createPool (label->getText(), true))
    {
        showRefusedName();

        // The label still holds the refused name, so it goes back to the active pool's. It is
        // tested again because the calls above may have led to its deletion.
        if (label != nullptr)
            label->setText (library->getActivePoolName(), juce::dontSendNotification);
    }

    // Runs after success and refusal alike. The label is a child of its combo box, so the parent
    // gives the box; any other parent makes the cast null, and fillPoolBox then returns.
    if (label != nullptr)
        fillPoolBox (BoxPointer (dynamic_cast<juce::ComboBox*> (label->getParentComponent())), library);
}

/** A typed name was committed after "Rename": renames the pool; the library's change message
    rebuilds the box when it worked. */
void renameFinished (const juce::String& oldName, LabelPointer label)
{
    auto* library = findLibrary (label.getComponent());

    if (library == nullptr)
        return;

    // The label can be read without a test here, since findLibrary returns null for a null
    // component.
    const auto newName = label->getText();

    // An empty name would leave a pool nobody can pick or type again.
    if (newName.isEmpty() || ! library->renamePool (oldName, newName))
        showRefusedName();

    // Shows the active pool and not the renamed one: with A active, renaming B to C puts A back in
    // the box.
    if (label != nullptr)
        label->setText (library->getActivePoolName(), juce::dontSendNotification);
}

juce::PopupMenu::Item makeItem (const juce::String& text, int id, BoxPointer box, GenericComboBoxMenuItemCallBack::Action action)
{
    juce::PopupMenu::Item item (text);
    item.itemID = id;
    item.isEnabled = true;
    // The item keeps the callback in a reference-counted pointer, which deletes it along with the
    // last copy of the item.
    item.customCallback = new GenericComboBoxMenuItemCallBack (box.getComponent(), std::move (action));
    return item;
}

/** The actions that wait for a typed name, one list for all boxes. Message thread only. */
juce::Array<GenericScopedComboBoxInputAction*>& pendingActions()
{
    static juce::Array<GenericScopedComboBoxInputAction*> actions;
    return actions;
}
} // namespace

//==============================================================================
InspirePoolUIComponentManager::InspirePoolUIComponentManager() = default;

InspirePoolUIComponentManager::~InspirePoolUIComponentManager()
{
    if (library != nullptr)
        library->removeChangeListener (this);
}

// Moves the registration from the old library to the new one; null just ends it. The box is not
// refilled here, so its menu changes with the next change message or setComboBox call.
void InspirePoolUIComponentManager::setLibrary (VelorinLibraryDatabase* newLibrary)
{
    if (library == newLibrary)
        return;

    if (library != nullptr)
        library->removeChangeListener (this);

    library = newLibrary;

    if (library != nullptr)
        library->addChangeListener (this);
}

void InspirePoolUIComponentManager::setComboBox (juce::ComboBox* newComboBox)
{
    comboBox = newComboBox;
    // Fills the new box at once instead of waiting for the library's next change; the broadcaster
    // argument is not used.
    changeListenerCallback (nullptr);
}

void InspirePoolUIComponentManager::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (comboBox != nullptr)
        rebuildComboBox (comboBox);
}

void InspirePoolUIComponentManager::rebuildComboBox (BoxPointer box)
{
    // A box not yet placed in the window is filled from the manager's library.
    auto* found = findLibrary (box.getComponent());
    fillPoolBox (box, found != nullptr ? found : library);
}

namespace
{
// Rebuilds the whole menu on every call, so pools that were added, renamed or deleted need no
// tracking. A null box or library leaves things as they are.
void fillPoolBox (BoxPointer box, VelorinLibraryDatabase* library)
{
    using Manager = InspirePoolUIComponentManager;

    if (box == nullptr || library == nullptr)
        return;

    const auto pools = library->getSavedPools();

    box->clear (juce::dontSendNotification);
    auto& menu = *box->getRootMenu();

    menu.addItem (makeItem ("Create new pool", Manager::createItemId, box, [] (BoxPointer target) {
        // Nobody holds the new object: it enters itself in the waiting list and arranges its own
        // deletion.
        if (target != nullptr)
            new GenericScopedComboBoxInputAction (target, createFinished);

        // With false JUCE ends the menu with 0, as if it had been dismissed, so the box does not
        // select this item.
        return false;
    }));

    menu.addSeparator();

    for (auto* pool : pools)
    {
        // The actions capture this name and not the pool pointer, because the pool may be gone by
        // the time an item is picked. The three item ids repeat in every pool's submenu, so only
        // the captured name tells which pool is meant.
        const auto name = pool->getName();
        juce::PopupMenu poolMenu;

        poolMenu.addItem (makeItem ("Load", Manager::loadItemId, box, [name] (BoxPointer target) {
            auto* targetLibrary = findLibrary (target.getComponent());
            return targetLibrary != nullptr && targetLibrary->loadPool (name);
        }));

        poolMenu.addItem (makeItem ("Rename", Manager::renameItemId, box, [name] (BoxPointer target) {
            if (target == nullptr || findLibrary (target.getComponent()) == nullptr)
                return false;

            new GenericScopedComboBoxInputAction (target, [name] (LabelPointer label) { renameFinished (name, label); });
            return true;
        }));

        poolMenu.addItem (makeItem ("Delete", Manager::deleteItemId, box, [name] (BoxPointer target) {
            auto* targetLibrary = findLibrary (target.getComponent());
            return targetLibrary != nullptr && targetLibrary->deletePool (name);
        }));

        menu.addSubMenu (name, poolMenu);
    }

    // Clearing a box that is not editable also empties its text, so the name is set last.
    box->setText (library->getActivePoolName(), juce::dontSendNotification);
}
} // namespace

//==============================================================================
GenericComboBoxMenuItemCallBack::GenericComboBoxMenuItemCallBack (juce::ComboBox* box, Action actionToRun)
    : comboBox (box), action (std::move (actionToRun))
{
}

bool GenericComboBoxMenuItemCallBack::menuItemTriggered()
{
    // The box may have been deleted while the menu was open, so the actions have to cope with a
    // null pointer.
    return action != nullptr && action (comboBox);
}

//==============================================================================
GenericScopedComboBoxInputAction::GenericScopedComboBoxInputAction (BoxPointer& box, Action actionToRun)
    : comboBox (box), action (std::move (actionToRun))
{
    JUCE_ASSERT_MESSAGE_THREAD

    // One name at a time per box: an earlier action still waiting (a cancelled "Create new
    // pool", say) must not run on the name typed for this one.
    for (auto* pending : juce::Array<GenericScopedComboBoxInputAction*> (pendingActions()))
        if (pending->comboBox == comboBox || pending->comboBox == nullptr)
            pending->finish();

    // Without a box there is nothing to wait for. The object never enters the list, and its
    // deletion is deferred because the constructor is still running.
    if (comboBox == nullptr)
    {
        finished = true;
        quelmar::deleteAsync (this);
        return;
    }

    pendingActions().add (this);
    comboBox->setEditableText (true);

    // The box's text label is an internal child, so it is found by type, and the first one is
    // taken.
    for (auto* child : comboBox->getChildren())
        if (auto* childLabel = dynamic_cast<juce::Label*> (child))
        {
            label = childLabel;
            break;
        }

    if (label != nullptr)
    {
        label->removeListener (this);
        label->addListener (this);
        label->showEditor();
    }
}

GenericScopedComboBoxInputAction::~GenericScopedComboBoxInputAction()
{
    pendingActions().removeFirstMatchingValue (this);

    if (label != nullptr)
        label->removeListener (this);
}

// A null box counts the waiting actions whose box has been deleted.
int GenericScopedComboBoxInputAction::getNumPending (const juce::ComboBox* box)
{
    int count = 0;

    for (auto* pending : pendingActions())
        if (pending->comboBox.getComponent() == box)
            ++count;

    return count;
}

// Takes the action out of service without running it. The flag makes further calls harmless, so
// the deletion is requested only once.
void GenericScopedComboBoxInputAction::finish()
{
    if (finished)
        return;

    finished = true;
    pendingActions().removeFirstMatchingValue (this);

    if (label != nullptr)
        label->removeListener (this);

    quelmar::deleteAsync (this);
}

void GenericScopedComboBoxInputAction::labelTextChanged (juce::Label* changed)
{
    if (finished || changed != label.getComponent())
        return;

    if (comboBox != nullptr)
        comboBox->setEditableText (false);

    // The action and label are copied and finish() is called before the action runs, so the action
    // does not depend on this object and finds it already off the waiting list, even if it changes
    // the label or rebuilds the box.
    const auto toRun = action;
    const auto labelToPass = label;
    finish();

    if (toRun != nullptr)
        toRun (labelToPass);
}
