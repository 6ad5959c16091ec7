/*
 * Runs sign-in and sign-out and tells listeners how they went. A sign-in with stored keys and one
 * with e-mail and password end in the same steps: the model gets the name, listeners hear loggedIn
 * and the product list starts loading. When that load fails, the product controller reports back
 * here and listeners hear loggedOut. Answers of the service arrive through closures from
 * whileAlive, so one that comes after the controller has ended does nothing. init() and deinit()
 * must be paired, since the product controller is given a plain pointer to this object.
 */
#include "downloader/app/controllers/LoginController.h"

#include "downloader/app/App.h"

namespace
{
void log (const juce::String& text)
{
    juce::Logger::writeToLog ("[LoginController] " + text);
}
} // namespace

LoginController::LoginController (App& newApp)
    : app (newApp)
{
}

LoginController::~LoginController()
{
    *alive = false;
}

// Both tests matter: the lock fails once the flag itself is gone, and the value is false from the
// start of the destructor, while the members still exist. A weak pointer keeps a waiting closure
// from prolonging the flag's life.
template <typename... Args>
std::function<void (Args...)> LoginController::whileAlive (std::function<void (LoginController&, Args...)> call)
{
    return [this, weakAlive = std::weak_ptr<bool> (alive), call] (Args... args)
    {
        if (const auto stillAlive = weakAlive.lock(); stillAlive != nullptr && *stillAlive)
            call (*this, args...);
    };
}

void LoginController::init()
{
    app.getProductController().addListener (this);
    app.getModel().lastLoginName = app.getSettings().getLastLoginName();
}

void LoginController::deinit()
{
    app.getProductController().removeListener (this);
}

void LoginController::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void LoginController::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void LoginController::callListeners (const std::function<void (Listener&)>& call)
{
    // Listener list quirk of g++ 12: it takes the on-stack iterator for a dangling pointer.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
    listeners.call ([&] (Listener& l) { call (l); });
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

// Posted, not called, so listeners hear the first event only after the caller has returned to the
// message loop.
bool LoginController::loginWithStoredApiKeys()
{
    const auto attempt = whileAlive<> (std::function<void (LoginController&)> ([] (LoginController& c) { c.tryStoredApiKeys(); }));
    return juce::MessageManager::callAsync (attempt);
}

void LoginController::tryStoredApiKeys()
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    const auto keys = app.getSettings().loadApiKeys();

    if (keys.apiKey.isEmpty() && keys.token.isEmpty())
    {
        callListeners ([] (Listener& l) { l.loggedOut(); });
        return;
    }

    callListeners ([] (Listener& l) { l.loginStarted(); });
    log ("Trying stored API keys...");
    app.getApi().setApiKeys (keys);
    app.getModel().userName = app.getModel().lastLoginName;
    // The keys are not checked first: loggedIn is told before any answer, and keys the service
    // refuses show up as a failed product load, which leads to loggedOut.
    callListeners ([] (Listener& l) { l.loggedIn(); });
    app.getProductController().loadProducts();
}

void LoginController::login (const juce::String& email, const juce::String& password, bool stayLoggedIn)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    // The address is personal data and stays out of the log, as the password does.
    log ("Logging in");
    // Stays empty until the sign-in succeeds, so a failed attempt leaves no name of an earlier
    // account in the model.
    app.getModel().userName = {};
    // A newer sign-in overtakes whatever the last one is still loading: from now on its progress
    // and its results reach no one.
    app.getProductController().cancelLoading();
    callListeners ([] (Listener& l) { l.loginStarted(); });

    app.getApi().login (email, password, whileAlive<Api::LoginResult, Api::ApiKeys, juce::String> (
        std::function<void (LoginController&, Api::LoginResult, Api::ApiKeys, juce::String)> (
            [email, stayLoggedIn] (LoginController& c, Api::LoginResult result, Api::ApiKeys keys, juce::String message)
            {
                c.handleLoginResult (result, keys, message, email, stayLoggedIn);
            })));
}

void LoginController::handleLoginResult (Api::LoginResult result, const Api::ApiKeys& keys, const juce::String& message,
                                         const juce::String& email, bool stayLoggedIn)
{
    if (result == Api::LoginResult::success)
    {
        // The model is filled before loggedIn is told, so listeners can read the new name from it.
        auto& model = app.getModel();
        model.userName = email;
        model.lastLoginName = email;
        app.getSettings().setLastLoginName (email);

        if (stayLoggedIn)
        {
            log ("Storing API keys");
            app.getSettings().storeApiKeys (keys);
        }
        else
        {
            // Keys of an earlier sign-in must go too, or the next start would sign in with them
            // although the user did not ask to stay logged in.
            app.getSettings().clearApiKeys();
        }

        callListeners ([] (Listener& l) { l.loggedIn(); });
        app.getProductController().loadProducts();
        return;
    }

    // A refused e-mail or password gets this fixed text; other failures show the message that came
    // with the result.
    const auto text = result == Api::LoginResult::wrongCredentials ? juce::String ("Email or password is incorrect!") : message;
    callListeners ([text] (Listener& l) { l.loginFailed (text); });
    callListeners ([] (Listener& l) { l.loggedOut(); });
}

void LoginController::logout()
{
    log ("Logging out");
    app.getDownloadController().clearQueue();
    // The stored keys go at once: a quit before the service layer's job has run must not keep them.
    app.getSettings().clearApiKeys();
    // The results of a load still running would otherwise put a product list into the model after
    // the sign-out.
    app.getProductController().cancelLoading();
    app.getApi().logout (whileAlive<> (std::function<void (LoginController&)> ([] (LoginController& c) { c.handleLoggedOut(); })));
}

void LoginController::handleLoggedOut()
{
    app.getModel().userName = {};
    app.getSettings().clearApiKeys();
    callListeners ([] (Listener& l) { l.loggedOut(); });
}

void LoginController::productsLoadingFailed (juce::String)
{
    callListeners ([] (Listener& l) { l.loggedOut(); });
}
