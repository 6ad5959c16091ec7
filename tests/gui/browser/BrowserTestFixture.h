#pragma once

#include "gui/browser/BrowserScreen.h"
#include "gui/browser/BrowserSyncArea.h"
#include "tests/gui/GuiTestFixture.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

#include <memory>

/**
    What the browser tests stand on: the screen test fixture's player, whose main component holds
    a browser screen over the real engine and library, with "BrowserOnlyMode" in the engine's
    dispatcher as the player's main component makes it. connect() binds the screen and its areas
    as the application's component connector does.
*/
namespace velorin::test
{
class BrowserTest : public GuiTest
{
protected:
    BrowserTest();
    ~BrowserTest() override;

    TestMainComponent& host() { return player->getTestMainComponent(); }
    BrowserSyncArea& syncArea() { return screen->getSyncArea(); }

    /** Binds the screen and each area once, as the component connector does. */
    void connect();

    /** Sets "BrowserOnlyMode" and pumps until the screen has heard of it. */
    void setBrowserOnly (bool on);

    /** A made-up bank "Generated Bank" of that many samples in folders of samplesPerFolder, kept
        in the build folder and written only the first time; imported into the library. Its
        samples' addresses come from generatedUrl. */
    ::testing::AssertionResult importGeneratedBank (int numSamples, int samplesPerFolder);

    /** The library address of a sample of the generated bank last imported. */
    juce::String generatedUrl (int index) const;

    /** The sync area as it would show on screen. */
    juce::Image snapshot (juce::Component& component);

    kvoxControllableHandle::BoolParamDefHandle browserOnlyMode;
    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector { new kvoxControllableToolbox::ControllableComponentConnector() };
    std::unique_ptr<BrowserScreen> screen;

private:
    juce::String generatedTitle;
    int generatedPerFolder = 0;
};
} // namespace velorin::test
