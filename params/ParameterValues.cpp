#include "params/ParameterValues.h"

#include "params/ChangeStrategies.h"
#include "params/ValueModifiers.h"

#include <cmath>
#include <limits>

namespace kvoxControllableLib
{
namespace
{
    // Conversions between two different kinds, chosen by overload: convert (converter, from, to).
    int convert (ValueConverter& c, const int& in, bool& out) { return c.intToBool (in, out); }
    int convert (ValueConverter& c, const double& in, bool& out) { return c.doubleToBool (in, out); }
    int convert (ValueConverter& c, const juce::String& in, bool& out) { return c.stringToBool (in, out); }
    int convert (ValueConverter& c, const bool& in, int& out) { return c.boolToInt (in, out); }
    int convert (ValueConverter& c, const double& in, int& out) { return c.doubleToInt (in, out); }
    int convert (ValueConverter& c, const juce::String& in, int& out) { return c.stringToInt (in, out); }
    int convert (ValueConverter& c, const bool& in, double& out) { return c.boolToDouble (in, out); }
    int convert (ValueConverter& c, const int& in, double& out) { return c.intToDouble (in, out); }
    int convert (ValueConverter& c, const juce::String& in, double& out) { return c.stringToDouble (in, out); }
    int convert (ValueConverter& c, const bool& in, juce::String& out) { return c.boolToString (in, out); }
    int convert (ValueConverter& c, const int& in, juce::String& out) { return c.intToString (in, out); }
    int convert (ValueConverter& c, const double& in, juce::String& out) { return c.doubleToString (in, out); }

    template <typename T>
    T zeroOf()
    {
        if constexpr (std::is_same_v<T, juce::String>)
            return juce::String ("0");
        else
            return T (0);
    }

    bool isBound (ParameterValue* bound)
    {
        return bound != nullptr && ! bound->isNull();
    }

    // Clamps on the shown side: the bounds are read through their getters. A minimum above the
    // maximum yields the maximum; NaN passes.
    template <typename T, typename Getter>
    T limit (Parameter& owner, T v, Getter read)
    {
        if (auto* minimum = owner.getMinimum(); isBound (minimum) && read (*minimum) > v)
            v = read (*minimum);

        if (auto* maximum = owner.getMaximum(); isBound (maximum) && read (*maximum) < v)
            v = read (*maximum);

        return v;
    }

    // Applies the owner's modifier from the shown to the stored unit.
    template <typename T>
    int modifyInward (AbstractParameterValue& value, const T& in, T& out)
    {
        out = in;

        if (auto* modifier = value.getValueModifier())
            return toInternal (*modifier, &value, in, out);

        return 0;
    }

    bool isLimitRole (int role)
    {
        return role == kvoxControllableAPI::minimumRole || role == kvoxControllableAPI::maximumRole;
    }

