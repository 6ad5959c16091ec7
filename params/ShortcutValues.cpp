/*
 * Resolves a forwarding chain once, so that later writes reach the datum without run-time type
 * checks. attachTo has collectChain record the stages and the datum's address, and resolveTarget
 * then derives the informed parameter and two flags from that record. set and applyReadModifiers
 * work from this record alone, so attachTo must run again after the chain changes.
 */
#include "params/ShortcutValues.h"

#include "params/ValueChain.h"
#include "params/ValueModifiers.h"

namespace kvoxControllableLib
{
template <typename T>
GenericShortcutValue<T>::~GenericShortcutValue() = default;

template <typename T>
void GenericShortcutValue<T>::collectChain (ParameterValue* start)
{
    // A stage without a modifier adds a null, which keeps both arrays the same length: index i
    // means the same stage in each.
    auto* plain = followToStoredValue<T> (start, [this] (AbstractParameterValue& stage)
    {
        values.add (&stage);
        modifiers.add (stage.getValueModifier());
    });

    storedPointer = plain != nullptr ? plain->getStoredPointer() : nullptr;
}

template <typename T>
void GenericShortcutValue<T>::resolveTarget()
{
    // When the chain ends without a datum, the last stage is a forwarding value or absent, so
    // target may be set while storedPointer is null.
    auto* last = values.getLast().get();
    target = last != nullptr ? last->getParameter() : nullptr;

    auto* choices = target != nullptr ? target->getChoices() : nullptr;
    hasChoices = choices != nullptr && choices->size() > 0;

    hasModifier = false;

    for (auto* modifier : modifiers)
        hasModifier = hasModifier || modifier != nullptr;
}

template <typename T>
void GenericShortcutValue<T>::attachTo (ParameterValue* start)
{
    // The datum belongs to a value object that clearing the arrays may delete, so the pointer to
    // it goes first.
    storedPointer = nullptr;
    target = nullptr;
    hasChoices = hasModifier = false;

    // Dropping the old stages first lets a re-attach release them even when collecting throws.
    values.clear();
    modifiers.clear();

    try
    {
        collectChain (start);
        resolveTarget();
    }
    catch (...)
    {
        storedPointer = nullptr;
        target = nullptr;
        values.clear();
        modifiers.clear();
        throw;
    }
}

template <typename T>
T GenericShortcutValue<T>::applyReadModifiers (T datum) const
{
    // T (datum) passes a copy, because the same variable also receives the result.
    for (int i = 0; i < modifiers.size(); ++i)
        if (auto* modifier = modifiers.getObjectPointerUnchecked (i))
            toExternal (*modifier, values.getObjectPointerUnchecked (i), T (datum), datum);

    return datum;
}

template <typename T>
void GenericShortcutValue<T>::set (T v, bool notify)
{
    if (storedPointer == nullptr)
        return;

    if (hasModifier)
        for (int i = 0; i < modifiers.size(); ++i)
            if (auto* modifier = modifiers.getObjectPointerUnchecked (i))
                toInternal (*modifier, values.getObjectPointerUnchecked (i), T (v), v);

    const T old = loadDatum (*storedPointer);
    storeDatum (*storedPointer, v);

    // The comparison is between stored data, after the modifiers: a new v that they map onto the
    // old datum informs nobody.
    const bool changed = GenericParameterValue<T>::differs (old, v);

    // Every write matches the choices again, changed or not: an index that went stale (a choice
    // list edited without a notification, a datum stored directly) is put right by the next write.
    if (hasChoices)
        values.getObjectPointerUnchecked (values.size() - 1)->updateChoiceIndex();

    // Only the double shortcut may store quietly; bool and int inform on every change.
    const bool wantsNotification = notify || ! std::is_same_v<T, double>;

    // Informing comes last, so listeners find the new datum and a matched choice index.
    if (changed && wantsNotification && target != nullptr)
        target->informListeners (0, false);
}

// The member templates are defined only here, so a further kind needs its own instantiation to
// link.
template class GenericShortcutValue<bool>;
template class GenericShortcutValue<int>;
template class GenericShortcutValue<double>;

//==============================================================================
BoolShortcutValue::BoolShortcutValue (ParameterValue* start) : GenericShortcutValue (false)
{
    attachTo (start);
}

IntShortcutValue::IntShortcutValue (ParameterValue* start) : GenericShortcutValue (0)
{
    attachTo (start);
}

FloatShortcutValue::FloatShortcutValue (ParameterValue* start) : GenericShortcutValue (0.0)
{
    attachTo (start);
}
} // namespace kvoxControllableLib
