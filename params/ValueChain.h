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
};

template <>
struct ValueClassesOf<int>
{
    using Plain = IntParameterValue;
    using Forwarding = ForwardingIntParameterValue;
};

template <>
struct ValueClassesOf<double>
{
    using Plain = FloatParameterValue;
    using Forwarding = ForwardingFloatParameterValue;
};

/**
    Follows start through the forwarding values of kind T to the plain value whose stored datum
    holds it. Calls visit (value) for every value passed, the plain value at the end included, from
    start onwards. Returns that plain value, or null when the chain ends in a value that has no
    datum of kind T (a value of another kind, a provider-backed value) or in nothing; a start of
    another kind is not visited.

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

    auto* plain = dynamic_cast<typename Classes::Plain*> (value);

    if (plain != nullptr)
        visit (static_cast<AbstractParameterValue&> (*plain));

    return plain;
}
} // namespace kvoxControllableLib
