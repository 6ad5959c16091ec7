#include "gui/shell/VelorinPlayerInstance.h"

#include "dsp/foundation/VectorLibrary.h"
#include "gui/shell/VelorinMainComponent.h"
#include "library/frontend/VelorinLibraryDatabase.h"

std::function<void()> VelorinPlayerInstance::releasedWhileShown = [] { jassertfalse; };

namespace
{
/** The holder makes the shell's main component; installed once, before the first holder. */
void installMainComponentFactory()
{
    static const bool installed = [] {
        VelorinPlayerGUI::setMainComponentFactory ([] (VelorinEngine& engine) -> VelorinMainComponentBase* {
            return new VelorinMainComponent (engine);
        });
        return true;
    }();
    juce::ignoreUnused (installed);
}
} // namespace

VelorinPlayerInstance::VelorinPlayerInstance (bool standaloneBuild, Screens screens)
{
    if (screens == Screens::now)
        JUCE_ASSERT_MESSAGE_THREAD

    undoManager = std::make_unique<juce::UndoManager> (undoUnits, undoTransactions);
    // A plug-in may open no window and run no message loop while a host builds it (hosts scan in
    // helper processes, often without a display): its schema update runs without the window.
    static WaitingTaskRunner withoutWindow;
    libraryDatabase = std::make_unique<VelorinLibraryDatabase> (standaloneBuild ? nullptr : &withoutWindow);
    kvoxfInitialise (-1); // the best code path of this processor; later calls do nothing
    engine = new VelorinEngine (libraryDatabase.get(), standaloneBuild);

    if (screens == Screens::now)
        makeScreens();
}

void VelorinPlayerInstance::makeScreens()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (gui != nullptr)
        return;

    // The command manager watches the desktop's focus and the look-and-feel becomes the desktop's
    // default: both belong to the message thread, like the screens.
    commandManager = std::make_unique<juce::ApplicationCommandManager>();
    defaultLookAndFeel = ScopedDefaultLookAndFeel<VelorinLookAndFeel>::getInstance();
    installMainComponentFactory();
    gui = new VelorinPlayerGUI (*engine);

    if (auto* main = dynamic_cast<VelorinMainComponent*> (gui->mainComponent))
    {
        main->setPlayerInstance (this);
        shownComponent = main;
    }
}

VelorinPlayerInstance::~VelorinPlayerInstance()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (shownComponent != nullptr && releasedWhileShown != nullptr)
        releasedWhileShown();

    engine->detachDatabase();
    defaultLookAndFeel = nullptr;
    libraryDatabase.reset();
    commandManager.reset();
    undoManager.reset();
    gui = nullptr;
    engine = nullptr;
}

VelorinMainComponent* VelorinPlayerInstance::getVelorinMainComponent() const
{
    // The holder's pointer is not cleared when the main component is deleted: ask the safe one.
    return dynamic_cast<VelorinMainComponent*> (shownComponent.getComponent());
}

VelorinMainComponentBase* VelorinPlayerInstance::getMainComponent()
{
    return getVelorinMainComponent();
}
