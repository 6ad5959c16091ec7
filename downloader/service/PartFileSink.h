#pragma once

#include <juce_core/juce_core.h>

#include <cpprest/astreambuf.h>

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
    file for appending at the byte the body belongs at, and from then on every piece is written
    to it on the thread that read it, before the client reads on: no piece waits for another
    thread, and none is copied. An unsuccessful answer keeps the beginning of its body in memory
    for the log and never touches the file. Closing the file does not sync it to the disk: the
    package is read back at once for extraction, and a file cut short by a crash only makes the
    next attempt resume earlier.

    Every operation takes the sink's lock; a write holds it while the piece goes to the file. */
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

    /** Waits for a write on its way, then closes the file; false when any write failed. */
    bool finishWriting();

    /** Takes a piece of a body whose status has been handled (attachFile, keepInMemory or
        discard came first), on the thread that read it; false when the file took less, or when
        the status has not been handled yet. */
    bool write (const uint8_t* ptr, size_t count);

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
    pplx::task<size_t> _putn (const uint8_t* ptr, size_t count) override { return put (ptr, count); }
    pplx::task<size_t> _putn (const uint8_t* ptr, size_t count, bool) override { return put (ptr, count); }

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

    /** Takes the bytes before it returns (into the file, or into memory while the status is
        awaited), so they need not outlive the call, whether the caller asked for a copy or not. */
    pplx::task<size_t> put (const uint8_t* ptr, size_t count);
    /** Appends the bytes to the open file; false when the file took less. Called with the lock held. */
    bool writeAll (const uint8_t* ptr, size_t count);

    std::recursive_mutex lock;
    Mode mode = Mode::waiting;
    std::vector<uint8_t> early;
    /** Set when the status has been handled (the waiting mode ends), for a piece held back. */
    pplx::task_completion_event<void> statusHandled;
    /** The partial file, open for appending while the mode is toFile; -1 otherwise. */
    int fd = -1;
    int64_t written = 0;
    bool failed = false;
};
} // namespace Api
