#include "tests/gui/shell/ShellPages.h"
#include "tests/gui/shell/ShellTestFixture.h"

#include "audio/device/VelorinAudioDeviceManager.h"
#include "gui/shell/SetupDialogComponent.h"
#include "gui/shell/VelorinBoundsConstrainer.h"
#include "tests/common/TestSupport.h"
#include "gui/main/VelorinLookAndFeel.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "tests/common/TextFit.h"

#include <iostream>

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
/** The program's own toggles draw "[x] " and their text in the look's toggle font. */
bool velorinToggleText (juce::ToggleButton& toggle, juce::Font& font, juce::String& text)
{
    auto* look = dynamic_cast<ToggleButtonLookAndFeel*> (&toggle.getLookAndFeel());
    if (look == nullptr)
        return false;
    font = look->getToggleFont (toggle);
    text = "[x] " + toggle.getButtonText();
    return true;
}
} // namespace

TEST_F (TextFitTest, EveryTextOfEveryScreenAndSetupPageFitsAtEverySizeStep)
{
    connect();
    player->libraryDatabase->rebuildLibrary();
    pumpMessagesFor (100);
    VelorinAudioDeviceManager deviceManager;
    juce::StringArray offenders, small;

    for (const float step : VelorinBoundsConstrainer::getSizeStepWidths())
    {
        const juce::String at = " at " + juce::String (juce::roundToInt (step));
        showAtSizeStep (main(), step);

        const auto mainTexts = measureTexts (main(), velorinToggleText);
        for (auto& line : mainTexts.notFitting)
            offenders.add ("main" + at + ": " + line);
        for (auto& line : mainTexts.belowCapHeight)
            small.add ("main" + at + ": " + line);

        for (const auto& page : { "Soundbanks", "Preferences", "Audio" })
        {
            auto* dialog = showSetupOverlay (player.get(), &deviceManager, 0);
            ASSERT_NE (dialog, nullptr);
            dialog->selectTab (page);
            pumpMessagesFor (20);

            const auto pageTexts = measureTexts (*dialog, velorinToggleText);
            for (auto& line : pageTexts.notFitting)
                offenders.add (juce::String (page) + at + ": " + line);
            for (auto& line : pageTexts.belowCapHeight)
                small.add (juce::String (page) + at + ": " + line);

            main().hideOverlay();
            pumpMessagesFor (10);
        }
    }

    EXPECT_TRUE (offenders.isEmpty()) << offenders.size() << " texts do not fit:\n" << offenders.joinIntoString ("\n");

    // Capitals below ten pixels are listed, not failed: most of the screens' texts follow sizes
    // that are smaller than that at the smaller steps (see the project's notes).
    RecordProperty ("textsBelowCapHeight", small.size());
    std::cout << small.size() << " texts with capitals below " << minimumCapHeight << " px:\n" << small.joinIntoString ("\n") << "\n";
}
} // namespace velorin::test
