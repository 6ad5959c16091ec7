#pragma once

#include "params/ShortcutValues.h"

/**
    Computes an effective loop parameter (the target, for example "gain") from a per-slice value,
    a base value (".xyMode") and an optional fine value (".fine"), whenever one of them changes,
    and writes it into the target clamped to the target's range. An unchanged result is not
    written, so nobody hears of it.

    Threads: a synchronous listener of its inputs, so it runs on the thread that changed one: the
    audio thread for slice events, the message thread for edits. It takes no lock and allocates
    nothing; every read and the write go through shortcut values. Build and destroy it off the
    audio thread.
*/
class FloatValueCombiner : public kvoxControllableAPI::ParameterChangeListener
{
public:
    /** Over the current values of the slices, base, target and (optionally, may be null) fine
        parameters; registers as synchronous listener of the slices, base and fine parameters. */
    FloatValueCombiner (kvoxControllableAPI::ParameterValue* sliceValue, kvoxControllableAPI::ParameterValue* baseValue,
                        kvoxControllableAPI::ParameterValue* targetValue, kvoxControllableAPI::ParameterValue* fineValue);
    ~FloatValueCombiner() override;

    /** Recomputes and writes the target when the result differs from it. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** The unclamped-then-clamped result for slice value s, base m and fine f. */
    virtual double combine (double s, double m, double f) = 0;

    /** Recomputes now, as a change of an input would. */
    void update();

    kvoxControllableAPI::Parameter* getTargetParameter() const noexcept { return targetParameter.get(); }

protected:
    bool hasFine() const noexcept { return fineParameter != nullptr; }

    /** Limits to the target's current minimum and maximum (a missing bound does not limit). */
    double clampToTarget (double value) const;

    /** Below lo gives lo, else above hi gives hi. */
    static double clampTo (double value, double lo, double hi) noexcept;

    kvoxControllableLib::FloatShortcutValue slices, base, fine { 1.0 }, target;
    kvoxControllableAPI::ParameterPtr slicesParameter, baseParameter, fineParameter, targetParameter;

private:
    JUCE_DECLARE_NON_COPYABLE (FloatValueCombiner)
};

/** s · m (· f), clamped to the target's range: gain. */
class MultiplyingValueCombiner : public FloatValueCombiner
{
public:
    using FloatValueCombiner::FloatValueCombiner;
    double combine (double s, double m, double f) override;
};

/** s + m (+ f), clamped to the target's range: balance, pitch. */
class AddingValueCombiner : public FloatValueCombiner
{
public:
    using FloatValueCombiner::FloatValueCombiner;
    double combine (double s, double m, double f) override;
};

/** s · m, clamped to the range the target had when the combiner was made: the filter's
    frequency, Q and gain. */
class FilterValueCombiner : public FloatValueCombiner
{
public:
    FilterValueCombiner (kvoxControllableAPI::ParameterValue* sliceValue, kvoxControllableAPI::ParameterValue* baseValue,
                         kvoxControllableAPI::ParameterValue* targetValue);
    double combine (double s, double m, double f) override;

private:
    double minimum, maximum;
};

/**
    s · m · f for the resampling ratio, clamped to the target's range; in Pitch-Speed mode
    (resampling mode 3) divided by the tempo factor sourceBpm / masterBpm / relativeBpm, so a
    sample keeps the master tempo by playing faster or slower. The factor is 1 while any of the
    three is missing or not above 0. The mode and the tempi are heard on the message thread.
*/
class ResamplingValueCombiner : public FloatValueCombiner
{
public:
    /** The inputs of the tempo factor; any may be null. */
    struct TempoInputs
    {
        kvoxControllableAPI::Parameter* resamplingMode = nullptr;
        kvoxControllableAPI::Parameter* sourceBpm = nullptr;
        kvoxControllableAPI::Parameter* relativeBpm = nullptr;
        kvoxControllableAPI::Parameter* masterBpm = nullptr;
    };

    ResamplingValueCombiner (kvoxControllableAPI::ParameterValue* sliceValue, kvoxControllableAPI::ParameterValue* baseValue,
                             kvoxControllableAPI::ParameterValue* targetValue, kvoxControllableAPI::ParameterValue* fineValue,
                             const TempoInputs& tempo);
    ~ResamplingValueCombiner() override;

    double combine (double s, double m, double f) override;

    /** sourceBpm / masterBpm / relativeBpm when all are above 0, else 1. */
    double getTempoFactor() const;

    /** Follows another master tempo (null: none) and recombines. Message thread. */
    void setMasterBpmParameter (kvoxControllableAPI::Parameter* tempo);

    static constexpr int pitchSpeedMode = 3;

private:
    kvoxControllableLib::IntShortcutValue mode;
    kvoxControllableLib::FloatShortcutValue sourceBpm, relativeBpm, masterBpm;
    kvoxControllableAPI::ParameterPtr modeParameter, sourceBpmParameter, relativeBpmParameter, masterBpmParameter;
};
