#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velorin::test
{
/** A mouse event of the main mouse source at the position on the component (as event and
    original component), with the modifiers and click count a user's press would have. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods = {},
                                 int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, position,
                             now, clicks, false);
}

/** A drag event of the main mouse source on the component: the pointer is at the position after
    the button went down at the start (both in the component's coordinates). */
inline juce::MouseEvent mouseDragAt (juce::Component& component, juce::Point<float> start, juce::Point<float> position,
                                     juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, start, now, 1,
                             true);
}
} // namespace velorin::test
