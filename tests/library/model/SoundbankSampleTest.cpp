/*
 * Checks how a sample's file name is taken apart into instrument, tempo, key and type, and what is
 * then derived from those parts: descriptions, key distances and the rhythmic flag. Tests that
 * create samples open a LibraryFile first and then a transaction, which the samples use to look up
 * their instrument. The library is declared first so that it is destroyed after the transaction.
 * The key functions are static and need neither.
 */
#include "library/database/SQLiteTransaction.h"
#include "library/model/SoundbankSample.h"

#include "tests/library/model/LibraryFixture.h"

#include <gtest/gtest.h>

using velorin::test::LibraryFile;

namespace
{
// One file name with the values expected from it. In "01GTR120_Funky_C#_2.wav", 01 is the track
// id, GTR the abbreviation, 120 the tempo and C# the key.
struct GrammarCase
{
    const char* fileName;
    // Kept as written and looked up with case: "sax" and "Sax" are both found, while "SAX" is not
    // and falls to the family "OTHER".
    const char* abbreviation;
    const char* family;
    // 0 for singles even when the name holds a number, as in "01mix120_Full_s.wav".
    int bpm;
    // The letter keeps its case. Drums, percussion and singles get " (N/A)", with its leading
    // space, whatever the name says.
    const char* key;
    // 1 for the lower-case abbreviation "mix", 3 for names with the "_s" part, which wins over
    // "mix", and 2 otherwise.
    int sampleType;
    // Bands of ten that include their lower end: 95 gives "090 - 100" and 120 gives "120 - 130".
    // Bands start at 30, so 29 has no group.
    const char* tempoGroup;
    // The return value of parseFileName. False does not mean that nothing was set: with track id
    // 00 or a digit in the abbreviation the other parts are still filled in.
    bool parsed;
};

// The constructor parses the name too, so a sample from here has its instrument, tempo and key at
// once. The caller's Ptr takes ownership.
SoundbankSample::Ptr importForm (const juce::String& fileName, SQLiteTransaction& transaction)
{
    return new SoundbankSample (fileName, nullptr, nullptr, transaction, {});
}
} // namespace

