#pragma once

#include "downloader/app/controllers/ProductController.h"

class App;

/**
    The account sign-in of the downloader: with the keys kept from an earlier "Stay logged in"
    sign-in, with e-mail and password from the sign-in view, and the logout. It tells every change
    to its listeners; requests go through the service layer, the keys through the settings (kept
    in the desktop's Secret Service, never in a file or the log), and the product list is loaded
    by the product controller.

    Message thread only. Completions posted by the service layer reach it only while it exists.
*/
class LoginController : public ProductController::Listener
{
public:
    /** Told on the message thread; every operation has an empty default. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A sign-in (stored keys or e-mail and password) has begun. */
        virtual void loginStarted() {}
        /** The keys are set; the product list load follows at once. */
        virtual void loggedIn() {}
        /** The sign-in failed, with the text for the user; loggedOut follows at once. */
        virtual void loginFailed (juce::String /*message*/) {}
        /** Nobody is signed in. */
        virtual void loggedOut() {}
    };

    explicit LoginController (App& app);
    ~LoginController() override;

    /** Listens to the product controller and takes the last login name from the settings. */
    void init();
    void deinit();

    /** Adds once; null is ignored. */
    void addListener (Listener* listener);
    /** Safe during a notification: a removed listener hears nothing more of it. */
    void removeListener (Listener* listener);

    /** Posts the attempt with the stored keys; returns whether it could be posted. */
    bool loginWithStoredApiKeys();
    /** Signs in with the texts as they are (nothing trimmed, empty ones sent too). */
    void login (const juce::String& email, const juce::String& password, bool stayLoggedIn);
    /** Clears the download queue and the stored keys at once, then signs out; loggedOut comes
        when the service layer has let go of its keys. */
    void logout();

    /** The product list failed: nobody counts as signed in any more (the stored keys stay). */
    void productsLoadingFailed (juce::String message) override;

    /** Signs in with the stored keys when there are any (one non-empty value is enough). */
    void tryStoredApiKeys();
    /** The result of a sign-in with e-mail and password. */
    void handleLoginResult (Api::LoginResult result, const Api::ApiKeys& keys, const juce::String& message,
                            const juce::String& email, bool stayLoggedIn);
    void handleLoggedOut();

private:
    void callListeners (const std::function<void (Listener&)>& call);
    /** The closure, to run later on the message thread only while this controller exists. */
    template <typename... Args>
    std::function<void (Args...)> whileAlive (std::function<void (LoginController&, Args...)> call);

    App& app;
    juce::ListenerList<Listener> listeners;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (LoginController)
};
