#include "params/XmlTextChecks.h"

#include <cstring>
#include <string_view>

namespace kvoxControllableToolbox
{
namespace
{
bool startsWith (const char* p, const char* prefix)
{
    return std::strncmp (p, prefix, std::strlen (prefix)) == 0;
}

/** True when a hexadecimal character reference ("&#x41") runs into the end of the text: the
    parser steps over the character that ends the reference, here the terminator. */
bool endsInsideHexReference (const char* p)
{
    if (! (startsWith (p, "&#x") || startsWith (p, "&#X")))
        return false;

    for (p += 3; juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p) >= 0;)
        ++p;

    return *p == 0;
}

/** True when a processing instruction is followed, past white space, comments and further
    instructions, by text. Looking for the next element, the parser skips all of those,
    then steps back before them to read the text, finds none, and starts again: for ever. */
bool instructionLeadsToText (const char* p)
{
    for (;;)
    {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
            ++p;

        const char* closing = startsWith (p, "<!--") ? "-->" : startsWith (p, "<?") ? "?>" : nullptr;

        if (closing == nullptr)
            return *p != 0 && *p != '<';

        const auto* end = std::strstr (p + (closing[0] == '-' ? 4 : 2), closing);

        if (end == nullptr)
            return false; // the parser stops at an unterminated comment or instruction

        p = end + std::strlen (closing);
    }
}
} // namespace

bool nestsDeeperThan (std::string_view text, int limit)
{
    const auto skipPast = [&text] (size_t from, std::string_view terminator) {
        const auto found = text.find (terminator, from);
        return found == std::string_view::npos ? text.size() : found + terminator.size();
    };

    const auto startsAt = [&text] (size_t position, std::string_view what) {
        return text.compare (position, what.size(), what) == 0;
    };

    int depth = 0;
    size_t i = 0;

    while ((i = text.find ('<', i)) != std::string_view::npos)
    {
        if (startsAt (i, "<!--"))
            i = skipPast (i + 4, "-->");
        else if (startsAt (i, "<![CDATA["))
            i = skipPast (i + 9, "]]>");
        else if (startsAt (i, "<?"))
            i = skipPast (i + 2, "?>");
        else if (startsAt (i, "<!"))
            i = skipPast (i + 2, ">");
        else if (startsAt (i, "</"))
        {
            --depth;
            i = skipPast (i + 2, ">");
        }
        else
        {
            auto end = i + 1;
            char quote = 0;

            for (; end < text.size(); ++end)
            {
                const auto c = text[end];

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    break;
                }
            }

            if (end >= text.size())
                return false;

            if (text[end - 1] != '/' && ++depth > limit)
                return true;

            i = end + 1;
        }
    }

    return false;
}

juce::String findXmlParserHazard (const juce::String& text)
{
    for (const auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        if (*p == '<' && p[1] == '?' && instructionLeadsToText (p))
            return "a processing instruction before text";

        if (*p == '&' && endsInsideHexReference (p))
            return "unterminated character reference";

        // The parser reads an unknown entity whose name starts with '<' as markup, parsing
        // it apart from the text and these checks.
        if (*p == '&' && p[1] == '<')
            return "'&' before '<'";
    }

    return {};
}

namespace
{
void writeOnOneLine (juce::MemoryOutputStream& out, const juce::XmlElement& element)
{
    const auto oneLine = juce::XmlElement::TextFormat().singleLine().withoutHeader();

    // A text node and an element without children are safe in the framework's writer, which
    // escapes their text and attributes.
    if (element.isTextElement() || element.getFirstChildElement() == nullptr)
    {
        out << element.toString (oneLine);
        return;
    }

    // The start tag is that of a copy without children, "/>" turned into ">".
    juce::XmlElement tag (element.getTagName());

    for (int i = 0; i < element.getNumAttributes(); ++i)
        tag.setAttribute (element.getAttributeName (i), element.getAttributeValue (i));

    const auto empty = tag.toString (oneLine);
    out << empty.dropLastCharacters (2) << ">";

    for (auto* child : element.getChildIterator())
        writeOnOneLine (out, *child);

    out << "</" << element.getTagName() << ">";
}
} // namespace

juce::String writeXmlOnOneLine (const juce::XmlElement& element)
{
    juce::MemoryOutputStream out;
    writeOnOneLine (out, element);
    return out.toUTF8();
}
} // namespace kvoxControllableToolbox
