#pragma once

#include "params/ControllableAPI.h"

namespace kvoxControllableLib
{
template <typename T>
class DynamicValueProvider;
}

/**
    Typed access to parameters for the objects that own them: value wrappers, list-entry and
    choices wrappers, parameter handles and the definition handles through which parameters are
    defined.

    Wrappers and handles are plain objects held by value; each holds a reference on what it wraps
    (a value, a list, a parameter), so that lives at least as long as the wrapper. They take no
    lock of their own: what they call (value setters, change strategies, listener delivery) runs on
    the calling thread as the values and parameters describe. A wrapper or handle over nothing (a
    null value, list, entry or parameter) reads the kind's zero (false, 0, 0.0, empty text) and
    ignores writes.
*/
namespace kvoxControllableHandle
{
using kvoxControllableAPI::Parameter;
using kvoxControllableAPI::ParameterDef;
using kvoxControllableAPI::ParameterValue;
using kvoxControllableAPI::ParameterValueList;
using kvoxControllableAPI::ValuePtr;
using ValueListPtr = juce::ReferenceCountedObjectPtr<ParameterValueList>;

namespace detail
{
    /** The getter, setter and list adder of one value kind. */
    template <typename T>
    struct Kind;

    template <>
    struct Kind<bool>
    {
        static bool get (ParameterValue& v) { return v.getBool(); }
        static int set (ParameterValue& v, const bool& x) { return v.setBool (x); }
        static int add (ParameterValueList& l, const bool& x) { return l.addBool (x); }
        static bool zero() { return false; }
    };

    template <>
    struct Kind<int>
    {
        static int get (ParameterValue& v) { return v.getInt(); }
        static int set (ParameterValue& v, const int& x) { return v.setInt (x); }
        static int add (ParameterValueList& l, const int& x) { return l.addInt (x); }
        static int zero() { return 0; }
    };

    template <>
    struct Kind<double>
    {
        static double get (ParameterValue& v) { return v.getFloat(); }
        static int set (ParameterValue& v, const double& x) { return v.setFloat (x); }
        static int add (ParameterValueList& l, const double& x) { return l.addFloat (x); }
        static double zero() { return 0.0; }
    };

    template <>
    struct Kind<juce::String>
    {
        static juce::String get (ParameterValue& v) { return v.getString(); }
        static int set (ParameterValue& v, const juce::String& x) { return v.setString (x); }
        static int add (ParameterValueList& l, const juce::String& x) { return l.addString (x); }
        static juce::String zero() { return {}; }
    };

    template <typename T>
    T read (ParameterValue* value)
    {
        return value != nullptr ? Kind<T>::get (*value) : Kind<T>::zero();
    }
} // namespace detail

//==============================================================================
/** Typed access to one value object. */
class ValueWrapper
{
public:
    virtual ~ValueWrapper() = default;

    /** The wrapped value object (may be null). */
    virtual ParameterValue* getValue() = 0;
};

/** Told by a value wrapper after it put another object in its value's place. */
class ValueReplacementListener
{
public:
    virtual ~ValueReplacementListener() = default;
    virtual void wrappedValueReplaced (ParameterValue* newValue) = 0;
};

/**
    A value wrapper of kind T. Setting the wrapper of a parameter's default (isDefault) also sets the
    parameter's current value to the same, every time. Statuses are ignored: out-of-range values are
    clamped by the value objects.

    A copy wraps the same value; assigning one wrapper to another is not possible (it would rebind
    a definition handle's member), use set.
*/
template <typename T>
class AbstractValueWrapper : public ValueWrapper
{
public:
    AbstractValueWrapper (ParameterValue* value, bool isDefaultValue) : wrapped (value), isDefault (isDefaultValue) {}
    AbstractValueWrapper (const AbstractValueWrapper& other) : wrapped (other.wrapped), isDefault (other.isDefault) {}
    AbstractValueWrapper& operator= (const AbstractValueWrapper&) = delete;

    ParameterValue* getValue() override { return wrapped.get(); }

    /** The wrapped value read as T (through its owner's converter and modifier). */
    virtual T get() { return detail::read<T> (wrapped.get()); }

    operator T() { return get(); }

    /** The wrapped value's owner parameter, or null. */
    Parameter* getParameter() const { return wrapped != nullptr ? wrapped->getParameter() : nullptr; }

    /** The definition handle that follows replacements made through this wrapper (not copied). */
    void setReplacementListener (ValueReplacementListener* listener) noexcept { replacementListener = listener; }

protected:
    void setWrapped (const T& newValue);

