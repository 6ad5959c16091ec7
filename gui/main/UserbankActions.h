#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class VelorinEngine;
class VelorinPlayerInstanceBase;

/**
    A user bank is the whole engine state (every loop with its sample and settings, the master
    section) in the parameter framework's XML state form, the engine's tree under the prefix
    "engine". These actions write it to a file and load it back from a file or from the library
    database; the loads are undoable (undo puts back the state before, a redo reads the source
    anew). After a load or its undo the loop mixer's solo and mute follow the loops' "soloed" and
    "muted". Message thread only.
*/
class SaveUserbankAction : public juce::UndoableAction
{
public:
    SaveUserbankAction (VelorinEngine& engine, const juce::File& file);

    /** Writes the state through a temporary file and then lets the sample pool queue its
        disk-cache saves; a file that cannot be written is reported in the warning box
        "Failed to save Userbank". Returns whether the file was written. */
    bool perform() override;

    /** Nothing to undo: false. */
    bool undo() override { return false; }

private:
    VelorinEngine& engine;
    juce::File file;
};

/** The state before a load, and putting it back. */
class UserbankLoadActionBase : public juce::UndoableAction
{
public:
    /** Applies the state taken by the last perform; true when applied (some unknown names
        skipped counts). */
    bool undo() override;

protected:
    explicit UserbankLoadActionBase (VelorinEngine& engine);

    /** Takes the snapshot of the whole engine. */
    void takeSnapshot();

    VelorinEngine& engine;
    std::unique_ptr<juce::XmlElement> previousState;
};

/** Restores a user bank from a file; a file that is not a state shows "Failed to restore state"
    and changes nothing, and still counts as a step whose undo restores the snapshot. */
class LoadUserbankAction : public UserbankLoadActionBase
{
public:
    LoadUserbankAction (VelorinEngine& engine, const juce::File& file);

    /** Always true. */
    bool perform() override;

private:
    juce::File file;
};

/** Restores a user bank stored in the library database (its "stateXml") and marks all loops for
    preparation; a broken state shows "Failed to load Userbank"; an unknown URL changes nothing. */
class LoadUserbankDbAction : public UserbankLoadActionBase
{
public:
    LoadUserbankDbAction (VelorinEngine& engine, const juce::String& url);

    /** Always true. */
    bool perform() override;

private:
    juce::String url;
};

/** The file a save goes to: ".xml" appended unless the name already ends in that extension
    (any case). */
juce::File withUserbankExtension (const juce::File& chosen);

/** The "Save Userbank" flow after the user picked a file: saves (outside the undo history) and
    stores the folder as "userbankFolder". Returns whether the file was written. */
bool saveUserbankToFile (VelorinPlayerInstanceBase& player, const juce::File& chosen);

/** The "Load Userbank" flow after the user picked a file: one transaction
    "Load Userbank '<name>'" of the player's undo manager, and the folder stored. */
void loadUserbankFromFile (VelorinPlayerInstanceBase& player, const juce::File& file);

/** The browser's user-bank load: one transaction named after the URL's last part. */
void loadUserbankFromDatabase (VelorinPlayerInstanceBase& player, const juce::String& url);
