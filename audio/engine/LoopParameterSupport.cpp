/*
 * Keeps three stretch parameters in agreement and computes a loop's length factor from its slice
 * ratios. The listener reads all three values afresh on each change and uses the changed
 * parameter's identity to decide which side gives way. The provider stores no result and walks the
 * slice list at every read.
 */
#include "audio/engine/LoopParameterSupport.h"

using kvoxControllableAPI::Parameter;
using kvoxControllableAPI::ParameterPtr;

TimeStretchTypeListener::TimeStretchTypeListener (Parameter* timeStretchTypeParameter, Parameter* ductaraProcModeParameter,
                                                  Parameter* resamplingModeParameter)
    : timeStretchType (timeStretchTypeParameter),
      ductaraProcMode (ductaraProcModeParameter),
      resamplingMode (resamplingModeParameter)
{
    jassert (timeStretchType != nullptr && ductaraProcMode != nullptr && resamplingMode != nullptr);

    for (auto* p : { timeStretchType.get(), ductaraProcMode.get(), resamplingMode.get() })
        p->addListener (this, false);

    // Here the type takes the lead: a differing text is copied to ductaraProcMode, unless the type
    // is "Pitch Speed" or the mode is 3.
    parameterChanged (timeStretchType);
}

TimeStretchTypeListener::~TimeStretchTypeListener()
{
    for (auto* p : { timeStretchType.get(), ductaraProcMode.get(), resamplingMode.get() })
        p->removeListener (this, false);
}

void TimeStretchTypeListener::parameterChanged (ParameterPtr changed)
{
    const auto d = ductaraProcMode->getValue()->getString();
    const auto t = timeStretchType->getValue()->getString();
    const int m = resamplingMode->getValue()->getInt();

    const bool p = t == pitchSpeedText;
    const bool r = m == pitchSpeedMode;
    const bool x = t != d;
    const bool typeChanged = changed.get() == timeStretchType.get();
    const bool modeChanged = changed.get() == resamplingMode.get();
    const bool procModeChanged = changed.get() == ductaraProcMode.get();

    if (typeChanged && p && ! r)
    {
        savedResamplingMode = m;
        resamplingMode->getValue()->setInt (pitchSpeedMode);
    }
    else if (modeChanged && r && ! p)
    {
        // The change has already overwritten the earlier mode with 3, so 1 is stored as the mode
        // to return to.
        savedResamplingMode = 1;
        timeStretchType->getValue()->setString (pitchSpeedText);
    }
    else if ((typeChanged && r && ! p) || (modeChanged && p && ! r))
    {
        // Leaving "Pitch Speed" from either side: both menus return to where they were before.
        ductaraProcMode->getValue()->setString (d);
        // d still holds the stretch mode from before "Pitch Speed", since the two copying branches
        // below are skipped while that is active. A text just picked gives way to it: leaving for
        // "B" with d at "A" ends at "A".
        timeStretchType->getValue()->setString (d);
        resamplingMode->getValue()->setInt (savedResamplingMode);
    }
    else if (typeChanged && x && ! p && ! r)
    {
        ductaraProcMode->getValue()->setString (t);
    }
    else if (procModeChanged && x && ! p && ! r)
    {
        timeStretchType->getValue()->setString (d);
    }
}

//==============================================================================
ResamplingSliceSumProvider::ResamplingSliceSumProvider (Parameter* slicesParameter, SliceSequencerGuard* sequencerGuard)
    : slices (slicesParameter), guard (sequencerGuard)
{
}

int ResamplingSliceSumProvider::getValue (kvoxControllableAPI::ParameterValue*, double& value)
{
    value = 0.0;

    if (slices == nullptr)
        return 0;

    // Declared outside the if so that the guard stays held until the function returns, covering
    // both the list lookup and the loop.
    std::optional<SliceSequencerGuard::ScopedEnter> held;

    if (guard != nullptr)
        held.emplace (*guard);

    auto* list = slices->getValueList();
    const int n = list != nullptr ? list->size() : 0;

    // Ratios 1.0 and 0.5 give 0.5 / 1.0 + 0.5 / 0.5 = 1.5; with n at 0 the division by n is never
    // reached.
    for (int i = 0; i < n; ++i)
        value += (1.0 / n) / list->getValues().getObjectPointerUnchecked (i)->getFloat();

    return 0;
}
