#pragma once

/**
    Who the plug-ins say they are, in one place: the processor reads these, and the build reads the
    lines marked "cmake:" to give the same values to the framework's VST3 layer (keep each such
    value on its own line, in double quotes). The AAX library reports the same names.
*/
namespace VelorinPluginIdentity
{
/** The plug-in's name in a host's list (VST3 class name, AAX product and plug-in name). */
inline constexpr const char* pluginName = "Velorin 3"; // cmake: PLUGIN_NAME

/** What the processor's getName answers. */
inline constexpr const char* processorName = "Velorin";

/** The maker (VST3 vendor, AAX manufacturer name). */
inline constexpr const char* vendor = "Orvane"; // cmake: COMPANY_NAME

inline constexpr const char* vendorEmail = "support@orvane.example"; // cmake: COMPANY_EMAIL
inline constexpr const char* vendorWebsite = "https://www.orvane.example"; // cmake: COMPANY_WEBSITE

/** The version text, and the same packed one byte per part (major, minor, patch). */
inline constexpr const char* version = "3.7.0"; // cmake: VERSION
inline constexpr unsigned int packedVersion = 0x030700;

/** The VST3 subcategory. */
inline constexpr const char* vst3Category = "Instrument|Synth";

/** Four-character codes of the maker and the product. */
inline constexpr const char* manufacturerCode = "Orvn"; // cmake: PLUGIN_MANUFACTURER_CODE
inline constexpr const char* productCode = "Vlr3"; // cmake: PLUGIN_CODE

/** The AAX effect identifier (reverse-domain form). */
inline constexpr const char* aaxEffectId = "com.orvane.velorin3"; // cmake: AAX_IDENTIFIER

/** The four characters of a code as one big-endian number, as plug-in formats store it. */
constexpr unsigned int fourCharCode (const char* code)
{
    return ((unsigned int) (unsigned char) code[0] << 24) | ((unsigned int) (unsigned char) code[1] << 16)
         | ((unsigned int) (unsigned char) code[2] << 8) | (unsigned int) (unsigned char) code[3];
}
} // namespace VelorinPluginIdentity
