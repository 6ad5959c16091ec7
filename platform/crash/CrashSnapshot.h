#pragma once

#include "platform/crash/CrashFigures.h"

#include <atomic>
#include <cstdint>

namespace velorin::crash
{
/**
    The copy of the reporter path, the crash folder and the annotation table that the crash
    path reads, so that a crash never touches the table, its lock or the allocator.

    Two fixed buffers: a writer (one at a time, under the table's lock) fills the one not in
    use and then publishes it. Once the crash path has frozen the snapshot, writers leave both
    buffers alone, so the buffer the crash path reads is never written under it.
*/
class CrashSnapshot
{
public:
    static constexpr size_t capacity = 32768;

    /** One published state: NUL-terminated texts one after another. */
    struct Contents
    {
        char data[capacity];
        uint32_t reporterOffset = 0;
        uint32_t folderOffset = 0;
        uint32_t pairsOffset = 0;
        int numPairs = 0;
    };

    /** Builds the next state from the given texts (UTF-8) and publishes it; false when the
        crash path has frozen the snapshot. Pairs that do not fit are left out and counted in
        droppedPairs. Writers must be serialised by the caller. */
    bool publish (const char* reporterPath, const char* folderPath, int numPairs,
                  const char* const* keys, const char* const* values, int& droppedPairs) noexcept;

    /** Stops further publishing and returns the state to read; signal-safe. */
    const Contents& freeze() noexcept;

    /** The current state, for a reader that is not on the crash path (tests). */
    const Contents& current() const noexcept;

private:
    Contents buffers[2];
    std::atomic<int> published { 0 };
    std::atomic<bool> frozen { false };
};

/** Calls visit (key, value) for every annotation in table order, the crash-time values in
    place of keys the table already holds and the rest of them appended in their order.
    crashValues may be null (no crash-time keys). */
template <typename Visitor>
void forEachAnnotation (const CrashSnapshot::Contents& contents, const CrashTimeValues* crashValues, Visitor&& visit)
{
    bool crashKeyUsed[numCrashTimeKeys] {};
    const char* text = contents.data + contents.pairsOffset;

    for (int pair = 0; pair < contents.numPairs; ++pair)
    {
        const char* key = text;
        text += textLength (text) + 1;
        const char* value = text;
        text += textLength (text) + 1;

        if (crashValues != nullptr)
        {
            for (int i = 0; i < numCrashTimeKeys; ++i)
            {
                if (equalsIgnoringCase (key, crashTimeKeys[i]))
                {
                    value = crashValues->values[i].text();
                    crashKeyUsed[i] = true;
                }
            }
        }

        visit (key, value);
    }

    if (crashValues != nullptr)
        for (int i = 0; i < numCrashTimeKeys; ++i)
            if (! crashKeyUsed[i])
                visit (crashTimeKeys[i], crashValues->values[i].text());
}
} // namespace velorin::crash
