#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainMenuModel;
class VelorinPlayerInstanceBase;

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

/**
    The small area at the left end of the top bar: a logo button covering it that opens the
    product menu "Velorin" of the area's own menu model, below the area, through the one
    replaceable menu step (UserInteraction). Message thread only.
*/
class MenuAreaComponent : public juce::Component,
                          public juce::SettableTooltipClient
{
public:
    MenuAreaComponent();
    ~MenuAreaComponent() override;

    /** Keeps the player and gives it to the area's menu model (which watches its command manager).
        The component connector calls it when its walk meets the area. */
    virtual void connectToEngine (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player);

    /** A release on the area or on the logo: the menu "Velorin" below the area's screen bounds. */
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::DrawableButton& getLogoButton() noexcept { return *logo; }
    MainMenuModel& getMenuModel() noexcept { return *menuModel; }
    VelorinPlayerInstanceBase* getPlayerInstance() const noexcept { return playerInstance; }

private:
    VelorinPlayerInstanceBase* playerInstance = nullptr;
    std::unique_ptr<juce::DrawableButton> logo;
    std::unique_ptr<MainMenuModel> menuModel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuAreaComponent)
};

/**
    The introduction over the whole main screen: three embedded tutorial pages (3024 x 1974, decoded
    once through the framework's image cache), drawn fitted and centred on black, with previous,
    next and close hot spots (30 x 30) centred on 0.477, 0.52 and 0.5488 of the width, near the
    top. Close asks the main component above to drop the overlay, which deletes it.

    Message thread only. Made by the main component's showIntro.
*/
class TutorialOverlay : public juce::Component
{
public:
    TutorialOverlay();

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

    /** The page shown, from 0. */
    int getCurrentPage() const noexcept { return currentPage; }
    int getNumPages() const noexcept { return pages.size(); }
    const juce::Image& getPage (int index) const { return pages.getReference (index); }

    juce::Rectangle<int> getNextHotSpot() const noexcept { return nextHotSpot; }
    juce::Rectangle<int> getPreviousHotSpot() const noexcept { return previousHotSpot; }
    juce::Rectangle<int> getCloseHotSpot() const noexcept { return closeHotSpot; }

private:
    juce::Array<juce::Image> pages;
    juce::Rectangle<int> nextHotSpot, previousHotSpot, closeHotSpot;
    int currentPage = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TutorialOverlay)
};
