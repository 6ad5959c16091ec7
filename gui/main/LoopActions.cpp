/*
 * Changes one loop slot of the engine at a time, in steps that can be undone. The shared perform()
 * finds the loop by index, snapshots its parameters, lets the subclass's apply() change them, then
 * brings the mixer's solo and mute in line; undo() puts the snapshot back and syncs the mixer
 * again. Moving a loop is the exception, pairing a copy with a nested clear action that keeps its
 * own snapshot. Changes travel as parameter writes or as XML states, so the order of writes within
 * an apply() matters: later ones override what a restored state brought in.
 */
#include "gui/main/LoopActions.h"

#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/SamplePreparationJobs.h"
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoopMixer.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "library/model/SoundbankSample.h"
#include "params/XmlStateSerializer.h"
#include "settings/VelorinSettings.h"

#include <cmath>

namespace
{
using kvoxControllableAPI::Parameter;

/** A snapshot of the loop's parameters ("trigger" and "playing" are transient: no state holds
    them, so restoring one never starts or stops a loop). */
std::unique_ptr<juce::XmlElement> snapshotOf (VelorinLoop& loop)
{
    return std::make_unique<juce::XmlElement> (kvoxControllableToolbox::createControllableStateXml (loop.getControllable()));
}

/** Applies a loop state to the loop; true when applied. */
bool applyLoopState (VelorinLoop& loop, const juce::XmlElement& state)
{
    return isStateApplied (kvoxControllableToolbox::restoreControllableStateFromXml (loop.getControllable(), state));
}

// Gives null for a name the loop does not have; the setters below then skip the write silently.
Parameter* parameterOf (VelorinLoop& loop, const char* name)
{
    return loop.getControllable()->getParameter (name);
}

void setBool (VelorinLoop& loop, const char* name, bool value)
{
    if (auto* parameter = parameterOf (loop, name))
        parameter->getValue()->setBool (value);
}

void setFloat (VelorinLoop& loop, const char* name, double value)
{
    if (auto* parameter = parameterOf (loop, name))
        parameter->getValue()->setFloat (value);
}

bool getBool (VelorinLoop& loop, const char* name)
{
    // A missing parameter reads as false, the same as one that is switched off.
    auto* parameter = parameterOf (loop, name);
    return parameter != nullptr && parameter->getValue()->getBool();
}

/** Marks the loop's sample for preparation anew. */
void setAdjusting (VelorinLoop& loop)
{
    // The sample source does the marking where there is one; a loop without a source gets its
    // "adjusting" parameter set directly.
    if (auto* source = loop.getSampleSource())
        source->setAdjusting();
    else
        setBool (loop, "adjusting", true);
}

void informMasterTempoListeners (VelorinEngine& engine)
{
    // Writes no new tempo; it only makes the listeners of the master tempo run again after a
    // loop's state was replaced.
    if (auto* tempo = engine.getMasterBpmParameter())
        tempo->informListeners (0, false);
}

void setEditLoop (Parameter* editLoopIndex, int index)
{
    if (editLoopIndex != nullptr)
        editLoopIndex->getValue()->setInt (index);
}
} // namespace

//==============================================================================
SharedXmlDocument::SharedXmlDocument (const juce::XmlElement& source)
    : element (std::make_unique<juce::XmlElement> (source))
{
}

SharedXmlDocument::SharedXmlDocument (const juce::String& text)
    : element (kvoxControllableToolbox::parseStateText (text))
{
    // Text that does not parse becomes an empty "state" element, so the document never holds a
    // null element after construction.
    if (element == nullptr)
        element = std::make_unique<juce::XmlElement> ("state");
}

