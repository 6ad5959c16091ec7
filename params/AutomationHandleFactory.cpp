#include "params/AutomationHandleFactory.h"

namespace kvoxControllableLib
{
// Host automation handles are not part of this library yet: no handle is made.
kvoxControllableAPI::AutomationHandle* makeAutomationHandle (juce::AudioProcessor&, const juce::String&,
                                                             kvoxControllableAPI::Parameter&,
                                                             kvoxControllableAPI::AutomationNormalizer* normaliser)
{
    delete normaliser;
    return nullptr;
}
} // namespace kvoxControllableLib
