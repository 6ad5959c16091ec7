#pragma once

/**
    The player's version and build identifier: the one place every screen, the crash annotations
    and the plug-in descriptions read them from. Compile-time constants, free of the framework.
*/
namespace VelorinVersion
{
inline constexpr int major = 3;
inline constexpr int minor = 7;
inline constexpr int patch = 0;

/** The short revision the release was built from. */
inline constexpr const char* buildIdentifier = "e43906e";

/** major.minor.patch, "+" and the build identifier. */
inline constexpr const char* fullVersion = "3.7.0+e43906e";

/** The processor architecture the version text names. */
inline constexpr const char* architectureSuffix = "-x64";
} // namespace VelorinVersion
