#pragma once

#include <juce_core/juce_core.h>

/** The application's menu commands: ids shared by the main menu, which lists them, and the
    command target that carries them out. Ids 20006 and 20017 to 50000 are not used. */
namespace MainCommandIds
{
enum : int
{
    quit = 20001,             ///< registered in the standalone program only
    loadUserbank = 20002,     ///< in no menu
    saveUserbank = 20003,     ///< in no menu
    manageSoundbanks = 20004, ///< in no menu
    setup = 20005,
    audio = 20007,
    preferences = 20008,
    getDemoSoundbanks = 20009,
    buySoundbanks = 20010,
    onlineManual = 20011,
    videoTutorials = 20012,
    about = 20013,
    showLicenseAgreement = 20014,
    showIntro = 20015,
    toggleTooltips = 20016,
    hideOverlay = 50001
};

/** Every id above, in the order the command target lists them. */
juce::Array<int> getAll();

/** The short name menus show for the command ("" for an id not above). The tooltip switch reads
    "Hide Tooltips" while the preference "m_bEnableTooltips" is on, "Show Tooltips" while it is
    off, and "Enable/Disable Tooltips" without preferences. Message thread. */
juce::String getShortName (int commandId);
} // namespace MainCommandIds
