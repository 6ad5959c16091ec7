#pragma once

#include "params/ControllableAPI.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class VelorinEngine;
class VelorinLibraryItem;
class VelorinLoop;

/**
    One parsed XML element shared by reference counting: a loop's copied settings (the clipboard
    of "Copy Settings") or the state of a dropped user bank. Immutable once built.
*/
class SharedXmlDocument : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SharedXmlDocument>;

    /** A deep copy of the element. */
    explicit SharedXmlDocument (const juce::XmlElement& element);

    /** Parses the text; an empty "state" element when it is not a document (or declares a DTD). */
    explicit SharedXmlDocument (const juce::String& text);

    const juce::XmlElement& getElement() const noexcept { return *element; }

private:
    std::unique_ptr<juce::XmlElement> element;
};

/**
    A new "state" element holding the parameters of one loop cut out of a state document: each
    "c" child of the state (only those whose "prefix" is the controllable prefix, when that is not
    empty) becomes a "c" of the result holding deep copies of its "p" children whose name begins
    with fromPrefix, every fromPrefix in the name replaced by toPrefix (when that is not empty).
    So bank loop 3 loaded into slot 10 turns "loop3.gain.xyMode" into "loop10.gain.xyMode".
*/
std::unique_ptr<juce::XmlElement> extractLoopState (const juce::XmlElement& state, const juce::String& controllablePrefix,
                                                    const juce::String& fromPrefix, const juce::String& toPrefix);

/**
    The undoable change of one loop slot's content. Performing takes a snapshot of the loop's
    whole parameter state (sample included) and then applies the action's change; undoing writes
    the snapshot back; a redo takes a fresh snapshot. After either, the loop mixer's solo and mute
    bits follow the loop's "soloed" and "muted" (solo stays exclusive). No action writes a loop's
    "trigger" (a state never holds it): clearing releases the loop through its trigger mailbox.

    Message thread only; the changes reach the audio thread through the parameters and the loop's
    preparation jobs.
*/
class AbstractLoopAction : public juce::UndoableAction
{
public:
    /** The engine is not owned and must outlive the action. */
    AbstractLoopAction (VelorinEngine& engine, int loopIndex);
    ~AbstractLoopAction() override;

    /** False when canPerform is false or there is no loop at the index; else snapshot, apply. */
    bool perform() override;

    /** Writes the snapshot back; true when it was applied (some unknown names skipped counts). */
    bool undo() override;

    /** True in every action here. */
    virtual bool canPerform() { return true; }

    /** The action's own change to the loop; true on success. */
    virtual bool apply (VelorinLoop& loop) = 0;

    /** The engine's loop at the index (no reference held), or null. */
    VelorinLoop* getLoop() const;

    int getLoopIndex() const noexcept { return loopIndex; }
    VelorinEngine& getEngine() const noexcept { return engine; }

    /** The state taken by the last perform ("empty" before the first). */
    const juce::XmlElement& getSavedState() const noexcept { return *savedState; }

protected:
    /** Takes the snapshot of the loop into the saved state. */
    void takeSnapshot (VelorinLoop& loop);

    /** Writes the saved state back into the loop and lets the mixer follow; true when applied. */
    bool restoreSnapshot();

    VelorinEngine& engine;
    const int loopIndex;
    std::unique_ptr<juce::XmlElement> savedState;

private:
    JUCE_DECLARE_NON_COPYABLE (AbstractLoopAction)
};

/**
    Loads a sample (a library address or a file path) into the slot, with an optional pitch and
    formant, pitch correction as the audition had it when the action was made (within the
    preference "maxCorvelInstanceCount" and never for rhythmic items), then applies its follow-up
    action (which keeps no snapshot of its own) and makes the slot the edit loop.
*/
class LoadSampleFromFileAction : public AbstractLoopAction
{
public:
    /** Pitches outside −12 … 12 (callers use noPitch) leave pitch and formant as they are. The
        report flag (may be null) receives, on the first perform only, whether the limit of loops
        with pitch correction was reached; it must live until perform returns. */
    LoadSampleFromFileAction (VelorinEngine& engine, int loopIndex, kvoxControllableAPI::Parameter* editLoopIndex,
                              const juce::String& sourceText, bool* reportFlag, int pitchSemitones = noPitch,
                              double formantFactor = 1.0, AbstractLoopAction* followUpAction = nullptr);
    ~LoadSampleFromFileAction() override;

    bool apply (VelorinLoop& loop) override;

    /** The pitch callers give when pitch and formant stay as they are. */
    static constexpr int noPitch = -13;

