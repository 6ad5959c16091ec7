#pragma once

#include "audio/engine/VelorinEngine.h"
#include "gui/main/VelorinLookAndFeel.h"
#include "gui/main/VelorinPlayerGUI.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "gui/shell/ScopedDefaultLookAndFeel.h"

#include <functional>
#include <memory>

class VelorinLibraryDatabase;
class VelorinMainComponent;

/**
    The one object that ties a running player together: its engine, the GUI holder with the main
    component, the undo and command managers, the library database front end and a reference to
    the process-wide default look-and-feel. The standalone program makes one; every plug-in
    instance makes its own.

    Built in the order undo manager, database, vector library, engine (on the database), then
    the screens' part: command manager, look-and-feel, GUI (on the engine); torn down in the order
    engine detached from the database, look-and-feel, database, command manager, undo manager, GUI,
    engine. Whoever shows the main component deletes it before the instance goes; releasing an
    instance whose main component still exists is a fault (see releasedWhileShown).

    Threads: the standalone's instance is built, used and released on the message thread. A
    plug-in's may be built on a host thread of its own without its screens (Screens::later), which
    makeScreens then adds on the message thread. The engine itself serves the audio, MIDI and
    preparation threads. Takes no locks.
*/
class VelorinPlayerInstance : public juce::ReferenceCountedObject, public VelorinPlayerInstanceBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VelorinPlayerInstance>;

    /** When the screens' part (command manager, look-and-feel, GUI holder with the main component)
        is made: with the instance, or by makeScreens. */
    enum class Screens
    {
        now,
        later
    };

    /** Builds the player. The engine is the standalone program's when standaloneBuild is set (one
        stereo output), a plug-in's otherwise; the default asks the framework. A plug-in's library
        brings its schema up to date without a progress window (the standalone shows one). With
        Screens::later nothing here needs the message thread, and the screens' part stays null
        until makeScreens. */
    explicit VelorinPlayerInstance (bool standaloneBuild = juce::JUCEApplicationBase::isStandaloneApp(),
                                    Screens screens = Screens::now);
    ~VelorinPlayerInstance() override;

    VelorinEnginePtr engine;
    VelorinPlayerGUI::Ptr gui;
    std::unique_ptr<juce::UndoManager> undoManager;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    std::unique_ptr<VelorinLibraryDatabase> libraryDatabase;
    ScopedDefaultLookAndFeel<VelorinLookAndFeel>::Ptr defaultLookAndFeel;

    /** Makes the screens' part unless it exists (message thread). */
    void makeScreens();

    /** The main component the GUI holder made (null before makeScreens and once deleted). */
    VelorinMainComponent* getVelorinMainComponent() const;

    // VelorinPlayerInstanceBase
    VelorinEngine& getEngine() override { return *engine; }
    VelorinLibraryDatabase* getLibraryDatabase() override { return libraryDatabase.get(); }
    juce::UndoManager& getUndoManager() override { return *undoManager; }
    juce::ApplicationCommandManager& getCommandManager() override { return *commandManager; }
    VelorinMainComponentBase* getMainComponent() override;

    /** Called when an instance is released while its main component still exists (the window or
        the plug-in processor must delete it first). Asserts; a test may put its own check in. */
    static std::function<void()> releasedWhileShown;

private:
    juce::Component::SafePointer<juce::Component> shownComponent;

    JUCE_DECLARE_NON_COPYABLE (VelorinPlayerInstance)
};
