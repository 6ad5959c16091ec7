#include "tests/gui/shell/ShellPages.h"
#include "tests/gui/shell/ShellTestFixture.h"

#include "audio/device/VelorinAudioDeviceManager.h"
#include "gui/browser/BrowserFolderContainer.h"
#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/shell/AboutComponent.h"
#include "gui/shell/SetupDialogComponent.h"
#include "gui/shell/VelorinBoundsConstrainer.h"
#include "tests/common/TestSupport.h"
#include "gui/main/VelorinLookAndFeel.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "tests/common/TextFit.h"
#include "tools/engine-player/EnginePlayer.h"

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
/** The program's own toggles draw "[x] " and their text in the look's toggle font, on the lines
    the look gives them. */
bool velorinToggleText (juce::ToggleButton& toggle, juce::Font& font, juce::String& text, int& maximumLines)
{
    auto* look = dynamic_cast<ToggleButtonLookAndFeel*> (&toggle.getLookAndFeel());
    if (look == nullptr)
        return false;
    font = look->getToggleFont (toggle);
    text = "[x] " + toggle.getButtonText();
    maximumLines = look->getToggleLines (toggle);
    return true;
}
} // namespace

TEST_F (TextFitTest, EveryTextOfEveryScreenSetupPageAndTheAboutOverlayFitsInLegibleCapitalsAtEverySizeStep)
{
    player->libraryDatabase->rebuildLibrary();
    pumpMessagesFor (100);
    // Four loops loaded, as a user sees the screen: their names, letters and the address line show.
    juce::Array<int> loops;
    for (int i = 0; i < 4; ++i)
    {
        parameter ("loop" + juce::String (i) + ".fileName").getValue()->setString (TestBank::url (i));
        loops.add (i);
    }
    ASSERT_TRUE (awaitLoopsReady (engine(), loops));
    connect();
    pumpMessagesFor (50);
    if (auto* browser = main().getBrowserScreen())
        browser->getListArea().getContainer().showItem (TestBank::url (0));
    pumpMessagesFor (50);
    VelorinAudioDeviceManager deviceManager;
    juce::StringArray offenders, small;

    for (const float step : VelorinBoundsConstrainer::getSizeStepWidths())
    {
        const juce::String at = " at " + juce::String (juce::roundToInt (step));
        showAtSizeStep (main(), step);

        const auto collect = [&] (const juce::String& screen, juce::Component& root) {
            const auto texts = measureTexts (root, velorinToggleText);
            for (auto& line : texts.notFitting)
                offenders.add (screen + at + ": " + line);
            for (auto& line : texts.belowCapHeight)
                small.add (screen + at + ": " + line);
        };
        collect ("main", main());

        for (const auto& page : { "Soundbanks", "Preferences", "Audio" })
        {
            auto* dialog = showSetupOverlay (player.get(), &deviceManager, 0);
            ASSERT_NE (dialog, nullptr);
            dialog->selectTab (page);
            pumpMessagesFor (20);

            collect (page, *dialog);

            main().hideOverlay();
            pumpMessagesFor (10);
        }

        // The about overlay, over the whole window as the menu command shows it.
        constexpr int coverAllOverlayFlags = 2;
        auto about = std::make_unique<AboutComponent> (*player);
        auto& shownAbout = *about;
        main().showOverlay (std::make_unique<quelmar::Layout::Section> (juce::String(), std::move (about)), coverAllOverlayFlags, true);
        pumpMessagesFor (20);
        collect ("About", shownAbout);
        main().hideOverlay();
        pumpMessagesFor (10);
    }

    EXPECT_TRUE (offenders.isEmpty()) << offenders.size() << " texts do not fit:\n" << offenders.joinIntoString ("\n");
    EXPECT_TRUE (small.isEmpty()) << small.size() << " texts with capitals below " << minimumCapHeight << " px:\n"
                                  << small.joinIntoString ("\n");
}
} // namespace velorin::test
