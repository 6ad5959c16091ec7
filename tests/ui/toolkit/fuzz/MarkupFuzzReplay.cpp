// Runs the markup fuzz entry point without libFuzzer:
//   velorin_markup_fuzz_replay                      seeds plus a fixed set of mutations of them
//   velorin_markup_fuzz_replay --write-seeds DIR    writes the seed corpus into DIR
//   velorin_markup_fuzz_replay FILE|DIR ...         replays inputs, e.g. a crash file

#include <juce_core/juce_core.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

// Feeds byte strings to the fuzz entry point, which is declared here and defined in another
// source. The arguments to main choose the mode: writing seeds only creates files, named paths go
// through replay, and no arguments means mutating each built-in seed with one shared generator.
// Replay and the mutation loop both reach the entry point through run, and neither uses its
// result. The exit code therefore reports unreadable inputs, while a crash in the markup code
// shows as the process dying.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
// The size is passed along because an input may hold NUL bytes, so it must not be treated as a C
// string.
int run (const std::string& input)
{
    return LLVMFuzzerTestOneInput (reinterpret_cast<const uint8_t*> (input.data()), input.size());
}

std::vector<std::string> seeds()
{
    // Built by count: a plain "\0" literal would convert to an empty string and the constants
    // would run into the markup.
    const std::string nul (1, '\0');
    return {
        "Table, ActionsSeparator height=5, Actions arrange=horizontal childSpacerPlacement=inBetween "
        "{Left justification=bottom arrange=horizontal height=buttonHeight, Right justification=bottom}" + nul + "buttonHeight=21",
        "Top relativeHeight=0.17 relativeWidth=0.65 justification=centred { Box { Text } }, spacer relativeHeight=0.05, "
        "Bottom arrange=horizontal { Line, Box relativeWidth=0.65, spacer }",
        "AddButton width=<buttonHeight * 2>, Separator1 width=separatorWidth, RemoveButton width=<buttonHeight * 3>, "
        "Separator2 width=separatorWidth, ExportButton width=<5*buttonHeight>" + nul + "buttonHeight=21\nseparatorWidth=<buttonHeight / 4>",
        "Content relativeSize=[0.4 0.25] padding=[0 10 0 10] childSpacerSize=5 childSpacerPlacement=all "
        "{ Label, OkButton relativeSize=[0.2 0.15] }",
        "\n  Content relativeWidth = 0.4 minWidth = 200 padding = 20 {\n    Title height = minHeadlineHeight,\n"
        "    Text height = minContentHeight,\n    Buttons arrange = horizontal height = 22 relativeWidth = 0.3 "
        "childSpacerSize = 2 childSpacerPlacement = inBetween,\n  }" + nul + "minHeadlineHeight=27\nminContentHeight=40",
        "WINDOWCONTENT arrange=vertical\n { HEADER arrange = horizontal relativeHeight = 0.029 { TEXT relativeWidth = 0.8, CLOSE },\n"
        " SPACER relativeHeight = 0.005,\n CONTENT arrange = vertical visibility=collapsed margin=[1 2 3 4] maxSize=[10 20] }",
        "a margin=m size=s" + nul + "m=[1 2 3 4]\ns=<a>\na=<b+1>\nb=<a*2>",
        "x width=c" + nul + "c=d\nd=c",
    };
}

/** One mutation, chosen by the generator: deterministic for a given seed. */
std::string mutate (std::string s, std::mt19937& rng)
{
    // The lone NUL lets a mutation move the split: inserted early, it turns the rest of the markup
    // into constants text.
    static const std::string pieces[] = { "{", "}", "[", "]", "<", ">", ",", "=", " ", "\n", "width", "arrange", "(",
                                    ")", "-", "999999999999", "1e9", "visibility=collapsed", "childSpacerSize=[0 99999]",
                                    "childSpacerPlacement=all", "relativeSize=[2 -1]", std::string (1, '\0') };
    auto pick = [&rng] (size_t n) { return n == 0 ? 0 : (size_t) (rng() % n); };

    switch (rng() % 4)
    {
        case 0: // insert a piece
            // The extra position allows appending: "ab" can take a piece at 0, 1 or 2.
            s.insert (pick (s.size() + 1), pieces[pick (std::size (pieces))]);
            break;
        case 1: // delete a slice
            if (! s.empty())
            {
                const auto at = pick (s.size());
                // Removes 1 to 8 bytes; erase stops at the end, so "abc" cut at 2 loses only "c".
                s.erase (at, 1 + pick (8));
            }
            break;
        case 2: // flip a byte
            // An empty string has only its terminator at index 0, which must not be overwritten.
            if (! s.empty())
                s[pick (s.size())] = (char) (rng() & 0xff);
            break;
        default: // repeat a slice
            if (! s.empty())
            {
                const auto at = pick (s.size());
                const auto piece = s.substr (at, 1 + pick (40));
                // With "abcd", at 1, piece "bc" and n 2, the result is "abcbcbcd".
                for (int i = 0, n = 1 + (int) pick (20); i < n; ++i)
                    s.insert (at, piece);
            }
            break;
    }
    return s;
}

int replay (const juce::File& file)
{
    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
    {
        std::fprintf (stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }
    run (std::string (static_cast<const char*> (block.getData()), block.getSize()));
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 3 && std::string (argv[1]) == "--write-seeds")
    {
        const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
        folder.createDirectory();
        const auto all = seeds();
        for (size_t i = 0; i < all.size(); ++i)
            folder.getChildFile ("seed-" + juce::String ((int) i)).replaceWithData (all[i].data(), all[i].size());
        return 0;
    }

    if (argc > 1)
    {
        int failures = 0;
        for (int i = 1; i < argc; ++i)
        {
            const juce::File f (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));
            // Sub-folders are not searched, and an empty folder counts as success.
            if (f.isDirectory())
                for (const auto& entry : juce::RangedDirectoryIterator (f, false, "*", juce::File::findFiles))
                    failures += replay (entry.getFile());
            else
                failures += replay (f);
        }
        // Reduced to 0 or 1 because POSIX keeps only the low 8 bits of an exit status: 256
        // failures would read as success.
        return failures == 0 ? 0 : 1;
    }

    // Shared by all seeds, so changing one seed or the pieces also changes the mutations of those
    // after it.
    std::mt19937 rng (20261217);
    for (const auto& seed : seeds())
    {
        run (seed);
        auto mutated = seed;
        for (int i = 0; i < 100; ++i)
        {
            // Mutations pile up in runs of ten: i = 0 has one, i = 9 has ten, and i = 10 starts
            // again from the seed.
            mutated = (i % 10 == 0) ? seed : mutated;
            mutated = mutate (mutated, rng);
            run (mutated);
        }
    }
    std::printf ("markup fuzz replay: %zu seeds, 100 mutations each\n", seeds().size());
    return 0;
}
