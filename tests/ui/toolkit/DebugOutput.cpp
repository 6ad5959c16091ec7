/*
 * Turns whatever a function writes to stderr into a list of its non-empty lines, using the capture
 * facility of GoogleTest.
 */
#include "tests/ui/toolkit/DebugOutput.h"

#include <gtest/gtest.h>

#include <sstream>

namespace velorin::test
{
std::vector<std::string> captureDebugLines (const std::function<void()>& run)
{
    ::testing::internal::CaptureStderr();
    run();
    const auto text = ::testing::internal::GetCapturedStderr();

    std::vector<std::string> lines;
    std::istringstream in (text);
    // Blank lines are dropped: "a\n\nb\n" yields two entries, a and b.
    for (std::string line; std::getline (in, line);)
        if (! line.empty())
            lines.push_back (line);
    return lines;
}
} // namespace velorin::test
