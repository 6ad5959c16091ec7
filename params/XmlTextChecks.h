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

/** The element as XML text on one line, without a header: what the framework's single-line
    writer gives, except that an element holding text followed by child elements is written too
    (text and children as they stand, no white space added). The framework's writer passes a null
    line break to its stream for such an element and crashes, so a document read from outside
    must never go through it. Recursive, one level per element: the caller bounds the nesting.
    Any thread. */
juce::String writeXmlOnOneLine (const juce::XmlElement& element);
} // namespace kvoxControllableToolbox
