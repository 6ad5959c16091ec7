// The program-line target's seed corpus and the words of its format.

#include "tests/common/fuzz/FuzzTarget.h"
#include "tests/params/fuzz/FuzzText.h"
#include "tests/params/fuzz/CommandLineFuzzTree.h"

namespace velorin::test::fuzz
{
namespace
{
Seeds commandLineSeeds()
{
    Seeds seeds;

    CommandLineFuzzTree tree;
    tree.gain->getValue()->setFloat (1.75);
    tree.title->getValue()->setString (juce::String::fromUTF8 ("C:\\loops\\k\xc3\xa9 $1"));
    seeds.push_back ({ "tree.txt", bytesOf (tree.serializer->saveToString()) });

    seeds.push_back ({ "program.txt", bytesOf ("--loop0.gain=1.2500000000 --loop0.slices=16 --loop0.mute=false "
                                               "--loop0.title=\"Kick and snare\" --loop0.tags=one \"two three\"  four "
                                               "--loop0.snapTimes=0.5 1 2 --master.tempo=98.5 --triggerSwitch=false ") });
    seeds.push_back ({ "unknown-and-stray.txt", bytesOf ("word --loop7.gain=1 --loop0.nothing --loop0.mute "
                                                         "\"--loop0.title=whole token\" --master.tempo") });
    seeds.push_back ({ "unterminated.txt", bytesOf ("--loop0.title=\"no end --loop0.gain=2") });
    seeds.push_back ({ "quotes.txt", bytesOf ("\"\" \" --loop0.tags=\"\"\" x --=1 -- = ==") });
    seeds.push_back ({ "numbers.txt", bytesOf ("--loop0.gain=nan --loop0.slices=99999999999 --master.tempo=-1e308 "
                                               "--loop0.snapTimes=inf -0 1e-320") });
    seeds.push_back ({ "empty.txt", {} });
    // Found by the fuzzer: an exponent too long for the framework's number reader.
    seeds.push_back ({ "long-exponent.txt", bytesOf ("--master.tempo=-1e308 --loop0.gain=1e-32000000000 --loop0.snapTimes=inf 1E99999999999") });
    // Found by the fuzzer: an overlong UTF-8 form in a quoted title, which read back shorter
    // after each save.
    const std::string overlong = "--loop0.gain=1.75 --loop0.title=\"C:\\loops\\k\xc1\xa9 $1\" --loop0.tags=\"a b\" \"$x\"";
    seeds.push_back ({ "overlong-utf8.txt", Bytes (overlong.begin(), overlong.end()) });
    return seeds;
}

std::vector<size_t> noFields (size_t)
{
    return {};
}

std::vector<std::string> commandLineWords()
{
    return { "--", "=", "\"", " ", "--loop0.gain=", "--loop0.tags=", "--loop0.snapTimes=", "--loop0.title=\"",
             "--master.tempo=", "--triggerSwitch", "true", "\\", "$", "nan", "1e308" };
}
} // namespace

const Target target { commandLineSeeds, noFields, commandLineWords };
} // namespace velorin::test::fuzz
