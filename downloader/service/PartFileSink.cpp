/*
 * Takes the body of an HTTP answer and sends each piece where the answer's status says: into the
 * partial file, into a short buffer in memory, or nowhere. Pieces enter through put, which stores
 * them in early while the mode is waiting and otherwise hands them to write. The first of
 * attachFile, keepInMemory, discard or finishWriting to run ends the waiting and sets
 * statusHandled, which releases a piece held back. After finishWriting the file is closed and
 * later pieces are dropped.
 */
#include "downloader/service/PartFileSink.h"

#include "params/TextDecoding.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace Api
{
PartFileSink::PartFileSink() : base (std::ios_base::out) {}

PartFileSink::~PartFileSink()
{
    // Nothing may wait for a status that will never be handled.
    statusHandled.set();
    if (fd >= 0)
        ::close (fd);
}

bool PartFileSink::attachFile (const juce::File& file, int64_t offset)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    // A second call, or one that comes after discard or finishWriting, returns here with the file
    // untouched.
    if (mode != Mode::waiting)
        return false;

    {
        // Not flushed: the framework's flush would sync the file to the disk.
        juce::FileOutputStream cut (file);
        if (cut.failedToOpen() || ! cut.setPosition (offset) || cut.truncate().failed())
        {
            mode = Mode::discard;
            early.clear();
            statusHandled.set();
            return false;
        }
    }

    // O_APPEND puts every write at the end of the file, which the cut has just moved: with offset
    // 1000, the first body byte lands at position 1000.
    fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CLOEXEC);
    failed = fd < 0 || ! writeAll (early.data(), early.size());
    if (failed && fd >= 0)
    {
        ::close (fd);
        fd = -1;
    }

    mode = failed ? Mode::discard : Mode::toFile;
    written = failed ? 0 : (int64_t) early.size();
    early.clear();
    early.shrink_to_fit();
    if (written > 0 && onWritten)
        onWritten (written);
    // Set last, so the early bytes are in the file before a held-back piece is reported as taken.
    statusHandled.set();
    return ! failed;
}

void PartFileSink::keepInMemory()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    mode = Mode::toMemory;
    if (early.size() > errorBodyLimit)
        early.resize (errorBodyLimit);
    statusHandled.set();
}

void PartFileSink::discard()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    mode = Mode::discard;
    early.clear();
    statusHandled.set();
}

bool PartFileSink::finishWriting()
{
    // Writes happen under the lock, so taking it waits for the one on its way.
    const std::lock_guard<std::recursive_mutex> guard (lock);
    if (mode == Mode::waiting)
        early.clear(); // an answer never handled leaves nothing behind
    // A body kept by keepInMemory stays in early, so takeText still works after this.
    mode = Mode::discard;
    statusHandled.set();

    if (fd >= 0)
    {
        // close stands first so that it runs even after a failed write; its own error counts as a
        // failure too.
        failed = ::close (fd) != 0 || failed;
        fd = -1;
    }
    return ! failed;
}

bool PartFileSink::writeAll (const uint8_t* ptr, size_t count)
{
    while (count > 0)
    {
        const auto done = ::write (fd, ptr, count);
        if (done < 0 && errno == EINTR)
            continue;
        // A short write is no failure: the loop goes on with the rest. A result of 0 is one, or
        // the loop might never end.
        if (done <= 0)
            return false;
        ptr += done;
        count -= (size_t) done;
    }
    return true;
}

int64_t PartFileSink::getBytesWritten()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return written;
}

juce::String PartFileSink::takeText()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    const auto text = velorin::decodeUtf8 (early.data(), early.size());
    early.clear();
    return text;
}

pplx::task<PartFileSink::int_type> PartFileSink::_putc (uint8_t ch)
{
    return put (&ch, 1).then ([ch] (size_t n) { return n == 1 ? (int_type) ch : traits::eof(); });
}

pplx::task<size_t> PartFileSink::put (const uint8_t* ptr, size_t count)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    if (mode == Mode::waiting)
    {
        // The piece is stored whole even when it crosses the limit; only its completion is
        // delayed.
        early.insert (early.end(), ptr, ptr + count);
        if (early.size() < earlyBodyLimit)
            return pplx::task_from_result (count);
        // Enough waits in memory: the client reads on once the status has been handled.
        return pplx::create_task (statusHandled).then ([count] { return count; });
    }

    // write takes the lock again on this thread, which is why the mutex is recursive.
    if (! write (ptr, count))
        return pplx::task_from_exception<size_t> (std::runtime_error ("Cannot write the partial file"));
    return pplx::task_from_result (count);
}

bool PartFileSink::write (const uint8_t* ptr, size_t count)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    switch (mode)
    {
        case Mode::waiting:
            return false; // a reader of its own handles the status before the body
        case Mode::toMemory:
            // Keeps what still fits: with 65,000 bytes held, a piece of 1,000 adds 536 and the
            // rest is dropped, yet the piece counts as taken.
            early.insert (early.end(), ptr, ptr + std::min (count, errorBodyLimit - std::min (errorBodyLimit, early.size())));
            return true;
        case Mode::discard:
            return true;
        case Mode::toFile:
            break;
    }

    if (failed || ! writeAll (ptr, count))
    {
        failed = true;
        return false;
    }

    written += (int64_t) count;
    if (onWritten)
        onWritten (written);
    return true;
}
} // namespace Api
