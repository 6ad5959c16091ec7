#pragma once

#include "downloader/app/AppLogger.h"
#include "downloader/app/AppModel.h"
#include "downloader/app/AppSettings.h"
#include "downloader/app/controllers/LicenseAgreementController.h"
#include "downloader/app/controllers/LoginController.h"
#include "downloader/app/controllers/ProductController.h"
#include "downloader/app/controllers/SoundbankFolderController.h"
#include "downloader/app/controllers/ViewController.h"
#include "downloader/service/DownloadController.h"
#include "downloader/service/ImportController.h"
#include "downloader/service/ServiceHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainWindow;

/**
    The Orvane Downloader's application object. It owns everything that lives for a run: the log,
    the settings, the run's model, the service layer, the controllers and the sound-bank records of
    the library database, builds them in a fixed order and tears them down in reverse.

    The library database file is tested for write access once; when it cannot be written no
    `SoundbankDatabase` is made and nothing is wired together. Message thread only (the logger
    may be written from any thread).

    The framework is built with JUCE_CATCH_UNHANDLED_EXCEPTIONS=0 (the player's plug-ins share the
    build and must not swallow exceptions), so the framework never calls `unhandledException`
    itself: an exception that escapes the message loop ends the process through std::terminate.
*/
class App : public juce::JUCEApplication,
            public ServiceHost
{
public:
    App();
    ~App() override;

    /** "Orvane Downloader". */
    const juce::String getApplicationName() override;
    /** "1.0.8+c5e018d". */
    const juce::String getApplicationVersion() override;
    /** True: several downloaders may run side by side. */
    bool moreThanOneInstanceAllowed() override;
    /** Opens the main window (ignores the command line). */
    void initialise (const juce::String& commandLine) override;
    /** Logs "[App] shutdown" and closes the window. */
    void shutdown() override;
    /** Stops the message loop. */
    void systemRequestedQuit() override;
    /** Logs "UNHANDLED EXCEPTION: …" and ends the process at once. */
    void unhandledException (const std::exception* exception, const juce::String& sourceFilename, int lineNumber) override;

    /** The line `unhandledException` logs: "UNHANDLED EXCEPTION: " + ("unknown" without an
        exception, else its message + " [" + its type's name + "]") + " (in \"file\", line N)". */
    static juce::String describeUnhandledException (const std::exception* exception, const juce::String& sourceFilename,
                                                    int lineNumber);

    /** Whether the library database file could be written at start. */
    bool isDatabaseWritable() const noexcept { return databaseWritable; }
    AppLogger& getLogger() noexcept { return *logger; }
    AppSettings& getSettings() noexcept { return settings; }
    AppModel& getModel() noexcept { return model; }
    Api::Impl& getApi() override { return *api; }
    DownloadController& getDownloadController() noexcept { return downloadController; }
    ImportController& getImportController() noexcept { return importController; }
    LicenseAgreementController& getLicenseAgreementController() noexcept { return licenseAgreementController; }
    LoginController& getLoginController() noexcept { return loginController; }
    ProductController& getProductController() noexcept { return productController; }
    SoundbankFolderController& getSoundbankFolderController() noexcept { return soundbankFolderController; }
    ViewController& getViewController() noexcept { return viewController; }
    /** The window; null before initialise and after shutdown. */
    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }
    /** Null when the database file was not writable. */
    SoundbankDatabase* getSoundbankDatabase() override { return soundbankDatabase.get(); }

    /** A copy of the model's products. */
    std::vector<UserProduct> getProducts() const override;
    /** The model's sound-bank folder. */
    juce::String getSoundbankFolder() const override;

private:
    /** Passes the product controller's list changes and the folder controller's folder changes
        on to the download controller, which keeps its own copies of both for the download thread. */
    struct DownloadControllerLink : ProductController::Listener,
                                    SoundbankFolderController::Listener
    {
        explicit DownloadControllerLink (DownloadController& controller) : downloads (controller) {}
        void productsChanged() override { downloads.productsChanged(); }
        void soundbankFolderChanged() override { downloads.soundbankFolderChanged(); }
        DownloadController& downloads;
    };

    const bool databaseWritable;
    std::unique_ptr<AppLogger> logger;
    AppSettings settings;
    AppModel model;
    std::unique_ptr<Api::Impl> api;
    // Declared before every controller whose jobs use it, so that it is destroyed after them:
    // their pools finish running imports, uninstalls and moves before the database goes.
    std::unique_ptr<SoundbankDatabase> soundbankDatabase;
    DownloadController downloadController;
    DownloadControllerLink downloadControllerLink { downloadController };
    LicenseAgreementController licenseAgreementController;
    LoginController loginController;
    ProductController productController;
    ImportController importController;
    SoundbankFolderController soundbankFolderController;
    ViewController viewController;
    std::unique_ptr<MainWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE (App)
};
