#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

/** The entry point of a fuzz target: libFuzzer calls it, and so does the replay driver. */
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace velorin::test::fuzz
{
using Bytes = std::vector<uint8_t>;

/** Named inputs a fuzz target starts from: sound inputs, damaged ones and those that once found
    faults. */
using Seeds = std::vector<std::pair<std::string, Bytes>>;

/** What a fuzz target gives the replay driver (tests/common/fuzz/FuzzReplayMain.cpp), which
    runs the entry point over the seeds and a fixed set of mutations of them. */
struct Target
{
    /** The seed corpus. */
    Seeds (*seeds)();

    /** Offsets in an input of the given length where a changed 32-bit number matters most (the
        fields of a binary format); empty for text formats. */
    std::vector<size_t> (*fieldOffsets) (size_t length);

    /** Words that mean something in the input's format, inserted by the mutations. */
    std::vector<std::string> (*words)();
};

/** Defined by each replay program: the target it drives. */
extern const Target target;

/** A promise of the code under test: a broken one aborts, so the fuzzer reports it like a crash. */
inline void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

/** Seeds from texts, named "<prefix>-<number><suffix>". */
inline Seeds textSeeds (const std::string& prefix, const std::string& suffix, const std::vector<std::string>& texts)
{
    Seeds seeds;

    for (const auto& text : texts)
        seeds.push_back ({ prefix + "-" + std::to_string (seeds.size()) + suffix, Bytes (text.begin(), text.end()) });

    return seeds;
}

/** The field offsets of a text format: none. */
inline std::vector<size_t> noFieldOffsets (size_t)
{
    return {};
}
} // namespace velorin::test::fuzz
