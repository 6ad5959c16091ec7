#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>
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

class MarkupConstantResolver;

/** The expression scope of markup: symbols are the constants of the current call, each
    evaluated once through the resolver of the markup application. It remembers the first
    symbol it could not resolve, so the caller can report it. */
class ConstantsScope : public juce::Expression::Scope
{
public:
    /** A scope for an expression that lies depth constants below the markup's own values. */
    ConstantsScope (MarkupConstantResolver& resolverToUse, int depth) : resolver (resolverToUse), scopeDepth (depth) {}

    juce::Expression getSymbolValue (const juce::String& symbol) const override;

    /** The first symbol that named no constant or whose text did not parse; empty if none. */
    const juce::String& getUnresolvedSymbol() const noexcept { return unresolved; }

    /** True when the evaluation stopped because a chain of constants was cut at the nesting
        limit: the same expression nearer the top of a chain may still succeed. */
    bool stoppedAtNestingLimit() const noexcept { return cutAtLimit; }

private:
    MarkupConstantResolver& resolver;
    int scopeDepth = 0;
    mutable juce::String unresolved;
    mutable bool cutAtLimit = false;
};

/** The constants of one markup application. Each constant's text is tokenized, classified
    and expanded once, and evaluated as an expression once, however many values refer to it:
    an expansion keeps references to the constants it uses instead of copies of their tokens,
    and a value's tokens are only written out, with the constants' path built once per level,
    while the expansions of the whole application stay within maxExpandedTokens. The work
    therefore grows with the size of the markup and its constants, however deep they nest.
    Message thread only; lives for one application. */
class MarkupConstantResolver
{
public:
    /** Tokens that constants may add to the values of one application together. */
    static constexpr size_t maxExpandedTokens = 10000;

    explicit MarkupConstantResolver (const LayoutConstants& constantsToUse);
    ~MarkupConstantResolver();

    /** Replaces constants in attribute values by their tokens and expressions by their results. */
    std::vector<Token> expand (const std::vector<Token>& values);

    /** How many times a constant's text has been tokenized or parsed as an expression. */
    size_t getTextsRead() const noexcept { return textsRead; }

    /** How a symbol's value was found. */
    enum class Lookup
    {
        found,
        unresolved,     // no such constant, or its text does not parse: cause names the symbol
        failedSilently, // a framework error, or a chain of constants that refers to itself
        cutAtLimit      // a chain deeper than maxMarkupNesting from this depth
    };

    /** The value of a constant used by an expression depth constants below the markup's own values. */
    Lookup valueOf (const std::string& name, int depth, double& value, juce::String& cause);

private:
    struct Constant;
    struct Expansion;
    struct PathLink;
    enum class Outcome { expanded, cutAtLimit, cycle };

    Outcome expandConstant (Constant& constant, int depth);
    void emitExpansion (const Expansion& expansion, const PathLink& path, int line, std::vector<Token>& out);
    bool evaluate (const Token& token, int depth, Token& result);
    Constant* find (const std::string& name);

    const LayoutConstants& constants;
    std::map<std::string, std::unique_ptr<Constant>> resolved;
    size_t textsRead = 0;
    size_t tokensExpanded = 0;
    bool budgetReported = false;
};

/** Splits markup into words and punctuation, each with its line (from 1). */
std::vector<Token> tokenizeMarkup (const std::string& text);

/** Checks the token order, reporting misplaced tokens, turns words into section names,
    attribute names and expressions, and drops the angle brackets. Starts expecting a
    section name, or a value when startInValue is set (a constant's text). */
std::vector<Token> classifyTokens (const std::vector<Token>& tokens, bool startInValue = false);

/** Replaces constants in attribute values by their tokens and expressions by their results
    (one MarkupConstantResolver's expand). */
std::vector<Token> expandConstants (const std::vector<Token>& values, const LayoutConstants& constants);

/** Writes "Section markup (line): error: message" (or warning) to the debug output. */
void reportMarkupProblem (const std::string& message, int line, bool isError);

/** A number as C's "%g" writes it: six significant digits, trailing zeros dropped. */
std::string formatMarkupNumber (double value);
