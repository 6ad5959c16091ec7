/*
 * Opens the product menu from the logo area and shows the tutorial pages over the main screen. In
 * the menu area the logo covers everything, so its releases are heard through a mouse listener,
 * and the menu is built by the model at that moment. In the overlay, resized places the hot spots
 * that mouseMove and mouseDown test, and mouseDown changes the page index that paint draws from.
 * Until the overlay has been laid out, its hot spots are empty and clicks do nothing.
 */
#include "gui/main/MenuAreaComponent.h"

#include "gui/main/MainMenuModel.h"
#include "gui/main/MainScreenTexts.h"
#include "gui/main/UserInteraction.h"
#include "gui/main/VelorinMainComponentBase.h"
#include "settings/VelorinColours.h"
#include "ui/assets/VelorinIcons.h"

#include <VelorinAssetData.h>

namespace
{
constexpr int logoEdgeIndent = 3;
constexpr std::uint32_t opaqueBlack = 0xff000000;

// The hot spots: 30 x 30, centred on fractions of the width, 15 px above 2 % of the height.
constexpr int hotSpotSize = 30, hotSpotHalf = hotSpotSize / 2;
constexpr double previousCentre = 0.477, nextCentre = 0.52, closeCentre = 0.5488, hotSpotHeightFraction = 0.02;
} // namespace

MenuAreaComponent::MenuAreaComponent()
    : logo (std::make_unique<juce::DrawableButton> ("logo", juce::DrawableButton::ImageFitted)),
      menuModel (std::make_unique<MainMenuModel>())
{
    logo->setEdgeIndent (logoEdgeIndent);
    const auto icon = createMainMenuIconPath();
    const juce::Colour white (VelorinColours::white);
    setupPathDrawableButton (*logo, icon, icon, true, white, white, juce::Colour (VelorinColours::slate));
    // The logo covers the area and receives the mouse events itself; without this registration
    // mouseUp would not be called for it.
    logo->addMouseListener (this, false);
    logo->setTooltip (MainScreenTooltips::settingsAndLogo);
    addAndMakeVisible (*logo);
}

MenuAreaComponent::~MenuAreaComponent()
{
    logo->removeMouseListener (this);
}

// Until this has run, the model has no player and the product menu is empty.
void MenuAreaComponent::connectToEngine (kvoxControllableToolbox::ControllableComponentConnector&, VelorinPlayerInstanceBase& player)
{
    playerInstance = &player;
    menuModel->setPlayerInstance (&player);
}

void MenuAreaComponent::mouseUp (const juce::MouseEvent&)
{
    // The event is not used: it may come from the area or from the logo, and the menu is placed by
    // the area's screen bounds in both cases.
    const auto menu = menuModel->getMenuForIndex (0, "Velorin");
    const auto screenArea = localAreaToGlobal (getLocalBounds());
    UserInteraction::getCurrent().showMenuWithOptions (menu, juce::PopupMenu::Options().withTargetScreenArea (screenArea));
}

void MenuAreaComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (opaqueBlack));
}

void MenuAreaComponent::resized()
{
    logo->setBounds (getLocalBounds());
}

//==============================================================================
TutorialOverlay::TutorialOverlay()
{
    const std::pair<const char*, int> embedded[] = {
        { VelorinAssetData::tutorial_1_png, VelorinAssetData::tutorial_1_pngSize },
        { VelorinAssetData::tutorial_2_png, VelorinAssetData::tutorial_2_pngSize },
        { VelorinAssetData::tutorial_3_png, VelorinAssetData::tutorial_3_pngSize },
    };

    for (const auto& [data, size] : embedded)
        pages.add (juce::ImageCache::getFromMemory (data, size));
}

void TutorialOverlay::resized()
{
    const int W = getWidth(), H = getHeight();
    // Example for 1512 x 987: y = 20 - 15 = 5, and the left edges are 721 - 15 = 706 for previous,
    // 786 - 15 = 771 for next and 830 - 15 = 815 for close.
    const int y = juce::roundToInt (H * hotSpotHeightFraction) - hotSpotHalf;
    const auto spotAt = [&] (double centre) {
        return juce::Rectangle<int> (juce::roundToInt (W * centre) - hotSpotHalf, y, hotSpotSize, hotSpotSize);
    };

    previousHotSpot = spotAt (previousCentre);
    nextHotSpot = spotAt (nextCentre);
    closeHotSpot = spotAt (closeCentre);
}

void TutorialOverlay::mouseMove (const juce::MouseEvent& event)
{
    const auto at = event.getPosition();
    const bool overSpot = nextHotSpot.contains (at) || previousHotSpot.contains (at) || closeHotSpot.contains (at);
    // ParentCursor hands the choice back to the parent once the mouse leaves a spot.
    setMouseCursor (overSpot ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::ParentCursor);
}

void TutorialOverlay::mouseDown (const juce::MouseEvent& event)
{
    const auto at = event.getPosition();
    const int count = pages.size();

    // The order of the tests decides where spots overlap: next and close are 0.0288 of the width
    // apart, so below about 1042 px they share a strip, and there next wins. The test of count
    // avoids a remainder by zero.
    if (nextHotSpot.contains (at) && count > 0)
    {
        currentPage = (currentPage + 1) % count;
        repaint();
    }
    else if (previousHotSpot.contains (at) && count > 0)
    {
        // Adding count keeps the left side from going negative: with 3 pages, page 0 goes to (0 +
        // 3 - 1) % 3 = 2.
        currentPage = (currentPage + count - 1) % count;
        repaint();
    }
    else if (closeHotSpot.contains (at))
    {
        currentPage = 0;

        // The main component deletes this overlay inside the call: nothing of it may be touched
        // afterwards.
        if (auto* mainComponent = findParentMainComponent (this))
            mainComponent->showIntro (false);
    }
}

void TutorialOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (opaqueBlack));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (juce::isPositiveAndBelow (currentPage, pages.size()))
        g.drawImage (pages.getReference (currentPage), getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
}
