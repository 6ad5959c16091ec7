/*
 * Passes controller events on to the main window: sign-in and product loading change the view that
 * fills it, while failures, uninstalls and sound-bank moves put a message or progress panel over
 * it. Handlers that need the window fetch it from App at that moment and do nothing when it is
 * null. Events arrive only after attach() has run, and the destructor undoes that registration.
 * Between events the object keeps just its registration flag, the alive flag for posted calls and
 * a self-clearing pointer to the progress panel.
 */
#include "downloader/app/controllers/ViewController.h"

#include "downloader/app/App.h"
#include "downloader/app/ui/DesktopSeams.h"
#include "downloader/app/ui/LicenseAgreementOverlay.h"
#include "downloader/app/ui/LoginView.h"
#include "downloader/app/ui/MainWindow.h"
#include "downloader/app/ui/SoundBankView.h"
#include "downloader/app/ui/WelcomeView.h"
#include "library/frontend/VelorinLibraryDatabase.h"

namespace
{
const juce::String chooserTitle ("Choose soundbank folder");
const juce::String moveTitle ("Move soundbanks");
const juce::String uninstallTitle ("Uninstall soundbank");
// Ends in a colon and a space because a name is appended: the package's for a download error, the
// archive's file name for an import error.
const juce::String downloadTitle ("Download soundbank: ");

/** The kind of download error that means the package itself is unusable. */
constexpr int unusablePackageKind = 2;
/** Import statuses with a text of their own. */
constexpr int archiveUnreadableStatus = 1, databaseRejectedStatus = 2;
} // namespace

ViewController::ViewController (App& newApp) : app (newApp) {}

// Clears the flag before anything else is torn down, so a view switch still waiting in the message
// queue finds it false or gone and leaves this object alone.
ViewController::~ViewController()
{
    *alive = false;
    detach();
    progressOverlay = nullptr;
}

void ViewController::attach()
{
    // A second call returns here, and detach() resets the flag, so the add and remove calls stay
    // paired. A controller added to this list needs its counterpart in detach().
    if (attached)
        return;
    attached = true;
    app.getLoginController().addListener (this);
    app.getProductController().addListener (this);
    app.getDownloadController().addListener (this);
    app.getSoundbankFolderController().addListener (this);
    app.getImportController().addListener (this);
}

void ViewController::detach()
{
    if (! attached)
        return;
    attached = false;
    app.getLoginController().removeListener (this);
    app.getProductController().removeListener (this);
    app.getDownloadController().removeListener (this);
    app.getSoundbankFolderController().removeListener (this);
    app.getImportController().removeListener (this);
}

//==============================================================================
void ViewController::showWelcomeView()
{
    if (auto* window = app.getMainWindow())
        window->showView (std::make_unique<WelcomeView> (app));
}

void ViewController::showDatabaseNotWritable()
{
    auto* window = app.getMainWindow();
    if (window == nullptr)
        return;

    const auto text = "Please make sure that you have write access to \"" + VelorinLibraryDatabase::getDatabaseFile().getFullPathName() + "\".";
    // The answer is ignored, so the application quits whichever way the overlay reports its end.
    window->showOverlay (std::make_unique<MessageOverlay> ("Database is not writable", text, MessageOverlay::Kind::error, juce::String(),
                                                           [] (bool) { juce::JUCEApplicationBase::quit(); }));
}

void ViewController::showConfirmation (const juce::String& title, const juce::String& text, std::function<void (bool)> callback)
{
    // Without a window the callback is destroyed uncalled, so a caller must not depend on getting
    // an answer.
    if (auto* window = app.getMainWindow())
        window->showOverlay (std::make_unique<ConfirmOverlay> (title, text, std::move (callback)));
}

void ViewController::showLicenseAgreement()
{
    // Passes an empty std::function, which selects the reading form of the overlay instead of the
    // one that asks.
    showLicenseAgreement (nullptr);
}

void ViewController::showLicenseAgreement (std::function<void (bool)> callback)
{
    if (auto* window = app.getMainWindow())
        window->showOverlay (std::make_unique<LicenseAgreementOverlay> (std::move (callback)));
}

void ViewController::chooseInitialSoundbankFolder()
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    const auto folder = DesktopSeams::chooseFolder (chooserTitle, app.getModel().soundbankFolder);
    // An empty File means that nothing was chosen; the current view stays and nothing is stored.
    if (folder == juce::File())
        return;

    // The result is the reason for a refusal, and empty means the folder was stored. Returning on
    // a refusal keeps the current view, so the sign-in view appears only once a folder has been
    // accepted.
    if (const auto error = app.getSoundbankFolderController().setInitialSoundbankFolder (folder); error.isNotEmpty())
    {
        if (auto* window = app.getMainWindow())
            window->showErrorMessage (chooserTitle, error);
        return;
    }

    if (auto* window = app.getMainWindow())
        window->showView (std::make_unique<LoginView> (app));
}

void ViewController::changeSoundbankFolder()
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    const auto folder = DesktopSeams::chooseFolder (chooserTitle, app.getModel().soundbankFolder);
    // Nothing is reported here: confirmation, refusals and the outcome belong to the folder
    // controller, whose events come back through the moveSoundbanks handlers below.
    if (folder != juce::File())
        app.getSoundbankFolderController().moveSoundbanksTo (folder);
}

//==============================================================================
juce::String ViewController::describeDownloadError (const DownloadErrorMessage& error)
{
    if (error.kind != unusablePackageKind)
        return error.text;

    // Trimming first and then adding one full stop gives the same join however the text ended:
    // "Bad archive" and "Bad archive..." both become "Bad archive. Please try downloading...".
    return error.text.trimCharactersAtEnd (".")
           + ". Please try downloading the soundbank again. If the problem persists, contact the Orvane support.";
}

