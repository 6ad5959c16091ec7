#pragma once

#include "ui/toolkit/layout/LayoutRoot.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelmar
{
/** Switches between pages: each tab is a toggle button (radio group 123) and a page shown in
    the manager's content component when selected. The owner places the buttons and the
    content component. Pages are never deleted by the manager, and a page deleted first is
    never shown again. Message thread only. */
class TabManager : public juce::Button::Listener
{
public:
    static constexpr int radioGroupId = 123;

    TabManager();
    ~TabManager() override;

    /** Appends a tab showing the content (not owned); the first tab is selected. */
    void addTab (juce::Component* content);

    /** Shows that tab's content; out-of-range indices are ignored; buttons are left as they are. */
    void selectTab (int index);

    juce::Button* getTabButton (int index) const;
    int getNumTabs() const noexcept { return tabs.size(); }
    int getSelectedIndex() const noexcept { return selectedIndex; }
    juce::Component* getContentComponent() noexcept { return &contentComponent; }

    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}

    /** A new button for a tab, owned by the caller: an empty juce::ToggleButton by default. */
    virtual juce::Button* createTabButton();

private:
    struct Tab
    {
        std::unique_ptr<juce::Button> button;
        juce::Component::SafePointer<juce::Component> content;
    };

    void showTab (int index);

    juce::OwnedArray<Tab> tabs;
    int selectedIndex = -1;
    juce::Component contentComponent { "Tabs::m_ContentComponent" };
    std::unique_ptr<Layout::LayoutRoot> layout;

    JUCE_DECLARE_NON_COPYABLE (TabManager)
};
} // namespace quelmar