    /** The audition's pitch-correction settings captured at construction. */
    const juce::ValueTree& getCorvelState() const noexcept { return corvelState; }

private:
    kvoxControllableAPI::ParameterPtr editLoopIndex;
    juce::String sourceText;
    int pitchSemitones;
    double formantFactor;
    bool* reportFlag;
    juce::ValueTree corvelState { "corvelState" };
    std::unique_ptr<AbstractLoopAction> followUpAction;
};

/** Writes one loop of a user bank (a shared state document) into the slot. */
class LoadUsersampleDbAction : public AbstractLoopAction
{
public:
    LoadUsersampleDbAction (VelorinEngine& engine, int targetLoopIndex, int sourceLoopIndex, const SharedXmlDocument& userbank);
    ~LoadUsersampleDbAction() override;

    bool apply (VelorinLoop& loop) override;

private:
    int sourceLoopIndex;
    std::unique_ptr<juce::XmlElement> loopState;
};

/** Pitches the slot by resampling: "Pitch Speed", free tempo, ratio 2^(offset / 12). */
class SamplerMapAction : public AbstractLoopAction
{
public:
    SamplerMapAction (VelorinEngine& engine, int targetLoopIndex, int sourceLoopIndex, int offsetSemitones);
    bool apply (VelorinLoop& loop) override;

private:
    int sourceLoopIndex, offsetSemitones;
};

/** Pitches the slot by pitch shifting: "pitchSemitones.xyMode" = offset, prepared anew. */
class ChromaticMapAction : public AbstractLoopAction
{
public:
    ChromaticMapAction (VelorinEngine& engine, int targetLoopIndex, int sourceLoopIndex, int offsetSemitones);
    bool apply (VelorinLoop& loop) override;

private:
    int sourceLoopIndex, offsetSemitones;
};

/** Sets the slot's loop range to one slice of the source loop's snap grid. A source with fewer
    than two snap times, or an offset outside its slices, changes no range. */
class SliceMapAction : public AbstractLoopAction
{
public:
    SliceMapAction (VelorinEngine& engine, int targetLoopIndex, int sourceLoopIndex, int sliceOffset);
    bool apply (VelorinLoop& loop) override;

private:
    int sourceLoopIndex, sliceOffset;
};

/** Copies another loop (sample and all settings, solo and mute) into the slot and makes the slot
    the edit loop. */
class CopyLoopAction : public AbstractLoopAction
{
public:
    CopyLoopAction (VelorinEngine& engine, int targetLoopIndex, int sourceLoopIndex, kvoxControllableAPI::Parameter* editLoopIndex);
    bool apply (VelorinLoop& loop) override;

    int getSourceLoopIndex() const noexcept { return sourceLoopIndex; }

protected:
    kvoxControllableAPI::ParameterPtr editLoopIndex;
    int sourceLoopIndex;
};

class ClearKeyAction;

/** Copies, then clears the source. The sample that changes slots is held in memory for
    holdMilliseconds after each step, so it is not freed and loaded again meanwhile. */
class MoveLoopAction : public CopyLoopAction
{
public:
    MoveLoopAction (VelorinEngine& engine, int targetLoopIndex, int sourceLoopIndex, kvoxControllableAPI::Parameter* editLoopIndex);
    ~MoveLoopAction() override;

    bool perform() override;
    bool undo() override;

private:
    std::unique_ptr<ClearKeyAction> clearSource;
};

/** Applies copied loop settings to the slot, keeping its sample. */
class PasteLoopParametersAction : public AbstractLoopAction
{
public:
    PasteLoopParametersAction (VelorinEngine& engine, int loopIndex, SharedXmlDocument::Ptr clipboard);
    ~PasteLoopParametersAction() override;

    bool apply (VelorinLoop& loop) override;

private:
    SharedXmlDocument::Ptr clipboard;
};

/** Resets the slot to the engine's default loop state, un-solos and un-mutes it and releases it
    through its trigger mailbox. */
class ClearKeyAction : public AbstractLoopAction
{
public:
    ClearKeyAction (VelorinEngine& engine, int loopIndex);
    bool apply (VelorinLoop& loop) override;
};

/** Whether a state restore's result means the state was applied: "applied, some names skipped"
    counts as applied, for every caller. */
bool isStateApplied (int restoreResult);

/** Makes the loop mixer's solo and mute bits follow the loop's "soloed" and "muted" (solo first,
    which keeps it exclusive); nothing for an index without a loop. */
void followLoopSoloMute (VelorinEngine& engine, int index);

/** How long a sample that changes slots is kept from being freed. */
inline constexpr int holdSampleMilliseconds = 3000;

/** Keeps the loop's current sample data in memory for holdSampleMilliseconds through a job on the
    engine's preparation thread; nothing when the loop has no sample. */
void holdLoopSample (VelorinEngine& engine, VelorinLoop& loop);
