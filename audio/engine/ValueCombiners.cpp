/*
 * Derives a loop's effective parameter values from several inputs and writes them to a target
 * parameter. A change of an input reaches parameterChanged, which calls update; that reads the
 * inputs through shortcut values, lets the subclass's combine calculate, and stores the result if
 * it differs from the target. The subclasses differ in the formula and in when the target's range
 * is read. The resampling variant also follows the mode and the tempi, which it registers for
 * separately from the base class's inputs.
 */
#include "audio/engine/ValueCombiners.h"

#include "params/ParameterValues.h"

#include <limits>

using kvoxControllableAPI::Parameter;
using kvoxControllableAPI::ParameterPtr;
using kvoxControllableAPI::ParameterValue;

namespace
{
// Listeners are registered on parameters while the constructors receive values, so the owner is
// looked up here; a null value gives a null owner.
ParameterPtr ownerOf (ParameterValue* value)
{
    return ParameterPtr (value != nullptr ? value->getParameter() : nullptr);
}

/** A bound's value, or the fallback when the parameter has no such bound. */
double boundOr (ParameterValue* bound, double fallback)
{
    return bound != nullptr && ! bound->isNull() ? bound->getFloat() : fallback;
}
} // namespace

FloatValueCombiner::FloatValueCombiner (ParameterValue* sliceValue, ParameterValue* baseValue, ParameterValue* targetValue,
                                        ParameterValue* fineValue)
    : slicesParameter (ownerOf (sliceValue)),
      baseParameter (ownerOf (baseValue)),
      fineParameter (ownerOf (fineValue)),
      targetParameter (ownerOf (targetValue))
{
    // Nothing is computed during construction, because combine is still pure virtual at this
    // point. The target keeps its value until an input changes or update is called.
    slices.attachTo (sliceValue);
    base.attachTo (baseValue);
    target.attachTo (targetValue);

    if (fineValue != nullptr)
        fine.attachTo (fineValue);

    // The target is left out, so the write in update does not come back through this registration.
    for (auto* p : { slicesParameter.get(), baseParameter.get(), fineParameter.get() })
        if (p != nullptr)
            p->addListener (this, true);
}

FloatValueCombiner::~FloatValueCombiner()
{
    for (auto* p : { slicesParameter.get(), baseParameter.get(), fineParameter.get() })
        if (p != nullptr)
            p->removeListener (this, true);
}

void FloatValueCombiner::parameterChanged (ParameterPtr)
{
    update();
}

void FloatValueCombiner::update()
{
    const double s = slices.get();
    const double m = base.get();
    // The 0 only fills the argument when there is no fine parameter; a combine that multiplies
    // must check hasFine before using it.
    const double f = hasFine() ? fine.get() : 0.0;
    const double result = combine (s, m, f);

    // Compared after clamping, so an input moving beyond the limit causes no further writes: with
    // a maximum of 1, results of 1.2 and 1.5 both end as 1.
    if (kvoxControllableLib::GenericParameterValue<double>::differs (result, target.get()))
        target.set (result);
}

// The lower bound is tested first and wins if the bounds are ever crossed. A NaN fails both
// comparisons and is returned unchanged.
double FloatValueCombiner::clampTo (double value, double lo, double hi) noexcept
{
    if (value < lo)
        return lo;

    if (value > hi)
        return hi;

    return value;
}

double FloatValueCombiner::clampToTarget (double value) const
{
    if (targetParameter == nullptr)
        return value;

    // The bounds are read on each call, so a changed range takes effect at the next recombination.
    // A missing bound becomes an infinity, which no finite value can exceed.
    const double lo = boundOr (targetParameter->getMinimum(), -std::numeric_limits<double>::infinity());
    const double hi = boundOr (targetParameter->getMaximum(), std::numeric_limits<double>::infinity());
    return clampTo (value, lo, hi);
}

//==============================================================================
double MultiplyingValueCombiner::combine (double s, double m, double f)
{
    // Without the hasFine test the placeholder 0 from update would turn each product into 0. For
    // example 0.5 * 0.8 gives 0.4, and a fine value of 1.5 makes it 0.6.
    return clampToTarget (hasFine() ? s * m * f : s * m);
}