// Copies the "p" entries whose name starts with fromPrefix into a new "state" document and renames
// them to toPrefix. With "loop3." and "loop7.", "loop3.freeMode" becomes "loop7.freeMode". The
// trailing dot in the prefix matters: "loop1." does not match "loop12.freeMode", while "loop1"
// would. The source document is left untouched.
std::unique_ptr<juce::XmlElement> extractLoopState (const juce::XmlElement& state, const juce::String& controllablePrefix,
                                                    const juce::String& fromPrefix, const juce::String& toPrefix)
{
    auto result = std::make_unique<juce::XmlElement> ("state");

    for (auto* controllable : state.getChildWithTagNameIterator ("c"))
    {
        // An empty controllablePrefix accepts every "c" element; otherwise only an exact match of
        // the attribute passes.
        if (controllablePrefix.isNotEmpty() && controllable->getStringAttribute ("prefix") != controllablePrefix)
            continue;

        // The new element is made before the entries are filtered, so a matching "c" without a
        // matching entry still leaves an empty one in the result.
        auto* copy = result->createNewChildElement ("c");

        if (controllablePrefix.isNotEmpty())
            copy->setAttribute ("prefix", controllablePrefix);

        for (auto* p : controllable->getChildWithTagNameIterator ("p"))
        {
            const auto name = p->getStringAttribute ("name");

            if (! name.startsWith (fromPrefix))
                continue;

            auto* entry = new juce::XmlElement (*p);

            // With an empty toPrefix the entries keep their names.
            if (toPrefix.isNotEmpty())
                entry->setAttribute ("name", name.replace (fromPrefix, toPrefix));

            copy->addChildElement (entry);
        }
    }

    return result;
}

//==============================================================================
AbstractLoopAction::AbstractLoopAction (VelorinEngine& newEngine, int newLoopIndex)
    : engine (newEngine), loopIndex (newLoopIndex), savedState (std::make_unique<juce::XmlElement> ("empty"))
{
}

AbstractLoopAction::~AbstractLoopAction() = default;

VelorinLoop* AbstractLoopAction::getLoop() const
{
    // The loop is looked up by index on every call instead of being kept as a pointer, and an
    // index out of range gives null, which perform() and undo() turn into a false result.
    return juce::isPositiveAndBelow (loopIndex, engine.getLoops().size()) ? engine.getLoops()[loopIndex].get() : nullptr;
}

void AbstractLoopAction::takeSnapshot (VelorinLoop& loop)
{
    // Replaces the "empty" placeholder the constructor put in, which keeps savedState from being
    // null when restoreSnapshot() dereferences it.
    savedState = snapshotOf (loop);
}

bool AbstractLoopAction::restoreSnapshot()
{
    auto* loop = getLoop();

    if (loop == nullptr)
        return false;

    const bool applied = applyLoopState (*loop, *savedState);
    // The state carries the loop's solo and mute values but not the mixer's bits, so the mixer has
    // to be told after every restore, even one that failed.
    followLoopSoloMute (engine, loopIndex);
    return applied;
}

bool AbstractLoopAction::perform()
{
    auto* loop = getLoop();

    if (! canPerform() || loop == nullptr)
        return false;

    // The snapshot has to come before apply(), or undo() would bring back the changed state. A
    // redo runs through here too and takes a fresh one.
    takeSnapshot (*loop);
    const bool result = apply (*loop);
    followLoopSoloMute (engine, loopIndex);
    return result;
}

bool AbstractLoopAction::undo()
{
    return restoreSnapshot();
}

//==============================================================================
LoadSampleFromFileAction::LoadSampleFromFileAction (VelorinEngine& engineToUse, int index, Parameter* editLoopIndexParameter,
                                                    const juce::String& source, bool* report, int pitch, double formant,
                                                    AbstractLoopAction* followUp)
    : AbstractLoopAction (engineToUse, index),
      editLoopIndex (editLoopIndexParameter),
      sourceText (source),
      pitchSemitones (pitch),
      formantFactor (formant),
      reportFlag (report),
      followUpAction (followUp)
{
    // The audition's correction as the user heard it at the drop, not at some later redo.
    if (auto* audition = engine.getPrelistenControllable())
    {
        // Keeps each value in its own type, because apply() chooses the setter by the type it
        // finds. Parameters that are neither float, int nor bool are left out.
        for (auto* parameter : audition->getParameters())
        {
            const auto& name = parameter->getName();

            if (! name.containsIgnoreCase ("corvel."))
                continue;

            auto* type = parameter->getType();
            auto* value = parameter->getValue();

            if (type->isFloat())
                corvelState.setProperty (name, value->getFloat(), nullptr);
            else if (type->isInt())
                corvelState.setProperty (name, value->getInt(), nullptr);
            else if (type->isBool())
                corvelState.setProperty (name, value->getBool(), nullptr);
        }
    }
}