    /** Has the owner swap the replacement in (informing its listeners), then wraps it. */
    void replaceWrappedBy (ParameterValue* replacement);

    ValuePtr wrapped;
    const bool isDefault;

private:
    ValueReplacementListener* replacementListener = nullptr;
};

/** A value wrapper of kind T whose set returns the concrete wrapper (Self), so settings chain. */
template <typename T, typename Self>
class ValueWrapperOf : public AbstractValueWrapper<T>
{
public:
    using AbstractValueWrapper<T>::AbstractValueWrapper;

    Self& set (const T& newValue)
    {
        this->setWrapped (newValue);
        return static_cast<Self&> (*this);
    }
};

/** A value wrapper that can also put another object in its value's place: a value forwarding to
    another parameter's, or any given one. Defining thread, before the audio thread uses the
    parameter. */
template <typename T, typename Self>
class RebindableValueWrapper : public ValueWrapperOf<T, Self>
{
public:
    using ValueWrapperOf<T, Self>::ValueWrapperOf;

    /** Puts a value forwarding to the source wrapper's value in this value's place (nothing
        happens when either wraps nothing). */
    Self& forwardTo (Self& source);

    /** Puts the given value object in this value's place and wraps it. */
    Self& replaceWrapped (ParameterValue* replacement)
    {
        this->replaceWrappedBy (replacement);
        return static_cast<Self&> (*this);
    }
};

/** A bool value wrapper. */
class BoolValueWrapper : public ValueWrapperOf<bool, BoolValueWrapper>
{
public:
    using ValueWrapperOf::ValueWrapperOf;
};

/** An int value wrapper that can also bind its value to another parameter's. */
class IntValueWrapper : public RebindableValueWrapper<int, IntValueWrapper>
{
public:
    using RebindableValueWrapper::RebindableValueWrapper;
};

/** A double value wrapper that can also bind its value to another parameter's or to a provider. */
class FloatValueWrapper : public RebindableValueWrapper<double, FloatValueWrapper>
{
public:
    using RebindableValueWrapper::RebindableValueWrapper;

    /** Puts a value backed by the provider in this value's place. A provider that is not a
        reference-counted object is deleted with that value; a reference-counted one is kept alive
        by its owner. */
    FloatValueWrapper& setProvider (kvoxControllableLib::DynamicValueProvider<double>* provider);
};

/** A text value wrapper; compares equal to a text that matches exactly (case-sensitive). */
class StringValueWrapper : public ValueWrapperOf<juce::String, StringValueWrapper>
{
public:
    using ValueWrapperOf::ValueWrapperOf;

    bool operator== (const juce::String& text) { return get() == text; }
    bool operator!= (const juce::String& text) { return ! operator== (text); }
};

//==============================================================================
/** Typed access to one entry of a value list or choice list, by position. An index outside the
    list reads the kind's zero and ignores writes. */
template <typename T>
class AbstractListValueWrapper
{
public:
    AbstractListValueWrapper (ParameterValueList* valueList, int entryIndex) : list (valueList), index (entryIndex) {}
    virtual ~AbstractListValueWrapper() = default;

    virtual T get() { return detail::read<T> (getValue()); }

    operator T() { return get(); }

    /** The entry, kept alive by the list; null for an index outside it. */
    ParameterValue* getValue() { return list != nullptr ? list->getValue (index).get() : nullptr; }

protected:
    void setEntry (const T& newValue)
    {
        if (auto* entry = getValue())
            detail::Kind<T>::set (*entry, newValue);
    }

    ValueListPtr list;
    int index;
};

/** A bool list entry. */
class BoolListValueWrapper : public AbstractListValueWrapper<bool>
{
public:
    using AbstractListValueWrapper::AbstractListValueWrapper;
    BoolListValueWrapper& set (bool newValue) { setEntry (newValue); return *this; }
};

/** An int list entry. */
class IntListValueWrapper : public AbstractListValueWrapper<int>
{
public:
    using AbstractListValueWrapper::AbstractListValueWrapper;
    IntListValueWrapper& set (int newValue) { setEntry (newValue); return *this; }
};

/** A double list entry. */
class FloatListValueWrapper : public AbstractListValueWrapper<double>
{
public:
    using AbstractListValueWrapper::AbstractListValueWrapper;
    FloatListValueWrapper& set (double newValue) { setEntry (newValue); return *this; }
};

/** A text list entry. */
class StringListValueWrapper : public AbstractListValueWrapper<juce::String>
{
public:
    using AbstractListValueWrapper::AbstractListValueWrapper;
    StringListValueWrapper& set (const juce::String& newValue) { setEntry (newValue); return *this; }
};

//==============================================================================
/** Typed access to a parameter's choice list; W is the list-entry wrapper of kind T. */
template <typename T, typename W>
class AbstractChoicesWrapper
{
public:
    explicit AbstractChoicesWrapper (ParameterValueList* choiceList) : list (choiceList) {}
    virtual ~AbstractChoicesWrapper() = default;

