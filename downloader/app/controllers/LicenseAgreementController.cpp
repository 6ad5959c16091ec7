/*
 * Lets a download go on only through a callback that carries the user's answer to the licence
 * agreement. The answer lives in the settings: a stored yes is told at once, a new yes is stored
 * before the caller hears of it, and signing out erases it.
 */
#include "downloader/app/controllers/LicenseAgreementController.h"

#include "downloader/app/App.h"
#include "downloader/app/ui/LicenseAgreementOverlay.h"
#include "downloader/app/ui/MainWindow.h"

LicenseAgreementController::LicenseAgreementController (App& newApp) : app (newApp) {}

void LicenseAgreementController::ensureAccepted (std::function<void (bool accepted)> callback)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    if (app.getSettings().wasSoundbankLicenseAgreementAccepted())
    {
        callback (true);
        return;
    }

    auto* window = app.getMainWindow();
    if (window == nullptr)
    {
        // No window to ask in (before initialise or after shutdown): nobody can answer.
        jassertfalse;
        return;
    }

    auto& settings = app.getSettings();
    // The closure holds the settings by reference and not this controller, so the settings must
    // outlive the panel. A no stores nothing, so the next request asks again.
    window->getMainComponent().showOverlay (std::make_unique<LicenseAgreementOverlay> (
        [&settings, callback = std::move (callback)] (bool accepted)
        {
            if (accepted)
            {
                settings.setSoundbankLicenseAgreementAccepted (true);
                juce::Logger::writeToLog ("[LicenseAgreementController] Soundbank license agreement was accepted.");
            }
            callback (accepted);
        }));
}

void LicenseAgreementController::loggedOut()
{
    app.getSettings().setSoundbankLicenseAgreementAccepted (false);
}
