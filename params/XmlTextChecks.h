#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace kvoxControllableToolbox
{
/** Why the framework's XML parser must not be given this text, or empty when it may.

    Finds the inputs on which juce::XmlDocument reads past the end of its text or loops for
    ever: a processing instruction followed (past white space, comments and further
    instructions) by text, a hexadecimal character reference running into the end of the text,
    and '&' directly before '<'. Well-formed XML never has any of them. Works on the UTF-8
    bytes (all the markup it looks for is ASCII); nesting depth and DTDs are the caller's to
    check. Any thread.
*/
juce::String findXmlParserHazard (const juce::String& text);

/** True when elements nest deeper than the limit. The framework's XML reader descends one level
    of recursion per element (and so do copying and deleting the tree), so an absurdly deep
    document would exhaust the stack. Comments, CDATA, declarations and quoted attribute values
    are stepped over. Any thread. */
bool nestsDeeperThan (std::string_view text, int limit);
} // namespace kvoxControllableToolbox