LoadSampleFromFileAction::~LoadSampleFromFileAction() = default;

bool LoadSampleFromFileAction::apply (VelorinLoop& loop)
{
    if (auto* fileName = loop.getSampleFileNameParameter())
        fileName->getValue()->setString (sourceText);

    // A pitch outside -12 to 12 means that pitch and formant stay as the loop has them: 13 writes
    // neither, while 0 writes both and marks the sample for preparation.
    if (pitchSemitones >= -12 && pitchSemitones <= 12)
    {
        if (auto* pitch = parameterOf (loop, "pitchSemitones.xyMode"))
            pitch->getValue()->setInt (pitchSemitones);

        setFloat (loop, "formantFactor.xyMode", formantFactor);
        setAdjusting (loop);
    }

    VelorinLibraryItem::Ptr item;

    // The item stays null without a database, and isRhythmicItem() is then asked about null.
    if (auto* database = engine.getDatabase())
        item = database->findItemForUrl (sourceText);

    const bool rhythmic = isRhythmicItem (item.get());

    // Counts the loops with the correction switched on across the whole engine, the target loop
    // included, before the audition's values are copied in.
    int correcting = 0;

    for (auto* other : engine.getLoops())
        if (getBool (*other, "corvel.isEnabled"))
            ++correcting;

    auto* settings = engine.getSettings();
    // Without settings the limit is 4. With three loops correcting, 3 >= 4 is false and this one
    // may become the fourth; with four, the limit is reached. A rhythmic item never reports the
    // limit, since its correction is switched off further down in any case.
    const int limit = settings != nullptr ? settings->maxCorvelInstanceCount.get() : 4;
    const bool limitReached = ! rhythmic && correcting >= limit;

    // The creator's flag lives only while its call runs: a redo must not write into it.
    if (reportFlag != nullptr)
    {
        *reportFlag = limitReached;
        reportFlag = nullptr;
    }

    // Only a loop whose correction is off takes over the audition's values; one that already
    // corrects keeps its own settings.
    if (! getBool (loop, "corvel.isEnabled"))
    {
        for (int i = 0; i < corvelState.getNumProperties(); ++i)
        {
            const auto name = corvelState.getPropertyName (i);
            auto* parameter = loop.getControllable()->getParameter (name.toString());

            // The audition may have parameters that the loop lacks; those are passed over.
            if (parameter == nullptr)
                continue;

            const auto& value = corvelState.getProperty (name);

            if (value.isBool())
                parameter->getValue()->setBool ((bool) value);
            else if (value.isInt() || value.isInt64())
                parameter->getValue()->setInt ((int) value);
            else if (value.isDouble())
                parameter->getValue()->setFloat ((double) value);
        }
    }

    // The switch is read again here because the values just copied may have turned it on. Testing
    // it before the copy would let a loop go past the limit or correct a rhythmic item.
    if (getBool (loop, "corvel.isEnabled") && (limitReached || rhythmic))
        setBool (loop, "corvel.isEnabled", false);

    // Calls apply() and not perform(), so the follow-up takes no snapshot of its own and a single
    // undo() of this action reverts both. It runs after the load so that its values win over those
    // written above.
    if (followUpAction != nullptr)
        followUpAction->apply (loop);

    setEditLoop (editLoopIndex.get(), loopIndex);
    return true;
}