    /** The entry at the index; does not grow the list. */
    virtual W getAt (int index) { return W (list.get(), index); }

    /** Appends a choice (limited like the parameter's other values). */
    virtual void add (T newChoice)
    {
        if (list != nullptr)
            detail::Kind<T>::add (*list, newChoice);
    }

    /** The entry at the index, first growing the list with copies of the parameter's default until
        the index exists. A list that does not grow (a read-only view) is left as it is. */
    W operator[] (int index)
    {
        while (list != nullptr && index >= list->size())
        {
            const auto sizeBefore = list->size();

            if (list->addDefaultValue() == nullptr || list->size() <= sizeBefore)
                break;
        }

        return getAt (index);
    }

protected:
    ValueListPtr list;
};

class IntChoicesWrapper : public AbstractChoicesWrapper<int, IntListValueWrapper>
{
public:
    using AbstractChoicesWrapper::AbstractChoicesWrapper;
};

class FloatChoicesWrapper : public AbstractChoicesWrapper<double, FloatListValueWrapper>
{
public:
    using AbstractChoicesWrapper::AbstractChoicesWrapper;
};

class StringChoicesWrapper : public AbstractChoicesWrapper<juce::String, StringListValueWrapper>
{
public:
    using AbstractChoicesWrapper::AbstractChoicesWrapper;
};

//==============================================================================
/**
    Typed access to an existing parameter (null allowed: then it holds nothing). Assigning a T sets
    the current value; reading the handle as a T gets it. A copy refers to the same parameter;
    assigning one handle to another is not possible (it would read like setting a value).
*/
template <typename T, typename W>
class AbstractParameterHandle
{
public:
    explicit AbstractParameterHandle (Parameter* p) : parameter (p) {}
    AbstractParameterHandle (const AbstractParameterHandle&) = default;
    AbstractParameterHandle& operator= (const AbstractParameterHandle&) = delete;
    virtual ~AbstractParameterHandle() = default;

    /** The current value read as T. */
    virtual T get() { return detail::read<T> (currentValue()); }

    /** The value-list entry at the index. */
    virtual W getValueListEntry (int index)
    {
        return W (parameter != nullptr ? parameter->getValueList() : nullptr, index);
    }

    /** Sets the current value; the setter's status (0, 1 out of range, -1 unsupported). */
    virtual int set (T newValue)
    {
        auto* current = currentValue();
        return current != nullptr ? detail::Kind<T>::set (*current, newValue) : kvoxControllableAPI::statusNotSupported;
    }

    operator T() { return get(); }

    AbstractParameterHandle& operator= (const T& newValue)
    {
        set (newValue);
        return *this;
    }

    Parameter* getParameter() const noexcept { return parameter.get(); }

protected:
    ParameterValue* currentValue() const { return parameter != nullptr ? parameter->getValue() : nullptr; }

    kvoxControllableAPI::ParameterPtr parameter;
};

class BoolParameterHandle : public AbstractParameterHandle<bool, BoolListValueWrapper>
{
public:
    using AbstractParameterHandle::AbstractParameterHandle;
    using AbstractParameterHandle::operator=;
};

class IntParameterHandle : public AbstractParameterHandle<int, IntListValueWrapper>
{
public:
    using AbstractParameterHandle::AbstractParameterHandle;
    using AbstractParameterHandle::operator=;
};

class FloatParameterHandle : public AbstractParameterHandle<double, FloatListValueWrapper>
{
public:
    using AbstractParameterHandle::AbstractParameterHandle;
    using AbstractParameterHandle::operator=;
};

class StringParameterHandle : public AbstractParameterHandle<juce::String, StringListValueWrapper>
{
public:
    using AbstractParameterHandle::AbstractParameterHandle;
    using AbstractParameterHandle::operator=;
};

//==============================================================================
/** The description or the help text of a parameter being defined: assigning a UTF-8 text passes it
    to the parameter, which holds it. */
class ParameterTextAttribute
{
public:
    ParameterTextAttribute (ParameterDef* parameter, bool isHelpText);
    ParameterTextAttribute (const ParameterTextAttribute&) = delete;
    ParameterTextAttribute& operator= (const ParameterTextAttribute&) = delete;

