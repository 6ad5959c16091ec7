/*
 * Keeps a list of tabs and swaps the selected page into a named layout section. A click on a tab's
 * button comes back through buttonClicked to showTab, while selectTab goes there directly.
 */
#include "ui/toolkit/widgets/TabManager.h"

namespace quelmar
{
TabManager::TabManager() : layout (std::make_unique<Layout::LayoutRoot> (&contentComponent))
{
    layout->getContentRoot()->addChildNamed ("Content");
}

TabManager::~TabManager()
{
    // The layout first: its section lets go of the shown page without deleting it.
    if (auto* content = layout->getContentRoot()->findSection ("Content"))
        content->releaseComponent();
    layout.reset();

    for (int i = tabs.size(); --i >= 0;)
    {
        tabs[i]->button->removeListener (this);
        tabs.remove (i, true);
    }
}

void TabManager::addTab (juce::Component* content)
{
    auto* tab = tabs.add (new Tab());
    tab->button.reset (createTabButton());
    tab->content = content;

    auto& button = *tab->button;
    button.addListener (this);
    button.setRadioGroupId (radioGroupId);
    button.setClickingTogglesState (true);

    // Stops here once a tab is selected, so only the first tab selects itself.
    if (selectedIndex != -1)
        return;

    showTab (0);
    // The notification also reaches buttonClicked, which shows the tab a second time.
    button.setToggleState (true, juce::sendNotification);
}

void TabManager::selectTab (int index)
{
    if (index >= 0 && index < tabs.size())
        showTab (index);
}

juce::Button* TabManager::getTabButton (int index) const
{
    // juce::OwnedArray gives null for an index out of range.
    auto* tab = tabs[index];
    return tab != nullptr ? tab->button.get() : nullptr;
}

void TabManager::buttonClicked (juce::Button* button)
{
    for (int i = 0; i < tabs.size(); ++i)
        if (tabs[i]->button.get() == button)
            showTab (i);
}

juce::Button* TabManager::createTabButton()
{
    return new juce::ToggleButton();
}

void TabManager::showTab (int index)
{
    selectedIndex = index;
    // A page deleted in the meantime arrives here as null, not as a dangling pointer.
    if (auto* section = layout->getContentRoot()->getSection ("Content"))
        section->setComponent (tabs[index]->content.getComponent(), false);
}
} // namespace quelmar
