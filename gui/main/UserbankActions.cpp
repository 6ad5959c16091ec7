/*
 * Writes the engine's whole state as XML and restores it from a file or a database row. Both load
 * actions take a snapshot of the engine first, apply the new state through a serializer and leave
 * the undo to their base class, which applies the snapshot. The functions at the end are the entry
 * points: loads run as a named transaction of the player's undo manager, while a save is performed
 * directly.
 */
#include "gui/main/UserbankActions.h"

#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/VelorinEngine.h"
#include "gui/main/LoopActions.h"
#include "gui/main/UserInteraction.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"
#include "params/CategoryLogger.h"
#include "params/XmlStateSerializer.h"
#include "settings/VelorinSettings.h"

namespace
{
using kvoxControllableToolbox::XmlStateSerializer;
using SerializerPtr = juce::ReferenceCountedObjectPtr<XmlStateSerializer>;

const CategoryLogger& logger()
{
    static const CategoryLogger instance { "Userbank" };
    return instance;
}

// The save and both loads build their serializer here, so the names written and the names looked
// up share one prefix; a different prefix would no longer match banks already stored.
SerializerPtr engineSerializer (VelorinEngine& engine)
{
    SerializerPtr serializer (new XmlStateSerializer());
    serializer->addControllable (engine.getControllable(), "engine");
    return serializer;
}

/** Whether a restore result means the state was applied; names skipped are logged. */
bool applied (int result, const juce::String& source)
{
    if (result == XmlStateSerializer::restoreIncomplete)
        logger().info ("restored " + source + " without some parameters this version lacks");

    return isStateApplied (result);
}

/** Every loop's mixer bits follow its parameters after the whole state changed. */
void followAllSoloMute (VelorinEngine& engine)
{
    for (int i = 0; i < engine.getLoops().size(); ++i)
        followLoopSoloMute (engine, i);
}

juce::String quoted (const juce::String& name)
{
    return "Load Userbank '" + name + "'";
}
} // namespace

//==============================================================================
SaveUserbankAction::SaveUserbankAction (VelorinEngine& engineToUse, const juce::File& target)
    : engine (engineToUse), file (target)
{
}

bool SaveUserbankAction::perform()
{
    auto serializer = engineSerializer (engine);
    const bool written = serializer->saveToFile (file) == 0;

    // The samples go to the disk cache whether or not the XML was written; an engine without a
    // sample manager skips this.
    if (auto* manager = engine.getSampleManager())
        manager->saveAllSamplesToDiskCache();

    // The user would otherwise believe the bank was saved.
    if (! written)
        UserInteraction::getCurrent().showWarning ("Failed to save Userbank",
                                                   "The userbank could not be written to " + file.getFullPathName() + ".");

    return written;
}

//==============================================================================
UserbankLoadActionBase::UserbankLoadActionBase (VelorinEngine& engineToUse)
    : engine (engineToUse), previousState (std::make_unique<juce::XmlElement> ("empty"))
{
}

void UserbankLoadActionBase::takeSnapshot()
{
    // Taken straight from the engine's tree, without engineSerializer; undo reads it back with the
    // matching restore function.
    previousState = std::make_unique<juce::XmlElement> (kvoxControllableToolbox::createControllableStateXml (engine.getControllable()));
}

bool UserbankLoadActionBase::undo()
{
    // The pointer is valid even before a perform, because the constructor puts in an element named
    // "empty".
    const bool result = applied (kvoxControllableToolbox::restoreControllableStateFromXml (engine.getControllable(), *previousState),
                                 "the state before the userbank");
    followAllSoloMute (engine);
    // On false the undo manager clears its history, since later steps could no longer be relied
    // on.
    return result;
}

//==============================================================================
LoadUserbankAction::LoadUserbankAction (VelorinEngine& engineToUse, const juce::File& source)
    : UserbankLoadActionBase (engineToUse), file (source)
{
}

bool LoadUserbankAction::perform()
{
    // Must run before anything is restored, or undo would bring back the loaded bank. A redo takes
    // it again, so undo returns to the state just before that redo.
    takeSnapshot();

    auto serializer = engineSerializer (engine);

    if (! applied (serializer->loadFromFile (file), file.getFullPathName()))
        UserInteraction::getCurrent().showWarning ("Failed to restore state", "The file was not in the expected format");

    followAllSoloMute (engine);
    // True even after a failed restore: the undo manager drops an action that returns false, and
    // the snapshot with it.
    return true;
}

//==============================================================================
LoadUserbankDbAction::LoadUserbankDbAction (VelorinEngine& engineToUse, const juce::String& userbankUrl)
    : UserbankLoadActionBase (engineToUse), url (userbankUrl)
{
}

bool LoadUserbankDbAction::perform()
{
    takeSnapshot();

    // Kept apart from the text, so a row with an empty state goes on to the restore and its
    // warning instead of passing for an unknown URL.
    bool found = false;
    juce::String stateXml;
    {
        // The inner scope ends the statement and then the transaction before the engine is
        // touched.
        SQLiteTransaction transaction;
        SQLiteStatement select (transaction, "SELECT stateXml FROM Userbank WHERE url=?;");
        // Bound parameters count from 1, result columns from 0.
        select.bindText (1, url);
        auto& row = select.executeQuery();

        if (row.next())
        {
            found = true;
            stateXml = row.getString (0);
        }
    }

    if (! found)
        return true;

    auto serializer = engineSerializer (engine);

    if (! applied (serializer->loadFromString (stateXml), url))
        UserInteraction::getCurrent().showWarning ("Failed to load Userbank", "There was an error trying to load the userbank.");

    // Set after the restore, so a value stored in the bank cannot override it.
    for (auto* loop : engine.getLoops())
        if (auto* adjusting = loop->getControllable()->getParameter ("adjusting"))
            adjusting->getValue()->setBool (true);

    followAllSoloMute (engine);
    return true;
}

//==============================================================================
juce::File withUserbankExtension (const juce::File& chosen)
{
    // "kit" becomes "kit.xml" and "kit.v2" becomes "kit.v2.xml", while "kit.XML" stays as it is.
    return chosen.hasFileExtension ("xml") ? chosen : chosen.getSiblingFile (chosen.getFileName() + ".xml");
}

bool saveUserbankToFile (VelorinPlayerInstanceBase& player, const juce::File& chosen)
{
    const auto file = withUserbankExtension (chosen);
    SaveUserbankAction save (player.getEngine(), file);
    const bool written = save.perform();
    // The folder is remembered even when the write failed.
    setUserbankFolder (file.getParentDirectory());
    return written;
}

void loadUserbankFromFile (VelorinPlayerInstanceBase& player, const juce::File& file)
{
    auto& undoManager = player.getUndoManager();
    // Without a new transaction the load would join the previous step and be undone together with
    // it.
    undoManager.beginNewTransaction (quoted (file.getFileNameWithoutExtension()));
    undoManager.perform (new LoadUserbankAction (player.getEngine(), file));
    setUserbankFolder (file.getParentDirectory());
}

void loadUserbankFromDatabase (VelorinPlayerInstanceBase& player, const juce::String& url)
{
    auto& undoManager = player.getUndoManager();
    // "banks/Kit" gives "Kit"; a URL without a slash is used whole.
    undoManager.beginNewTransaction (quoted (url.fromLastOccurrenceOf ("/", false, false)));
    undoManager.perform (new LoadUserbankDbAction (player.getEngine(), url));
}
