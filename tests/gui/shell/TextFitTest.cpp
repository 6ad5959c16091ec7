#include "tests/gui/shell/ShellPages.h"
#include "tests/gui/shell/ShellTestFixture.h"

#include "audio/device/VelorinAudioDeviceManager.h"
#include "gui/shell/SetupDialogComponent.h"
#include "gui/shell/VelorinBoundsConstrainer.h"
#include "tests/common/TestSupport.h"
#include "gui/main/VelorinLookAndFeel.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "tests/gui/TextFit.h"

namespace velorin::test
{
namespace
{
using TextFitTest = ShellTest;

/** The main component at the size step, laid out as the window shows it. */
void showAtSizeStep (VelorinMainComponent& main, float width)
{
    const int w = juce::roundToInt (width);
    main.setSize (w, juce::roundToInt (width / VelorinBoundsConstrainer::aspectRatio));
    if (auto* look = dynamic_cast<VelorinLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        look->menuFontHeight = (float) (main.getHeight() * 0.019908117); // as the main component sets it
    pumpMessagesFor (20);
}
} // namespace

TEST_F (TextFitTest, EveryTextOfEveryScreenAndSetupPageFitsAtEverySizeStep)
{
    connect();
    player->libraryDatabase->rebuildLibrary();
    pumpMessagesFor (100);
    VelorinAudioDeviceManager deviceManager;
    juce::StringArray offenders;

    for (const float step : VelorinBoundsConstrainer::getSizeStepWidths())
    {
        const juce::String at = " at " + juce::String (juce::roundToInt (step));
        showAtSizeStep (main(), step);

        for (auto& line : findTextsThatDoNotFit (main()))
            offenders.add ("main" + at + ": " + line);

        for (const auto& page : { "Soundbanks", "Preferences", "Audio" })
        {
            auto* dialog = showSetupOverlay (player.get(), &deviceManager, 0);
            ASSERT_NE (dialog, nullptr);
            dialog->selectTab (page);
            pumpMessagesFor (20);

            for (auto& line : findTextsThatDoNotFit (*dialog))
                offenders.add (juce::String (page) + at + ": " + line);

            main().hideOverlay();
            pumpMessagesFor (10);
        }
    }

    EXPECT_TRUE (offenders.isEmpty()) << offenders.size() << " texts do not fit:\n" << offenders.joinIntoString ("\n");
}
} // namespace velorin::test
