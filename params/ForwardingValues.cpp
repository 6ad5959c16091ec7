/*
 * Makes one parameter's value show and edit a value of another parameter. The local datum is a
 * cache: a read refreshes it from the source and then uses the plain value's getter, while a write
 * is constrained by the owner, passed to the source's setter and read back. Source changes arrive
 * through parameterChanged, which refreshes and then informs the owner's listeners. For value
 * lists a separate listener re-matches choices and re-informs the parameter showing the list.
 */
#include "params/ForwardingValues.h"

namespace kvoxControllableLib
{
template <typename T>
void AbstractForwardingParameterValue<T>::parameterChanged (ParameterPtr p)
{
    if (p.get() != source->getParameter())
        return;

    const bool changed = refreshFromSource();

    // A modifier that does not apply to bounds makes the owner inform even when the cached datum
    // is unchanged. A null source reports no change, so here it is passed on only by that second
    // test.
    if (changed || modifierIgnoresBounds())
        getOwner()->informListeners (0, false);
}

template <typename T>
bool AbstractForwardingParameterValue<T>::refreshFromSource()
{
    // A read made while this value is storing a refresh (its choice matching, or a synchronous
    // listener told of the change) takes the cache as it stands. Refreshing again there would
    // notify again, and a null or NaN source, which counts as a change every time, would never
    // let the refresh return.
    if (refreshing.exchange (true))
        return false;

    // Clears the flag on every way out, exceptions included. It is set up after the early return
    // above, so a nested or concurrent read that found the flag set cannot clear it for the
    // refresh still running.
    struct Reset
    {
        std::atomic<bool>& flag;
        ~Reset() { flag.store (false); }
    } reset { refreshing };

    if (source->isNull())
    {
        setCachedNull();
        return false;
    }

    const T v = readSource();

    // With 0.5 in the cache, a source at 0.5 ends here without a store; a source at 0.7 is stored
    // and reported as a change.
    if (! GenericParameterValue<T>::differs (v, getCached()))
        return false;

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

    // A reference to its own parameter would form a cycle, the parameter holding the value and the
    // value the parameter, so neither would be released. The registration below is made in both
    // cases.
    if (listened != nullptr && listened != ownerParameter)
        sourceOwner = listened;

    if (listened != nullptr)
        listened->addListener (this, false);
}

template <typename T, typename Plain>
ForwardingParameterValueBase<T, Plain>::~ForwardingParameterValueBase()
{
    // The body runs before sourceOwner is released, so the parameter's listener list still exists
    // here.
    if (auto* listened = this->source->getParameter())
        listened->removeListener (this, false);
}

template <typename T, typename Plain>
T ForwardingParameterValueBase<T, Plain>::getTyped()
{
    this->refreshFromSource();
    // The qualified call reads the cache through the plain getter; an unqualified one would
    // recurse into this override.
    return Plain::getTyped();
}

template <typename T, typename Plain>
int ForwardingParameterValueBase<T, Plain>::setTyped (const T& newValue)
{
    T constrained = newValue;

    // A nonzero status ends the write before the source or the cache is touched.
    if (const auto status = this->constrain (newValue, constrained); status != 0)
        return status;

    const auto status = this->writeSource (constrained);
    // Reads back even after a refused write, because the source may apply limits of its own: if
    // 1.5 is passed on and the source keeps 1.0, the cache gets 1.0.
    this->refreshFromSource();
    return status;
}

template class AbstractForwardingParameterValue<bool>;
template class AbstractForwardingParameterValue<int>;
template class AbstractForwardingParameterValue<double>;
template class AbstractForwardingParameterValue<juce::String>;
template class ForwardingParameterValueBase<bool, BoolParameterValue>;
template class ForwardingParameterValueBase<int, IntParameterValue>;
template class ForwardingParameterValueBase<double, FloatParameterValue>;
template class ForwardingParameterValueBase<juce::String, StringParameterValue>;

//==============================================================================
ForwardingChangeListener::ForwardingChangeListener (Parameter* sourceParameter, Parameter* forwardingParameter,
                                                    bool shouldRefreshChoices)
    : source (sourceParameter), forwarding (forwardingParameter), refreshChoices (shouldRefreshChoices)
{
    if (source != nullptr)
        source->addListener (this, false);
}

ForwardingChangeListener::~ForwardingChangeListener()
{
    if (source != nullptr)
        source->removeListener (this, false);
}

void ForwardingChangeListener::parameterChanged (ParameterPtr)
{
    // Choices are matched before informing, so listeners that look up an index find it already
    // updated.
    if (refreshChoices)
    {
        if (auto* current = forwarding->getValue())
            current->updateChoiceIndex();

        if (auto* list = forwarding->getValueList())
            for (auto* entry : list->getValues())
                entry->updateChoiceIndex();
    }

    // Informs on each call without comparing anything. forwarding is a bare pointer, so that
    // parameter must outlive this listener.
    forwarding->informListeners (0, false);
}

//==============================================================================
ForwardingValueList::ForwardingValueList (Parameter* ownerParameter, ParameterValueList* source)
    : owner (ownerParameter),
      sourceList (source),
      listener (std::make_unique<ForwardingChangeListener> (source->getParameter(), ownerParameter, true))
{
}

ForwardingValueList::~ForwardingValueList() = default;

int ForwardingValueList::notifyChanged (ParameterValueList* replacement)
{
    // The owner may release this list in there: touch nothing afterwards.
    owner->replaceValueList (this, replacement);
    return 0;
}
} // namespace kvoxControllableLib