TEST (SoundbankSample, FileNameGrammar)
{
    LibraryFile library;
    SQLiteTransaction transaction;

    const GrammarCase cases[] = {
        // "_" before the key letter; "#" belongs to the key; GTR has no row (case matters).
        { "01GTR120_Funky_C#_2.wav", "GTR", "OTHER", 120, "C#", 2, "120 - 130", true },
        // A time signature is skipped; drum keys are dropped.
        { "07drm095_4-4_Groove_a_1.wav", "drm", "Drums", 95, " (N/A)", 2, "090 - 100", true },
        // "_1" is appended, then "-" before the key letter.
        { "12BAS090_Slide-E.wav", "BAS", "OTHER", 90, "E", 2, "090 - 100", true },
        { "03KEY000_Hit_s.wav", "KEY", "OTHER", 0, " (N/A)", 3, " (N/A)", true },
        { "03key120_Hit_s_2.wav", "key", "Keys", 0, " (N/A)", 3, " (N/A)", true },
        // "A" before the last letter takes no key; the fallback "_Am" is no key name.
        { "05PAD080_Am_1.wav", "PAD", "OTHER", 80, " (N/A)", 2, "080 - 090", true },
        // The track id follows a one-character prefix and "_".
        { "7_05GTR100_Riff_C_1.wav", "GTR", "OTHER", 100, "C", 2, "100 - 110", true },
        // A digit from 1 to 9 before the letter takes it.
        { "01syn100_Lead2F_1.wav", "syn", "Keys", 100, "F", 2, "100 - 110", true },
        { "01syn029_Slow_C_1.wav", "syn", "Keys", 29, "C", 2, " (N/A)", true },
        { "01syn030_Slow_C_1.WAV", "syn", "Keys", 30, "C", 2, "030 - 040", true },
        { "01mix120_Full_C_1.wav", "mix", "Basics", 120, "C", 1, "120 - 130", true },
        { "01MIX120_Full_C_1.wav", "MIX", "OTHER", 120, "C", 2, "120 - 130", true },
        { "01mix120_Full_s.wav", "mix", "Basics", 0, " (N/A)", 3, " (N/A)", true },
        { "01pna100_Soft_c#_1.wav", "pna", "Keys", 100, "c#", 2, "100 - 110", true },
        { "01shk100_Soft_c#_1.wav", "shk", "Percussion", 100, " (N/A)", 2, "100 - 110", true },
        { "01sax100_Line_G_1.wav", "sax", "Brass & Winds", 100, "G", 2, "100 - 110", true },
        { "01Sax100_Line_G_1.wav", "Sax", "Brass & Winds", 100, "G", 2, "100 - 110", true },
        { "01SAX100_Line_G_1.wav", "SAX", "OTHER", 100, "G", 2, "100 - 110", true },
        { "00GTR120_Funky_C_1.wav", "GTR", "OTHER", 120, "C", 2, "120 - 130", false },
        { "01G2R120_Funky_C_1.wav", "G2R", "OTHER", 120, "C", 2, "120 - 130", false },
        { "x", "", "OTHER", 0, " (N/A)", 2, " (N/A)", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        // A new sample for each case, so no value can be left from the one before, and a separate
        // parseFileName call, because the constructor cannot hand back its result.
        auto sample = importForm ("placeholder", transaction);
        EXPECT_EQ (sample->parseFileName (c.fileName, transaction), c.parsed);
        EXPECT_EQ (sample->getInstrumentAbbreviation(), c.abbreviation);
        EXPECT_EQ (sample->getInstrumentFamily(), c.family);
        EXPECT_EQ (sample->getBpm(), c.bpm);
        EXPECT_EQ (sample->getKey(), c.key);
        EXPECT_EQ (sample->getSampleType(), c.sampleType);
        EXPECT_EQ (sample->getTempoGroup(), c.tempoGroup);
        EXPECT_EQ (sample->isSingle(), c.sampleType == 3);
    }

    // An abbreviation without a row is a normal result and must not leave an error in the
    // transaction.
    EXPECT_EQ (transaction.getErrorText(), "");
}

TEST (SoundbankSample, InstrumentFallbackAndDescriptions)
{
    LibraryFile library;
    SQLiteTransaction transaction;

    auto bass = importForm ("01bse095_Groove_e_1.wav", transaction);
    EXPECT_EQ (bass->getInstrumentName(), "Electric Bass");
    // Tempo, short name and "KEY" with the key, in that order. A part that does not apply is left
    // out: 29 BPM loses the tempo below, a single loses both tempo and key.
    EXPECT_EQ (bass->getDescription(), "95 BPM E-Bass KEY e");

    auto slow = importForm ("01bse029_Groove_e_1.wav", transaction);
    EXPECT_FALSE (slow->hasTempo());
    EXPECT_EQ (slow->getDescription(), "E-Bass KEY e");

    auto shot = importForm ("01bse120_Hit_s.wav", transaction);
    EXPECT_EQ (shot->getDescription(), "E-Bass");

    auto unknown = importForm ("01QQQ120_Hit_C_1.wav", transaction);
    EXPECT_EQ (unknown->getInstrumentFamily(), "OTHER");
    EXPECT_EQ (unknown->getInstrumentName(), "QQQ");
    EXPECT_EQ (unknown->getInstrumentShortName(), "");
    // The two spaces are expected: an unknown instrument has an empty short name, but the spaces
    // around it stay.
    EXPECT_EQ (unknown->getDescription(), "120 BPM  KEY C");

    // Renaming empties the cached description.
    bass->setName ("other.wav");
    // "other.wav" holds no tempo or key, so the same text shows that renaming does not parse the
    // name again.
    EXPECT_EQ (bass->getDescription(), "95 BPM E-Bass KEY e");
}

TEST (SoundbankSample, KeyNamesAndDistances)
{
    const auto names = SoundbankSample::getKeyNames();
    ASSERT_EQ (names.size(), 25);
    EXPECT_EQ (names[1], "C#");
    EXPECT_EQ (names[12], "c");
    EXPECT_EQ (names[24], " (N/A)");

    // Lower-case keys count as the upper-case key three steps up, so c (12) stands at 3 and a (21)
    // at 0. The difference then wraps round the octave to the shorter way: C to G is 7, hence -5,
    // and B to C is -11, hence 1. With 24 on either side the distance is 0.
    struct { int from, to, distance; } cases[] = {
        { 24, 5, 0 }, { 5, 24, 0 }, { 21, 0, 0 }, { 0, 21, 0 }, { 0, 7, -5 }, { 0, 6, 6 },
        { 7, 0, 5 }, { 12, 0, -3 }, { 0, 12, 3 }, { 11, 0, 1 }, { 23, 12, 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SoundbankSample::getKeyDistance (c.from, c.to), c.distance) << c.from << " -> " << c.to;

    // Only the part after the last "/" counts, or the "_C_" in the folder name would be taken for
    // the key.
    EXPECT_EQ (SoundbankSample::getKeyIndexOfFileName ("velorin:Bank/A_C_x/01gtr120_Riff_C#_1.wav"), 1);
    EXPECT_EQ (SoundbankSample::getKeyIndexOfFileName ("01gtr120_Riff_1.wav"), 24);
    EXPECT_EQ (SoundbankSample::getKeyDistanceOfFileNames ("01gtr120_Riff_a_1.wav", "velorin:B/02gtr120_Riff_C_1.wav"), 0);
    EXPECT_EQ (SoundbankSample::getKeyDistanceOfFileNames ("01gtr120_Riff_C_1.wav", "02gtr120_Riff_F#_1.wav"), 6);
}

TEST (SoundbankSample, RhythmicItemsAreDrumsPercussionEffectsAndEverythingButSamples)
{
    LibraryFile library;
    SQLiteTransaction transaction;

    const std::pair<const char*, bool> cases[] = {
        { "07drm095_Groove_a_1.wav", true },
        { "01shk100_Soft_c#_1.wav", true },
        { "01acc120_Hit_s.wav", true },
        { "01bse095_Groove_e_1.wav", false },
        { "01syn100_Lead2F_1.wav", false },
        { "01QQQ120_Hit_C_1.wav", false },
    };
    // The temporary Ptr lives until the end of the full expression, so the raw pointer stays valid
    // during the call.
    for (const auto& [fileName, rhythmic] : cases)
        EXPECT_EQ (isRhythmicItem (importForm (fileName, transaction).get()), rhythmic) << fileName;

    EXPECT_TRUE (isRhythmicItem (nullptr));
    const VelorinLibraryItem::Ptr empty = new EmptyItem();
    EXPECT_TRUE (isRhythmicItem (empty.get()));
}