double AddingValueCombiner::combine (double s, double m, double f)
{
    // For example 0.3 + 0.9 gives 1.2, which a target maximum of 1 reduces to 1.
    return clampToTarget (hasFine() ? s + m + f : s + m);
}

// The base constructor has already set targetParameter when the bounds are initialised. They are
// not read again, so later changes to the target's range do not reach this combiner.
FilterValueCombiner::FilterValueCombiner (ParameterValue* sliceValue, ParameterValue* baseValue, ParameterValue* targetValue)
    : FloatValueCombiner (sliceValue, baseValue, targetValue, nullptr),
      minimum (targetParameter != nullptr ? boundOr (targetParameter->getMinimum(), -std::numeric_limits<double>::infinity())
                                          : -std::numeric_limits<double>::infinity()),
      maximum (targetParameter != nullptr ? boundOr (targetParameter->getMaximum(), std::numeric_limits<double>::infinity())
                                          : std::numeric_limits<double>::infinity())
{
}

double FilterValueCombiner::combine (double s, double m, double)
{
    return clampTo (s * m, minimum, maximum);
}

//==============================================================================
ResamplingValueCombiner::ResamplingValueCombiner (ParameterValue* sliceValue, ParameterValue* baseValue,
                                                  ParameterValue* targetValue, ParameterValue* fineValue,
                                                  const TempoInputs& tempo)
    : FloatValueCombiner (sliceValue, baseValue, targetValue, fineValue),
      modeParameter (tempo.resamplingMode),
      sourceBpmParameter (tempo.sourceBpm),
      relativeBpmParameter (tempo.relativeBpm),
      masterBpmParameter (tempo.masterBpm)
{
    if (modeParameter != nullptr)
        mode.attachTo (modeParameter->getValue());

    if (sourceBpmParameter != nullptr)
        sourceBpm.attachTo (sourceBpmParameter->getValue());

    if (relativeBpmParameter != nullptr)
        relativeBpm.attachTo (relativeBpmParameter->getValue());

    if (masterBpmParameter != nullptr)
        masterBpm.attachTo (masterBpmParameter->getValue());

    // Registered with false, unlike the slice, base and fine parameters; the destructor has to
    // remove with the same flag.
    for (auto* p : { modeParameter.get(), sourceBpmParameter.get(), masterBpmParameter.get(), relativeBpmParameter.get() })
        if (p != nullptr)
            p->addListener (this, false);
}

ResamplingValueCombiner::~ResamplingValueCombiner()
{
    for (auto* p : { modeParameter.get(), sourceBpmParameter.get(), masterBpmParameter.get(), relativeBpmParameter.get() })
        if (p != nullptr)
            p->removeListener (this, false);
}

void ResamplingValueCombiner::setMasterBpmParameter (kvoxControllableAPI::Parameter* tempo)
{
    // Returning early for the same parameter avoids needless re-registration and recombination.
    if (tempo == masterBpmParameter.get())
        return;

    // Must happen before the pointer is replaced, since afterwards neither this method nor the
    // destructor could reach the old parameter to unregister.
    if (masterBpmParameter != nullptr)
        masterBpmParameter->removeListener (this, false);

    masterBpmParameter = tempo;
    masterBpm.attachTo (tempo != nullptr ? tempo->getValue() : nullptr);

    if (masterBpmParameter != nullptr)
        masterBpmParameter->addListener (this, false);

    // Swapping the parameter raises no change notification by itself, so the target is refreshed
    // explicitly.
    update();
}

double ResamplingValueCombiner::getTempoFactor() const
{
    const double source = sourceBpm.get();
    const double master = masterBpm.get();
    const double relative = relativeBpm.get();

    // For example a source of 120, a master of 100 and a relative tempo of 1 give 1.2; a relative
    // tempo of 2 gives 0.6. The test also keeps zero divisors out.
    if (source > 0.0 && master > 0.0 && relative > 0.0)
        return source / master / relative;

    return 1.0;
}

double ResamplingValueCombiner::combine (double s, double m, double f)
{
    // A missing fine value arrives as 0 and is replaced by the neutral factor 1.
    double result = s * m * (hasFine() ? f : 1.0);

    // With a factor of 1.2 a ratio of 1 becomes about 0.833. The division comes before the clamp,
    // so the target's range limits the final ratio.
    if (mode.get() == pitchSpeedMode)
        result /= getTempoFactor();

    return clampToTarget (result);
}
