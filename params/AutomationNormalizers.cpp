#include "params/AutomationNormalizers.h"

#include <cmath>

namespace kvoxControllableLib
{
namespace
{
    /** (v − min) / (max − min); 0 for an empty range, where every value is the minimum. */
    double linearRatio (double value, double minimum, double maximum) noexcept
    {
        const auto span = maximum - minimum;
        return span != 0.0 ? (value - minimum) / span : 0.0;
    }

    /** The ratio for the curved forms, whose curves are not defined below the minimum. */
    double ratioFromMinimum (double value, double minimum, double maximum) noexcept
    {
        const auto ratio = linearRatio (value, minimum, maximum);
        return ratio > 0.0 ? ratio : 0.0;
    }

    constexpr double choiceTolerance = 1e-5;
} // namespace

//==============================================================================
float LinearAutomationNormalizer::snapToMiddle (float normalised, float snapWidth) noexcept
{
    return std::abs (normalised - 0.5f) > snapWidth ? normalised : 0.5f;
}

float LinearAutomationNormalizer::normalise (double& value, double& minimum, double maximum)
{
    return (float) linearRatio (value, minimum, maximum);
}

double LinearAutomationNormalizer::denormalise (float& normalised, double& minimum, double maximum)
{
    return (maximum - minimum) * (double) snapToMiddle (normalised, snap) + minimum;
}

//==============================================================================
LogarithmicAutomationNormalizer::LogarithmicAutomationNormalizer (Parameter* parameter, float snapWidth)
    : snap (snapWidth)
{
    auto* minimum = parameter != nullptr ? parameter->getMinimum() : nullptr;
    auto* maximum = parameter != nullptr ? parameter->getMaximum() : nullptr;

    if (minimum != nullptr && maximum != nullptr && minimum->getFloat() != 0.0)
        base = maximum->getFloat() / minimum->getFloat();
}

bool LogarithmicAutomationNormalizer::hasLogScale (double minimum) const noexcept
{
    return minimum > 0.0 && base > 0.0 && base != 1.0 && std::isfinite (base);
}

float LogarithmicAutomationNormalizer::normalise (double& value, double& minimum, double maximum)
{
    if (! hasLogScale (minimum))
        return (float) linearRatio (value, minimum, maximum);

    if (value <= 0.0)
        return 0.0f;

    return (float) (std::log (value / minimum) / std::log (base));
}

double LogarithmicAutomationNormalizer::denormalise (float& normalised, double& minimum, double maximum)
{
    const auto snapped = (double) LinearAutomationNormalizer::snapToMiddle (normalised, snap);

    if (! hasLogScale (minimum))
        return (maximum - minimum) * snapped + minimum;

    return minimum * std::pow (base, snapped);
}

//==============================================================================
float SqrtAutomationNormalizer::normalise (double& value, double& minimum, double maximum)
{
    return (float) std::sqrt (ratioFromMinimum (value, minimum, maximum));
}

double SqrtAutomationNormalizer::denormalise (float& normalised, double& minimum, double maximum)
{
    const float squared = normalised * normalised;
    return (double) squared * (maximum - minimum) + minimum;
}

//==============================================================================
float PowerFunctionNormalizer::normalise (double& value, double& minimum, double maximum)
{
    return (float) std::pow (ratioFromMinimum (value, minimum, maximum), power);
}

double PowerFunctionNormalizer::denormalise (float& normalised, double& minimum, double maximum)
{
    return std::pow ((double) normalised, 1.0 / power) * (maximum - minimum) + minimum;
}

//==============================================================================
float ChoiceAutomationNormalizer::normalise (double& value, double&, double)
{
    auto* choices = owner != nullptr ? owner->getChoices() : nullptr;
    const int count = choices != nullptr ? choices->size() : 0;

    if (count == 0)
        return 1.0f; // -1 / -1: no choice to place the value at

    int index = -1;
    int lastBelow = -1;
    const auto& entries = choices->getValues();

    for (int i = 0; i < count; ++i)
    {
        const auto choice = entries.getObjectPointerUnchecked (i)->getFloat();

        if (std::abs (choice - value) <= choiceTolerance)
        {
            index = i;
            break;
        }

        if (choice < value)
            lastBelow = i;
    }

    if (index < 0)
        index = lastBelow;

    // A single choice has no spread: it sits at 0 instead of dividing by zero.
    if (count == 1)
        return 0.0f;

    return (float) index / (float) (count - 1);
}

double ChoiceAutomationNormalizer::denormalise (float& normalised, double&, double)
{
    auto* choices = owner != nullptr ? owner->getChoices() : nullptr;
    const int count = choices != nullptr ? choices->size() : 0;

    if (count == 0)
    {
        // Nowhere to go: stay where the parameter is.
        auto* current = owner != nullptr ? owner->getValue() : nullptr;
        return current != nullptr ? current->getFloat() : 0.0;
    }

    // Single precision and ties to the even neighbour (the default rounding mode), as hosts see it.
    auto position = std::nearbyint ((float) (count - 1) * normalised);

    if (! (position >= 0.0f)) // NaN as well
        position = 0.0f;

    const auto index = position >= (float) count ? count - 1 : (int) position;
    return choices->getValues().getObjectPointerUnchecked (index)->getFloat();
}

//==============================================================================
float BoolAutomationNormalizer::normalise (double& value, double&, double)
{
    return (float) value;
}

double BoolAutomationNormalizer::denormalise (float& normalised, double&, double)
{
    return (double) normalised;
}
} // namespace kvoxControllableLib
