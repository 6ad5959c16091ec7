#pragma once

#include <juce_core/juce_core.h>

/**
    The downloader's log file. Every line starts with the local time of day to the millisecond
    ("14:03:27.005 "), then the text. The file is appended to across runs; at start a file longer
    than the size limit is first cut to about its last 5 MiB, starting at a line. The destructor
    writes "***** end of log *****".

    Any thread: the time is taken on the calling thread and the line written under the file
    logger's lock, so lines never mix.
*/
class AppLogger : public juce::FileLogger
{
public:
    /** A log file longer than this at start is cut to its last part of about this size. */
    static constexpr juce::int64 maxInitialFileSizeBytes = 5242880;

    /** Opens (creating file and folders when missing) and trims the file, then writes the
        framework's start banner with an empty welcome text. */
    explicit AppLogger (const juce::File& file);
    ~AppLogger() override;

    void logMessage (const juce::String& message) override;

    /** The line for a message logged at the time: "%H:%M:%S." in local time, the milliseconds as
        three digits, a blank, the message. */
    static juce::String formatLine (juce::Time time, const juce::String& message);
};
