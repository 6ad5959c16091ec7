// The saved-state target's seed corpus and the words of its format.

#include "tests/common/fuzz/FuzzTarget.h"
#include "tests/params/fuzz/FuzzText.h"
#include "tests/params/fuzz/StateFuzzTree.h"

namespace velorin::test::fuzz
{
namespace
{
// The seeds that come from the serializer follow a change in its format by themselves; the
// hand-written ones have to be kept in step by hand.
Seeds stateSeeds()
{
    Seeds seeds;

    StateFuzzTree tree;
    // Kept in a variable because the UTF-16 seed below encodes the same text again, so that those
    // two seeds differ in encoding only.
    const auto saved = tree.serializer->saveToString();
    seeds.push_back ({ "tree.xml", bytesOf (saved) });

    // A user bank: the engine's loops under "loop<N>", one loop the tree lacks, and a parameter
    // this version does not know.
    seeds.push_back ({ "userbank.xml", bytesOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<state>\r\n"
                                                "  <c prefix=\"loop0\">\r\n"
                                                "    <p name=\"gain\" value=\"1.2500000000\"/>\r\n"
                                                "    <p name=\"slices\" value=\"16\"/>\r\n"
                                                "    <p name=\"title\" value=\"Kick &amp; Snare &#233;\"/>\r\n"
                                                "    <p name=\"snapTimes\" value=\"1.0000000000\">\r\n"
                                                "      <v>0.1250000000</v>\r\n      <v>  </v>\r\n      <v>a\r\nb</v>\r\n"
                                                "    </p>\r\n"
                                                "    <p name=\"comment\"/>\r\n"
                                                "    <p name=\"futureSetting\" value=\"3\"/>\r\n"
                                                "  </c>\r\n"
                                                "  <c prefix=\"loop7\">\r\n    <p name=\"gain\" value=\"0.1\"/>\r\n  </c>\r\n"
                                                "  <c prefix=\"master\">\r\n    <p name=\"tempo\" value=\"98.5\"/>\r\n  </c>\r\n"
                                                "</state>\r\n") });

    // Writes the bytes FF FE, the little-endian byte-order mark, then each 16-bit unit low byte
    // first: an "A" (0x41) becomes 41 00. Without the mark, createStringFromData() in the target
    // would not take the bytes for UTF-16.
    juce::String utf16 (saved);
    juce::MemoryOutputStream utf16Bytes;
    utf16Bytes.writeByte ((char) 0xff);
    utf16Bytes.writeByte ((char) 0xfe);
    // The pointer leads into storage held by utf16, which has to outlive the loop. The zero
    // terminator ends the loop and is not written; a character beyond 16 bits goes out as its two
    // surrogate units.
    for (auto* p = utf16.toUTF16().getAddress(); *p != 0; ++p)
        utf16Bytes.writeShort ((short) *p);
    const auto* utf16Data = static_cast<const uint8_t*> (utf16Bytes.getData());
    seeds.push_back ({ "tree-utf16.xml", Bytes (utf16Data, utf16Data + utf16Bytes.getDataSize()) });

    // The refused forms: a DTD, absurd nesting and a value list longer than the reader takes.
    seeds.push_back ({ "dtd.xml", bytesOf ("<!DOCTYPE state [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
                                           "<state><c prefix=\"master\"><p name=\"tempo\" value=\"&b;\"/></c></state>") });

    // Eighty opening tags and no closing one, 560 bytes in all.
    juce::String deep;
    for (int i = 0; i < 80; ++i)
        deep << "<state>";
    seeds.push_back ({ "deep.xml", bytesOf (deep) });

    std::string list ("<state><c prefix=\"loop0\"><p name=\"snapTimes\" value=\"1\">");
    // Counting from 0 through the limit gives one entry too many: a limit of 3 would yield 4.
    // Using the reader's own constant keeps the list just over the limit if that changes.
    for (int i = 0; i <= kvoxControllableToolbox::XmlStateSerializer::maxValueListEntries; ++i)
        list += "<v/>";
    list += "</p></c></state>";
    seeds.push_back ({ "oversized-list.xml", Bytes (list.begin(), list.end()) });

    seeds.push_back ({ "not-xml.txt", bytesOf ("loop0.gain=1") });
    // Inputs that once found faults.
    seeds.push_back ({ "instruction-before-text.xml", bytesOf ("<state><state><?xml version=\"1.0\"?>tate><c></c></state>") });
    seeds.push_back ({ "empty.xml", {} });
    // A number 40000 characters long: its reader once indexed each character from the start.
    std::string longNumber ("<state><c prefix=\"loop0\"><p name=\"gain\" value=\"1");
    // Builds 1e1e1e1 and so on, one digit and then 20000 pairs, where a plain number would end
    // after its first exponent.
    for (int i = 0; i < 20000; ++i)
        longNumber += "e1";
    longNumber += "\"/></c></state>";
    seeds.push_back ({ "long-number.xml", Bytes (longNumber.begin(), longNumber.end()) });
    return seeds;
}

// The argument is ignored: the list is empty for any size.
std::vector<size_t> noFields (size_t)
{
    return {};
}

std::vector<std::string> stateWords()
{
    // Some words are halves that fit together: the gain opening, 1e308 and the closing quote with
    // its slash join into one whole parameter element.
    return { "<state>", "</state>", "<c prefix=\"loop0\">", "<c>", "</c>", "<p name=\"gain\" value=\"",
             "<p name=\"snapTimes\">", "<v>", "</v>", "</p>", "\"/>", "<!DOCTYPE", "&#x", "&amp;", "nan", "1e308" };
}
} // namespace

// The entries go by position: seeds, fields, words. The three functions are local to this file, so
// other code reaches them through this object.
const Target target { stateSeeds, noFields, stateWords };
} // namespace velorin::test::fuzz
