/*
 * Checks how markup tokens become numbers, boxes, pairs and ranges, and what is reported when they
 * do not fit. Small helpers build the tokens, and the parser's debug output is captured so that
 * value and message are compared together. Scalars are converted and then written back as text; a
 * difference from the source gives a warning, and an unreadable value gives an error and zero. The
 * shape parsers build on this and also check brackets and element counts.
 */
#include "tests/ui/toolkit/DebugOutput.h"
#include "ui/toolkit/layout/MarkupValues.h"

#include <gtest/gtest.h>

using velorin::test::captureDebugLines;
using Lines = std::vector<std::string>;

namespace
{
Token word (const std::string& text, const std::string& constantPath = {})
{
    Token t;
    t.type = TokenType::Word;
    t.text = text;
    t.line = 7;
    t.constantPath = constantPath;
    return t;
}

// Turns bare brackets into bracket tokens and leaves everything else as words, so a case can be
// written much as it would stand in markup.
std::vector<Token> list (std::initializer_list<const char*> texts)
{
    std::vector<Token> tokens;
    for (auto* text : texts)
    {
        auto t = word (text);
        if (std::string (text) == "[")
            t.type = TokenType::OpenBracket;
        else if (std::string (text) == "]")
            t.type = TokenType::CloseBracket;
        tokens.push_back (t);
    }
    return tokens;
}

const std::string err = "Section markup (7): error: ";
const std::string warn = "Section markup (7): warning: ";
} // namespace

TEST (MarkupValues, ScalarsAreReadAndWrittenBackLikeC)
{
    struct IntCase { const char* text; int value; Lines reports; };
    // A value that converts but is written differently is kept with a warning: "007" becomes 7,
    // which writes back as "7". Text with no leading number, or a number beyond the int range,
    // yields 0 with an error.
    const IntCase ints[] = {
        { "42", 42, {} },
        { "-3", -3, {} },
        { "2.5", 2, { warn + "value '2.5' may be parsed incorrectly to (int)2" } },
        { "12px", 12, { warn + "value '12px' may be parsed incorrectly to (int)12" } },
        { "+5", 5, { warn + "value '+5' may be parsed incorrectly to (int)5" } },
        { "007", 7, { warn + "value '007' may be parsed incorrectly to (int)7" } },
        { "abc", 0, { err + "value 'abc' could not be parsed as int" } },
        { "4294967296", 0, { err + "value '4294967296' could not be parsed as int" } },
        { "2147483647", 2147483647, {} },
        { "(10)", 0, { err + "value '(10)' could not be parsed as int" } },
    };
    for (const auto& c : ints)
    {
        // The start value differs from the 0 of a failed parse, so a 0 found afterwards must come
        // from the parser.
        int value = -1;
        EXPECT_EQ (captureDebugLines ([&] { value = parseScalar<int> (word (c.text)); }), c.reports) << c.text;
        EXPECT_EQ (value, c.value) << c.text;
    }

    struct FloatCase { const char* text; float value; Lines reports; };
    // The comparison is by text, not by value: "1e6" and "1e+06" are the same number, but only the
    // second matches the written form and passes without a warning.
    const FloatCase floats[] = {
        { "0.15", 0.15f, {} },
        { "0.038", 0.038f, {} },
        { "1.0", 1.0f, { warn + "value '1.0' may be parsed incorrectly to (float)1" } },
        { ".35", 0.35f, { warn + "value '.35' may be parsed incorrectly to (float)0.35" } },
        { "1e6", 1.0e6f, { warn + "value '1e6' may be parsed incorrectly to (float)1e+06" } },
        { "1e+06", 1.0e6f, {} },
        { "1e60", 0.0f, { err + "value '1e60' could not be parsed as float" } },
        { "x", 0.0f, { err + "value 'x' could not be parsed as float" } },
    };
    for (const auto& c : floats)
    {
        float value = -1.0f;
        EXPECT_EQ (captureDebugLines ([&] { value = parseScalar<float> (word (c.text)); }), c.reports) << c.text;
        EXPECT_EQ (value, c.value) << c.text;
    }

    // A token that came from a constant carries the constant's path, and the message then names it
    // next to the value.
    EXPECT_EQ (captureDebugLines ([] { parseScalar<int> (word ("x", "b > a")); }),
               Lines { err + "value 'x' (constant 'b > a') could not be parsed as int" });
    EXPECT_EQ (formatMarkupNumber (52.5), "52.5");
    // The short form changes to an exponent at a million and below 0.0001, which decides which
    // spellings in the markup are accepted without a warning.
    EXPECT_EQ (formatMarkupNumber (1.0e6), "1e+06");
    EXPECT_EQ (formatMarkupNumber (0.0001), "0.0001");
    EXPECT_EQ (formatMarkupNumber (0.00001), "1e-05");
}

