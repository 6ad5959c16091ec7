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

    Built in the order undo manager, command manager, database, vector library, look-and-feel,
    engine (on the database), GUI (on the engine); torn down in the order engine detached from the
    database, look-and-feel, database, command manager, undo manager, GUI, engine. Whoever shows the
    main component deletes it before the instance goes; releasing an instance whose main
    component still exists is a fault (see releasedWhileShown).

    Threads: built, used and released on the message thread; the engine itself serves the audio,
    MIDI and preparation threads. Takes no locks.
*/
class VelorinPlayerInstance : public juce::ReferenceCountedObject, public VelorinPlayerInstanceBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VelorinPlayerInstance>;

    /** Builds the whole player. The engine is the standalone program's when standaloneBuild is
        set (one stereo output), a plug-in's otherwise; the default asks the framework. A plug-in's
        library brings its schema up to date without a progress window (the standalone shows one). */
    explicit VelorinPlayerInstance (bool standaloneBuild = juce::JUCEApplicationBase::isStandaloneApp());
    ~VelorinPlayerInstance() override;

    VelorinEnginePtr engine;
    VelorinPlayerGUI::Ptr gui;
    std::unique_ptr<juce::UndoManager> undoManager;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    std::unique_ptr<VelorinLibraryDatabase> libraryDatabase;
    ScopedDefaultLookAndFeel<VelorinLookAndFeel>::Ptr defaultLookAndFeel;

    /** The main component the GUI holder made (null once deleted). */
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
