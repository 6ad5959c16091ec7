/*
 * Builds the application's services and controllers, connects them and picks the first view. The
 * write test made at construction steers the rest: without write access the constructor skips the
 * database and the wiring, the destructor skips the matching undo steps, and initialise shows an
 * error view instead of logging in. The constructor runs first, then initialise opens the window,
 * shutdown closes it, and the destructor ends background work before the log goes.
 */
#include "downloader/app/App.h"

#include "downloader/app/ui/MainWindow.h"

#include "downloader/service/MoveSoundbanksJob.h"
#include "downloader/service/SoundbankDatabase.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "params/ParameterTypes.h"

#include <cxxabi.h>
#include <exception>
#include <typeinfo>

namespace
{
const char* const applicationName = "Orvane Downloader";
const char* const applicationVersion = "1.0.8+c5e018d";

// The constructor and destructor both loop over this one list, which keeps starts and stops
// paired.
const kvoxControllableLib::SharedParameterType parameterTypes[] = {
    kvoxControllableLib::sharedFloatType,         kvoxControllableLib::sharedStringType,
    kvoxControllableLib::sharedIntType,           kvoxControllableLib::sharedBoolType,
    kvoxControllableLib::sharedIndirectFloatType, kvoxControllableLib::sharedIndirectStringType,
    kvoxControllableLib::sharedIndirectIntType,   kvoxControllableLib::sharedIndirectBoolType,
};

// Falls back to the raw type name when demangling fails. The demangled buffer comes from malloc,
// so it is released with std::free, after its text was copied; freeing null does nothing.
juce::String readableTypeName (const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle (type.name(), nullptr, nullptr, &status);
    const auto name = juce::String::fromUTF8 (status == 0 && demangled != nullptr ? demangled : type.name());
    std::free (demangled);
    return name;
}
} // namespace

// Members are initialised in the order App.h declares them. The controllers receive an App whose
// logger and database are still null, so work that needs either waits for the body.
App::App()
    : databaseWritable (VelorinLibraryDatabase::getDatabaseFile().hasWriteAccess()),
      api (std::make_unique<Api::Impl> (serviceBaseUrl().toString (false))),
      downloadController (*this),
      licenseAgreementController (*this),
      loginController (*this),
      productController (*this),
      importController (*this),
      soundbankFolderController (*this),
      viewController (*this)
{
    logger = std::make_unique<AppLogger> (getApplicationDataFolder().getChildFile ("logs").getChildFile ("Orvane Downloader.log"));
    // JUCE keeps only the raw pointer; the App stays the owner and must clear it before the logger
    // dies.
    juce::Logger::setCurrentLogger (logger.get());
    juce::Logger::writeToLog ("OrvaneDownloader " + juce::String (applicationVersion));

    for (const auto& type : parameterTypes)
        type->startAsyncUpdates();

    if (databaseWritable)
    {
        soundbankDatabase = std::make_unique<SoundbankDatabase> (*this);
        // Listeners are added before init and initialise run, so a change announced during those
        // calls is not missed.
        loginController.addListener (&licenseAgreementController);
        loginController.init();
        productController.addListener (&downloadControllerLink);
        soundbankFolderController.addListener (&downloadControllerLink);
        soundbankFolderController.initialise();
        productController.registerListeners();
    }
    else
        juce::Logger::writeToLog ("[App] Database file is not writable: " + VelorinLibraryDatabase::getDatabaseFile().getFullPathName());
}

App::~App()
{
    // The flag is const, so this branch undoes exactly what the constructor did. Listeners go
    // first, which keeps the steps below from calling through them.
    if (databaseWritable)
    {
        loginController.removeListener (&licenseAgreementController);
        loginController.deinit();
        productController.removeListener (&downloadControllerLink);
        soundbankFolderController.removeListener (&downloadControllerLink);
    }
    downloadController.clearQueue();
    if (databaseWritable)
    {
        soundbankFolderController.deinit();
        productController.unregisterListeners();
    }

    // Imports and picture fetches log from their pool threads: they end before the logger is taken away.
    importController.finishRunningImports();
    productController.finishJobs();
    soundbankFolderController.finishJobs();

    // Each start above counted one more user of the type's change timer.
    for (const auto& type : parameterTypes)
        type->stopAsyncUpdates();

    juce::Logger::setCurrentLogger (nullptr);
}

const juce::String App::getApplicationName() { return applicationName; }
const juce::String App::getApplicationVersion() { return applicationVersion; }
bool App::moreThanOneInstanceAllowed() { return true; }

void App::initialise (const juce::String&)
{
    // Destroys an existing window first; the assignment alone would build the new one while the
    // old one still lived.
    mainWindow.reset();
    mainWindow = std::make_unique<MainWindow> (*this);
    viewController.attach();

    // The write test has to come first, because loginController was not initialised without a
    // writable database.
    if (! databaseWritable)
        viewController.showDatabaseNotWritable();
    else if (settings.wasInitialSoundbankFolderChosenByUser())
        loginController.loginWithStoredApiKeys();
    else
        viewController.showWelcomeView();
}

void App::shutdown()
{
    juce::Logger::writeToLog ("[App] shutdown");
    mainWindow.reset();
}

void App::systemRequestedQuit()
{
    quit();
}

juce::String App::describeUnhandledException (const std::exception* exception, const juce::String& sourceFilename, int lineNumber)
{
    // typeid on the dereferenced pointer gives the type actually thrown, and null is ruled out
    // first. A std::runtime_error "disk full" gives "disk full [std::runtime_error]".
    const auto description = exception == nullptr
                                 ? juce::String ("unknown")
                                 : juce::String::fromUTF8 (exception->what()) + " [" + readableTypeName (typeid (*exception)) + "]";

    return "UNHANDLED EXCEPTION: " + description + " (in \"" + sourceFilename + "\", line " + juce::String (lineNumber) + ")";
}

void App::unhandledException (const std::exception* exception, const juce::String& sourceFilename, int lineNumber)
{
    // Logged first, since std::terminate does not return.
    juce::Logger::writeToLog (describeUnhandledException (exception, sourceFilename, lineNumber));
    std::terminate();
}

std::vector<UserProduct> App::getProducts() const
{
    return model.products;
}

juce::String App::getSoundbankFolder() const
{
    return model.soundbankFolder.getFullPathName();
}
