// The response stream of a package request: what arrives before the answer's status is held in
// memory only up to a bound, and reaches the partial file in order once the status is handled.

#include "downloader/service/PartFileSink.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
constexpr size_t piece = 1024 * 1024;

std::vector<uint8_t> bodyOf (size_t pieces)
{
    std::vector<uint8_t> bytes (pieces * piece);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (uint8_t) ((i * 7 + i / piece) & 0xff);
    return bytes;
}

struct Sink
{
    std::shared_ptr<Api::PartFileSink> sink = std::make_shared<Api::PartFileSink>();
    concurrency::streams::streambuf<uint8_t> stream { sink };

    /** Hands over every piece the way the HTTP client does: the next one only after the last
        write's task is done, or until one is held back. Returns the tasks handed out. */
    std::vector<pplx::task<size_t>> write (const std::vector<uint8_t>& bytes, size_t& nextPiece)
    {
        std::vector<pplx::task<size_t>> tasks;
        while (nextPiece * piece < bytes.size())
        {
            tasks.push_back (stream.putn_nocopy (bytes.data() + nextPiece * piece, piece));
            ++nextPiece;
            if (! tasks.back().is_done())
                break;
        }
        return tasks;
    }
};
} // namespace

TEST (PartFileSink, ABodyArrivingBeforeItsStatusWaitsInMemoryOnlyUpToTheBound)
{
    const auto pieces = Api::PartFileSink::earlyBodyLimit / piece + 3;
    const auto body = bodyOf (pieces);
    Sink s;
    size_t next = 0;

    auto early = s.write (body, next);
    ASSERT_FALSE (early.empty());
    EXPECT_FALSE (early.back().is_done()) << "the client must be held back once the bound is reached";
    EXPECT_LE (next * piece, Api::PartFileSink::earlyBodyLimit + piece);
    EXPECT_LT (next, pieces);

    juce::TemporaryFile part (".part");
    ASSERT_TRUE (s.sink->attachFile (part.getFile(), 0));
    EXPECT_EQ (early.back().get(), piece) << "the held piece is taken once the status is handled";

    while (next < pieces)
        for (auto& task : s.write (body, next))
            EXPECT_EQ (task.get(), piece);

    ASSERT_TRUE (s.sink->finishWriting());
    EXPECT_EQ (s.sink->getBytesWritten(), (int64_t) body.size());

    juce::MemoryBlock written;
    ASSERT_TRUE (part.getFile().loadFileAsData (written));
    ASSERT_EQ (written.getSize(), body.size());
    EXPECT_EQ (std::memcmp (written.getData(), body.data(), body.size()), 0) << "every byte in order";
}

TEST (PartFileSink, AHeldPieceIsReleasedWhateverTheStatusSays)
{
    // An error answer keeps its beginning for the log, a refused one drops it, and a file that
    // cannot be written ends the request: none of them may leave the client waiting.
    const std::vector<std::function<void (Api::PartFileSink&)>> outcomes {
        [] (Api::PartFileSink& sink) { sink.keepInMemory(); },
        [] (Api::PartFileSink& sink) { sink.discard(); },
        [] (Api::PartFileSink& sink) { EXPECT_FALSE (sink.attachFile (juce::File ("/proc/no-such-folder/x.part"), 0)); },
        [] (Api::PartFileSink& sink) { sink.finishWriting(); },
    };

    const auto body = bodyOf (Api::PartFileSink::earlyBodyLimit / piece + 2);

    for (size_t i = 0; i < outcomes.size(); ++i)
    {
        Sink s;
        size_t next = 0;
        auto early = s.write (body, next);
        ASSERT_FALSE (early.back().is_done()) << i;

        outcomes[i] (*s.sink);
        EXPECT_EQ (early.back().get(), piece) << i;
        EXPECT_LE (s.sink->takeText().getNumBytesAsUTF8(), Api::errorBodyLimit * 3) << i;
    }
}
