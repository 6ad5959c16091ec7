/*
 * Steps through a list of texts, showing the selected one as the button text. Clicks and outside
 * selections pass through setSelectedIndex(), which drops invalid or unchanged indices, and then
 * select(), which stores the index and tells the listeners.
 */
#include "ui/toolkit/widgets/CyclingSelectorButton.h"

namespace quelmar
{
void CyclingSelectorButton::ButtonClickedListener::buttonClicked (juce::Button*)
{
    // With three items, index 2 goes to (2 + 1) % 3 = 0. The size test prevents a division by zero
    // on an empty list.
    if (button.items.size() > 0)
        button.setSelectedIndex ((button.selectedIndex + 1) % button.items.size());
}

CyclingSelectorButton::CyclingSelectorButton() : clickListener (*this)
{
    addListener (&clickListener);
}

CyclingSelectorButton::~CyclingSelectorButton()
{
    removeListener (&clickListener);
}

void CyclingSelectorButton::addItem (const juce::String& item)
{
    items.add (item);

    // Calls select() directly: selectedIndex already starts at 0, so setSelectedIndex (0) would
    // count as no change and leave the text unset.
    if (items.size() == 1)
        select (0);
}

void CyclingSelectorButton::setSelectedIndex (int index)
{
    if (! juce::isPositiveAndBelow (index, items.size()) || index == selectedIndex)
        return;

    select (index);
}

void CyclingSelectorButton::setSelectedItem (const juce::String& item)
{
    // An unknown text gives -1, which the range check rejects.
    setSelectedIndex (items.indexOf (item));
}

juce::String CyclingSelectorButton::getSelectedItem() const
{
    return items.isEmpty() ? juce::String() : items[selectedIndex];
}

int CyclingSelectorButton::getMaxItemWidth()
{
    // Room for the button's rounded ends beside the text.
    constexpr int padding = 16;
    const auto font = getLookAndFeel().getTextButtonFont (*this, getHeight());
    int widest = 0;

    for (const auto& item : items)
        widest = juce::jmax (widest, (int) std::ceil (font.getStringWidthFloat (item)));

    return widest + padding;
}

void CyclingSelectorButton::select (int index)
{
    // Index and text are updated before the call, so listeners read the new selection from the
    // button.
    selectedIndex = index;
    setButtonText (items[index]);
    // g++ 12 takes the list's on-stack iterator bookkeeping for a dangling pointer.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
    selectionListeners.call ([this] (SelectedItemChangedListener& l) { l.selectedItemChanged (this); });
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}
} // namespace quelmar
