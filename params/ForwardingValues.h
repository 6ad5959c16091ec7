#pragma once

#include "params/ParameterValues.h"

#include <atomic>
#include <memory>

namespace kvoxControllableLib
{
using kvoxControllableAPI::ParameterChangeListener;
using kvoxControllableAPI::ParameterPtr;

/**
    The forwarding side of a value that reads and writes through a value of another parameter, its
    source, and follows the source's changes. The source never changes after construction.

    The value's own datum is a cache of what the source shows. Reads refresh it at once on the
    reading thread; the source's changes reach the owner's listeners on the message thread (the
    value is a message-thread listener of the source's owner). No lock of its own.
*/
template <typename T>
class AbstractForwardingParameterValue : public ParameterChangeListener
{
public:
    /** Refreshes the cache when p is the source's owner, informing the owner when it changed. */
    void parameterChanged (ParameterPtr p) override;

    /** Reads the source into the cache; true when the cache changed. A read made while this value
        is storing a refresh (its choice matching, or a synchronous listener told of the change)
        takes the cache as it stands instead of refreshing again. */
    virtual bool refreshFromSource();

    virtual T getCached() = 0;
    virtual void setCached (const T& newValue) = 0;
    virtual void setCachedNull() = 0;
    virtual Parameter* getOwner() = 0;

    /** The source's value of kind T, through the source's own modifier and converter. */
    virtual T readSource();

    /** The source's setter of kind T; its status. */
    virtual int writeSource (const T& newValue);

    /** True when the owner has a modifier that does not apply to bounds. */
    virtual bool modifierIgnoresBounds();

    ParameterValue* getSource() const noexcept { return source.get(); }

protected:
    explicit AbstractForwardingParameterValue (ParameterValue* sourceValue) : source (sourceValue) {}

    const ValuePtr source;

private:
    std::atomic<bool> refreshing { false };
};

//==============================================================================
/** The plain value of kind T (Plain) made to forward: the shared part of the four classes. */
template <typename T, typename Plain>
class ForwardingParameterValueBase : public Plain, public AbstractForwardingParameterValue<T>
{
public:
    /** Registers with the source's owner as a message-thread listener. */
    ForwardingParameterValueBase (Parameter* owner, ParameterValue* source);
    ~ForwardingParameterValueBase() override;

    bool isNull() override { return this->source->isNull(); }

    /** Refreshes from the source, then the cache through the owner's modifier. */
    T getTyped() override;

    /** Bounds and modifier of the owner, then the source's setter; the source's status. */
    int setTyped (const T& newValue) override;

    T getCached() override { return this->getStored(); }
    void setCached (const T& newValue) override { this->setStored (newValue); }
    void setCachedNull() override { this->setNull(); }
    Parameter* getOwner() override { return this->getParameter(); }

private:
    // Keeps the source's owner (and with it the listener registration's list) alive, unless the
    // source belongs to this value's own parameter.
    ParameterPtr sourceOwner;
};

/** A bool value forwarding to a source value. */
class ForwardingBoolParameterValue : public ForwardingParameterValueBase<bool, BoolParameterValue>
{
public:
    using ForwardingParameterValueBase::ForwardingParameterValueBase;
};

/** An int value forwarding to a source value. */
class ForwardingIntParameterValue : public ForwardingParameterValueBase<int, IntParameterValue>
{
public:
    using ForwardingParameterValueBase::ForwardingParameterValueBase;
};

/** A text value forwarding to a source value. */
class ForwardingStringParameterValue
    : public ForwardingParameterValueBase<juce::String, StringParameterValue>
{
public:
    using ForwardingParameterValueBase::ForwardingParameterValueBase;
};

/** A double value forwarding to a source value. */
class ForwardingFloatParameterValue : public ForwardingParameterValueBase<double, FloatParameterValue>
{
public:
    using ForwardingParameterValueBase::ForwardingParameterValueBase;
};

//==============================================================================
/**
    Re-informs a parameter (forwarding) whenever another parameter (source) changes, optionally
    matching the forwarding parameter's current value and value-list entries against its choices
    first. A message-thread listener of the source, which it keeps alive.
*/
class ForwardingChangeListener : public ParameterChangeListener
{
public:
    ForwardingChangeListener (Parameter* source, Parameter* forwarding, bool refreshChoices);
    ~ForwardingChangeListener() override;

    void parameterChanged (ParameterPtr changed) override;

    Parameter* getSource() const noexcept { return source.get(); }
    Parameter* getForwarding() const noexcept { return forwarding; }

protected:
    const ParameterPtr source;
    Parameter* const forwarding;
    const bool refreshChoices;

private:
    JUCE_DECLARE_NON_COPYABLE (ForwardingChangeListener)
};

//==============================================================================
/**
    A read-only view of another parameter's choice list, installed in a parameter's place with
    notifyChanged. Its entries are the source list's own value objects; every writing operation
    answers -1 (or null) and changes nothing. The source list must outlive the view.
*/
class ForwardingValueList : public ParameterValueList
{
public:
    ForwardingValueList (Parameter* owner, ParameterValueList* sourceList);
    ~ForwardingValueList() override;

