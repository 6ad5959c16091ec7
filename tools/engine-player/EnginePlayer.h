#pragma once

#include "audio/engine/VelorinEngine.h"
#include "gui/main/VelorinPlayerInstanceBase.h"

#include <functional>

/** A player over a real engine of the standalone build without a library, for the gallery pages
    and the screen benchmarks: asynchronous parameter updates run while it lives. */
class EnginePlayer : public VelorinPlayerInstanceBase
{
public:
    EnginePlayer();
    ~EnginePlayer() override;

    VelorinEngine& getEngine() override { return *engine; }
    VelorinLibraryDatabase* getLibraryDatabase() override { return nullptr; }
    juce::UndoManager& getUndoManager() override { return undoManager; }
    juce::ApplicationCommandManager& getCommandManager() override { return commandManager; }
    VelorinMainComponentBase* getMainComponent() override { return nullptr; }

    /** Forgets the undo history and lets the engine go while the message loop still runs; the
        destructor does it too. A subclass whose members the engine refers to calls it first. */
    void releaseEngine();

    /** Sets the file on the loops and waits until they are ready (awaitLoopsReady); true when all
        of them are in time. */
    bool loadIntoLoops (const juce::File& file, const juce::Array<int>& loops, int timeoutMs = 10000);

    VelorinEnginePtr engine;
    juce::UndoManager undoManager { undoUnits, undoTransactions };
    juce::ApplicationCommandManager commandManager;
};

/** Writes a 16-bit stereo WAV at 44.1 kHz of `frames` frames, each channel's sample from its
    function of the frame index (the right channel repeats the left without one). */
juce::File writeStereoWav (const juce::File& file, int frames, const std::function<float (int)>& left,
                           const std::function<float (int)>& right = {});

/** Waits, pumping the message loop, until every one of the loops holds its prepared sample with
    nothing loading, waiting for a preparation, rendering or waiting to be swapped in, seen twice
    in a row (a preparation that starts clears "adjusting" just before it sets "rendering"); false
    when the time ran out first. Message thread. */
bool awaitLoopsReady (VelorinEngine& engine, const juce::Array<int>& loops, int timeoutMs = 30000);