juce::String ViewController::describeImportStatus (int status, const juce::File& archive)
{
    if (status == archiveUnreadableStatus)
        return "The soundbank seems to be corrupt. Please try downloading it again. If the problem persists, contact the Orvane support.";

    if (status == databaseRejectedStatus)
        return "Error importing the soundbank into the Velorin library. You can try importing it manually in the Velorin player. "
               "The downloaded soundbank can be found here: "
               + archive.getFullPathName();

    // Reached by any status without its own text. That would include 0, but importFinished()
    // returns on 0 before asking for a text.
    return "An unknown error occurred";
}

//==============================================================================
void ViewController::loginStarted()
{
    if (auto* window = app.getMainWindow())
        window->showView (std::make_unique<LoginLoadingView>());
}

void ViewController::loggedIn()
{
    // The cast fails when another view has taken over, and the event is then dropped. The first
    // tenth of the bar stands for the sign-in; productsLoadingProgress() fills the rest.
    if (auto* window = app.getMainWindow())
        if (auto* loading = dynamic_cast<LoginLoadingView*> (window->getView()))
            loading->progress = 0.1;
}

void ViewController::loginFailed (juce::String message)
{
    if (auto* window = app.getMainWindow())
        window->showErrorMessage ("Failed to login", message);
}

void ViewController::loggedOut()
{
    if (auto* window = app.getMainWindow())
        window->showView (std::make_unique<LoginView> (app));
}

void ViewController::productsLoadingProgress (float progress)
{
    if (auto* window = app.getMainWindow())
        if (auto* loading = dynamic_cast<LoginLoadingView*> (window->getView()))
            loading->progress = (double) (0.1f + 0.9f * progress);
}

void ViewController::productsChanged()
{
    // Posted once more, so the switch comes after every other listener of this change has run.
    juce::MessageManager::callAsync ([this, weakAlive = std::weak_ptr<bool> (alive)] {
        // The lambda holds only a weak reference, so the lock fails once the controller has been
        // destroyed. Members may be used through the captured this only after this check.
        const auto stillAlive = weakAlive.lock();
        if (stillAlive == nullptr || ! *stillAlive)
            return;
        // The window and its view are looked up when the call runs, not when it was posted. A
        // SoundBankView already showing is kept, so a later list change, or a second one queued at
        // the same time, does not rebuild it.
        if (auto* window = app.getMainWindow(); window != nullptr && dynamic_cast<SoundBankView*> (window->getView()) == nullptr)
            window->showView (std::make_unique<SoundBankView> (app));
    });
}

void ViewController::productsLoadingFailed (juce::String message)
{
    if (auto* window = app.getMainWindow())
        window->showErrorMessage ("Error loading products", message);
}

void ViewController::uninstallStarted (int64_t)
{
    if (auto* window = app.getMainWindow())
        window->showMessage (uninstallTitle, "Uninstalling soundbank. Please wait...", false, juce::String());
}

void ViewController::uninstallFinished (int64_t, juce::String errors)
{
    auto* window = app.getMainWindow();
    if (window == nullptr)
        return;

    if (errors.isEmpty())
        window->showSuccessMessage (uninstallTitle, "Successfully uninstalled soundbank!", juce::String());
    else
        window->showErrorMessage (uninstallTitle, errors);
}

void ViewController::downloadFinished (int64_t packageId, std::vector<juce::String>, DownloadErrorMessage error)
{
    auto* window = app.getMainWindow();
    // An empty text means there is nothing to report, whatever the kind, so a download that ends
    // without an error shows no message here.
    if (error.text.isEmpty() || window == nullptr)
        return;

    // A package the list no longer holds (a newer list or a sign-out came first) is named by its id.
    const auto* package = app.getModel().findSoundBankPackage (packageId);
    const auto name = package != nullptr ? package->name : juce::String (packageId);
    window->showErrorMessage (downloadTitle + name, describeDownloadError (error));
}

void ViewController::moveSoundbanksStarted()
{
    auto* window = app.getMainWindow();
    if (window == nullptr)
        return;

    auto overlay = std::make_unique<ProgressOverlay> (moveTitle);
    // The pointer is taken before the move below, which leaves the local unique_ptr empty. It does
    // not own the panel and becomes null by itself when the panel is deleted.
    progressOverlay = overlay.get();
    window->showOverlay (std::move (overlay));
}

void ViewController::moveSoundbanksProgress (float fraction, juce::String fileName)
{
    // Null when the panel has been closed or replaced, or was never made for lack of a window; the
    // progress is then dropped while the move goes on.
    if (auto* overlay = progressOverlay.getComponent())
        overlay->setProgress (fraction, "Moving \"" + fileName + "\"...");
}

// Can arrive without moveSoundbanksStarted() before it, as a refused request also ends here, so it
// does not rely on the progress panel.
void ViewController::moveSoundbanksFinished (juce::String error)
{
    auto* window = app.getMainWindow();
    if (window == nullptr)
        return;

    if (error.isEmpty())
        window->showSuccessMessage (moveTitle, "Soundbanks were successfully moved.", juce::String());
    else
        window->showErrorMessage (moveTitle, error);
}

void ViewController::importFinished (const juce::File& archive, const SoundbankDatabase::ImportResult& result)
{
    auto* window = app.getMainWindow();
    // Status 0 is a successful import and stays silent.
    if (result.status == 0 || window == nullptr)
        return;

    window->showErrorMessage (downloadTitle + archive.getFileName(), describeImportStatus (result.status, archive));
}
