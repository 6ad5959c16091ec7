/*
 * Runs the settings converters through tables of texts and numbers, checking what each text reads
 * as and what a number is written as. Two helper templates give the integer converters one shape,
 * so that a table row can carry them as plain function pointers. Reading and writing are not
 * always inverse, so a row holds the rewritten text beside the original one.
 */
#include "settings/SettingsConverters.h"

#include <gtest/gtest.h>

namespace
{
template <typename Converter>
int readInt (const juce::String& text)
{
    Converter converter;
    // No row expects -1, so a converter that returns 0 without storing a result is noticed.
    // Unreadable text returns 0 as well: it yields a default value, not an error.
    int value = -1;
    EXPECT_EQ (converter.stringToInt (text, value), 0);
    return value;
}

template <typename Converter>
juce::String intText (int value)
{
    Converter converter;
    juce::String text;
    EXPECT_EQ (converter.intToString (value, text), 0);
    return text;
}
} // namespace

TEST (SettingsConverters, IntTextsBothWays)
{
    struct Case
    {
        const char* what;
        int (*read) (const juce::String&);
        juce::String (*write) (int);
        juce::String text;
        int value;
        juce::String writtenBack;
    };

    // Lambdas without captures convert to the function pointers that Case holds.
    const auto bus = [] (const juce::String& t) { return readInt<OutputBusValueConverter> (t); };
    const auto busText = [] (int v) { return intText<OutputBusValueConverter> (v); };
    const auto width = [] (const juce::String& t) { return readInt<GuiWidthValueConverter> (t); };
    const auto widthText = [] (int v) { return intText<GuiWidthValueConverter> (v); };
    const auto delay = [] (const juce::String& t) { return readInt<TooltipDelayValueConverter> (t); };
    const auto delayText = [] (int v) { return intText<TooltipDelayValueConverter> (v); };

    // A bus text names a pair of outputs counted from one: "Out 7-8" is bus (7 - 1) / 2 = 3. A
    // bare "5" is the bus index itself. The width texts "medium", "588" and even "Custom" all fall
    // back to 672.
    const Case cases[] = {
        { "bus 0", bus, busText, "Out 1-2", 0, "Out 1-2" },
        { "bus 15", bus, busText, "Out 31-32", 15, "Out 31-32" },
        { "bus 3", bus, busText, "Out 7-8", 3, "Out 7-8" },
        { "bus as a plain number", bus, busText, "5", 5, "Out 11-12" },
        { "width medium", width, widthText, "Medium", 588, "Medium" },
        { "width extra small", width, widthText, "Extra Small", 420, "Extra Small" },
        { "width custom", width, widthText, "Custom", 672, "Large" },
        { "width in small letters", width, widthText, "medium", 672, "Large" },
        { "width as a number", width, widthText, "588", 672, "Large" },
        { "delay in seconds", delay, delayText, "1.1s", 1100, "1.1s" },
        { "delay in milliseconds", delay, delayText, "500ms", 500, "500ms" },
        { "delay unreadable", delay, delayText, "x", 4000, "4.0s" },
        { "delay seconds case-sensitive", delay, delayText, "2S", 4000, "4.0s" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.read (c.text), c.value);
        EXPECT_EQ (c.write (c.value), c.writtenBack);
    }

    // 1060 ms is 1.06 s, rounded to one decimal.
    EXPECT_EQ (intText<TooltipDelayValueConverter> (1060), "1.1s");
    // 600 belongs to no named width.
    EXPECT_EQ (intText<GuiWidthValueConverter> (600), "Custom");
}

TEST (SettingsConverters, GigabyteTexts)
{
    GigaByteValueConverter converter;

    // Comma and point both mark decimals, and the unit may be missing; text without a number gives
    // 0.
    const std::pair<juce::String, double> reads[] = {
        { "2,5 GB", 2.5 }, { "12 GB", 12.0 }, { " 3.5gb ", 3.5 }, { "1,5", 1.5 }, { "GB", 0.0 }, { "abc", 0.0 },
    };

    for (const auto& [text, expected] : reads)
    {
        double value = -1.0;
        EXPECT_EQ (converter.stringToDouble (text, value), 0);
        EXPECT_DOUBLE_EQ (value, expected) << text;
    }

    juce::String text;
    converter.doubleToString (4.0, text);
    EXPECT_EQ (text, "4.0 GB");
    converter.doubleToString (0.5, text);
    EXPECT_EQ (text, "0.5 GB");
}
