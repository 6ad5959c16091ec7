#pragma once

#include "params/ControllableAPI.h"
#include "params/ParameterValues.h"

namespace kvoxControllableLib
{
/**
    The audio thread's direct way to a parameter value of kind T (bool, int or double).

    Attached once to a value (usually a parameter's current value), it follows the value's
    forwarding chain down to the stored datum at its end and keeps a pointer to that datum together
    with the modifiers met on the way. A read is then one load passed through those modifiers; a
    write runs the modifiers the other way, stores, re-matches the choices and, when the datum
    changed, informs the parameter that owns it.

    Real time: get and set take no lock and allocate nothing: loads and stores of the datum are
    plain (relaxed atomic, the same instructions as a plain access), modifiers are called without
    touching reference counts. A set that changed the datum calls the owner's informListeners:
    its synchronous listeners run on the writing thread, and message-thread listeners are reached
    through the type's lock-free change queue. Without synchronous listeners a write from the audio
    thread therefore stays lock-free too.

    Not applied: converters, minimum and maximum (a write can store a datum outside the limits),
    choice snapping, the parameter's change strategy, and the caches of forwarding stages in
    between (those refresh when next read through their own operations).

    Everything is decided at attach time: a modifier installed, a choice added or a value object
    replaced later is seen only after the next attachTo. The shortcut keeps the chain's value
    objects alive, but not the parameter it informs: its owner keeps that parameter alive. attachTo,
    the constructors and the destructor allocate and must not overlap get or set of the same
    shortcut on another thread.
*/
template <typename T>
class GenericShortcutValue
{
public:
    virtual ~GenericShortcutValue();

    /** Forgets the previous chain (the fallback stays) and attaches to start's chain. A start that
        is null, of another kind or without a datum at its end leaves the shortcut without a datum:
        reads give the fallback and writes do nothing. Not on the audio thread. */
    void attachTo (kvoxControllableAPI::ParameterValue* start);

    /** The datum through the modifiers met from the attached stage towards the datum; the fallback
        while there is no datum. Lock- and allocation-free. */
    T get() const
    {
        if (storedPointer == nullptr)
            return fallback;

        const T datum = loadDatum (*storedPointer);
        return hasModifier ? applyReadModifiers (datum) : datum;
    }

    /** Stores v (through the modifiers' inverse conversions) and informs the parameter owning the
        datum when the datum changed. Only the double shortcut looks at notify: false stores a
        change without informing anybody; bool and int shortcuts inform on every change. */
    void set (T v, bool notify = true);

    /** True while a datum is attached. */
    bool hasDatum() const noexcept { return storedPointer != nullptr; }

    /** The parameter that owns the datum (the last recorded stage), or null. */
    kvoxControllableAPI::Parameter* getTarget() const noexcept { return target; }

    /** The recorded stages: the attached value first, the value holding the datum last. */
    const kvoxControllableAPI::ValueArray& getStages() const noexcept { return values; }

    /** The address of the attached datum, or null. */
    T* getStoredPointer() const noexcept { return storedPointer; }

protected:
    explicit GenericShortcutValue (T fallbackValue) noexcept : fallback (fallbackValue) {}

    /** Records the chain from start: stages, their modifiers and the datum. */
    virtual void collectChain (kvoxControllableAPI::ParameterValue* start);

    /** Takes the target, whether it has choices and whether any stage has a modifier. */
    void resolveTarget();

private:
    T applyReadModifiers (T datum) const;

    T* storedPointer = nullptr;
    bool hasChoices = false;
    bool hasModifier = false;
    kvoxControllableAPI::Parameter* target = nullptr;
    kvoxControllableAPI::ValueArray values;
    juce::ReferenceCountedArray<kvoxControllableAPI::ValueModifier> modifiers;
    T fallback;

    JUCE_DECLARE_NON_COPYABLE (GenericShortcutValue)
};

//==============================================================================
/** A shortcut to a bool value; reads false while it has no datum. */
class BoolShortcutValue : public GenericShortcutValue<bool>
{
public:
    BoolShortcutValue() noexcept : GenericShortcutValue (false) {}
    explicit BoolShortcutValue (kvoxControllableAPI::ParameterValue* start);
};

/** A shortcut to an int value; reads 0 while it has no datum. */
class IntShortcutValue : public GenericShortcutValue<int>
{
public:
    IntShortcutValue() noexcept : GenericShortcutValue (0) {}
    explicit IntShortcutValue (kvoxControllableAPI::ParameterValue* start);
};

/** A shortcut to a double value; reads the fallback (0.0 unless given) while it has no datum. */
class FloatShortcutValue : public GenericShortcutValue<double>
{
public:
    FloatShortcutValue() noexcept : GenericShortcutValue (0.0) {}
    explicit FloatShortcutValue (double fallbackValue) noexcept : GenericShortcutValue (fallbackValue) {}
    explicit FloatShortcutValue (kvoxControllableAPI::ParameterValue* start);
};

extern template class GenericShortcutValue<bool>;
extern template class GenericShortcutValue<int>;
extern template class GenericShortcutValue<double>;
} // namespace kvoxControllableLib
