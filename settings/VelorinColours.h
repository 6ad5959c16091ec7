#pragma once

#include <cstdint>

/**
    The player's GUI palette and the colours derived from it, as 32-bit ARGB values (alpha in the
    top byte). Everything here is a compile-time constant: no value is computed at start-up, so no
    thread or static initialiser can see one unset. Free of the framework: wrap a value in
    juce::Colour where one is needed.

    One palette serves every screen. The names some screens use for the same colours (whiteVeil,
    sand, stone, charcoal, slate, graphite, darkOrange, orangeGlow) are aliases of equal value.
    Note that nearBlack is 0xff191919; the darkest colour 0xff0d0d0d is black.
*/
namespace VelorinColours
{
/** The colour with each of red, green and blue made darker by the amount (0.4 for the player's
    dark variants): channel * (1 / (1 + amount)), truncated; alpha kept. Equal to
    juce::Colour::darker. */
constexpr std::uint32_t darker (std::uint32_t argb, float amount) noexcept
{
    const float factor = 1.0f / (1.0f + amount);
    const auto channel = [factor] (std::uint32_t value, int shift) {
        return (std::uint32_t) (std::uint8_t) (factor * (float) ((value >> shift) & 0xffu)) << shift;
    };
    return (argb & 0xff000000u) | channel (argb, 16) | channel (argb, 8) | channel (argb, 0);
}

/** The colour with each of red, green and blue made brighter by the amount (0.8 for the pitch
    matrix): 255 - (255 - channel) * (1 / (1 + amount)), truncated; alpha kept. Equal to
    juce::Colour::brighter. */
constexpr std::uint32_t brighter (std::uint32_t argb, float amount) noexcept
{
    const float factor = 1.0f / (1.0f + amount);
    const auto channel = [factor] (std::uint32_t value, int shift) {
        const auto c = (float) ((value >> shift) & 0xffu);
        return (std::uint32_t) (std::uint8_t) (255.0f - factor * (255.0f - c)) << shift;
    };
    return (argb & 0xff000000u) | channel (argb, 16) | channel (argb, 8) | channel (argb, 0);
}

/** The colour with its alpha replaced (0 transparent … 255 opaque). */
constexpr std::uint32_t withAlpha (std::uint32_t argb, std::uint8_t alpha) noexcept
{
    return (argb & 0x00ffffffu) | ((std::uint32_t) alpha << 24);
}

// The palette.
inline constexpr std::uint32_t white = 0xffffffff;
inline constexpr std::uint32_t orange = 0xffff5c00;
inline constexpr std::uint32_t greyBeige = 0xffb9b9a4;
inline constexpr std::uint32_t lightBeige = 0xffbfbbb0;
inline constexpr std::uint32_t grey = 0xff838484;
inline constexpr std::uint32_t darkGrey = 0xff353838;
inline constexpr std::uint32_t darkerGrey = 0xff292a2b;
inline constexpr std::uint32_t nearBlack = 0xff191919;
inline constexpr std::uint32_t black = 0xff0d0d0d;
inline constexpr std::uint32_t faintWhite = withAlpha (white, 0x1a);

/** The fill of pads and of pressed text buttons. */
inline constexpr std::uint32_t padGrey = 0xff222324;

// Derived from the palette.
inline constexpr std::uint32_t orangeDark = darker (orange, 0.4f);
inline constexpr std::uint32_t orangeQuarter = withAlpha (orange, 0x40);
inline constexpr std::uint32_t text = lightBeige;

/** A cell of the pitch-correction matrix: the dark orange at alpha 204. */
inline constexpr std::uint32_t pitchMatrixCell = withAlpha (orangeDark, 0xcc);

/** A keyboard cell of the pitch-correction matrix: the text colour brightened by 0.8, alpha 204. */
inline constexpr std::uint32_t pitchMatrixKeyboardCell = withAlpha (brighter (text, 0.8f), 0xcc);

/** The pitch-correction matrix's overlay and grid: the text colour at alpha 76. */
inline constexpr std::uint32_t pitchMatrixOverlay = withAlpha (text, 0x4c);

// The same colours under the names the main screen and the toolkit use.
inline constexpr std::uint32_t whiteVeil = faintWhite;
inline constexpr std::uint32_t sand = greyBeige;
inline constexpr std::uint32_t stone = lightBeige;
inline constexpr std::uint32_t charcoal = nearBlack;
inline constexpr std::uint32_t slate = darkerGrey;
inline constexpr std::uint32_t graphite = padGrey;
inline constexpr std::uint32_t darkOrange = orangeDark;
inline constexpr std::uint32_t orangeGlow = orangeQuarter;
inline constexpr std::uint32_t transparent = 0x00000000;

static_assert (orangeDark == 0xffb64100 && pitchMatrixCell == 0xccb64100);
static_assert (pitchMatrixKeyboardCell == 0xccdbd9d3);
static_assert (pitchMatrixOverlay == 0x4cbfbbb0 && orangeQuarter == 0x40ff5c00 && faintWhite == 0x1affffff);

//==============================================================================
/** The colours a loop can be given, in the order the loops view's colour menu offers them. */
inline constexpr int numLoopColours = 5;

struct LoopColour
{
    const char* name;
    std::uint32_t argb;
};

inline constexpr LoopColour loopColours[numLoopColours] = {
    { "Green", 0xff048c3a }, { "Blue", 0xff009fd4 }, { "Purple", 0xffb50489 }, { "Red", 0xffff0000 }, { "None", text },
};

/** The value a loop's "colourCode" stores for a colour of the table: "None" stores opaque black. */
constexpr std::uint32_t loopColourCodeValue (int index) noexcept
{
    return index == numLoopColours - 1 ? 0xff000000u : loopColours[index].argb;
}

/** Longest "colourCode" text: eight hex digits and the terminator. */
struct ColourCodeText
{
    char chars[9] {};

    const char* c_str() const noexcept { return chars; }
};

/** The "colourCode" text of the table entry: lowercase hexadecimal ARGB without leading zeros
    ("ff048c3a" for "Green", "ff000000" for "None"); empty outside 0 … 4. */
constexpr ColourCodeText getLoopColourCode (int index) noexcept
{
    ColourCodeText result;

    if (index < 0 || index >= numLoopColours)
        return result;

    const auto value = loopColourCodeValue (index);
    int length = 0;

    for (int shift = 28; shift >= 0; shift -= 4)
    {
        const auto digit = (value >> shift) & 0xfu;

        if (digit == 0 && length == 0 && shift > 0)
            continue;

        result.chars[length++] = "0123456789abcdef"[digit];
    }

    return result;
}
} // namespace VelorinColours
