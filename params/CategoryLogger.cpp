#include "params/CategoryLogger.h"

CategoryLogger::CategoryLogger (const juce::String& newCategory)
    : category (newCategory)
{
}

juce::String CategoryLogger::levelText (int level)
{
    switch (level)
    {
        case traceLevel:   return "TRACE";
        case debugLevel:   return "DEBUG";
        case infoLevel:    return "INFO ";
        case warningLevel: return "WARN ";
        case errorLevel:   return "ERROR";
        default:      return {};
    }
}

void CategoryLogger::log (int level, const juce::String& message) const
{
    const auto line = category + "\t" + levelText (level) + "\t" + message;

    // writeToLog hands the line to the installed logger, else to the debug output.
    juce::Logger::writeToLog (line);
}

void CategoryLogger::logIfEnabled (int level, const juce::String& message) const
{
    if (isEnabled (level))
        log (level, message);
}

void CategoryLogger::error (const juce::String& message) const { logIfEnabled (errorLevel, message); }
void CategoryLogger::warn (const juce::String& message) const  { logIfEnabled (warningLevel, message); }
void CategoryLogger::info (const juce::String& message) const  { logIfEnabled (infoLevel, message); }
void CategoryLogger::debug (const juce::String& message) const { logIfEnabled (debugLevel, message); }
void CategoryLogger::trace (const juce::String& message) const { logIfEnabled (traceLevel, message); }
