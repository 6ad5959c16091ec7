/*
 * Checks that a nested component reaches the main component, and from there the player, by walking
 * up its parents, and that the test player's library has its working pool filled.
 */
#include "tests/gui/GuiTestFixture.h"

using velorin::test::GuiTest;

namespace
{
using PlayerInterfaces = GuiTest;
}

TEST_F (PlayerInterfaces, ScreensFindTheirMainComponentAndThroughItThePlayer)
{
    auto& main = player->getTestMainComponent();
    juce::Component area, key;
    main.addAndMakeVisible (area);
    area.addAndMakeVisible (key);

    EXPECT_EQ (findParentMainComponent (&key), player->getMainComponent());
    EXPECT_EQ (&findParentMainComponent (&area)->getPlayerInstance(), player.get());
    EXPECT_EQ (findParentMainComponent (&main), nullptr) << "parents only";
    EXPECT_EQ (findParentMainComponent (nullptr), nullptr);

    juce::Component loose;
    EXPECT_EQ (findParentMainComponent (&loose), nullptr);

    EXPECT_EQ (player->getLibraryDatabase()->getWorkingPool()->getName(), "WorkingPool");
    EXPECT_EQ (player->getLibraryDatabase()->getWorkingPoolSampleCount(), 8) << "the generated bank is in the working pool";
    // These children are locals while the main component belongs to the player, so they are
    // detached before they go.
    main.removeAllChildren();
}
