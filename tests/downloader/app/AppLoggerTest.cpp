/*
 * Checks the log file that AppLogger writes, by running loggers on a file in a temporary folder
 * and reading the lines back from disk. A logger writes its start banner when it is built and its
 * end marker when it is destroyed, so the tests put each logger in a scope of its own and read the
 * file after that scope has closed. Besides the line format, they cover appending across runs,
 * cutting an oversized file and writing from several threads.
 */
#include "downloader/app/AppLogger.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace velorin::test;

namespace
{
struct LogFolder : ::testing::Test
{
    juce::File folder = testHomeFolder().getNonexistentChildFile ("logger", "");
    juce::File file = folder.getChildFile ("logs/Orvane Downloader.log");

    ~LogFolder() override { folder.deleteRecursively(); }

    // Reads the file afresh on each call, so a list taken earlier keeps the older content for
    // comparison.
    juce::StringArray lines() const
    {
        juce::StringArray result;
        file.readLines (result);
        return result;
    }
};

/** "hh:mm:ss.mmm " at the start of a line. */
bool isStamped (const juce::String& line)
{
    // The stamp fills indexes 0 to 11 and the space is index 12, so a length above 13 also demands
    // at least one character of message.
    return line.length() > 13 && line.substring (0, 12).containsOnly ("0123456789:.") && line[2] == ':' && line[5] == ':'
           && line[8] == '.' && line[12] == ' ';
}
} // namespace

TEST (AppLogger, LinesCarryTheLocalTimeToTheMillisecond)
{
    // Milliseconds are padded to three digits: 5 becomes "005" and 45 becomes "045", which keeps
    // the stamp at a fixed width.
    const std::pair<int, const char*> cases[] = {
        { 5, "14:03:27.005 text" }, { 45, "14:03:27.045 text" }, { 0, "14:03:27.000 text" }, { 999, "14:03:27.999 text" },
    };

    for (const auto& [milliseconds, expected] : cases)
    {
        const juce::Time time (2026, 11, 17, 14, 3, 27, milliseconds, true);
        EXPECT_EQ (AppLogger::formatLine (time, "text"), expected);
    }
}

TEST_F (LogFolder, RunsAppendAndEachEndsWithTheMarker)
{
    for (int run = 0; run < 2; ++run)
    {
        AppLogger logger (file);
        logger.logMessage ("run " + juce::String (run));
    }

    auto all = lines();
    // Blank separator lines would shift the fixed indexes below. Without them run 1 starts at
    // index 4 and its marker is at index 7.
    all.removeEmptyStrings();
    ASSERT_EQ (all.size(), 8); // per run: asterisks, "Log started", the message, the marker

    for (int run = 0; run < 2; ++run)
    {
        EXPECT_EQ (all[run * 4], juce::String::repeatedString ("*", 58));
        EXPECT_TRUE (all[run * 4 + 1].startsWith ("Log started: "));
        EXPECT_TRUE (isStamped (all[run * 4 + 2]));
        EXPECT_TRUE (all[run * 4 + 2].endsWith (" run " + juce::String (run)));
        EXPECT_TRUE (isStamped (all[run * 4 + 3]));
        EXPECT_TRUE (all[run * 4 + 3].endsWith (" ***** end of log *****"));
    }
}

TEST_F (LogFolder, AnOversizedLogIsCutAtALineStart)
{
    // The output stream does not create missing parent folders, and no logger has run yet that
    // could have made this one.
    file.getParentDirectory().createDirectory();
    {
        juce::FileOutputStream out (file);
        // The position is tested before each write, so the loop stops only once the file is more
        // than 100000 bytes over the limit.
        for (int i = 0; out.getPosition() <= AppLogger::maxInitialFileSizeBytes + 100000; ++i)
            out << "old line " << juce::String (i).paddedLeft ('0', 8) << " with some text after it\n";
    }
    auto before = lines();
    before.removeEmptyStrings();
    const auto lastOldLine = before[before.size() - 1];

    {
        AppLogger logger (file);
    }

    auto all = lines();
    // The extra 200 bytes leave room for the banner and marker that the new run adds after the
    // cut.
    EXPECT_LE (file.getSize(), AppLogger::maxInitialFileSizeBytes + 200);
    all.removeEmptyStrings();
    // A cut in the middle of a line would leave a fragment first, which would lack the "old line "
    // start.
    EXPECT_TRUE (all[0].startsWith ("old line ")) << all[0];
    EXPECT_TRUE (all[0].endsWith (" with some text after it")) << all[0];
    EXPECT_TRUE (all.contains (lastOldLine));
}

TEST_F (LogFolder, LinesFromManyThreadsStayWhole)
{
    {
        AppLogger logger (file);
        std::vector<std::thread> writers;
        // The thread number is captured by value, because the loop goes on changing its own
        // variable while the writers run.
        for (int t = 0; t < 4; ++t)
            writers.emplace_back ([&logger, t] {
                for (int i = 0; i < 200; ++i)
                    logger.logMessage ("[Writer" + juce::String (t) + "] line " + juce::String (i) + " of this writer");
            });
        for (auto& writer : writers)
            writer.join();
    }

    int written = 0;
    for (const auto& line : lines())
    {
        if (! line.contains ("[Writer"))
            continue;
        ++written;
        EXPECT_TRUE (isStamped (line)) << line;
        EXPECT_TRUE (line.endsWith (" of this writer")) << line;
    }
    // Four writers with 200 lines each make 800, so a lost line fails here even when the others
    // are whole.
    EXPECT_EQ (written, 800);
}
