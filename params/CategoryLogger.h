#pragma once

#include <juce_core/juce_core.h>

/**
    Writes diagnostic lines tagged with a category and a level, dropping the levels below
    its threshold. A line is: category, tab, level text, tab, message.

    Lines go to the installed juce::Logger, or to the platform's debug output when none is
    installed. Keep one logger per category for the life of the process (a function-local
    static). Holds no lock; any thread may write through it.
*/
class CategoryLogger
{
public:
    enum Level
    {
        traceLevel = 1,
        debugLevel = 2,
        infoLevel = 3,
        warningLevel = 4,
        errorLevel = 5
    };

    /** Creates a logger for the category with threshold info. */
    explicit CategoryLogger (const juce::String& category);
    virtual ~CategoryLogger() = default;

    void error (const juce::String& message) const;
    void warn (const juce::String& message) const;
    void info (const juce::String& message) const;
    void debug (const juce::String& message) const;
    void trace (const juce::String& message) const;

    bool isErrorEnabled() const noexcept { return isEnabled (errorLevel); }
    bool isWarnEnabled() const noexcept { return isEnabled (warningLevel); }
    bool isInfoEnabled() const noexcept { return isEnabled (infoLevel); }
    bool isDebugEnabled() const noexcept { return isEnabled (debugLevel); }
    bool isTraceEnabled() const noexcept { return isEnabled (traceLevel); }

    /** True when lines of this level are written. */
    bool isEnabled (int level) const noexcept { return level >= threshold; }

    /** Replaces the threshold: the lowest level written (6 or more silences, 1 or less enables all). */
    void setLevel (int newThreshold) noexcept { threshold = newThreshold; }

    /** Writes the line whatever the threshold; a level outside 1 to 5 gives an empty level text. */
    void log (int level, const juce::String& message) const;

    /** The five-character text of a level, or an empty text outside 1 to 5. */
    static juce::String levelText (int level);

    const juce::String& getCategory() const noexcept { return category; }

private:
    void logIfEnabled (int level, const juce::String& message) const;

    const juce::String category;
    int threshold = infoLevel;
};
