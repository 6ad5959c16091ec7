#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include "tests/common/TextFit.h"

#include <gtest/gtest.h>

namespace velorin::test
{
/** A home folder of its own for one test: HOME points at it while the object lives. A child
    process that a death test starts (a fresh run of this program) finds the same folder through
    the environment, so what the child writes is there for the parent to read. */
class ScopedAppHome
{
public:
    ScopedAppHome();
    ~ScopedAppHome();

    const juce::File& getFolder() const noexcept { return folder; }
    /** ~/.config/OrvaneDownloader */
    juce::File applicationData() const;
    /** The log file of the downloader. */
    juce::File logFile() const;
    /** The lines of the log file. */
    juce::StringArray logLines() const;
    /** True when some file below the home folder holds the text (compressed settings files are
        searched unpacked too). */
    bool anyFileContains (const juce::String& text) const;

private:
    juce::File folder;
    juce::String previousHome;
    bool ownsFolder = false;
};

/** Makes the following death tests start a fresh copy of this program for the child. A child
    ends with std::_Exit: the framework's timer thread is still running there, and the static
    destructors std::exit would run take its lock away under it. */
inline void useFreshChildProcesses()
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
}
/** Expects every text shown below the root (measureTexts: labels, buttons, toggles, text fields and
    the texts components draw themselves) to fit and to have legible capitals. */
void expectTextsFit (juce::Component& root, const juce::String& when);

/** True when the two pictures agree pixel for pixel (same size assumed). */
inline bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace velorin::test
