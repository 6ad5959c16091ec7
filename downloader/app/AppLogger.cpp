/*
 * Stamps a message with the local time of day before the framework's file logger writes it; the
 * destructor's closing line takes the same path and is stamped too.
 */
#include "downloader/app/AppLogger.h"

AppLogger::AppLogger (const juce::File& file)
    : juce::FileLogger (file, {}, maxInitialFileSizeBytes)
{
}

AppLogger::~AppLogger()
{
    logMessage ("***** end of log *****");
}

void AppLogger::logMessage (const juce::String& message)
{
    juce::FileLogger::logMessage (formatLine (juce::Time::getCurrentTime(), message));
}

juce::String AppLogger::formatLine (juce::Time time, const juce::String& message)
{
    return time.formatted ("%H:%M:%S.") + juce::String (time.getMilliseconds()).paddedLeft ('0', 3) + " " + message;
}
