#include "params/ParameterHandles.h"

#include "params/ParameterTypes.h"
#include "params/ValueChain.h"

namespace kvoxControllableHandle
{
template <typename T>
void AbstractValueWrapper<T>::setWrapped (const T& newValue)
{
    if (wrapped == nullptr)
        return;

    detail::Kind<T>::set (*wrapped, newValue);

    // The current value takes the default after the default's own limits and modifier have run.
    if (isDefault)
        if (auto* owner = wrapped->getParameter())
            if (auto* current = owner->getValue())
                detail::Kind<T>::set (*current, newValue);
}

template <typename T>
void AbstractValueWrapper<T>::replaceWrappedBy (ParameterValue* replacement)
{
    // Holds the new object while the owner swaps it in and informs its listeners.
    ValuePtr newValue (replacement);

    if (wrapped != nullptr)
        wrapped->replaceWith (newValue.get());

    wrapped = newValue;

    if (replacementListener != nullptr)
        replacementListener->wrappedValueReplaced (wrapped.get());
}

template class AbstractValueWrapper<bool>;
template class AbstractValueWrapper<int>;
template class AbstractValueWrapper<double>;
template class AbstractValueWrapper<juce::String>;

namespace
{
    // Builds a forwarding value of class Forwarding over the source wrapper's value for the owner of
    // the target wrapper's value; null when either side wraps nothing.
    template <typename Forwarding, typename Wrapper>
    ParameterValue* makeForwardingValue (Wrapper& target, Wrapper& source)
    {
        auto* owner = target.getParameter();
        auto* sourceValue = source.getValue();

        if (owner == nullptr || sourceValue == nullptr)
            return nullptr;

        return new Forwarding (owner, sourceValue);
    }
} // namespace

BoolValueWrapper& BoolValueWrapper::set (bool newValue)
{
    setWrapped (newValue);
    return *this;
}

IntValueWrapper& IntValueWrapper::set (int newValue)
{
    setWrapped (newValue);
    return *this;
}

IntValueWrapper& IntValueWrapper::forwardTo (IntValueWrapper& source)
{
    if (auto* forwarding = makeForwardingValue<kvoxControllableLib::ForwardingIntParameterValue> (*this, source))
        replaceWrappedBy (forwarding);

    return *this;
}

IntValueWrapper& IntValueWrapper::replaceWrapped (ParameterValue* replacement)
{
    replaceWrappedBy (replacement);
    return *this;
}

FloatValueWrapper& FloatValueWrapper::set (double newValue)
{
    setWrapped (newValue);
    return *this;
}

FloatValueWrapper& FloatValueWrapper::forwardTo (FloatValueWrapper& source)
{
    if (auto* forwarding = makeForwardingValue<kvoxControllableLib::ForwardingFloatParameterValue> (*this, source))
        replaceWrappedBy (forwarding);

    return *this;
}

FloatValueWrapper& FloatValueWrapper::replaceWrapped (ParameterValue* replacement)
{
    replaceWrappedBy (replacement);
    return *this;
}

FloatValueWrapper& FloatValueWrapper::setProvider (kvoxControllableLib::DynamicValueProvider<double>* provider)
{
    auto* owner = getParameter();

    if (owner == nullptr)
        return *this;

    const bool ownsProvider = dynamic_cast<juce::ReferenceCountedObject*> (provider) == nullptr && provider != nullptr;
    replaceWrappedBy (new kvoxControllableLib::DynamicFloatParameterValue (owner, provider, ownsProvider));
    return *this;
}

StringValueWrapper& StringValueWrapper::set (const juce::String& newValue)
{
    setWrapped (newValue);
    return *this;
}

//==============================================================================
ParameterTextAttribute::ParameterTextAttribute (ParameterDef* parameter, bool helpText)
    : def (parameter), isHelpText (helpText)
{
}

ParameterTextAttribute& ParameterTextAttribute::operator= (const char* utf8Text)
{
    if (def == nullptr)
        return *this;

    auto text = utf8Text != nullptr ? juce::String::fromUTF8 (utf8Text) : juce::String();

    if (isHelpText)
        def->setHelpText (text);
    else
        def->setDescription (text);

    return *this;
}

AbstractParamDefHandle::AbstractParamDefHandle (ParameterDef* definedParameter)
    : def (definedParameter), description (definedParameter, false), helpText (definedParameter, true)
{
    jassert (definedParameter != nullptr);
}

template <typename T, typename Handle, typename Wrapper>
TypedParamDefHandle<T, Handle, Wrapper>::TypedParamDefHandle (ParameterDef* definedParameter)
    : AbstractParamDefHandle (definedParameter),
      Handle (definedParameter),
      defaultValue (definedParameter != nullptr ? definedParameter->getDefaultValue() : nullptr, true),
      value (definedParameter != nullptr ? definedParameter->getValue() : nullptr, false),
      maximum (definedParameter != nullptr ? definedParameter->getMaximum() : nullptr, false),
      minimum (definedParameter != nullptr ? definedParameter->getMinimum() : nullptr, false)
{
}

template class TypedParamDefHandle<bool, BoolParameterHandle, BoolValueWrapper>;
template class TypedParamDefHandle<int, IntParameterHandle, IntValueWrapper>;
template class TypedParamDefHandle<double, FloatParameterHandle, FloatValueWrapper>;
template class TypedParamDefHandle<juce::String, StringParameterHandle, StringValueWrapper>;

//==============================================================================
template <typename T>
void StoredValueAccess<T>::trackStoredValue (ParameterDef* definedParameter, AbstractValueWrapper<T>& current)
{
    auto* type = definedParameter != nullptr ? definedParameter->getType() : nullptr;
    definition = definedParameter;
    directAccess = definedParameter != nullptr && (type == nullptr || ! type->usesIndirectAccess());

    wrappedValueReplaced (current.getValue());
    current.setReplacementListener (this);
}

template <typename T>
void StoredValueAccess<T>::wrappedValueReplaced (ParameterValue*)
{
    // The definedParameter's own current value counts, whatever the wrapper held. A forwarding value's own
    // datum is only a cache of its source: the datum that holds the value is the one at the end of
    // its chain. A provider-backed value has none.
    auto* current = definition != nullptr ? definition->getValue() : nullptr;
    auto* holderValue = directAccess ? kvoxControllableLib::followToStoredValue<T> (current, [] (auto&) {}) : nullptr;

    holder = holderValue;
    storedValue = holderValue != nullptr ? holderValue->getStoredPointer() : nullptr;
}

template class StoredValueAccess<bool>;
template class StoredValueAccess<int>;
template class StoredValueAccess<double>;

//==============================================================================
BoolParamDefHandle::BoolParamDefHandle (ParameterDef* definedParameter) : TypedParamDefHandle (definedParameter)
{
    trackStoredValue (definedParameter, value);
}

IntParamDefHandle::IntParamDefHandle (ParameterDef* definedParameter)
    : TypedParamDefHandle (definedParameter), choices (definedParameter != nullptr ? definedParameter->getChoices() : nullptr)
{
    trackStoredValue (definedParameter, value);
}

IntParamDefHandle::IntParamDefHandle (const juce::String& name)
    : IntParamDefHandle (kvoxControllableLib::sharedIntType->createParameter (name))
{
}

FloatParamDefHandle::FloatParamDefHandle (ParameterDef* definedParameter)
    : TypedParamDefHandle (definedParameter), choices (definedParameter != nullptr ? definedParameter->getChoices() : nullptr)
{
    trackStoredValue (definedParameter, value);
}

FloatParamDefHandle::FloatParamDefHandle (const juce::String& name)
    : FloatParamDefHandle (kvoxControllableLib::sharedFloatType->createParameter (name))
{
}

StringParamDefHandle::StringParamDefHandle (ParameterDef* definedParameter)
    : TypedParamDefHandle (definedParameter), choices (definedParameter != nullptr ? definedParameter->getChoices() : nullptr)
{
}
} // namespace kvoxControllableHandle
