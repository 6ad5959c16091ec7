#pragma once

#include "params/ControllableAPI.h"

namespace kvoxControllableLib
{
using kvoxControllableAPI::AutomationNormalizer;
using kvoxControllableAPI::Parameter;

/**
    The normalisers map a value between minimum and maximum onto 0..1 for a host or an XY editor
    axis, and back. Values inside the range give results inside 0..1; every form answers a finite
    number for finite input, also for an empty range (minimum equal to maximum), where it answers
    0 and gives the minimum back. They hold only their settings and take no lock, so the audio
    thread may call them (the choice form reads its parameter's choice list, which must not change
    meanwhile).
*/

/** v ↦ (v − min) / (max − min). The snap width makes the band of host values around 0.5 within
    that width land exactly on the middle of the range (0 snaps only 0.5 itself). */
class LinearAutomationNormalizer : public AutomationNormalizer
{
public:
    explicit LinearAutomationNormalizer (float snapWidth = 0.0f) noexcept : snap (snapWidth) {}

    /** The same, with the argument shape of the logarithmic form; the parameter is not used. */
    LinearAutomationNormalizer (Parameter*, float snapWidth) noexcept : snap (snapWidth) {}

    float normalise (double& value, double& minimum, double maximum) override;
    double denormalise (float& normalised, double& minimum, double maximum) override;

    /** n, or exactly 0.5 when n lies within the width of 0.5. */
    static float snapToMiddle (float normalised, float snapWidth) noexcept;

private:
    float snap;
};

/**
    v ↦ ln (v / min) / ln (max / min), for ranges of positive values such as frequencies: equal
    ratios get equal host distances. The ratio max / min is taken from the parameter once, at
    construction. A range that has no logarithmic scale (a minimum at or below 0, or a maximum not
    above the minimum) is mapped linearly instead, so neither direction divides by zero or yields
    NaN; values at or below 0 normalise to 0.
*/
class LogarithmicAutomationNormalizer : public AutomationNormalizer
{
public:
    LogarithmicAutomationNormalizer (Parameter* parameter, float snapWidth);

    float normalise (double& value, double& minimum, double maximum) override;
    double denormalise (float& normalised, double& minimum, double maximum) override;

    /** max / min as read at construction (0 without a parameter). */
    double getBase() const noexcept { return base; }

private:
    bool hasLogScale (double minimum) const noexcept;

    float snap;
    double base = 0.0;
};

/** v ↦ √((v − min) / (max − min)): finer host resolution near the minimum. Values below the
    minimum normalise to 0. */
class SqrtAutomationNormalizer : public AutomationNormalizer
{
public:
    SqrtAutomationNormalizer() = default;

    float normalise (double& value, double& minimum, double maximum) override;
    double denormalise (float& normalised, double& minimum, double maximum) override;
};

/** v ↦ ((v − min) / (max − min)) ^ power; back with the root 1 / power. Values below the minimum
    normalise to 0. */
class PowerFunctionNormalizer : public AutomationNormalizer
{
public:
    explicit PowerFunctionNormalizer (double exponent) noexcept : power (exponent) {}

    float normalise (double& value, double& minimum, double maximum) override;
    double denormalise (float& normalised, double& minimum, double maximum) override;

private:
    double power;
};

/**
    Spreads the parameter's current choices evenly over 0..1 (choice i of count at i / (count − 1));
    minimum and maximum are not used. A value matching no choice (within 1e-5) takes the position
    of the last choice below it, or −1 / (count − 1) when none is below. A single choice sits at 0;
    without choices normalise answers 1 and denormalise the parameter's current value.
*/
class ChoiceAutomationNormalizer : public AutomationNormalizer
{
public:
    /** The parameter (not owned) must outlive the normaliser. */
    explicit ChoiceAutomationNormalizer (Parameter* parameter) noexcept : owner (parameter) {}

    float normalise (double& value, double& minimum, double maximum) override;
    double denormalise (float& normalised, double& minimum, double maximum) override;

private:
    Parameter* owner;
};

/** v ↦ v as float and back; for 0/1 values. */
class BoolAutomationNormalizer : public AutomationNormalizer
{
public:
    BoolAutomationNormalizer() = default;

    float normalise (double& value, double& minimum, double maximum) override;
    double denormalise (float& normalised, double& minimum, double maximum) override;
};
} // namespace kvoxControllableLib
