/*
 * Keeps one table of command ids and menu names, from which getAll takes its order and
 * getShortName its text; only the tooltip switch gets a name worked out at call time.
 */
#include "gui/main/MainCommandIds.h"

#include "settings/VelorinSettings.h"

namespace MainCommandIds
{
namespace
{
struct Command
{
    int id;
    const char* shortName;
};

// Row order is what getAll returns, and it differs from numeric order: showIntro (20015) comes
// before about (20013).
const Command commands[] = {
    { quit, "Quit" },
    { loadUserbank, "Load Userbank" },
    { saveUserbank, "Save Userbank" },
    { manageSoundbanks, "Manage Soundbanks" },
    { setup, "Setup" },
    { audio, "Audio" },
    { preferences, "Preferences" },
    { getDemoSoundbanks, "Get Demo Soundbanks" },
    { buySoundbanks, "Buy Soundbanks Online" },
    { onlineManual, "Online Manual" },
    { videoTutorials, "Video Tutorials" },
    { showIntro, "Show Intro" },
    { toggleTooltips, nullptr },
    { about, "About Velorin" },
    { showLicenseAgreement, "Show License Agreement" },
    { hideOverlay, "Hide Overlay" },
};
} // namespace

juce::Array<int> getAll()
{
    juce::Array<int> ids;

    for (const auto& command : commands)
        ids.add (command.id);

    return ids;
}

juce::String getShortName (int commandId)
{
    // Must come before the table search, since this id's row holds a null name that would
    // otherwise be converted to a juce::String.
    if (commandId == toggleTooltips)
    {
        auto* settings = VelorinSettings::getInstance();

        if (settings == nullptr)
            return "Enable/Disable Tooltips";

        return juce::String (settings->m_bEnableTooltips.def->getValue()->getBool() ? "Hide" : "Show") + " Tooltips";
    }

    for (const auto& command : commands)
        if (command.id == commandId)
            return command.shortName;

    return {};
}
} // namespace MainCommandIds
