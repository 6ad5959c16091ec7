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

VelorinPlayerInstance::VelorinPlayerInstance (bool standaloneBuild)
{
    JUCE_ASSERT_MESSAGE_THREAD

    undoManager = std::make_unique<juce::UndoManager> (undoUnits, undoTransactions);
    commandManager = std::make_unique<juce::ApplicationCommandManager>();
    // A plug-in may open no window and run no message loop while a host builds it (hosts scan in
    // helper processes, often without a display): its schema update runs without the window.
    static WaitingTaskRunner withoutWindow;
    libraryDatabase = std::make_unique<VelorinLibraryDatabase> (standaloneBuild ? nullptr : &withoutWindow);
    kvoxfInitialise (-1); // the best code path of this processor; later calls do nothing
    defaultLookAndFeel = ScopedDefaultLookAndFeel<VelorinLookAndFeel>::getInstance();
    engine = new VelorinEngine (libraryDatabase.get(), standaloneBuild);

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
