#include "params/Controllables.h"

#include <juce_events/juce_events.h>

namespace kvoxControllableLib
{
namespace
{
    void releaseLastFirst (ParameterArray& parameters)
    {
        while (! parameters.isEmpty())
            parameters.removeLast();
    }
} // namespace

AbstractControllable::~AbstractControllable()
{
    bool anyListened = false;

    for (auto* parameter : parameters)
    {
        if (parameter != nullptr && parameter->hasListeners())
        {
            anyListened = true;
            break;
        }
    }

    if (anyListened && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        // Gives up when the current framework thread is asked to exit; the references go anyway.
        const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());
        releaseLastFirst (parameters);
    }
    else
    {
        releaseLastFirst (parameters);
    }

    parameters.clear();
}

Parameter* AbstractControllable::getParameter (const juce::String& name)
{
    for (auto* parameter : getParameters())
        if (parameter != nullptr && parameter->getName() == name)
            return parameter;

    return nullptr;
}

juce::String AbstractControllable::describeParameters()
{
    const auto& all = getParameters();
    juce::String text;
    text << "controllable defines " << all.size() << " parameters:\n";

    for (auto* parameter : all)
    {
        auto* value = parameter->getValue();
        text << parameter->getName() << "=" << (value != nullptr ? value->getString() : juce::String()) << "\n";
    }

    return text;
}

ParameterDef* BasicControllable::addParameter (ParameterDef* parameter, bool transient)
{
    jassert (parameter != nullptr);
    parameter->setTransient (transient);
    parameters.add (parameter);
    return parameter;
}

void ReferencingControllable::addParameter (Parameter* parameter)
{
    parameters.add (parameter);
}

int ReferencingControllable::clear()
{
    releaseLastFirst (parameters);
    parameters.clear();
    return 0;
}

const ParameterArray& ForwardingControllable::getParameters()
{
    return target != nullptr ? target->getParameters() : parameters;
}

void ForwardingControllable::setTarget (Controllable* newTarget)
{
    target = newTarget;
}
} // namespace kvoxControllableLib
