#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Whether the texts a screen shows fit where they are drawn, measured with the framework's font
    metrics against each component's bounds. */
namespace velorin::test
{
/** The smallest cap height (pixels at 1x) a text may have. */
constexpr float minimumCapHeight = 10.0f;

/** The height of a capital letter's ink in the font. */
float capHeightOf (const juce::Font& font);

/** One line per text below the root (shown components only) that does not fit its component:
    labels (a combo box's text is its label), text buttons and toggle buttons, each wider or taller
    than its bounds allow, or with capitals below minimumCapHeight; "path: text (why)". */
juce::StringArray findTextsThatDoNotFit (juce::Component& root);
} // namespace velorin::test
