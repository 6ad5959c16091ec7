#pragma once

#include "params/ControllableAPI.h"

#include <atomic>
#include <type_traits>

namespace kvoxControllableLib
{
using kvoxControllableAPI::Parameter;
using kvoxControllableAPI::ParameterValue;
using kvoxControllableAPI::ParameterValueList;
using kvoxControllableAPI::ValueConverter;
using kvoxControllableAPI::ValueModifier;
using kvoxControllableAPI::ValuePtr;

/** Reads a stored datum that another thread may write: numbers with a relaxed atomic load (the
    same instruction as a plain load on this platform), texts plainly (they are written on the
    message thread only). */
template <typename T>
T loadDatum (const T& datum) noexcept (std::is_arithmetic_v<T>)
{
    if constexpr (std::is_arithmetic_v<T>)
    {
        T result;
        __atomic_load (&datum, &result, __ATOMIC_RELAXED);
        return result;
    }
    else
    {
        return datum;
    }
}

/** Writes a stored datum that another thread may read; the counterpart of loadDatum. */
template <typename T>
void storeDatum (T& datum, T newValue) noexcept (std::is_arithmetic_v<T>)
{
    if constexpr (std::is_arithmetic_v<T>)
        __atomic_store (&datum, &newValue, __ATOMIC_RELAXED);
    else
        datum = std::move (newValue);
}

/**
    The common part of every value: owner (non-owning), role, null flag and choice index.

    Values take no lock. A write runs to its end on the calling thread, including the choice
    matching and the owner's change strategy, so synchronous listeners run on the writing thread.
*/
class AbstractParameterValue : public ParameterValue
{
public:
    bool isNull() override { return nullFlag; }
    int getChoiceIndex() override { return choiceIndex; }

    /** Sets the null flag and reports a change every time, also when already null. */
    int setNull() override;
    int setFromValue (ParameterValue* source) override;
    int replaceWith (ParameterValue* replacement) override;
    Parameter* getParameter() override { return owner; }
    int getRole() override { return role; }
    ValueConverter* getValueConverter() override;

    /** The owner's modifier, or null. */
    virtual ValueModifier* getValueModifier();

protected:
    AbstractParameterValue (Parameter* owner, int role);

    /** Tells the owner's current change strategy that this value changed. */
    void reportChange();

    Parameter* const owner;
    const int role;
    /** Values are set from any thread (a preparation thread and the message thread may set one
        flag at the same time), so the null mark and the index of the matching choice are atomic. */
    std::atomic<bool> nullFlag { true };
    std::atomic<int> choiceIndex { 0 };
};

//==============================================================================
/**
    A value that stores one datum of type T (bool, int, double or juce::String). A new value is
    null and stores T's zero (for strings the text "0").

    The stored datum is a plain field: getStoredPointer gives its address to typed handles and
    shortcut values, which read and write it from the audio thread without a call.
*/
template <typename T>
class GenericParameterValue : public AbstractParameterValue
{
public:
    /** The stored datum passed through the owner's modifier (stored to shown). */
    virtual T getTyped();

    /** constrain, then store; a non-zero constrain status is returned and nothing is stored. */
    virtual int setTyped (const T& newValue);

    /** Limits (shown side) and the modifier's shown-to-stored conversion. */
    virtual int constrain (const T& in, T& out) = 0;
    virtual void store (const T& newValue) { setStored (newValue); }

    /** The raw stored datum, no modifier. */
    virtual T getStored() { return loadDatum (value); }

    /** Writes the raw datum, clears the null flag and, when it differs, re-matches the choices and
        reports the change. Equal data report nothing. */
    virtual void setStored (const T& newValue);

    T* getStoredPointer() noexcept { return &value; }

    /** True when b differs from a: for doubles also when either is NaN. */
    static bool differs (const T& a, const T& b);

protected:
    GenericParameterValue (Parameter* owner, int role);

    T value;
};

//==============================================================================
/** Implements the getters and setters of the three other kinds through the owner's converter. */
template <typename T>
class ConvertingParameterValue : public GenericParameterValue<T>
{
public:
    juce::String getString() override;
    double getFloat() override;
    int getInt() override;
    bool getBool() override;

    int setString (const juce::String& newValue) override;
    int setFloat (const double& newValue) override;
    int setInt (const int& newValue) override;
    int setBool (const bool& newValue) override;

protected:
    using GenericParameterValue<T>::GenericParameterValue;

private:
    template <typename From>
    int setConverted (const From& newValue);

    template <typename To>
    To getConverted();
};

//==============================================================================
/** A bool value: never limited, only the modifier applies. */
class BoolParameterValue : public ConvertingParameterValue<bool>
{
public:
    BoolParameterValue (Parameter* owner, int role);

    int constrain (const bool& in, bool& out) override;
    void updateChoiceIndex() override;
};

/** An int value: limited by the owner's minimum and maximum unless it is one of them. */
class IntParameterValue : public ConvertingParameterValue<int>
{
public:
    IntParameterValue (Parameter* owner, int role);

    int constrain (const int& in, int& out) override;
    void updateChoiceIndex() override;
};

/** A double value: limited like an int value; choices match within 1e-7. */
class FloatParameterValue : public ConvertingParameterValue<double>
{
public:
    FloatParameterValue (Parameter* owner, int role);

    int constrain (const double& in, double& out) override;
    void updateChoiceIndex() override;

    /** Resets the choice index to -1 and returns the nearest non-null choice (first of equals),
        the value itself when there are no choices. */
    ParameterValue* findNearestChoice() override;

    /** Choices closer than this count as equal. */
    static constexpr double choiceTolerance = 1e-7;
};

/** A text value: limited (by text order) in every role, the bounds included. */
class StringParameterValue : public ConvertingParameterValue<juce::String>
{
public:
    StringParameterValue (Parameter* owner, int role);

    int constrain (const juce::String& in, juce::String& out) override;
    void updateChoiceIndex() override;
};

//==============================================================================
/**
    The ordinary list of values of one role. The entry array is not protected: one list must not be
    changed on one thread while another changes or walks it.
*/
class ParameterValueListImpl : public ParameterValueList
{
public:
    ParameterValueListImpl (Parameter* owner, int role);

    Parameter* getParameter() override { return owner; }
    int getRole() override { return role; }
    int size() override { return entries.size(); }
    ValuePtr getValue (int index) override;
    int setValue (int index, ParameterValue* value) override;
    ParameterValue* addValue (ParameterValue* value) override;
    ParameterValue* addDefaultValue() override;
    int addFloat (double value) override;
    int addString (juce::String value) override;
    int addInt (int value) override;
    int addBool (bool value) override;
    int removeValue (ParameterValue* entry) override;
    int removeIndex (int index) override;
    void clear() override { entries.clear(); }
    const kvoxControllableAPI::ValueArray& getValues() override { return entries; }
    int notifyChanged (ParameterValueList* replacement) override;
    int assign (ParameterValueList* other) override;

    /** The owner's converter. */
    virtual ValueConverter* getValueConverter();

private:
    const int role;
    Parameter* const owner;
    kvoxControllableAPI::ValueArray entries;
};
} // namespace kvoxControllableLib
