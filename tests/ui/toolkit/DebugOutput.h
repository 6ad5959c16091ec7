#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velorin::test
{
/** Runs the function and returns the lines it wrote to the debug output (stderr here). */
std::vector<std::string> captureDebugLines (const std::function<void()>& run);
} // namespace velorin::test
