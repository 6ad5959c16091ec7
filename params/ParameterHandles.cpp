/*
 * Implements the typed wrappers and handles through which an owner defines and sets parameters.
 * Setting a wrapper writes to the value object it holds and, for a default, also to the current
 * value. Binding to another parameter or to a provider swaps in a new value object through
 * replaceWrappedBy, which then tells the registered listener. In bool, int and double definition
 * handles that listener is the handle's own StoredValueAccess part, which looks up the stored
 * datum again so that direct access follows the swap.
 */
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

    // The old value asks for the swap while wrapped still holds a reference to it; the assignment
    // below may release it. With nothing wrapped, no owner is asked and the replacement is simply
    // held.
    if (wrapped != nullptr)
        wrapped->replaceWith (newValue.get());

    wrapped = newValue;

    // Told last, because StoredValueAccess reads the parameter's current value afresh and must
    // find the replacement there.
    if (replacementListener != nullptr)
        replacementListener->wrappedValueReplaced (wrapped.get());
}

template class AbstractValueWrapper<bool>;
template class AbstractValueWrapper<int>;
template class AbstractValueWrapper<double>;
template class AbstractValueWrapper<juce::String>;

template <typename T, typename Self>
Self& RebindableValueWrapper<T, Self>::forwardTo (Self& source)
{
    auto* owner = this->getParameter();
    auto* sourceValue = source.getValue();

    // The new value is tied to the object the source wrapper holds at this moment; swapping the
    // source wrapper's value later does not redirect it.
    if (owner != nullptr && sourceValue != nullptr)
        this->replaceWrappedBy (new typename kvoxControllableLib::ValueClassesOf<T>::Forwarding (owner, sourceValue));

    return static_cast<Self&> (*this);
}

template class RebindableValueWrapper<int, IntValueWrapper>;
template class RebindableValueWrapper<double, FloatValueWrapper>;

FloatValueWrapper& FloatValueWrapper::setProvider (kvoxControllableLib::DynamicValueProvider<double>* provider)
{
    auto* owner = getParameter();

    if (owner == nullptr)
        return *this;

    // A plain provider gives true and is deleted with the value; a reference-counted one gives
    // false. The cast also yields null for a null provider, so the second test is what makes that
    // case false.
    const bool ownsProvider = dynamic_cast<juce::ReferenceCountedObject*> (provider) == nullptr && provider != nullptr;
    replaceWrappedBy (new kvoxControllableLib::DynamicFloatParameterValue (owner, provider, ownsProvider));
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

    // A null pointer stores an empty text, replacing what was there.
    auto text = utf8Text != nullptr ? juce::String::fromUTF8 (utf8Text) : juce::String();

    if (isHelpText)
        def->setHelpText (text);
    else
        def->setDescription (text);

    return *this;
}

// def is a bare pointer; the two texts take the references. As this is the first base built, a
// parameter created just for the handle is kept alive before the handle part and the wrappers use
// it.
AbstractParamDefHandle::AbstractParamDefHandle (ParameterDef* definedParameter)
    : def (definedParameter), description (definedParameter, false), helpText (definedParameter, true)
{
    jassert (definedParameter != nullptr);
}

// The true flag makes writes to defaultValue reach the current value as well; the other wrappers
// write to their own object alone. A null parameter gives four wrappers over nothing.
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
    // A parameter without a type counts as direct.
    directAccess = definedParameter != nullptr && (type == nullptr || ! type->usesIndirectAccess());

    // The first lookup is made by hand, since the wrapper reports only later replacements.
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
    // When the current value forwards to another parameter's plain value, the walk ends there:
    // storedValue points at that value's datum and holder keeps its object alive. Indirect access
    // or a provider leaves both null.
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

namespace
{
    // The unnamed pointer is not read; its type picks the overload, so a handle with T = double
    // creates its parameter from sharedFloatType.
    ParameterDef* createDirectParameter (const juce::String& name, int*) { return kvoxControllableLib::sharedIntType->createParameter (name); }
    ParameterDef* createDirectParameter (const juce::String& name, double*) { return kvoxControllableLib::sharedFloatType->createParameter (name); }
} // namespace

template <typename T, typename Handle, typename Wrapper, typename Choices>
NumericParamDefHandle<T, Handle, Wrapper, Choices>::NumericParamDefHandle (ParameterDef* definedParameter)
    : TypedParamDefHandle<T, Handle, Wrapper> (definedParameter),
      choices (definedParameter != nullptr ? definedParameter->getChoices() : nullptr)
{
    this->trackStoredValue (definedParameter, this->value);
}

template <typename T, typename Handle, typename Wrapper, typename Choices>
NumericParamDefHandle<T, Handle, Wrapper, Choices>::NumericParamDefHandle (const juce::String& name)
    : NumericParamDefHandle (createDirectParameter (name, (T*) nullptr))
{
}

template class NumericParamDefHandle<int, IntParameterHandle, IntValueWrapper, IntChoicesWrapper>;
template class NumericParamDefHandle<double, FloatParameterHandle, FloatValueWrapper, FloatChoicesWrapper>;

// Text has no directly accessed datum, so nothing is tracked here.
StringParamDefHandle::StringParamDefHandle (ParameterDef* definedParameter)
    : TypedParamDefHandle (definedParameter), choices (definedParameter != nullptr ? definedParameter->getChoices() : nullptr)
{
}
} // namespace kvoxControllableHandle