    ParameterTextAttribute& operator= (const char* utf8Text);

private:
    const kvoxControllableAPI::ParameterDefPtr def;
    const bool isHelpText;
};

/** The part every definition handle shares: the parameter being defined and its two texts. */
class AbstractParamDefHandle
{
public:
    explicit AbstractParamDefHandle (ParameterDef* definedParameter);

    /** The parameter being defined (the references are held by the texts and the handle part). */
    ParameterDef* const def;
    ParameterTextAttribute description;
    ParameterTextAttribute helpText;
};

/** The definition handle of kind T: the parameter handle part and the wrappers of default, current
    value, maximum and minimum. */
template <typename T, typename Handle, typename Wrapper>
class TypedParamDefHandle : public AbstractParamDefHandle, public Handle
{
public:
    /** Setting the default also sets the current value. */
    Wrapper defaultValue;
    Wrapper value;
    Wrapper maximum;
    Wrapper minimum;

protected:
    explicit TypedParamDefHandle (ParameterDef* definedParameter);
};

/**
    The stored-datum part of the bool, int and double definition handles: storedValue is the address
    of the datum that holds the parameter's current value, which the audio thread loads and stores
    directly (no modifier, limits, choice matching or notification; a writer informs the parameter
    itself). It is null for parameters of a type with indirect access, and when the current value is
    backed by a provider.

    When the handle's own value wrapper puts another object in the current value's place
    (forwardTo, setProvider, replaceWrapped), storedValue follows it: to the datum at the end of a
    forwarding chain, else null. The handle also keeps the object holding the datum alive, so
    storedValue never points into a released object, not even after the current value was replaced
    behind the handle's back (it then still addresses the replaced object's datum).
*/
template <typename T>
class StoredValueAccess : private ValueReplacementListener
{
public:
    T* storedValue = nullptr;

protected:
    StoredValueAccess() = default;
    ~StoredValueAccess() override = default;

    /** Takes the datum of the wrapped current value and follows the wrapper's replacements. */
    void trackStoredValue (ParameterDef* parameter, AbstractValueWrapper<T>& current);

private:
    void wrappedValueReplaced (ParameterValue* newValue) override;

    ParameterDef* definition = nullptr; // the handle holds the references
    ValuePtr holder;
    bool directAccess = false;
};

//==============================================================================
/** Defines a bool parameter; its choices false and true come from its type. */
class BoolParamDefHandle : public TypedParamDefHandle<bool, BoolParameterHandle, BoolValueWrapper>,
                           public StoredValueAccess<bool>
{
public:
    explicit BoolParamDefHandle (ParameterDef* definedParameter);

    BoolParamDefHandle& operator= (bool newValue)
    {
        set (newValue);
        return *this;
    }
};

/** Defines an int or double parameter (T), with its choices. */
template <typename T, typename Handle, typename Wrapper, typename Choices>
class NumericParamDefHandle : public TypedParamDefHandle<T, Handle, Wrapper>, public StoredValueAccess<T>
{
public:
    explicit NumericParamDefHandle (ParameterDef* definedParameter);

    /** Creates a new parameter of the direct type of kind T; until it is added somewhere, the
        handle's references are its only ones. */
    explicit NumericParamDefHandle (const juce::String& name);

    NumericParamDefHandle& operator= (T newValue)
    {
        this->set (newValue);
        return *this;
    }

    Choices choices;
};

/** Defines an int parameter. */
class IntParamDefHandle : public NumericParamDefHandle<int, IntParameterHandle, IntValueWrapper, IntChoicesWrapper>
{
public:
    using NumericParamDefHandle::NumericParamDefHandle;
    using NumericParamDefHandle::operator=;
};

/** Defines a double parameter. */
class FloatParamDefHandle
    : public NumericParamDefHandle<double, FloatParameterHandle, FloatValueWrapper, FloatChoicesWrapper>
{
public:
    using NumericParamDefHandle::NumericParamDefHandle;
    using NumericParamDefHandle::operator=;
};

/** Defines a text parameter. */
class StringParamDefHandle
    : public TypedParamDefHandle<juce::String, StringParameterHandle, StringValueWrapper>
{
public:
    explicit StringParamDefHandle (ParameterDef* definedParameter);

    StringParamDefHandle& operator= (const juce::String& newValue)
    {
        set (newValue);
        return *this;
    }

    StringChoicesWrapper choices;
};
} // namespace kvoxControllableHandle
