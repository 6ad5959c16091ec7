#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velorin::test
{
/** The seed corpus of the archive fuzz target: hand-built archives, sound and damaged, and
    metadata texts, each with a file name. */
std::vector<std::pair<std::string, std::vector<uint8_t>>> archiveFuzzSeeds();
} // namespace velorin::test
