#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/** Kinds of markup tokens; single bits so that sets of kinds can be tested at once. */
struct TokenType
{
    enum : int32_t
    {
        Word = 1,
        SectionName = 2,
        Comma = 4,
        AttributeName = 8,
        Equals = 16,
        OpenBracket = 32,
        CloseBracket = 64,
        OpenBrace = 128,
        CloseBrace = 256,
        OpenAngle = 512,
        CloseAngle = 1024,
        Expression = 2048
    };
};

/** One unit of layout markup. */
struct Token
{
    int32_t type = TokenType::Word;
    std::string text;
    int32_t line = 1;

    /** Empty, or the chain of constants the token came through: "b > a". */
    std::string constantPath;
};

/** Named constants passed with layout markup: name to markup value text. */
using LayoutConstants = std::map<std::string, std::string>;

/** Deepest nesting of "{", "[" and "<" the parser follows, and of parentheses and
    operators in an expression, and of constants inside constants. Deeper input is
    reported and not followed, so no text can exhaust the stack. */
constexpr int maxMarkupNesting = 64;

/** The expression scope of markup: symbols are the constants of the current call. It
    remembers the first symbol it could not resolve, so the caller can report it. */
class ConstantsScope : public juce::Expression::Scope
{
public:
    explicit ConstantsScope (const LayoutConstants& constantsToUse) : constants (constantsToUse) {}

    /** A scope whose lookups count against a bound shared with other scopes (one expansion's). */
    ConstantsScope (const LayoutConstants& constantsToUse, int& sharedLookups)
        : constants (constantsToUse), lookups (sharedLookups) {}

    juce::Expression getSymbolValue (const juce::String& symbol) const override;

    /** The first symbol that named no constant or whose text did not parse; empty if none. */
    const juce::String& getUnresolvedSymbol() const noexcept { return unresolved; }

private:
    const LayoutConstants& constants;
    mutable juce::String unresolved;
    mutable int ownLookups = 0;
    int& lookups = ownLookups;
};

/** Splits markup into words and punctuation, each with its line (from 1). */
std::vector<Token> tokenizeMarkup (const std::string& text);

/** Checks the token order, reporting misplaced tokens, turns words into section names,
    attribute names and expressions, and drops the angle brackets. Starts expecting a
    section name, or a value when startInValue is set (a constant's text). */
std::vector<Token> classifyTokens (const std::vector<Token>& tokens, bool startInValue = false);

/** Replaces constants in attribute values by their tokens and expressions by their results. */
std::vector<Token> expandConstants (const std::vector<Token>& values, const LayoutConstants& constants);

/** Writes "Section markup (line): error: message" (or warning) to the debug output. */
void reportMarkupProblem (const std::string& message, int line, bool isError);

/** A number as C's "%g" writes it: six significant digits, trailing zeros dropped. */
std::string formatMarkupNumber (double value);
