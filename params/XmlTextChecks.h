#pragma once

#include <juce_core/juce_core.h>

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
} // namespace kvoxControllableToolbox
