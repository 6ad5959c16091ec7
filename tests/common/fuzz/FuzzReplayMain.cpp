// Runs a fuzz entry point without libFuzzer (the main of every *_fuzz_replay program):
//   <replay>                      seeds plus a fixed set of mutations of them
//   <replay> --mutations N        N mutations per seed (default 300)
//   <replay> --write-seeds DIR    writes the seed corpus into DIR
//   <replay> FILE|DIR ...         replays inputs, e.g. a crash file

#include "tests/common/fuzz/FuzzTarget.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <random>

namespace
{
using velorin::test::fuzz::Bytes;
using velorin::test::fuzz::target;

int run (const Bytes& bytes)
{
    return LLVMFuzzerTestOneInput (bytes.data(), bytes.size());
}

/** One mutation of the bytes, chosen by the generator: deterministic for a given seed. */
Bytes mutate (Bytes bytes, const std::vector<std::string>& words, std::mt19937& rng)
{
    static const uint32_t interesting32[] = { 0, 1, 2, 20, 556, 0x7fffffff, 0x80000000, 0xffffffff, 0xfffffffe, 0x0000ffff };
    static const uint8_t interesting8[] = { 0, 1, 0x2e, 0x2f, 0x3a, 0x5c, 0x7f, 0x80, 0xff };

    auto pick = [&rng] (size_t n) { return n == 0 ? 0 : (size_t) (rng() % n); };

    switch (rng() % 8)
    {
        case 0: // flip a bit
            if (! bytes.empty())
                bytes[pick (bytes.size())] ^= (uint8_t) (1u << (rng() % 8));
            break;

        case 1: // an interesting byte
            if (! bytes.empty())
                bytes[pick (bytes.size())] = interesting8[pick (std::size (interesting8))];
            break;

        case 2: // an interesting big-endian word into a field, or anywhere in a text format
        {
            const auto offsets = target.fieldOffsets (bytes.size());
            const auto at = offsets.empty() ? pick (bytes.size()) : offsets[pick (offsets.size())];
            auto value = interesting32[pick (std::size (interesting32))];

            if (rng() % 4 == 0)
                value = (uint32_t) bytes.size() + (uint32_t) pick (3) - 1;

            for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
                bytes[at + i] = (uint8_t) (value >> (24 - 8 * i));
            break;
        }

        case 3: // truncate
            bytes.resize (pick (bytes.size() + 1));
            break;

        case 4: // repeat a slice (a record, a tag)
        {
            const auto start = pick (bytes.size());
            const auto length = juce::jmin (bytes.size() - start, (size_t) 1 + pick (600));
            const Bytes slice (bytes.begin() + (long) start, bytes.begin() + (long) (start + length));
            bytes.insert (bytes.begin() + (long) pick (bytes.size() + 1), slice.begin(), slice.end());
            break;
        }

        case 6: // delete a slice
            if (! bytes.empty())
            {
                const auto start = pick (bytes.size());
                const auto end = juce::jmin (bytes.size(), start + 1 + pick (8));
                bytes.erase (bytes.begin() + (long) start, bytes.begin() + (long) end);
            }
            break;

        case 5: // a word of the format
            if (! words.empty())
            {
                const auto& word = words[pick (words.size())];
                bytes.insert (bytes.begin() + (long) pick (bytes.size() + 1), word.begin(), word.end());
            }
            break;

        default: // a few random bytes
            for (auto n = 1 + pick (8); n > 0 && ! bytes.empty(); --n)
                bytes[pick (bytes.size())] = (uint8_t) rng();
            break;
    }

    return bytes;
}

Bytes load (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    const auto seeds = target.seeds();
    const auto words = target.words();

    if (args[0] == "--write-seeds" && args.size() == 2)
    {
        const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));
        folder.createDirectory();

        for (const auto& [name, bytes] : seeds)
            folder.getChildFile (name).replaceWithData (bytes.data(), bytes.size());

        std::printf ("wrote %d seeds to %s\n", (int) seeds.size(), folder.getFullPathName().toRawUTF8());
        return 0;
    }

    int mutationsPerSeed = 300;

    if (args[0] == "--mutations" && args.size() == 2)
    {
        mutationsPerSeed = args[1].getIntValue();
        args.clear();
    }

    if (! args.isEmpty())
    {
        int inputs = 0;
        for (const auto& arg : args)
        {
            const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
            auto files = path.isDirectory() ? path.findChildFiles (juce::File::findFiles, false) : juce::Array<juce::File> { path };

            for (const auto& file : files)
            {
                run (load (file));
                ++inputs;
            }
        }

        std::printf ("replayed %d inputs\n", inputs);
        return 0;
    }

    // A fixed generator seed keeps the run the same every time, so a failure reproduces.
    std::mt19937 rng (0x5eed);
    int runs = 0;

    for (const auto& seed : seeds)
    {
        run (seed.second);
        ++runs;

        // Large seeds get fewer mutations, so the replay stays quick under ctest.
        constexpr size_t bytesPerSeed = 4 << 20;
        const auto mutations = juce::jmin ((size_t) mutationsPerSeed, 1 + bytesPerSeed / juce::jmax ((size_t) 1, seed.second.size()));

        auto current = seed.second;
        for (size_t i = 0; i < mutations; ++i)
        {
            // Mostly fresh mutations of the seed, sometimes a further one of the last.
            current = mutate (rng() % 4 == 0 ? current : seed.second, words, rng);
            run (current);
            ++runs;
        }
    }

    std::printf ("ran %d inputs from %d seeds\n", runs, (int) seeds.size());
    return 0;
}
