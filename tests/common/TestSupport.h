#pragma once

#include <functional>

namespace juce { class File; class Image; }

namespace velorin::test
{
/** Runs the message loop of the calling (message) thread until the predicate holds or the
    time runs out; returns the predicate's last answer. Use this instead of sleeping when a
    test waits for something delivered on the message thread. */
bool pumpMessagesUntil (const std::function<bool()>& predicate, int timeoutMs = 5000);

/** Runs the message loop for the given time, delivering whatever is posted meanwhile. */
void pumpMessagesFor (int milliseconds);

/** The temporary home folder the test run uses (HOME points at it for the whole run). */
juce::File testHomeFolder();

/** True when both images have the same size and every pixel alike. */
bool samePixels (const juce::Image& a, const juce::Image& b);
} // namespace velorin::test
