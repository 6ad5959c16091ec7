#pragma once

#include "params/DefaultValueConverter.h"

/**
    The text forms of the player's preferences and of a loop's output bus. Each converter replaces
    one pair of text conversions of the default converter and keeps the rest. They hold nothing
    and never change, so any thread may use one object at once; making or reading text allocates,
    so none of them is for the audio thread.
*/

/** An output bus index as "Out 1-2" (bus 0) to "Out 31-32" (bus 15), read back from the same text. */
class OutputBusValueConverter : public kvoxControllableLib::DefaultValueConverter
{
public:
    /** "Out " + (2 bus + 1) + "-" + (2 bus + 2). */
    int intToString (const int& in, juce::String& out) override;

    /** "Out a-b" reads as (a - 1) / 2; any other text is read as a plain number. */
    int stringToInt (const juce::String& in, int& out) override;
};

/** The main window's width as a size name ("Small" 504, "Medium" 588, "Large" 672, ...). */
class GuiWidthValueConverter : public kvoxControllableLib::DefaultValueConverter
{
public:
    /** 420 "Extra Small", 504 "Small", 588 "Medium", 672 "Large", 756 "Extra Large", else "Custom". */
    int intToString (const int& in, juce::String& out) override;

    /** The exact (case-sensitive) size name; any other text gives 672. */
    int stringToInt (const juce::String& in, int& out) override;
};

/** A size in gigabytes with one decimal place and " GB" ("4.0 GB"); reads "2,5 GB" as 2.5. */
class GigaByteValueConverter : public kvoxControllableLib::DefaultValueConverter
{
public:
    int doubleToString (const double& in, juce::String& out) override;

    /** Trimmed, a trailing "gb" (any case) dropped, a lone decimal comma taken as a point; the
        leading number, 0 when there is none. */
    int stringToDouble (const juce::String& in, double& out) override;
};

/** A delay in milliseconds: "500ms" below a second, "2.5s" from a second on. */
class TooltipDelayValueConverter : public kvoxControllableLib::DefaultValueConverter
{
public:
    int intToString (const int& in, juce::String& out) override;

    /** "<n>ms" gives n, "<x>s" gives x * 1000 rounded, any other text 4000. */
    int stringToInt (const juce::String& in, int& out) override;
};
