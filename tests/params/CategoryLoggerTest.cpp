/*
 * Checks the logger's level threshold and the exact layout of its lines by swapping in a JUCE
 * logger that stores messages in memory. Each test installs the capture first, then logs through a
 * category logger and compares the collected lines as a whole, so a missing, extra or reordered
 * line fails. JUCE keeps one current logger per process, so two captures must not be alive at
 * once.
 */
#include "params/CategoryLogger.h"

#include <gtest/gtest.h>

namespace
{
/** Collects the lines written while it is installed as the current logger. */
struct CapturingLogger : juce::Logger
{
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    // Uninstalls itself, because JUCE keeps only the raw pointer and would otherwise write to a
    // destroyed object.
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::StringArray lines;
};
} // namespace

TEST (CategoryLogger, NewLoggerWritesInfoAndAboveOnly)
{
    CapturingLogger capture;
    CategoryLogger logger ("SQLiteTable");

    logger.trace ("t");
    logger.debug ("d");
    logger.info ("i");
    logger.warn ("w");
    logger.error ("e");

    // The level field is padded to five characters, so "INFO " and "WARN " line up with "ERROR"
    // before the second tab.
    EXPECT_EQ (capture.lines, juce::StringArray ({ "SQLiteTable\tINFO \ti",
                                                   "SQLiteTable\tWARN \tw",
                                                   "SQLiteTable\tERROR\te" }));
    EXPECT_FALSE (logger.isDebugEnabled());
    EXPECT_FALSE (logger.isTraceEnabled());
    EXPECT_TRUE (logger.isInfoEnabled());
    EXPECT_TRUE (logger.isWarnEnabled());
    EXPECT_TRUE (logger.isErrorEnabled());
}

TEST (CategoryLogger, ThresholdChangesWhatIsWritten)
{
    CapturingLogger capture;
    CategoryLogger logger ("Cat");

    logger.setLevel (2);
    logger.debug ("d");
    logger.trace ("t");
    EXPECT_EQ (capture.lines, juce::StringArray ({ "Cat\tDEBUG\td" }));

    capture.lines.clear();
    // A threshold of 6 lies above error, so nothing passes the level methods.
    logger.setLevel (6);
    logger.error ("e");
    EXPECT_TRUE (capture.lines.isEmpty());
    EXPECT_FALSE (logger.isErrorEnabled());

    // log() does not consult the threshold: level 1 is written although 6 is still set.
    logger.log (1, "forced");
    EXPECT_EQ (capture.lines, juce::StringArray ({ "Cat\tTRACE\tforced" }));
}

TEST (CategoryLogger, OddLevelsAndEmptyMessages)
{
    CapturingLogger capture;
    CategoryLogger logger ("Cat");

    // A level outside the named ones leaves its field empty and unpadded, but the line keeps both
    // tabs.
    logger.log (7, "m");
    logger.log (0, "m");
    logger.info ({});

    EXPECT_EQ (capture.lines, juce::StringArray ({ "Cat\t\tm", "Cat\t\tm", "Cat\tINFO \t" }));
}