    Parameter* getParameter() override { return owner; }
    int getRole() override { return role; }
    int size() override { return sourceList->size(); }
    ValuePtr getValue (int index) override { return sourceList->getValue (index); }
    int setValue (int, ParameterValue*) override { return kvoxControllableAPI::statusNotSupported; }
    ParameterValue* addValue (ParameterValue*) override { return nullptr; }
    ParameterValue* addDefaultValue() override { return nullptr; }
    int addFloat (double) override { return kvoxControllableAPI::statusNotSupported; }
    int addString (juce::String) override { return kvoxControllableAPI::statusNotSupported; }
    int addInt (int) override { return kvoxControllableAPI::statusNotSupported; }
    int addBool (bool) override { return kvoxControllableAPI::statusNotSupported; }
    int removeValue (ParameterValue*) override { return kvoxControllableAPI::statusNotSupported; }
    int removeIndex (int) override { return kvoxControllableAPI::statusNotSupported; }
    void clear() override {}
    const kvoxControllableAPI::ValueArray& getValues() override { return sourceList->getValues(); }
    int notifyChanged (ParameterValueList* replacement) override;

    /** Refused like every other write: the view does not change the list it shows. */
    int assign (ParameterValueList*) override { return kvoxControllableAPI::statusNotSupported; }

    ParameterValueList* getSourceList() const noexcept { return sourceList; }

private:
    Parameter* const owner;
    const int role = kvoxControllableAPI::choiceRole;
    ParameterValueList* const sourceList;
    std::unique_ptr<ForwardingChangeListener> listener;
};

//==============================================================================
/**
    Supplies and takes the datum of a dynamic value on every access, on whichever thread reads or
    writes it, so it must be safe for all of them. T is bool, int, double, juce::String or a
    controllable pointer.
*/
template <typename T>
class DynamicValueProvider
{
public:
    virtual ~DynamicValueProvider() = default;

    /** Writes the current datum; 0 on success. The asking value may be null. */
    virtual int getValue (ParameterValue* asking, T& value) = 0;

    /** Takes a written datum; answers -1 (not supported) unless overridden. */
    virtual int setValue (ParameterValue* asking, T value)
    {
        juce::ignoreUnused (asking, value);
        return kvoxControllableAPI::statusNotSupported;
    }
};

/** The provider part of a dynamic value; deletes the provider with the value when it owns it. */
template <typename T>
class AbstractDynamicParameterValue
{
public:
    virtual ~AbstractDynamicParameterValue()
    {
        if (ownsProvider)
            delete provider;
    }

    DynamicValueProvider<T>* getProvider() const noexcept { return provider; }

protected:
    AbstractDynamicParameterValue (DynamicValueProvider<T>* valueProvider, bool owns)
        : provider (valueProvider), ownsProvider (owns)
    {
    }

    DynamicValueProvider<T>* const provider;
    const bool ownsProvider;

private:
    JUCE_DECLARE_NON_COPYABLE (AbstractDynamicParameterValue)
};

/**
    A value whose datum is asked from a provider on every read and handed to it on every write
    (after the owner's bounds and modifier). It never informs listeners itself: the provider makes
    the owner inform. Null exactly when it has no provider. No role.
*/
template <typename T, typename Plain>
class DynamicParameterValueBase : public AbstractDynamicParameterValue<T>, public Plain
{
public:
    DynamicParameterValueBase (Parameter* ownerParameter, DynamicValueProvider<T>* valueProvider, bool owns)
        : AbstractDynamicParameterValue<T> (valueProvider, owns), Plain (ownerParameter, kvoxControllableAPI::noRole)
    {
    }

    bool isNull() override { return this->provider == nullptr; }

    T getStored() override
    {
        T datum {};

        if (this->provider != nullptr)
            this->provider->getValue (this, datum);

        return datum;
    }

    /** Hands the datum to the provider; a refusal is ignored and nobody is informed. */
    void setStored (const T& newValue) override
    {
        if (this->provider != nullptr)
            this->provider->setValue (this, newValue);
    }
};

/** A bool value backed by a provider. */
class DynamicBoolParameterValue : public DynamicParameterValueBase<bool, BoolParameterValue>
{
public:
    using DynamicParameterValueBase::DynamicParameterValueBase;
};

/** An int value backed by a provider. */
class DynamicIntParameterValue : public DynamicParameterValueBase<int, IntParameterValue>
{
public:
    using DynamicParameterValueBase::DynamicParameterValueBase;
};

/** A text value backed by a provider. */
class DynamicStringParameterValue : public DynamicParameterValueBase<juce::String, StringParameterValue>
{
public:
    using DynamicParameterValueBase::DynamicParameterValueBase;
};

/** A double value backed by a provider. */
class DynamicFloatParameterValue : public DynamicParameterValueBase<double, FloatParameterValue>
{
public:
    using DynamicParameterValueBase::DynamicParameterValueBase;
};
} // namespace kvoxControllableLib
