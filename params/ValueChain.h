#pragma once

#include "params/ForwardingValues.h"

namespace kvoxControllableLib
{
/** The value classes of one stored kind (bool, int or double), for code that follows forwarding
    values down to the datum that holds a value. */
template <typename T>
struct ValueClassesOf;

template <>
struct ValueClassesOf<bool>
{
    using Plain = BoolParameterValue;
    using Forwarding = ForwardingBoolParameterValue;
    using Dynamic = DynamicBoolParameterValue;
};

template <>
struct ValueClassesOf<int>
{
    using Plain = IntParameterValue;
    using Forwarding = ForwardingIntParameterValue;
    using Dynamic = DynamicIntParameterValue;
};

template <>
struct ValueClassesOf<double>
{
    using Plain = FloatParameterValue;
    using Forwarding = ForwardingFloatParameterValue;
    using Dynamic = DynamicFloatParameterValue;
};

/**
    Follows start through the forwarding values of kind T to the plain value whose stored datum
    holds it. Calls visit (value) for every forwarding value passed and for the plain value at the
    end, from start onwards. Returns that plain value, or null when the chain ends in a value that
    has no datum of kind T (a value of another kind, a provider-backed value, which is not
    visited) or in nothing.

    Forwarding sources never change, so the chain has no cycle. Uses run-time type checks: not for
    the audio thread.
*/
template <typename T, typename Visit>
typename ValueClassesOf<T>::Plain* followToStoredValue (ParameterValue* start, Visit&& visit)
{
    using Classes = ValueClassesOf<T>;

    auto* value = start;

    while (auto* forwarding = dynamic_cast<typename Classes::Forwarding*> (value))
    {
        visit (static_cast<AbstractParameterValue&> (*forwarding));
        value = forwarding->getSource();
    }

    // A provider-backed value derives from the plain class but keeps its datum elsewhere.
    if (dynamic_cast<typename Classes::Dynamic*> (value) != nullptr)
        return nullptr;

    auto* plain = dynamic_cast<typename Classes::Plain*> (value);

    if (plain != nullptr)
        visit (static_cast<AbstractParameterValue&> (*plain));

    return plain;
}
} // namespace kvoxControllableLib
