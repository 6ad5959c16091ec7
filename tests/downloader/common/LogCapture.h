#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace velorin::test
{
/** Collects every line written to the framework's logger while it exists. Lines may come from
    any thread. */
class LogCapture : public juce::Logger
{
public:
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }

    juce::StringArray lines() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return captured;
    }

    bool contains (const juce::String& line) const { return lines().contains (line); }
    /** True when some line holds the text. */
    bool mentions (const juce::String& text) const { return lines().joinIntoString ("\n").contains (text); }

    void clear()
    {
        const std::lock_guard<std::mutex> guard (lock);
        captured.clear();
    }

protected:
    void logMessage (const juce::String& message) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        captured.add (message);
    }

private:
    mutable std::mutex lock;
    juce::StringArray captured;
};
} // namespace velorin::test