TEST (MarkupValues, ShapesTakeTheirCountsOrReportAndYieldZeros)
{
    const std::string count = err + "invalid element count for 'k'";
    struct Case
    {
        std::vector<Token> values;
        MarkupBox box;
        std::pair<int, int> pair, range;
        int single;
        Lines boxReports;
    };

    // One value fills a whole shape. The two values 4 and 2 give the box 2, 4, 2, 4, the second
    // value coming first, while the range raises its end from 2 to its start of 4. Four values
    // suit the box but not the pair or the range, which fall back to zeros. A single takes the
    // first of several bracketed values.
    const Case cases[] = {
        { list ({ "5" }), { 5, 5, 5, 5 }, { 5, 5 }, { 5, 5 }, 5, {} },
        { list ({ "[", "20", "]" }), { 20, 20, 20, 20 }, { 20, 20 }, { 20, 20 }, 20, {} },
        { list ({ "[", "4", "2", "]" }), { 2, 4, 2, 4 }, { 4, 2 }, { 4, 4 }, 4, {} },
        { list ({ "[", "0", "10", "0", "10", "]" }), { 0, 10, 0, 10 }, { 0, 0 }, { 0, 0 }, 0, {} },
        { list ({ "[", "1", "2", "3", "]" }), { 0, 0, 0, 0 }, { 0, 0 }, { 0, 0 }, 1, { count } },
        { list ({ "[", "]" }), { 0, 0, 0, 0 }, { 0, 0 }, { 0, 0 }, 0, { count } },
        { list ({ "1", "2" }), { 0, 0, 0, 0 }, { 0, 0 }, { 0, 0 }, 0,
          { "Section markup (3): error: expected square brackets", "Section markup (3): error: invalid element count for 'k'" } },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        // Each shape has its own valid counts; only the box's reports are compared here.
        const int line = c.values.size() == 2 && c.values[0].type == TokenType::Word ? 3 : 7;
        MarkupBox box;
        const auto lines = captureDebugLines ([&] { box = parseBox (c.values, line, "k"); });
        EXPECT_EQ (box.top, c.box.top) << i;
        EXPECT_EQ (box.left, c.box.left) << i;
        EXPECT_EQ (box.bottom, c.box.bottom) << i;
        EXPECT_EQ (box.right, c.box.right) << i;
        EXPECT_EQ (lines, c.boxReports) << i;

        // The reports of the other shapes are captured and dropped, as they differ from those of
        // the box; only the values are checked.
        captureDebugLines ([&]
        {
            EXPECT_EQ (parsePair<int> (c.values, line, "k"), c.pair) << i;
            EXPECT_EQ (parseRange (c.values, line, "k"), c.range) << i;
            EXPECT_EQ (parseSingle<int> (c.values, line, "k"), c.single) << i;
        });
    }

    EXPECT_EQ (parseRange (list ({ "[", "5", "3", "]" }), 7, "k"), std::make_pair (5, 5));

    // With no tokens there is no source line to name, so the first report says 0, while the count
    // report uses the line passed in.
    auto noValue = captureDebugLines ([] { EXPECT_EQ (parseSingle<int> ({}, 7, "height"), 0); });
    EXPECT_EQ (noValue, (Lines { "Section markup (0): error: no value tokens for vector", err + "invalid element count for 'height'" }));

    // A lone opening bracket is not taken as a list but read as a scalar, so it gives two reports,
    // one for the token type and one for its text.
    auto brackets = list ({ "[" });
    EXPECT_EQ (captureDebugLines ([&] { parseVector<int> (brackets, 7); }),
               (Lines { err + "expected scalar", err + "value '[' could not be parsed as int" }));
}
