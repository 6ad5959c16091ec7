// Fuzz entry point of the render disk cache's file reader: the input is written to a scratch
// ".rawsample" file and read as a cache file, and the same bytes after the file's mark are read
// block by block from memory. Broken promises abort, so the fuzzer reports them like crashes.

#include "audio/engine/SampleCacheFiles.h"
#include "tests/common/fuzz/FuzzTarget.h"

namespace
{
using velorin::test::fuzz::check;

/** One scratch file per process, removed at exit. */
struct ScratchFile
{
    ~ScratchFile() { file.deleteFile(); }
    juce::File file = juce::File::createTempFile (SampleCacheFiles::extension);
};

void exerciseFile (const juce::File& file, size_t size)
{
    std::unique_ptr<juce::AudioBuffer<float>> forward, reversed;

    if (! readCacheFile (file, forward, reversed))
    {
        check (forward == nullptr && reversed == nullptr, "a refused file gives no buffers");
        return;
    }

    check (forward != nullptr && reversed != nullptr, "an accepted file gives both buffers");
    check (forward->getNumChannels() == reversed->getNumChannels()
               && forward->getNumSamples() == reversed->getNumSamples(), "both blocks have one shape");
    check (expectedCacheFileSize (forward->getNumChannels(), forward->getNumSamples()) == (juce::int64) size,
           "an accepted file has exactly the size its headers announce");
}

void exerciseBlocks (const uint8_t* data, size_t size)
{
    // The blocks follow the file's mark and format number.
    constexpr size_t prefixBytes = 8;

    if (size <= prefixBytes)
        return;

    juce::MemoryInputStream stream (data + prefixBytes, size - prefixBytes, false);

    while (! stream.isExhausted())
    {
        const auto before = stream.getPosition();
        const auto block = readCachedAudioBuffer (stream);

        if (block == nullptr)
            break;

        check (block->getNumChannels() >= 1, "a block has a channel");
        check (stream.getPosition() - before
                   == 8 + (juce::int64) sizeof (float) * block->getNumChannels() * block->getNumSamples(),
               "a block reads exactly what its header announces");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static ScratchFile scratch;

    if (! scratch.file.replaceWithData (data, size))
        return 0;

    exerciseFile (scratch.file, size);
    exerciseBlocks (data, size);
    return 0;
}
