#include "platform/crash/CrashSnapshot.h"

namespace velorin::crash
{
namespace
{
    bool appendText (CrashSnapshot::Contents& contents, size_t& used, const char* text) noexcept
    {
        const auto length = textLength (text) + 1;

        if (used + length > CrashSnapshot::capacity)
            return false;

        for (size_t i = 0; i < length; ++i)
            contents.data[used + i] = text[i];

        used += length;
        return true;
    }
} // namespace

bool CrashSnapshot::publish (const char* reporterPath, const char* folderPath, int numPairs,
                             const char* const* keys, const char* const* values, int& droppedPairs) noexcept
{
    droppedPairs = 0;

    // See the class comment: a writer that finds the flag clear may still fill the buffer not
    // in use, but the crash path then reads the other one; the next writer sees the flag.
    if (frozen.load())
        return false;

    const int next = 1 - published.load();
    auto& contents = buffers[next];
    size_t used = 0;

    // Paths are far shorter than the buffer; one that is not is left empty.
    contents.reporterOffset = (uint32_t) used;

    if (! appendText (contents, used, reporterPath))
        appendText (contents, used, "");

    contents.folderOffset = (uint32_t) used;

    if (! appendText (contents, used, folderPath))
        appendText (contents, used, "");

    contents.pairsOffset = (uint32_t) used;
    contents.numPairs = 0;

    for (int i = 0; i < numPairs; ++i)
    {
        const auto before = used;

        if (appendText (contents, used, keys[i]) && appendText (contents, used, values[i]))
        {
            ++contents.numPairs;
        }
        else
        {
            used = before;
            ++droppedPairs;
        }
    }

    published.store (next);
    return true;
}

const CrashSnapshot::Contents& CrashSnapshot::freeze() noexcept
{
    frozen.store (true);
    return buffers[published.load()];
}

const CrashSnapshot::Contents& CrashSnapshot::current() const noexcept { return buffers[published.load()]; }
} // namespace velorin::crash
