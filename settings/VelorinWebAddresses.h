#pragma once

/**
    The web pages the player's menu opens. All https; compile-time constants, free of the
    framework.
*/
namespace VelorinWebAddresses
{
inline constexpr const char* demoSoundbanks = "https://www.velorin.example/soundbanks/demo";
inline constexpr const char* shop = "https://www.velorin.example/shop";
inline constexpr const char* onlineManual = "https://www.velorin.example/manual/velorin-3";
inline constexpr const char* videoTutorials = "https://www.velorin.example/tutorials";
} // namespace VelorinWebAddresses
