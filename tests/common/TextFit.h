#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Whether the texts a screen shows fit where they are drawn, measured with the framework's font
    metrics against each component's bounds. */
namespace velorin::test
{
/** The smallest cap height (pixels at 1x) a text may have. */
constexpr float minimumCapHeight = 10.0f;

/** The height of a capital letter's ink in the font. */
float capHeightOf (const juce::Font& font);

/** Gives the font and the text a toggle button of a program's own look draws (true), or leaves the
    framework's toggle drawing to be measured (false). */
using ToggleText = std::function<bool (juce::ToggleButton&, juce::Font& font, juce::String& text, int& maximumLines)>;

/** The texts below the root (shown components only) measured against their components: labels (a
    combo box's text is its label), text buttons and toggle buttons. One line each, "path: text
    (why)". */
struct TextFitReport
{
    /** Wider than the component, more lines than its height holds, or ink taller than it. */
    juce::StringArray notFitting;
    /** Capitals lower than minimumCapHeight (measured on the letter's outline). */
    juce::StringArray belowCapHeight;
};

/** How the text of a single-line text field is measured: against its width, or (scrolling, as a
    field the user types into does) for its line's height and its capitals only. */
enum class FieldText { fits, scrolls };

/** How texts are laid out for measuring: by their width alone (a text that may take several
    lines by the lines its width needs; a text button's text against its bounds less 2 at each
    side), or as they are drawn: a text that may take several lines as the framework lays it out
    (juce::GlyphArrangement::addFittedText: a line less than 1 / the minimum horizontal scale too
    wide, or a single word, is squeezed rather than wrapped, and lines the height does not hold make
    the font smaller), and a text button whose look draws its text through the recorded helpers
    in the area and lines the look gives it. */
enum class Layout { byWidth, asDrawn };

TextFitReport measureTexts (juce::Component& root, ToggleText toggleText = {}, FieldText fieldText = FieldText::fits,
                            Layout layout = Layout::byWidth);
} // namespace velorin::test
