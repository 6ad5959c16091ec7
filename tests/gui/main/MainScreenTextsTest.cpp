/*
 * Pins the tooltip texts and the bass instrument codes of the main screen, so an accidental edit
 * to either table fails here.
 */
#include "audio/engine/CorvelDefaults.h"
#include "gui/main/MainScreenTexts.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST (MainScreenTexts, TooltipsReadAsUsersKnowThem)
{
    // Spelling and number as the program has always shown them.
    EXPECT_EQ (MainScreenTooltips::outputBus, "Chose output for selected sample");
    EXPECT_EQ (MainScreenTooltips::previousSample, "Previous samples");
    EXPECT_EQ (MainScreenTooltips::masterTempo, "Master tempo. BPM turns red if realtime stretching is enabled");
    EXPECT_EQ (MainScreenTooltips::mute, "Mute pad / key");

    const auto all = MainScreenTooltips::getAll();
    EXPECT_EQ (all.size(), 38);
    auto unique = all;
    // False keeps the comparison case-sensitive, so two texts that differ only in case still count
    // as two.
    unique.removeDuplicates (false);
    EXPECT_EQ (unique.size(), all.size()) << "one text per control";
    EXPECT_FALSE (all.contains ({}));
}

TEST (MainScreenTexts, BassCodesInOrderFoundOnlyExactly)
{
    EXPECT_EQ (bassInstrumentCodes.size(), 13u);
    EXPECT_STREQ (*bassInstrumentCodes.begin(), "bsa");
    EXPECT_STREQ (*(bassInstrumentCodes.end() - 1), "sbs");

    // The lookup needs the whole code in lower case: "bs" is a prefix of "bsa" and "bsaa" extends
    // it, so a prefix match in either direction would fail.
    const std::pair<const char*, bool> cases[] = { { "bsa", true }, { "se1", true }, { "sbs", true }, { "BSA", false },
                                                   { "bs", false },  { "bsaa", false }, { "", false } };
    for (const auto& [code, bass] : cases)
        EXPECT_EQ (isBassInstrumentAbbreviation (code), bass) << code;
}
