/*
 * Pins the palette constants to written-out ARGB values and holds the colour rules against
 * juce::Colour, which serves as the reference. The rules work on plain 32-bit numbers with alpha
 * in the top byte, so each result is compared with getARGB(). The loop colours are checked by
 * index for name, colour and text code, partly while compiling.
 */
#include "settings/VelorinColours.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace VC = VelorinColours;

TEST (VelorinColours, EveryNamedValueUnderBothNameSets)
{
    const std::pair<const char*, std::uint32_t> table[] = {
        // The player-wide names.
        { "white", VC::white }, { "orange", VC::orange }, { "greyBeige", VC::greyBeige },
        { "lightBeige", VC::lightBeige }, { "grey", VC::grey }, { "darkGrey", VC::darkGrey },
        { "darkerGrey", VC::darkerGrey }, { "nearBlack", VC::nearBlack }, { "black", VC::black },
        { "faintWhite", VC::faintWhite }, { "orangeDark", VC::orangeDark }, { "orangeQuarter", VC::orangeQuarter },
        { "text", VC::text }, { "pitchMatrixCell", VC::pitchMatrixCell },
        { "pitchMatrixKeyboardCell", VC::pitchMatrixKeyboardCell }, { "pitchMatrixOverlay", VC::pitchMatrixOverlay },
        { "padGrey", VC::padGrey },
        // The main screen's and toolkit's names.
        { "whiteVeil", VC::whiteVeil }, { "sand", VC::sand }, { "stone", VC::stone }, { "charcoal", VC::charcoal },
        { "slate", VC::slate }, { "graphite", VC::graphite }, { "darkOrange", VC::darkOrange },
        { "orangeGlow", VC::orangeGlow }, { "transparent", VC::transparent },
    };

    // Matched to the table above by position alone, so a name added there needs its value at the
    // same place here. Names may share a value: sand repeats greyBeige with 0xffb9b9a4.
    const std::uint32_t expected[] = {
        0xffffffff, 0xffff5c00, 0xffb9b9a4, 0xffbfbbb0, 0xff838484, 0xff353838, 0xff292a2b, 0xff191919, 0xff0d0d0d,
        0x1affffff, 0xffb64100, 0x40ff5c00, 0xffbfbbb0, 0xccb64100, 0xccdbd9d3, 0x4cbfbbb0, 0xff222324,
        0x1affffff, 0xffb9b9a4, 0xffbfbbb0, 0xff191919, 0xff292a2b, 0xff222324, 0xffb64100, 0x40ff5c00, 0x00000000,
    };

    // Equal lengths keep the loop below inside both arrays; the order is checked only by comparing
    // the values.
    static_assert (std::size (table) == std::size (expected));

    for (size_t i = 0; i < std::size (table); ++i)
        EXPECT_EQ (table[i].second, expected[i]) << table[i].first;
}

TEST (VelorinColours, RulesEqualTheFrameworksColourArithmetic)
{
    // The last entry is no named colour: it is half transparent and its channels all differ, so
    // mixed-up channels or a lost alpha would show.
    const std::uint32_t palette[] = { VC::white, VC::orange, VC::greyBeige, VC::lightBeige, VC::grey, VC::darkGrey,
                                      VC::darkerGrey, VC::nearBlack, VC::black, VC::faintWhite, VC::padGrey,
                                      VC::transparent, 0x80123456 };

    for (auto argb : palette)
    {
        const juce::Colour colour (argb);
        EXPECT_EQ (VC::darker (argb, 0.4f), colour.darker (0.4f).getARGB()) << juce::String::toHexString ((int) argb);
        EXPECT_EQ (VC::brighter (argb, 0.8f), colour.brighter (0.8f).getARGB()) << juce::String::toHexString ((int) argb);
        // The alpha is replaced, not multiplied: 0x80123456 becomes 0x33123456. The cast selects
        // the overload taking a byte, as a plain int would fit the float one equally well.
        EXPECT_EQ (VC::withAlpha (argb, 0x33), colour.withAlpha ((juce::uint8) 0x33).getARGB());
    }
}

TEST (VelorinColours, LoopColourTableAndCodes)
{
    // For the first four entries the code is the ARGB value as eight lowercase hex digits. "None"
    // differs: it is shown as 0xffbfbbb0 but its code is "ff000000", so a code cannot be derived
    // from the colour alone.
    const std::tuple<int, const char*, std::uint32_t, const char*> table[] = {
        { 0, "Green", 0xff048c3a, "ff048c3a" }, { 1, "Blue", 0xff009fd4, "ff009fd4" },
        { 2, "Purple", 0xffb50489, "ffb50489" }, { 3, "Red", 0xffff0000, "ffff0000" },
        { 4, "None", 0xffbfbbb0, "ff000000" },
    };

    for (const auto& [index, name, argb, code] : table)
    {
        EXPECT_STREQ (VC::loopColours[index].name, name);
        EXPECT_EQ (VC::loopColours[index].argb, argb);
        EXPECT_STREQ (VC::getLoopColourCode (index).c_str(), code);
    }

    // Valid indices run from 0 to 4; the neighbours on either side give an empty code.
    EXPECT_STREQ (VC::getLoopColourCode (5).c_str(), "");
    EXPECT_STREQ (VC::getLoopColourCode (-1).c_str(), "");

    // Computed while compiling, like the palette.
    static_assert (VC::getLoopColourCode (0).chars[0] == 'f' && VC::getLoopColourCode (5).chars[0] == 0);
}
