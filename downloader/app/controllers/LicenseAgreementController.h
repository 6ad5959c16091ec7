#pragma once

#include "downloader/app/controllers/LoginController.h"

#include <functional>

class App;

/**
    Decides whether the user must accept the sound-bank licence agreement before a download: the
    acceptance is kept in the settings until nobody is signed in any more. Asks with a
    LicenseAgreementOverlay over the main window. Keeps no state of its own. Message thread only.
*/
class LicenseAgreementController : public LoginController::Listener
{
public:
    explicit LicenseAgreementController (App& app);

    /** Tells the callback true at once when the agreement was accepted since the last sign-out;
        otherwise shows the agreement and tells the user's answer after the panel has closed
        ("Yes" stores the acceptance first). A panel replaced before an answer never tells. */
    void ensureAccepted (std::function<void (bool accepted)> callback);

    /** Forgets the acceptance. */
    void loggedOut() override;

private:
    App& app;

    JUCE_DECLARE_NON_COPYABLE (LicenseAgreementController)
};
