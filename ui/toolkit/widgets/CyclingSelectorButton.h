#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelmar
{
/**
    A text button that shows one of its items and moves to the next on each click, wrapping round.
    A button with one item ignores clicks. Message thread only.
*/
class CyclingSelectorButton : public juce::TextButton
{
public:
    class SelectedItemChangedListener
    {
    public:
        virtual ~SelectedItemChangedListener() = default;
        virtual void selectedItemChanged (CyclingSelectorButton*) = 0;
    };

    /** Advances the button it belongs to when clicked. */
    class ButtonClickedListener : public juce::Button::Listener
    {
    public:
        explicit ButtonClickedListener (CyclingSelectorButton& b) : button (b) {}
        void buttonClicked (juce::Button*) override;

    private:
        CyclingSelectorButton& button;
    };

    CyclingSelectorButton();
    ~CyclingSelectorButton() override;

    /** Appends an item; the first one becomes selected (and the listeners hear of it). */
    void addItem (const juce::String& item);

    /** Selects the item; ignored when out of range or already selected. */
    void setSelectedIndex (int index);

    /** Selects the first item equal to the text (case-sensitive); ignored when there is none. */
    void setSelectedItem (const juce::String& item);

    /** The selected item's text; empty without items. */
    juce::String getSelectedItem() const;
    int getSelectedIndex() const noexcept { return selectedIndex; }
    const juce::StringArray& getItems() const noexcept { return items; }

    /** The widest item in the button font for the current height, rounded up, plus 16. */
    int getMaxItemWidth();

    void addSelectionListener (SelectedItemChangedListener* l) { selectionListeners.add (l); }
    void removeSelectionListener (SelectedItemChangedListener* l) { selectionListeners.remove (l); }

private:
    void select (int index);

    juce::StringArray items;
    int selectedIndex = 0;
    ButtonClickedListener clickListener;
    juce::ListenerList<SelectedItemChangedListener> selectionListeners;
};
} // namespace quelmar