//==============================================================================
LoadUsersampleDbAction::LoadUsersampleDbAction (VelorinEngine& engineToUse, int targetIndex, int sourceIndex,
                                                const SharedXmlDocument& userbank)
    : AbstractLoopAction (engineToUse, targetIndex),
      sourceLoopIndex (sourceIndex),
      loopState (extractLoopState (userbank.getElement(), "engine", "loop" + juce::String (sourceIndex) + ".",
                                   "loop" + juce::String (targetIndex) + "."))
{
}

LoadUsersampleDbAction::~LoadUsersampleDbAction() = default;

bool LoadUsersampleDbAction::apply (VelorinLoop& loop)
{
    juce::ReferenceCountedObjectPtr<kvoxControllableToolbox::XmlStateSerializer> serializer (
        new kvoxControllableToolbox::XmlStateSerializer());
    // Registered under the same "engine" prefix that the constructor kept in loopState, so that
    // the serializer can match the two. The entries already carry the target's "loopN." names,
    // which is why the restore goes through the engine's controllable and not the loop's.
    serializer->addControllable (engine.getControllable(), "engine");
    {
        // The serializer's lock is held for the restore only; the listeners are informed after it
        // has been released.
        const juce::ScopedLock lock (serializer->getLock());
        serializer->restoreFromXml (*loopState);
    }

    informMasterTempoListeners (engine);
    setAdjusting (loop);
    return true;
}

//==============================================================================
SamplerMapAction::SamplerMapAction (VelorinEngine& engineToUse, int targetIndex, int sourceIndex, int offset)
    : AbstractLoopAction (engineToUse, targetIndex), sourceLoopIndex (sourceIndex), offsetSemitones (offset)
{
}

bool SamplerMapAction::apply (VelorinLoop& loop)
{
    if (auto* type = parameterOf (loop, "timeStretchType"))
        type->getValue()->setString ("Pitch Speed");

    setBool (loop, "freeMode", true);
    // Turns semitones into a speed ratio, doubling per octave: 12 gives 2.0, -12 gives 0.5 and 0
    // gives 1.0.
    setFloat (loop, "resamplingRatio.xyMode", std::pow (2.0, offsetSemitones / 12.0));
    return true;
}

ChromaticMapAction::ChromaticMapAction (VelorinEngine& engineToUse, int targetIndex, int sourceIndex, int offset)
    : AbstractLoopAction (engineToUse, targetIndex), sourceLoopIndex (sourceIndex), offsetSemitones (offset)
{
}

bool ChromaticMapAction::apply (VelorinLoop& loop)
{
    if (auto* pitch = parameterOf (loop, "pitchSemitones.xyMode"))
        pitch->getValue()->setInt (offsetSemitones);

    // The new pitch needs the sample prepared again, in contrast to SamplerMapAction, which sets a
    // resampling ratio and does not mark the loop.
    setAdjusting (loop);
    return true;
}

SliceMapAction::SliceMapAction (VelorinEngine& engineToUse, int targetIndex, int sourceIndex, int offset)
    : AbstractLoopAction (engineToUse, targetIndex), sourceLoopIndex (sourceIndex), sliceOffset (offset)
{
}

