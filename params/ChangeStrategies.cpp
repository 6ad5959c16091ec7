#include "params/ChangeStrategies.h"

namespace kvoxControllableLib
{
void InformOnChangeStrategy::valueChanged()
{
    parameter->informListeners (0, false);
}

TimerUpdateStrategy::TimerUpdateStrategy (Parameter* owner, int intervalMs)
    : AbstractChangeListenerStrategy (owner)
{
    startTimer (intervalMs);
}

TimerUpdateStrategy::~TimerUpdateStrategy()
{
    stopTimer();
}

void TimerUpdateStrategy::timerCallback()
{
    parameter->informListeners (0, false);
}

PostponingChangeListenerStrategy::~PostponingChangeListenerStrategy()
{
    if (changed && parameter != nullptr)
        parameter->informListeners (0, false);
}

void PostponedUpdateScope::addParameter (Parameter* parameter)
{
    if (parameter == nullptr)
        return;

    savedStrategies.add (parameter->getChangeStrategy());
    parameter->setChangeStrategy (new PostponingChangeListenerStrategy (parameter));
    parameters.add (parameter);
}

void PostponedUpdateScope::addControllable (Controllable* controllable)
{
    if (controllable == nullptr)
        return;

    for (auto* parameter : controllable->getParameters())
        addParameter (parameter);
}

void PostponedUpdateScope::restoreAll()
{
    juce::ReferenceCountedArray<ChangeListenerStrategy> postponed;

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters.getObjectPointerUnchecked (i);
        postponed.add (parameter->getChangeStrategy());
        parameter->setChangeStrategy (savedStrategies.getObjectPointerUnchecked (i));
    }

    parameters.clear();
    savedStrategies.clear();

    // Every saved strategy is back before the first postponed notification runs.
    while (! postponed.isEmpty())
        postponed.removeLast();
}
} // namespace kvoxControllableLib
