#include "downloader/service/PartFileSink.h"

#include "params/TextDecoding.h"

#include <memory>
#include <stdexcept>

namespace Api
{
PartFileSink::PartFileSink() : base (std::ios_base::out) {}

PartFileSink::~PartFileSink()
{
    // Nothing may wait for a status that will never be handled.
    statusHandled.set();
}

bool PartFileSink::attachFile (const juce::File& file, int64_t offset)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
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

    try
    {
        out = concurrency::streams::file_buffer<uint8_t>::open (file.getFullPathName().toStdString(),
                                                                std::ios::out | std::ios::app | std::ios::binary).get();
        if (! early.empty() && out.putn_nocopy (early.data(), early.size()).get() != early.size())
            failed = true;
    }
    catch (const std::exception&)
    {
        failed = true;
    }

    if (failed && out)
    {
        try { out.close().wait(); } catch (...) {}
        out = {};
    }

    mode = failed ? Mode::discard : Mode::toFile;
    written = failed ? 0 : (int64_t) early.size();
    early.clear();
    early.shrink_to_fit();
    if (written > 0 && onWritten)
        onWritten (written);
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
    pplx::task<size_t> last;
    concurrency::streams::streambuf<uint8_t> file;
    {
        const std::lock_guard<std::recursive_mutex> guard (lock);
        if (mode == Mode::waiting)
            early.clear(); // an answer never handled leaves nothing behind
        mode = Mode::discard;
        statusHandled.set();
        last = pending;
        pending = {};
        file = out;
        out = {};
    }

    bool closed = true;
    try
    {
        if (last != pplx::task<size_t>())
            last.wait();
    }
    catch (...) {} // a failed write has marked the sink already

    try
    {
        if (file)
            file.close().wait();
    }
    catch (const std::exception&)
    {
        closed = false;
    }

    const std::lock_guard<std::recursive_mutex> guard (lock);
    failed = failed || ! closed;
    return ! failed;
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
    return put (&ch, 1, true).then ([ch] (size_t n) { return n == 1 ? (int_type) ch : traits::eof(); });
}

pplx::task<size_t> PartFileSink::put (const uint8_t* ptr, size_t count, bool copy)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    switch (mode)
    {
        case Mode::waiting:
            early.insert (early.end(), ptr, ptr + count);
            if (early.size() < earlyBodyLimit)
                return pplx::task_from_result (count);
            // Enough waits in memory: the client reads on once the status has been handled.
            return pplx::create_task (statusHandled).then ([count] { return count; });
        case Mode::toMemory:
            early.insert (early.end(), ptr, ptr + std::min (count, errorBodyLimit - std::min (errorBodyLimit, early.size())));
            return pplx::task_from_result (count);
        case Mode::discard:
            return pplx::task_from_result (count);
        case Mode::toFile:
            break;
    }

    // The file stream takes the caller's bytes as they are; they stay valid until the
    // write is done, unless the caller asked for a copy.
    std::shared_ptr<std::vector<uint8_t>> kept;
    if (copy)
    {
        kept = std::make_shared<std::vector<uint8_t>> (ptr, ptr + count);
        ptr = kept->data();
    }

    const auto self = std::static_pointer_cast<PartFileSink> (shared_from_this());
    pending = out.putn_nocopy (ptr, count).then ([self, count, kept] (pplx::task<size_t> write) -> size_t
    {
        size_t done = 0;
        try { done = write.get(); } catch (...) {}

        const std::lock_guard<std::recursive_mutex> writeGuard (self->lock);
        if (done != count)
        {
            self->failed = true;
            throw std::runtime_error ("Cannot write the partial file");
        }
        self->written += (int64_t) done;
        if (self->onWritten)
            self->onWritten (self->written);
        return done;
    });
    return pending;
}
} // namespace Api
