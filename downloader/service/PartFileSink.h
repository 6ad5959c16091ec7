#pragma once

#include <juce_core/juce_core.h>

#include <cpprest/astreambuf.h>
#include <cpprest/filestream.h>

#include <functional>
#include <mutex>
#include <vector>

namespace Api
{
/** What is kept of an unsuccessful answer's body for the log. */
constexpr size_t errorBodyLimit = 64 * 1024;

/** The response stream of a package request. The HTTP client writes the body into it as it
    arrives, which may begin before the answer's status has been looked at; until then the
    bytes wait here, up to earlyBodyLimit: a piece beyond it is taken only once the status has
    been handled, so the client reads no further meanwhile. A successful answer opens the partial
    file through the REST library's own file stream, appending at the byte the body belongs at,
    and from then on every piece goes straight to that stream; an unsuccessful one keeps the
    beginning of its body in memory for the log and never touches the file. Closing the file
    does not sync it to the disk: the package is read back at once for extraction, and a file
    cut short by a crash only makes the next attempt resume earlier. */
class PartFileSink : public concurrency::streams::details::streambuf_state_manager<uint8_t>
{
public:
    using base = concurrency::streams::details::streambuf_state_manager<uint8_t>;
    using int_type = base::int_type;
    using pos_type = base::pos_type;
    using off_type = base::off_type;

    /** How much of a body may wait in memory before its status has been handled. */
    static constexpr size_t earlyBodyLimit = 4 * 1024 * 1024;

    PartFileSink();
    ~PartFileSink() override;

    /** Told the number of body bytes handed to the file after each write, under the sink's
        lock (so calls never overlap). Set before the request starts. */
    std::function<void (int64_t)> onWritten;

    /** Cuts the partial file at offset (creating it when missing), opens it for appending and
        writes what arrived so far. False when the file cannot be opened or written. */
    bool attachFile (const juce::File& file, int64_t offset);

    /** An unsuccessful answer: its body stays in memory, cut at the limit. */
    void keepInMemory();

    /** The rest of the body is thrown away. */
    void discard();

    /** Waits for the write on its way, then closes the file; false when any write failed. */
    bool finishWriting();

    /** The number of body bytes handed to the file. */
    int64_t getBytesWritten();

    /** What an unsuccessful answer's body held, as UTF-8 text. */
    juce::String takeText();

    bool can_seek() const override { return false; }
    bool has_size() const override { return false; }
    size_t buffer_size (std::ios_base::openmode) const override { return 0; }
    void set_buffer_size (size_t, std::ios_base::openmode) override {}
    size_t in_avail() const override { return 0; }
    pos_type getpos (std::ios_base::openmode) const override { return static_cast<pos_type> (-1); }
    pos_type seekpos (pos_type, std::ios_base::openmode) override { return static_cast<pos_type> (-1); }
    pos_type seekoff (off_type, std::ios_base::seekdir, std::ios_base::openmode) override { return static_cast<pos_type> (-1); }
    bool acquire (uint8_t*& ptr, size_t& count) override { ptr = nullptr; count = 0; return false; }
    void release (uint8_t*, size_t) override {}

protected:
    pplx::task<int_type> _putc (uint8_t ch) override;
    pplx::task<size_t> _putn (const uint8_t* ptr, size_t count) override { return put (ptr, count, false); }
    pplx::task<size_t> _putn (const uint8_t* ptr, size_t count, bool copy) override { return put (ptr, count, copy); }

    pplx::task<int_type> _bumpc() override { return pplx::task_from_result<int_type> (traits::eof()); }
    int_type _sbumpc() override { return traits::eof(); }
    pplx::task<int_type> _getc() override { return pplx::task_from_result<int_type> (traits::eof()); }
    int_type _sgetc() override { return traits::eof(); }
    pplx::task<int_type> _nextc() override { return pplx::task_from_result<int_type> (traits::eof()); }
    pplx::task<int_type> _ungetc() override { return pplx::task_from_result<int_type> (traits::eof()); }
    pplx::task<size_t> _getn (uint8_t*, size_t) override { return pplx::task_from_result<size_t> (0); }
    size_t _scopy (uint8_t*, size_t) override { return 0; }
    pplx::task<bool> _sync() override { return pplx::task_from_result (true); }
    uint8_t* _alloc (size_t) override { return nullptr; }
    void _commit (size_t) override {}

private:
    enum class Mode { waiting, toFile, toMemory, discard };

    /** copy: the caller lets go of the bytes when this returns, not when the task ends. */
    pplx::task<size_t> put (const uint8_t* ptr, size_t count, bool copy);

    std::recursive_mutex lock;
    Mode mode = Mode::waiting;
    std::vector<uint8_t> early;
    /** Set when the status has been handled (the waiting mode ends), for a piece held back. */
    pplx::task_completion_event<void> statusHandled;
    concurrency::streams::streambuf<uint8_t> out;
    /** The write on its way to the file; the HTTP client sends the next piece only after it. */
    pplx::task<size_t> pending;
    int64_t written = 0;
    bool failed = false;
};
} // namespace Api
