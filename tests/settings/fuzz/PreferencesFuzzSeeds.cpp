// The preferences target's seed corpus: files as the player writes them (plain values and the
// audio-device state kept as an element), the framework's own older form, and damaged ones.

#include "tests/common/fuzz/FuzzTarget.h"

namespace velorin::test::fuzz
{
namespace
{
std::vector<std::string> preferenceTexts()
{
    return {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
        "  <VALUE name=\"enablePrelistenSyncOnStartup\" val=\"1\"/>\n"
        "  <VALUE name=\"prelistenLevel\" val=\"0.70794576406478881836\"/>\n"
        "  <VALUE name=\"renderCacheDirectoryName\" val=\"/home/user/Documents/VelorinPlayer/RenderCache\"/>\n"
        "  <VALUE name=\"renderCacheMaxSizeGb\" val=\"10.0\"/>\n"
        "  <VALUE name=\"guiWidthOnStartup\" val=\"1280\"/>\n"
        "  <VALUE name=\"audioDeviceState\">\n"
        "    <DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"default\" audioInputDeviceName=\"\"\n"
        "                 audioDeviceRate=\"44100.0\" audioDeviceBufferSize=\"512\"/>\n"
        "  </VALUE>\n"
        "</PROPERTIES>\n",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
        "  <VALUE name=\"name with &quot;quotes&quot; &amp; more\" val=\"caf\xc3\xa9 \xe2\x99\xab &lt;x&gt;\"/>\n"
        "  <VALUE name=\"\" val=\"no name\"/>\n"
        "  <VALUE val=\"no name attribute\"/>\n"
        "  <OTHER name=\"other tag\" val=\"1\"/>\n"
        "</PROPERTIES>\n",
        "\xef\xbb\xbf<PROPERTIES><VALUE name=\"a\" val=\"1\"/></PROPERTIES>",
        std::string ("\xff\xfe<\0P\0R\0O\0P\0E\0R\0T\0I\0E\0S\0/\0>\0", 26),
        "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"a\" val=\"1\"/>",
        "<OTHER><VALUE name=\"a\" val=\"1\"/></OTHER>",
        "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"a\" val=\"1\"/></PROPERTIES>\n\xf0",
        "",
        // Found by the fuzzer: the framework's XML reader read past its buffer on this file when
        // the framework's properties object still read the file itself.
        "\xef\xbb\xbf<PROPERTIES>N10__cxxabiv\xef\xbb\xbf<PROPERTIES><LVAUE nqme=\"a\" val=\"1\"/></PR117__class"
        "\xff\xffype_infoOPEETIERTIESS>>",
        // Found by the replay: a byte-order mark and nothing else, read one byte past its end.
        "\xef\xbb\xbf",
        // Found by the fuzzer: a processing instruction followed by text inside an element, on
        // which the framework's XML reader looped for ever.
        "\xef\xbb\xbf<PROPERTIES><VALUE name=\"a\" val=\"<?xml version=\"1.0\" encoding=\"UTF-8<?xml version=\"?>\"1.",
        // Found by the fuzzer: a value element holding text followed by elements, which the
        // framework's one-line writer crashed on when the value was turned back into text.
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"x\"><A>t<B><C/></B></A></VALUE>\n</PROPERTIES>\n",
    };
}

std::vector<std::string> xmlWords()
{
    return { "<", ">", "/>", "</", "=", "\"", "&amp;", "&#0;", "&#x110000;", "<![CDATA[", "]]>", "<!--", "-->",
             "<?xml version=\"1.0\" encoding=\"UTF-16\"?>", "<!DOCTYPE x [<!ENTITY e \"e\">]>", "&e;",
             "PROPERTIES", "VALUE", "name=", "val=", "<VALUE name=\"k\"><X/></VALUE>", "\xef\xbb\xbf", "\xff\xfe",
             std::string (1, '\0'), "\xc3", "\xf0\x9f" };
}
} // namespace

const Target target { [] { return textSeeds ("prefs", ".xml", preferenceTexts()); }, noFieldOffsets, xmlWords };
} // namespace velorin::test::fuzz
