#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VelorinLibraryDatabase;

/**
    Fills and serves the Inspire overlay's pool box: its text is the active pool's name, its menu
    offers "Create new pool" and, per saved pool, a sub-menu with "Load", "Rename" and "Delete".
    It follows the library's change messages and rebuilds the box on each. It keeps only a safe
    pointer to the box, which dies with the overlay.

    Message thread only.
*/
class InspirePoolUIComponentManager : public juce::ChangeListener
{
public:
    InspirePoolUIComponentManager();

    /** Stops listening to the library, when one was given. */
    ~InspirePoolUIComponentManager() override;

    /** Keeps the library and listens to its change messages (once). */
    void setLibrary (VelorinLibraryDatabase* newLibrary);

    /** Keeps a safe pointer to the box and fills it at once. */
    void setComboBox (juce::ComboBox* newComboBox);

    /** A change of the library: rebuilds the box while it exists. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Refills the box's menu from the saved pools and shows the active pool's name, from the
        library of the main component holding the box (else the manager's). Nothing when the box
        is gone or there is no library. */
    void rebuildComboBox (juce::Component::SafePointer<juce::ComboBox> box);

    juce::ComboBox* getComboBox() const noexcept { return comboBox.getComponent(); }
    VelorinLibraryDatabase* getLibrary() const noexcept { return library; }

    /** Ids of the box's items; every pool's sub-menu uses the same three. */
    static constexpr int createItemId = 1000, loadItemId = 1, renameItemId = 2, deleteItemId = 3;

    /** The title and text shown when a name is refused. */
    static constexpr const char* refusedNameTitle = "Attention";
    static constexpr const char* refusedNameMessage = "This name exits already!";

private:
    juce::Component::SafePointer<juce::ComboBox> comboBox;
    VelorinLibraryDatabase* library = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspirePoolUIComponentManager)
};

/**
    A menu item's callback that runs an action on a combo box: true from the action lets the box
    select the item, false dismisses the menu without a selection (also when the box is gone).
    Message thread only.
*/
class GenericComboBoxMenuItemCallBack : public juce::PopupMenu::CustomCallback
{
public:
    using Action = std::function<bool (juce::Component::SafePointer<juce::ComboBox>)>;

    GenericComboBoxMenuItemCallBack (juce::ComboBox* box, Action actionToRun);

    bool menuItemTriggered() override;

private:
    juce::Component::SafePointer<juce::ComboBox> comboBox;
    Action action;
};

/**
    Lets the user type a name into a combo box, then runs an action with the box's text label:
    the box's text is made editable and its editor opened; the first committed change of the
    text ends the editing and runs the action. Committing the text unchanged, or cancelling, runs
    nothing and keeps the action waiting. Starting another one on the same box ends this one
    without running it. Deletes itself (later, on the message thread) when done, or at once when
    the box is already gone. Create it with new.

    Message thread only.
*/
class GenericScopedComboBoxInputAction : public juce::Label::Listener
{
public:
    using Action = std::function<void (juce::Component::SafePointer<juce::Label>)>;

    GenericScopedComboBoxInputAction (juce::Component::SafePointer<juce::ComboBox>& box, Action actionToRun);
    ~GenericScopedComboBoxInputAction() override;

    void labelTextChanged (juce::Label*) override;

    /** How many actions wait for a name on the box now. */
    static int getNumPending (const juce::ComboBox* box);

private:
    /** Stops listening and deletes this object later, without running the action. */
    void finish();

    juce::Component::SafePointer<juce::ComboBox> comboBox;
    juce::Component::SafePointer<juce::Label> label;
    Action action;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE (GenericScopedComboBoxInputAction)
};