    template <typename Matches>
    int findChoice (Parameter& owner, Matches matches)
    {
        auto* choices = owner.getChoices();

        if (choices == nullptr)
            return -1;

        const auto& entries = choices->getValues();

        for (int i = 0; i < entries.size(); ++i)
        {
            auto* entry = entries.getObjectPointerUnchecked (i);

            if (entry != nullptr && ! entry->isNull() && matches (*entry))
                return i;
        }

        return -1;
    }
} // namespace

//==============================================================================
AbstractParameterValue::AbstractParameterValue (Parameter* ownerParameter, int valueRole)
    : owner (ownerParameter), role (valueRole)
{
}

void AbstractParameterValue::reportChange()
{
    if (auto* strategy = owner->getChangeStrategy())
        strategy->valueChanged();
}

int AbstractParameterValue::setNull()
{
    nullFlag = true;
    reportChange();
    return 0;
}

int AbstractParameterValue::setFromValue (ParameterValue* source)
{
    if (auto* choices = owner->getChoices(); choices != nullptr && choices->size() > 0 && source != nullptr)
        choiceIndex = source->getChoiceIndex();

    if (source == nullptr || source->isNull())
        return setNull();

    auto* type = owner->getType();

    if (type == nullptr)
        return 1;

    if (type->isFloat())
        return setFloat (source->getFloat());

    if (type->isString())
        return setString (source->getString());

    if (type->isInt())
        return setInt (source->getInt());

    if (type->isBool())
        return setBool (source->getBool());

    return 1;
}

int AbstractParameterValue::replaceWith (ParameterValue* replacement)
{
    // The owner may release this object in there: touch nothing afterwards.
    owner->replaceValue (this, replacement);
    return 0;
}

ValueConverter* AbstractParameterValue::getValueConverter()
{
    return owner->getValueConverter();
}

ValueModifier* AbstractParameterValue::getValueModifier()
{
    return owner->getValueModifier();
}

//==============================================================================
template <typename T>
GenericParameterValue<T>::GenericParameterValue (Parameter* ownerParameter, int valueRole)
    : AbstractParameterValue (ownerParameter, valueRole), value (zeroOf<T>())
{
}

template <typename T>
bool GenericParameterValue<T>::differs (const T& a, const T& b)
{
    if constexpr (std::is_same_v<T, juce::String>)
        return a.compare (b) != 0;
    else if constexpr (std::is_same_v<T, double>)
        return ! (a == b); // unordered counts as a change
    else
        return a != b;
}

template <typename T>
T GenericParameterValue<T>::getTyped()
{
    const T stored = getStored();
    T shown = stored;

    if (auto* modifier = getValueModifier())
        toExternal (*modifier, this, stored, shown);

    return shown;
}

template <typename T>
int GenericParameterValue<T>::setTyped (const T& newValue)
{
    T constrained = newValue;

    if (const auto status = constrain (newValue, constrained); status != 0)
        return status;

    store (constrained);
    return 0;
}

template <typename T>
void GenericParameterValue<T>::setStored (const T& newValue)
{
    const T old = loadDatum (value);
    storeDatum (value, newValue);
    nullFlag = false;

    if (differs (old, newValue))
    {
        updateChoiceIndex();
        reportChange();
    }
}

//==============================================================================
template <typename T>
template <typename To>
To ConvertingParameterValue<T>::getConverted()
{
    const T shown = this->getTyped();

    if constexpr (std::is_same_v<To, T>)
    {
        return shown;
    }
    else
    {
        if constexpr (std::is_same_v<To, juce::String>)
        {
            if (this->isNull())
            {
                auto* converter = this->getValueConverter();
                return converter != nullptr ? converter->getNullText() : juce::String();
            }
        }

        To result = zeroOf<To>();

        if constexpr (std::is_same_v<To, juce::String>)
            result = {};

        if (auto* converter = this->getValueConverter())
            convert (*converter, shown, result);

        return result;
    }
}

template <typename T>
template <typename From>
int ConvertingParameterValue<T>::setConverted (const From& newValue)
{
    if constexpr (std::is_same_v<From, T>)
    {
        return this->setTyped (newValue);
    }
    else
    {
        auto* converter = this->getValueConverter();

        if (converter == nullptr)
            return kvoxControllableAPI::statusNotSupported;

        T converted = zeroOf<T>();

        if (const auto status = convert (*converter, newValue, converted); status != 0)
            return status;

        // The write's own status (a modifier refusing the datum) is the caller's to see.
        return this->setTyped (converted);
    }
}

template <typename T> juce::String ConvertingParameterValue<T>::getString() { return getConverted<juce::String>(); }
template <typename T> double ConvertingParameterValue<T>::getFloat() { return getConverted<double>(); }
template <typename T> int ConvertingParameterValue<T>::getInt() { return getConverted<int>(); }
template <typename T> bool ConvertingParameterValue<T>::getBool() { return getConverted<bool>(); }

template <typename T> int ConvertingParameterValue<T>::setString (const juce::String& v) { return setConverted (v); }
template <typename T> int ConvertingParameterValue<T>::setFloat (const double& v) { return setConverted (v); }
template <typename T> int ConvertingParameterValue<T>::setInt (const int& v) { return setConverted (v); }
template <typename T> int ConvertingParameterValue<T>::setBool (const bool& v) { return setConverted (v); }

template class GenericParameterValue<bool>;
template class GenericParameterValue<int>;
template class GenericParameterValue<double>;
template class GenericParameterValue<juce::String>;
template class ConvertingParameterValue<bool>;
template class ConvertingParameterValue<int>;
template class ConvertingParameterValue<double>;
template class ConvertingParameterValue<juce::String>;

//==============================================================================
BoolParameterValue::BoolParameterValue (Parameter* ownerParameter, int valueRole)
    : ConvertingParameterValue<bool> (ownerParameter, valueRole)
{
}

int BoolParameterValue::constrain (const bool& in, bool& out)
{
    return modifyInward (*this, in, out);
}

void BoolParameterValue::updateChoiceIndex()
{
    choiceIndex = -1;
    const auto current = getBool();
    choiceIndex = findChoice (*owner, [current] (ParameterValue& choice) { return choice.getBool() == current; });
}

IntParameterValue::IntParameterValue (Parameter* ownerParameter, int valueRole)
    : ConvertingParameterValue<int> (ownerParameter, valueRole)
{
}

int IntParameterValue::constrain (const int& in, int& out)
{
    const auto v = isLimitRole (role) ? in : limit (*owner, in, [] (ParameterValue& b) { return b.getInt(); });
    return modifyInward (*this, v, out);
}

void IntParameterValue::updateChoiceIndex()
{
    choiceIndex = -1;
    const auto current = getInt();
    choiceIndex = findChoice (*owner, [current] (ParameterValue& choice) { return choice.getInt() == current; });
}

FloatParameterValue::FloatParameterValue (Parameter* ownerParameter, int valueRole)
    : ConvertingParameterValue<double> (ownerParameter, valueRole)
{
}

int FloatParameterValue::constrain (const double& in, double& out)
{
    const auto v = isLimitRole (role) ? in : limit (*owner, in, [] (ParameterValue& b) { return b.getFloat(); });
    return modifyInward (*this, v, out);
}

void FloatParameterValue::updateChoiceIndex()
{
    choiceIndex = -1;
    const auto current = getFloat();
    choiceIndex = findChoice (*owner, [current] (ParameterValue& choice)
                              { return std::abs (choice.getFloat() - current) < choiceTolerance; });
}

ParameterValue* FloatParameterValue::findNearestChoice()
{
    choiceIndex = -1;

    auto* choices = owner->getChoices();

    if (choices == nullptr || choices->size() == 0)
        return this;

    const auto x = getFloat();
    const auto& entries = choices->getValues();
    int best = -1;
    auto distance = std::numeric_limits<double>::max();

    for (int i = 0; i < entries.size(); ++i)
    {
        auto* entry = entries.getObjectPointerUnchecked (i);

        if (entry == nullptr || entry->isNull())
            continue;

        const auto d = std::abs (entry->getFloat() - x);

        if (distance > d)
        {
            best = i;
            distance = d;
        }
    }

    return best >= 0 ? entries.getObjectPointerUnchecked (best) : nullptr;
}

StringParameterValue::StringParameterValue (Parameter* ownerParameter, int valueRole)
    : ConvertingParameterValue<juce::String> (ownerParameter, valueRole)
{
}

int StringParameterValue::constrain (const juce::String& in, juce::String& out)
{
    auto v = in;

    if (auto* minimum = owner->getMinimum(); isBound (minimum))
        if (const auto bound = minimum->getString(); bound.compare (v) > 0)
            v = bound;

    if (auto* maximum = owner->getMaximum(); isBound (maximum))
        if (const auto bound = maximum->getString(); bound.compare (v) < 0)
            v = bound;

    return modifyInward (*this, v, out);
}

void StringParameterValue::updateChoiceIndex()
{
    choiceIndex = -1;
    const auto current = getString();
    choiceIndex = findChoice (*owner, [&current] (ParameterValue& choice)
                              { return choice.getString().compare (current) == 0; });
}

//==============================================================================
ParameterValueListImpl::ParameterValueListImpl (Parameter* ownerParameter, int entryRole)
    : role (entryRole), owner (ownerParameter)
{
}

ValuePtr ParameterValueListImpl::getValue (int index)
{
    return juce::isPositiveAndBelow (index, entries.size()) ? ValuePtr (entries.getObjectPointerUnchecked (index)) : ValuePtr();
}

int ParameterValueListImpl::setValue (int index, ParameterValue* value)
{
    if (! juce::isPositiveAndBelow (index, entries.size()))
        return kvoxControllableAPI::statusOutOfRange;

    return entries.getObjectPointerUnchecked (index)->setFromValue (value);
}

ParameterValue* ParameterValueListImpl::addValue (ParameterValue* value)
{
    auto* type = owner->getType();

    if (type == nullptr)
        return nullptr;

    // The entry takes its value before it is appended.
    ValuePtr entry (type->createValue (owner, role));
    entry->setFromValue (value);
    entries.add (entry.get());
    return entry.get();
}

ParameterValue* ParameterValueListImpl::addDefaultValue()
{
    return addValue (owner->getDefaultValue());
}

int ParameterValueListImpl::addFloat (double value)
{
    auto* entry = addDefaultValue();
    return entry != nullptr ? entry->setFloat (value) : kvoxControllableAPI::statusNotSupported;
}

int ParameterValueListImpl::addString (juce::String value)
{
    auto* entry = addDefaultValue();
    return entry != nullptr ? entry->setString (value) : kvoxControllableAPI::statusNotSupported;
}

int ParameterValueListImpl::addInt (int value)
{
    auto* entry = addDefaultValue();
    return entry != nullptr ? entry->setInt (value) : kvoxControllableAPI::statusNotSupported;
}

int ParameterValueListImpl::addBool (bool value)
{
    auto* entry = addDefaultValue();
    return entry != nullptr ? entry->setBool (value) : kvoxControllableAPI::statusNotSupported;
}

int ParameterValueListImpl::removeValue (ParameterValue* entry)
{
    const auto index = entries.indexOf (entry);

    if (index < 0)
        return kvoxControllableAPI::statusOutOfRange;

    entries.remove (index);
    return 0;
}

int ParameterValueListImpl::removeIndex (int index)
{
    if (index >= entries.size())
        return kvoxControllableAPI::statusOutOfRange;

    if (index >= 0)
        entries.remove (index);

    return 0;
}

int ParameterValueListImpl::notifyChanged (ParameterValueList* replacement)
{
    // The owner may release this list in there: touch nothing afterwards.
    owner->replaceValueList (this, replacement);
    return 0;
}

int ParameterValueListImpl::assign (ParameterValueList* other)
{
    // Copy the source entries first: other may be this list.
    kvoxControllableAPI::ValueArray sourceEntries;

    if (other != nullptr)
        sourceEntries = other->getValues();

    PostponedUpdateScope scope;
    scope.addParameter (owner);

    clear();

    for (auto* entry : sourceEntries)
        addValue (entry);

    return 0;
}

ValueConverter* ParameterValueListImpl::getValueConverter()
{
    return owner->getValueConverter();
}
} // namespace kvoxControllableLib
