#include "params/AutomationHandleFactory.h"

#include "params/AutomationHandles.h"

#include <memory>

namespace kvoxControllableLib
{
kvoxControllableAPI::AutomationHandle* makeAutomationHandle (juce::AudioProcessor& processor, const juce::String& parameterID,
                                                             kvoxControllableAPI::Parameter& parameter,
                                                             kvoxControllableAPI::AutomationNormalizer* normaliser)
{
    std::unique_ptr<kvoxControllableAPI::AutomationNormalizer> owned (normaliser);
    const auto kind = AbstractAutomationHandle::kindOf (parameter);

    // Text has no host form, and nothing may be added to the processor for it.
    if (kind == AbstractAutomationHandle::Kind::stringKind)
        return nullptr;

    // Without both bounds a number has no normalised range to automate.
    const auto isBound = [] (kvoxControllableAPI::ParameterValue* bound) { return bound != nullptr && ! bound->isNull(); };

    if (kind != AbstractAutomationHandle::Kind::boolKind
        && ! (isBound (parameter.getMinimum()) && isBound (parameter.getMaximum())))
        return nullptr;

    return new BasicAutomationHandle2 (processor, parameterID, parameterID, parameter, owned.release());
}
} // namespace kvoxControllableLib
