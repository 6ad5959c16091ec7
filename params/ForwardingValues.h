#pragma once

#include "params/ParameterValues.h"

#include <atomic>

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

    /** Reads the source into the cache; true when the cache changed. A refresh that happens inside
        the change notification of another refresh of this value (a synchronous listener reading
        it) updates the cache without notifying again. */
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

    /** Stores a refreshed datum without reporting the change (nested refreshes only). */
    virtual void setCachedQuietly (const T& newValue, bool isNull) = 0;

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

protected:
    void setCachedQuietly (const T& newValue, bool isNull) override;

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
} // namespace kvoxControllableLib
