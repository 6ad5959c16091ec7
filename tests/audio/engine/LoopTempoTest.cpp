/*
 * Checks two conversions: a loop's file name to its tempo, and a relative tempo factor to and from
 * the text displayed for it. Both tests walk tables of cases. The second keeps one output tempo
 * parameter and one converter and changes the parameter as it goes, so each expectation depends on
 * the tempo set last.
 */
#include "audio/engine/LoopTempo.h"

#include "params/ParameterHandles.h"

#include <gtest/gtest.h>

TEST (LoopTempo, TempoIsReadFromTheLibraryNamingScheme)
{
    const struct
    {
        const char* name;
        double tempo;
    } cases[] = {
        { "Drum_120_Groove.wav", 120.0 },
        { "D_Drum_095_Loop.wav", 95.0 },
        { "velorin:Some Bank/Loops/Bass_090_Deep.wav", 90.0 },
        { "C:\\Samples\\Keys_085_Soft.wav", 85.0 },
        { "Kick.", 0.0 },        // five characters: nothing where the tempo would be
        { "Drum_abc_Loop.wav", 0.0 },
        { "Drum_97_Loop.wav", 97.0 }, // a two-digit tempo followed by "_"
        { "Pad_\xc3\xa4" "120_x.wav", 120.0 }, // characters are code points, not UTF-8 bytes
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (parseTempoFromFileName (juce::String::fromUTF8 (c.name)), c.tempo) << c.name;
}

TEST (LoopTempo, RelativeTempoIsShownAndEnteredAsTempoUnderTheOutputTempo)
{
    kvoxControllableHandle::FloatParamDefHandle outputTempo ("outputBpm");
    outputTempo.value.set (120.0);
    RelativeBpmConverter converter (outputTempo.def);

    const struct
    {
        double factor;
        // The text is the factor times the output tempo of 120: 0.75 gives 90, and 1.004 gives
        // 120.48.
        const char* text;
    } shown[] = { { 1.0, "120" }, { 0.75, "90" }, { 1.0 / 3.0, "40" }, { 1.004, "120.48" } };

    for (const auto& s : shown)
    {
        juce::String text;
        EXPECT_EQ (converter.doubleToString (s.factor, text), 0);
        EXPECT_EQ (text, s.text);
    }

    const struct
    {
        const char* text;
        // Entered text is divided by the output tempo, and a comma counts as the decimal point.
        // Text that is no number, or a negative one, gives the neutral factor 1.0.
        double factor;
    } entered[] = { { "140", 140.0 / 120.0 }, { "90,5", 90.5 / 120.0 }, { "fast", 1.0 }, { "-60", 1.0 } };

    for (const auto& e : entered)
    {
        double factor = 0.0;
        EXPECT_EQ (converter.stringToDouble (e.text, factor), 0);
        EXPECT_DOUBLE_EQ (factor, e.factor) << e.text;
    }

    // The text follows the output tempo; without one every text means "as the master".
    outputTempo.value.set (90.0);
    juce::String text;
    converter.doubleToString (1.0, text);
    EXPECT_EQ (text, "90");

    outputTempo.value.set (0.0);
    double factor = 0.0;
    converter.stringToDouble ("140", factor);
    EXPECT_DOUBLE_EQ (factor, 1.0);
}
