#pragma once

#include "downloader/app/controllers/LoginController.h"
#include "downloader/app/controllers/ProductController.h"
#include "downloader/app/controllers/SoundbankFolderController.h"
#include "downloader/app/ui/Overlays.h"

class App;

/**
    Decides what the main window shows: the view that fills it (welcome, sign-in, loading or
    sound banks) and the overlay over it (messages, move progress, confirmations, the licence
    agreement). It turns the controllers' events into views and messages with fixed texts and
    runs the two folder choices. It keeps no state of the run: that lives in the model.

    Message thread only. Without a main window (before initialise, after shutdown) its events
    show nothing.
*/
class ViewController : public LoginController::Listener,
                       public ProductController::Listener,
                       public DownloadController::Listener,
                       public SoundbankFolderController::Listener,
                       public ImportController::Listener
{
public:
    /** Registers nowhere yet. */
    explicit ViewController (App& app);
    /** Leaves the five controllers' listener lists. */
    ~ViewController() override;

    /** Listens to the login, product, download, sound-bank folder and import controllers, once each. */
    void attach();

    /** A new WelcomeView fills the window. */
    void showWelcomeView();
    /** The only overlay of a run whose library file cannot be written; closing it quits. */
    void showDatabaseNotWritable();
    /** A ConfirmOverlay; the answer reaches the callback after the overlay has closed. */
    void showConfirmation (const juce::String& title, const juce::String& text, std::function<void (bool)> callback);
    /** The licence agreement for reading. */
    void showLicenseAgreement();
    /** The licence agreement asking "Yes" or "No"; the answer reaches the callback. */
    void showLicenseAgreement (std::function<void (bool)> callback);
    /** The first-run folder choice: a chosen folder is stored and the sign-in view follows; a
        folder that cannot be a sound-bank folder gives an error and changes nothing. */
    void chooseInitialSoundbankFolder();
    /** The later folder change: a chosen folder goes to SoundbankFolderController::moveSoundbanksTo. */
    void changeSoundbankFolder();

    /** The download message for the user: kind 2 (an unusable package) loses its final full
        stops and gains the advice to download again; other kinds stay as they are. */
    static juce::String describeDownloadError (const DownloadErrorMessage& error);
    /** The fixed text for a failed import's status; status 2 ends with the archive's full path. */
    static juce::String describeImportStatus (int status, const juce::File& archive);

    // LoginController::Listener
    void loginStarted() override;
    void loggedIn() override;
    void loginFailed (juce::String message) override;
    void loggedOut() override;

    // ProductController::Listener
    void productsLoadingProgress (float progress) override;
    void productsChanged() override;
    void productsLoadingFailed (juce::String message) override;
    void uninstallStarted (int64_t productId) override;
    void uninstallFinished (int64_t productId, juce::String errors) override;

    // DownloadController::Listener
    void downloadStarted (int64_t) override {}
    void downloadProgressChanged (int64_t, float, float, bool) override {}
    void downloadStopped (int64_t) override {}
    void downloadFinished (int64_t packageId, std::vector<juce::String> archives, DownloadErrorMessage error) override;

    // SoundbankFolderController::Listener
    void moveSoundbanksStarted() override;
    void moveSoundbanksProgress (float fraction, juce::String fileName) override;
    void moveSoundbanksFinished (juce::String error) override;

    // ImportController::Listener
    void importFinished (const juce::File& archive, const SoundbankDatabase::ImportResult& result) override;

    /** The progress panel of the running move; null once it has been replaced or closed. */
    juce::Component::SafePointer<ProgressOverlay> progressOverlay;

private:
    void detach();

    App& app;
    bool attached = false;
    /** Cleared by the destructor; posted view switches check it first. */
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (ViewController)
};