// Gives the target loop one slice of the source loop, cut at the source's snap times. Whatever
// cannot be sliced still returns true, so the action counts as performed and the loop keeps its
// range.
bool SliceMapAction::apply (VelorinLoop& loop)
{
    auto* source = juce::isPositiveAndBelow (sourceLoopIndex, engine.getLoops().size()) ? engine.getLoops()[sourceLoopIndex].get()
                                                                                        : nullptr;
    if (source == nullptr)
        return true;

    // The snap modes come from the loop being edited, not from the source loop. They are written
    // before the slice is checked, so they stay changed even when one of the returns below is
    // taken.
    if (auto* editLoop = engine.getEditLoop())
        for (auto* name : { "loopSnapMode", "reverse.snapMode" })
            if (auto* from = parameterOf (*editLoop, name))
                if (auto* to = parameterOf (loop, name))
                    to->getValue()->setFromValue (from->getValue());

    auto* times = parameterOf (*source, "loopSnapTimes");
    if (times == nullptr)
        return true;

    auto* list = times->getValueList();
    // Neighbouring snap times enclose a slice, so five times make four slices.
    const int slices = list->size() - 1;

    // Fewer than two snap times make no slice, and an offset outside the slices names none.
    if (slices < 1 || ! juce::isPositiveAndBelow (sliceOffset, slices))
        return true;

    const auto entry = [list] (int index) {
        auto value = list->getValue (index);
        return value != nullptr ? value->getFloat() : 0.0;
    };
    // With times 0, 0.25, 0.5, 0.75 and 1, offset 1 runs from 0.25 to 0.5. The index of the end
    // wraps at the slice count, so the last slice, offset 3, takes its end from entry 0.
    const double begin = entry (sliceOffset), end = entry ((sliceOffset + 1) % slices);

    setFloat (loop, "beginLoopFraction", begin);
    setFloat (loop, "endLoopFraction", end);
    // An equal share of the whole, whatever the distance between the two snap times: 0.25 for four
    // slices.
    setFloat (loop, "nextLoopLength", 1.0 / slices);
    setFloat (loop, "nextEndLoop", end);
    return true;
}

//==============================================================================
CopyLoopAction::CopyLoopAction (VelorinEngine& engineToUse, int targetIndex, int sourceIndex, Parameter* editLoopIndexParameter)
    : AbstractLoopAction (engineToUse, targetIndex), editLoopIndex (editLoopIndexParameter), sourceLoopIndex (sourceIndex)
{
}

bool CopyLoopAction::apply (VelorinLoop& loop)
{
    auto* source = juce::isPositiveAndBelow (sourceLoopIndex, engine.getLoops().size()) ? engine.getLoops()[sourceLoopIndex].get()
                                                                                        : nullptr;
    // Copying a loop onto itself, or from an index out of range, changes nothing but still counts
    // as performed.
    if (source == nullptr || source == &loop)
        return true;

    // The mixer's bits are what the loop's "soloed" and "muted" show; the copy takes them over,
    // and followLoopSoloMute (after apply) makes the mixer follow, solo staying exclusive.
    applyLoopState (loop, *snapshotOf (*source));
    setAdjusting (loop);
    setEditLoop (editLoopIndex.get(), loopIndex);
    return true;
}

MoveLoopAction::MoveLoopAction (VelorinEngine& engineToUse, int targetIndex, int sourceIndex, Parameter* editLoopIndexParameter)
    : CopyLoopAction (engineToUse, targetIndex, sourceIndex, editLoopIndexParameter),
      clearSource (std::make_unique<ClearKeyAction> (engineToUse, sourceIndex))
{
}

MoveLoopAction::~MoveLoopAction() = default;

// Repeats the base class's steps for the target and then clears the source through its own action.
// The copy must come first, because clearing overwrites the parameters it reads.
bool MoveLoopAction::perform()
{
    auto* loop = getLoop();

    if (! canPerform() || loop == nullptr)
        return false;

    takeSnapshot (*loop);
    apply (*loop);
    followLoopSoloMute (engine, loopIndex);

    // Clearing makes the source loop let go of its sample; the hold keeps it in memory for a while
    // longer.
    if (auto* source = clearSource->getLoop())
        holdLoopSample (engine, *source);

    // Takes the source's snapshot just before clearing it, which is what undo() later relies on.
    return clearSource->perform();
}

bool MoveLoopAction::undo()
{
    auto* loop = getLoop();

    if (loop == nullptr)
        return false;

    // Must come before the restore, which may replace the target's sample that the source loop is
    // about to need again.
    holdLoopSample (engine, *loop);

    // If the target cannot be restored, the source is left cleared and the undo reports failure.
    if (! restoreSnapshot())
        return false;

    return clearSource->undo();
}

