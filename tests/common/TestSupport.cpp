/*
 * Helpers that let a test wait while messages are dispatched, find its home folder through the
 * environment and compare images pixel by pixel.
 */
#include "tests/common/TestSupport.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

namespace velorin::test
{
bool pumpMessagesUntil (const std::function<bool()>& predicate, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! predicate())
    {
        // Asked once more, as the answer may have changed since the loop's own check.
        if (juce::Time::getMillisecondCounter() >= deadline)
            return predicate();

        // Slices of 2 ms let the predicate be asked again soon after a message is delivered.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    return true;
}

void pumpMessagesFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::File testHomeFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // The loops take their limits from a alone, so b must match in size.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
} // namespace velorin::test
