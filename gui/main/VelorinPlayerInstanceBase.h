#pragma once

class VelorinEngine;
class VelorinLibraryDatabase;
class VelorinMainComponentBase;

namespace juce
{
class ApplicationCommandManager;
class UndoManager;
} // namespace juce

/**
    What the player's screens reach above them: one player instance with its engine, library
    database, undo and command managers and main component. The shell's player instance
    implements it; the screens in this folder and the ones beside it know only this interface.

    Threads: message thread only. The objects it hands out live as long as the instance.
*/
class VelorinPlayerInstanceBase
{
public:
    virtual ~VelorinPlayerInstanceBase() = default;

    /** The instance's engine. */
    virtual VelorinEngine& getEngine() = 0;

    /** The library database front end; null while the instance has none. */
    virtual VelorinLibraryDatabase* getLibraryDatabase() = 0;

    /** The undo manager of every change to slot content (30000 units, 30 transactions). */
    virtual juce::UndoManager& getUndoManager() = 0;

    /** The command manager shared by the loop commands and the application's commands. */
    virtual juce::ApplicationCommandManager& getCommandManager() = 0;

    /** The main component showing this instance, or null while no window is open. */
    virtual VelorinMainComponentBase* getMainComponent() = 0;

    /** The size of the undo manager the instance makes: units and transactions it keeps. */
    static constexpr int undoUnits = 30000, undoTransactions = 30;
};