//==============================================================================
PasteLoopParametersAction::PasteLoopParametersAction (VelorinEngine& engineToUse, int index, SharedXmlDocument::Ptr copied)
    : AbstractLoopAction (engineToUse, index), clipboard (std::move (copied))
{
}

PasteLoopParametersAction::~PasteLoopParametersAction() = default;

bool PasteLoopParametersAction::apply (VelorinLoop& loop)
{
    // Remembered before the clipboard's state goes in, since that state can carry the name of
    // another sample. Writing it back afterwards lets the loop take the copied settings and keep
    // its own sample.
    const auto sampleName = loop.getSampleFileName();

    if (clipboard != nullptr)
        applyLoopState (loop, clipboard->getElement());

    if (auto* fileName = loop.getSampleFileNameParameter())
        fileName->getValue()->setString (sampleName);

    informMasterTempoListeners (engine);
    return true;
}

//==============================================================================
ClearKeyAction::ClearKeyAction (VelorinEngine& engineToUse, int index) : AbstractLoopAction (engineToUse, index) {}

bool ClearKeyAction::apply (VelorinLoop& loop)
{
    // The default state is applied first, then the mixer's bits are cleared and shown in the
    // loop's parameters. The followLoopSoloMute() call after apply() therefore reads both as off.
    applyLoopState (loop, engine.getDefaultLoopState());

    if (auto* mixer = engine.getLoopMixer())
    {
        mixer->setLoopSoloed (loopIndex, false);
        mixer->setLoopMuted (loopIndex, false);
        mixer->updateSoloMuteParameters (loopIndex);
    }

    // A restored state never stops a loop, as "trigger" is not part of it, so the stop has to be
    // requested explicitly.
    loop.requestTrigger (false, 1.0f);
    return true;
}

//==============================================================================
bool isStateApplied (int restoreResult)
{
    // An incomplete restore counts as applied, so MoveLoopAction::undo() still goes on to bring
    // back the source.
    return restoreResult == kvoxControllableToolbox::XmlStateSerializer::restoreOk
        || restoreResult == kvoxControllableToolbox::XmlStateSerializer::restoreIncomplete;
}

void followLoopSoloMute (VelorinEngine& engine, int index)
{
    // Expects a valid index; the actions call it only after getLoop() has found the loop.
    auto* loop = engine.getLoops()[index].get();
    auto* mixer = engine.getLoopMixer();

    if (loop == nullptr || mixer == nullptr)
        return;

    const bool soloed = loop->getSoloedParameter()->getValue()->getBool();
    // Solo wins over mute: a loop whose state has both set ends up soloed and not muted, and the
    // last call writes that result back to its parameters.
    const bool muted = ! soloed && loop->getMutedParameter()->getValue()->getBool();
    mixer->setLoopSoloed (index, soloed);
    mixer->setLoopMuted (index, muted);
    mixer->updateSoloMuteParameters (index);
}

void holdLoopSample (VelorinEngine& engine, VelorinLoop& loop)
{
    auto* source = loop.getSampleSource();
    auto* manager = engine.getSampleManager();

    // Without a sample source, a manager or a preparation thread there is nothing to hold or
    // nowhere to queue the job, and the call does nothing.
    if (source == nullptr || manager == nullptr || manager->getPreparationThread() == nullptr)
        return;

    auto sample = source->getCurrentSample();

    if (sample == nullptr)
        return;

    // The job takes over this reference to the sample, so the sample lives at least as long as the
    // job. The due time puts the job off by holdSampleMilliseconds, counted from now.
    SamplePreparationJob::Ptr job (new PreventSampleDeallocationJob (std::move (sample)));
    job->setDueTime (juce::Time::currentTimeMillis() + holdSampleMilliseconds);
    manager->getPreparationThread()->addJob (job.get(), false);
}
