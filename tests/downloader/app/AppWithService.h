#pragma once

#include "downloader/app/App.h"
#include "downloader/app/ui/MainWindow.h"
#include "downloader/app/ui/Overlays.h"
#include "downloader/app/ui/SoundBankView.h"
#include "library/database/SQLiteDatabase.h"
#include "library/frontend/ProgressTask.h"
#include "platform/secrets/SecretStore.h"
#include "tests/common/TestSupport.h"
#include "tests/downloader/app/AppTestSupport.h"
#include "tests/downloader/common/AccountService.h"

#include <gtest/gtest.h>

namespace velorin::test
{
/** Generous: the service answers on other threads, which a loaded machine may start late. */
constexpr int serviceTimeoutMs = 30000;

/** What the sign-in and the product controller tell their listeners, in order, as short texts
    ("loginStarted", "loginFailed: text", "progress 0.1", "changed", "status 7", ...). */
struct EventRecorder : LoginController::Listener,
                       ProductController::Listener
{
    juce::StringArray events;
    std::vector<float> progress;
    bool onMessageThreadOnly = true;

    void note (const juce::String& event)
    {
        onMessageThreadOnly = onMessageThreadOnly && juce::MessageManager::getInstance()->isThisTheMessageThread();
        events.add (event);
    }

    void loginStarted() override { note ("loginStarted"); }
    void loggedIn() override { note ("loggedIn"); }
    void loginFailed (juce::String message) override { note ("loginFailed: " + message); }
    void loggedOut() override { note ("loggedOut"); }

    void productsLoadingProgress (float value) override
    {
        progress.push_back (value);
        note ("progress");
    }
    void productsChanged() override { note ("changed"); }
    void productsLoadingFailed (juce::String message) override { note ("loadingFailed: " + message); }
    void productDownloadProgress (int64_t productId, float value, float, bool) override
    {
        note ("download " + juce::String (productId) + " " + juce::String (value, 3));
    }
    void productStatusChanged (int64_t productId) override { note ("status " + juce::String (productId)); }

    bool has (const juce::String& event) const { return events.contains (event); }
};

/** A 2 × 2 PNG picture in the file; returns the file. */
inline juce::File writePicture (const juce::File& file, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 2, 2, true);
    image.clear (image.getBounds(), colour);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

/**
    The real application in a home of its own, talking to the local account service (its address
    through ORVANE_DOWNLOADER_SERVICE_URL), with the real keyring and a real library file. The
    recorder listens to the sign-in and the product controller.
*/
struct AppWithService : ::testing::Test
{
    ScopedAppHome home;
    HeadlessTaskRunner runner;
    ScopedTaskRunner scopedRunner { runner };
    juce::File work = home.getFolder().getChildFile ("work");
    AccountService service;
    std::unique_ptr<App> app;
    EventRecorder recorder;

    AppWithService()
    {
        work.createDirectory();
        setenv ("ORVANE_DOWNLOADER_SERVICE_URL", service.getBaseUrl().toRawUTF8(), 1);
        SecretStore::remove (AppSettings::credentialsApplicationName, "apiKey");
        SecretStore::remove (AppSettings::credentialsApplicationName, "apiToken");
    }

    ~AppWithService() override
    {
        closeApp();
        service.release();
        unsetenv ("ORVANE_DOWNLOADER_SERVICE_URL");
        SQLiteDatabase::setDatabasePath ({});
    }

    /** Builds the application and hooks the recorder in. */
    App& openApp()
    {
        app = std::make_unique<App>();
        app->getLoginController().addListener (&recorder);
        app->getProductController().addListener (&recorder);
        return *app;
    }

    /** Opens the application's main window at the design size (after openApp). */
    MainWindow& openWindow()
    {
        juce::Font (14.0f).getTypefacePtr(); // a face looked up before the window opens
        app->initialise ({});
        app->getMainWindow()->setSize (1067, 600);
        return *app->getMainWindow();
    }

    MainWindow::MainComponent& main() { return app->getMainWindow()->getMainComponent(); }
    SoundBankView* soundBankView() { return dynamic_cast<SoundBankView*> (app->getMainWindow()->getView()); }

    /** The panel on screen when it is of that type, else null. */
    template <typename Panel>
    Panel* onScreen()
    {
        auto* container = main().getOverlayContainer();
        if (container == nullptr || container->getParentComponent() == nullptr)
            return nullptr;
        return dynamic_cast<Panel*> (container->getContent());
    }

    /** The message on screen as "title | text", or "<none>". */
    juce::String message()
    {
        auto* panel = onScreen<MessageOverlay>();
        return panel == nullptr ? juce::String ("<none>") : panel->titleLabel.getText() + " | " + panel->textLabel.getText();
    }

    /** A press and release of the left button on the middle of the component, through the
        window's peer as the system delivers it, and what it posts. */
    void clickOn (juce::Component& component)
    {
        auto* peer = app->getMainWindow()->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto position = peer->getComponent().getLocalPoint (&component, component.getLocalBounds().getCentre()).toFloat();
        const auto time = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(), 0.0f, 0.0f, time + 10);
        pumpMessagesFor (50);
    }

    /** A click on the button as the user gives it, and what it posts. */
    static void click (juce::Button& button)
    {
        button.triggerClick();
        pumpMessagesFor (50);
    }

    void closeApp()
    {
        if (app == nullptr)
            return;
        if (app->getMainWindow() != nullptr)
        {
            app->shutdown();
            juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        }
        app->getLoginController().removeListener (&recorder);
        app->getProductController().removeListener (&recorder);
        app.reset();
    }

    juce::String picturesUrl (const juce::String& name) const { return service.getUrl ("/files/" + name); }

    /** The default fixture's account with the given products, picture files and packages. */
    void serve (const juce::String& productsJson, const web::json::value& files = web::json::value::object(),
                const web::json::value& packages = web::json::value::object())
    {
        auto fixture = AccountService::defaultFixture();
        fixture["products"] = web::json::value::parse (productsJson.toStdString());
        fixture["files"] = files;
        fixture["packages"] = packages;
        service.setFixture (fixture);
    }

    /** Opens the application with the sound-bank folder and signs in with stored keys; true once
        the list is in the model. */
    bool signInWithStoredKeys (const juce::File& soundbankFolder)
    {
        AppSettings().storeApiKeys ({ "key-1", "token-1" });
        auto& opened = openApp();
        setSoundbankFolder (soundbankFolder);
        opened.getLoginController().loginWithStoredApiKeys();
        return waitFor ("changed");
    }

    /** What the folder controller will do when the folder changes: the model and the download
        controller learn it. */
    void setSoundbankFolder (const juce::File& folder)
    {
        folder.createDirectory();
        app->getModel().soundbankFolder = folder;
        app->getDownloadController().soundbankFolderChanged();
    }

    static juce::String stored (const char* entry)
    {
        const auto value = SecretStore::lookup (AppSettings::credentialsApplicationName, entry);
        return value ? juce::String (*value) : juce::String ("<none>");
    }

    /** The requests of the log whose path starts with the text. */
    std::vector<web::json::value> requestsTo (const juce::String& pathStart)
    {
        std::vector<web::json::value> found;
        const auto log = service.requestLog();
        for (const auto& request : log.as_array())
            if (juce::String (request.at ("path").as_string()).startsWith (pathStart))
                found.push_back (request);
        return found;
    }

    bool logContains (const juce::String& text) const { return home.logLines().joinIntoString ("\n").contains (text); }

    bool waitFor (const juce::String& event) { return pumpMessagesUntil ([&] { return recorder.has (event); }, serviceTimeoutMs); }
};
} // namespace velorin::test
