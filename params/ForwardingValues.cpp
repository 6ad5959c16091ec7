#include "params/ForwardingValues.h"

namespace kvoxControllableLib
{
template <typename T>
void AbstractForwardingParameterValue<T>::parameterChanged (ParameterPtr p)
{
    if (p.get() != source->getParameter())
        return;

    const bool changed = refreshFromSource();

    if (changed || modifierIgnoresBounds())
        getOwner()->informListeners (0, false);
}

template <typename T>
bool AbstractForwardingParameterValue<T>::refreshFromSource()
{
    const bool nested = refreshing.exchange (true);

    // Without this guard a synchronous listener that reads the value while it is being told of a
    // refresh would refresh again, notify again and never return (a null or NaN source changes
    // on every refresh).
    struct Reset
    {
        std::atomic<bool>& flag;
        bool restore;
        ~Reset() { flag.store (restore); }
    } reset { refreshing, nested };

    if (source->isNull())
    {
        if (nested)
            setCachedQuietly (getCached(), true);
        else
            setCachedNull();

        return false;
    }

    const T v = readSource();

    if (! GenericParameterValue<T>::differs (v, getCached()))
        return false;

    if (nested)
        setCachedQuietly (v, false);
    else
        setCached (v);

    return true;
}

template <typename T>
T AbstractForwardingParameterValue<T>::readSource()
{
    if constexpr (std::is_same_v<T, bool>)
        return source->getBool();
    else if constexpr (std::is_same_v<T, int>)
        return source->getInt();
    else if constexpr (std::is_same_v<T, double>)
        return source->getFloat();
    else
        return source->getString();
}

template <typename T>
int AbstractForwardingParameterValue<T>::writeSource (const T& newValue)
{
    if constexpr (std::is_same_v<T, bool>)
        return source->setBool (newValue);
    else if constexpr (std::is_same_v<T, int>)
        return source->setInt (newValue);
    else if constexpr (std::is_same_v<T, double>)
        return source->setFloat (newValue);
    else
        return source->setString (newValue);
}

template <typename T>
bool AbstractForwardingParameterValue<T>::modifierIgnoresBounds()
{
    auto* owner = getOwner();
    auto* modifier = owner != nullptr ? owner->getValueModifier() : nullptr;
    return modifier != nullptr && ! modifier->appliesToBounds();
}

//==============================================================================
template <typename T, typename Plain>
ForwardingParameterValueBase<T, Plain>::ForwardingParameterValueBase (Parameter* ownerParameter,
                                                                      ParameterValue* sourceValue)
    : Plain (ownerParameter, sourceValue->getRole()),
      AbstractForwardingParameterValue<T> (sourceValue)
{
    this->value = T(); // the cache starts empty (false, 0, 0.0, "") and null

    auto* listened = sourceValue->getParameter();

    if (listened != nullptr && listened != ownerParameter)
        sourceOwner = listened;

    if (listened != nullptr)
        listened->addListener (this, false);
}

template <typename T, typename Plain>
ForwardingParameterValueBase<T, Plain>::~ForwardingParameterValueBase()
{
    if (auto* listened = this->source->getParameter())
        listened->removeListener (this, false);
}

template <typename T, typename Plain>
T ForwardingParameterValueBase<T, Plain>::getTyped()
{
    this->refreshFromSource();
    return Plain::getTyped();
}

template <typename T, typename Plain>
int ForwardingParameterValueBase<T, Plain>::setTyped (const T& newValue)
{
    T constrained = newValue;

    if (const auto status = this->constrain (newValue, constrained); status != 0)
        return status;

    const auto status = this->writeSource (constrained);
    this->refreshFromSource();
    return status;
}

template <typename T, typename Plain>
void ForwardingParameterValueBase<T, Plain>::setCachedQuietly (const T& newValue, bool isNull)
{
    this->value = newValue;
    this->nullFlag = isNull;

    if (! isNull)
        this->updateChoiceIndex();
}

template class AbstractForwardingParameterValue<bool>;
template class AbstractForwardingParameterValue<int>;
template class AbstractForwardingParameterValue<double>;
template class AbstractForwardingParameterValue<juce::String>;
template class ForwardingParameterValueBase<bool, BoolParameterValue>;
template class ForwardingParameterValueBase<int, IntParameterValue>;
template class ForwardingParameterValueBase<double, FloatParameterValue>;
template class ForwardingParameterValueBase<juce::String, StringParameterValue>;
} // namespace kvoxControllableLib
