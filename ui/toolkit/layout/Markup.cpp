/*
 * Turns layout markup into child sections with attributes. applyMarkupText checks the encoding,
 * splits the text into tokens, lets classifyTokens give each word its role from the tokens before
 * it, and then walks the result, adding sections and handing attributes their values. Values pass
 * through a MarkupConstantResolver, which replaces constants by their tokens and expressions by
 * numbers and remembers what became of each constant. Syntax errors are reported and parsing goes
 * on, while limits on nesting and on expanded tokens bound the work.
 */
#include "ui/toolkit/layout/Markup.h"

#include "ui/toolkit/layout/MarkupAttributes.h"
#include "ui/toolkit/layout/Section.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace
{
bool isWhitespace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int32_t punctuationType (char c)
{
    switch (c)
    {
        case ',': return TokenType::Comma;
        case '=': return TokenType::Equals;
        case '[': return TokenType::OpenBracket;
        case ']': return TokenType::CloseBracket;
        case '{': return TokenType::OpenBrace;
        case '}': return TokenType::CloseBrace;
        case '<': return TokenType::OpenAngle;
        case '>': return TokenType::CloseAngle;
        default:  return 0;
    }
}

void error (const std::string& message, int line)
{
    reportMarkupProblem (message, line, true);
}

/** The expression text is refused before the framework's recursive parser sees it when
    its parentheses nest, or its operators chain, deeper than the markup allows. */
bool isTooDeep (const std::string& text)
{
    // Operators are counted over the whole text, whatever their level, as a chain like a+b+c can
    // make the parsed tree as deep as parentheses do. A minus sign counts too, and an unmatched
    // ')' can't take the depth below 0.
    int depth = 0, deepest = 0, operators = 0;
    for (auto c : text)
    {
        if (c == '(')
            deepest = std::max (deepest, ++depth);
        else if (c == ')')
            depth = std::max (0, depth - 1);
        else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '!' || c == ',')
            ++operators;
    }
    return deepest > maxMarkupNesting || operators > maxMarkupNesting;
}

bool parseExpression (const std::string& text, juce::Expression& result)
{
    if (isTooDeep (text))
        return false;

    juce::String parseError;
    result = juce::Expression (juce::String::fromUTF8 (text.c_str(), (int) text.size()), parseError);
    return parseError.isEmpty();
}

void reportUnknownSymbol (const std::string& symbol, const Token& expression)
{
    error ("unknown symbol '" + symbol + "' in expression <" + expression.text + ">!", expression.line);
}
} // namespace

//==============================================================================
/** A constant's text as tokens, with the constants it names kept as references to their own
    expansions: shared, never copied per reference. */
struct MarkupConstantResolver::Expansion
{
    // One of the two is used: when constant is set, token stays empty and the constant's own
    // expansion is written in its place.
    struct Item
    {
        Token token;                        // a token of the text, or an expression's result
        const Constant* constant = nullptr; // or a constant the text names
    };

    std::vector<Item> items;
    // Stopping the count one past the limit is enough to see that a constant is too large, and
    // keeps constants that double each other from overflowing it.
    size_t size = 0; // tokens it writes out, at most maxExpandedTokens + 1
};

struct MarkupConstantResolver::Constant
{
    // open means not settled yet, which includes a constant cut at the nesting limit. working
    // marks one whose text is being followed right now, so meeting it again means a loop. done and
    // failed are final.
    enum class State { open, working, done, failed };

    Constant (std::string constantName, const std::string& constantText) : name (std::move (constantName)), text (constantText) {}

    const std::string name;
    // Refers to the string in the constants map, which has to outlive this entry.
    const std::string& text;

    // The token expansion and the numeric value are settled separately, since the same constant
    // can be used as a plain word and inside an expression.
    State tokens = State::open;
    int tokensCutFrom = std::numeric_limits<int>::max(); // depths from which the expansion is cut at the limit
    Expansion expansion;

    State value = State::open;
    int valueCutFrom = std::numeric_limits<int>::max();
    double number = 0;
    juce::String cause; // of a failed value: the symbol to report, empty when nothing is reported
};

/** One level of the chain of constants a token comes through, innermost last; lives on the stack. */
struct MarkupConstantResolver::PathLink
{
    const std::string& name;
    const PathLink* outer = nullptr;

    // Follows the links from the innermost constant outwards and writes them in reverse, so a
    // token that A takes from B gets the path "A > B".
    std::string text() const
    {
        std::vector<const std::string*> names;
        for (auto* link = this; link != nullptr; link = link->outer)
            names.push_back (&link->name);

        std::string path;
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            path += (path.empty() ? "" : " > ") + **it;
        return path;
    }
};

MarkupConstantResolver::MarkupConstantResolver (const LayoutConstants& constantsToUse) : constants (constantsToUse) {}

MarkupConstantResolver::~MarkupConstantResolver() = default;

// Entries are made on first use and then reused. Null means that the name is no constant, which
// expand treats as an ordinary word and valueOf as an unknown symbol.
MarkupConstantResolver::Constant* MarkupConstantResolver::find (const std::string& name)
{
    if (const auto known = resolved.find (name); known != resolved.end())
        return known->second.get();

    const auto given = constants.find (name);
    if (given == constants.end())
        return nullptr;

    return resolved.emplace (name, std::make_unique<Constant> (name, given->second)).first->second.get();
}

// Replaces each value on its own: a word that names a constant becomes its tokens, an expression
// becomes one word, and anything else passes unchanged. A value that fails is left out while the
// others still go through.
std::vector<Token> MarkupConstantResolver::expand (const std::vector<Token>& values)
{
    std::vector<Token> out;
    for (const auto& token : values)
    {
        if (token.type == TokenType::Expression)
        {
            Token result;
            if (evaluate (token, 0, result))
                out.push_back (std::move (result));
            continue;
        }

        auto* constant = token.type == TokenType::Word ? find (token.text) : nullptr;
        if (constant == nullptr)
        {
            out.push_back (token);
            continue;
        }

        if (expandConstant (*constant, 0) != Outcome::expanded)
        {
            error ("constant '" + token.text + "' nests deeper than " + std::to_string (maxMarkupNesting)
                       + " levels (does it refer to itself?)",
                   token.line);
            continue;
        }

        // tokensExpanded grows only after this check, so it stays within the limit and the
        // subtraction can't wrap. The budget runs over all calls on this resolver. A constant that
        // doesn't fit is left out, but a smaller one later may still fit.
        if (constant->expansion.size > maxExpandedTokens - tokensExpanded)
        {
            if (! budgetReported)
                error ("constants expand to more than " + std::to_string (maxExpandedTokens) + " tokens", token.line);
            budgetReported = true;
            continue;
        }

        tokensExpanded += constant->expansion.size;
        const PathLink path { constant->name };
        emitExpansion (constant->expansion, path, token.line, out);
    }
    return out;
}

// Settles the constants named in the text first and keeps pointers to them, so a text is read once
// unless the nesting limit cuts it. With A naming B and B naming A, the second visit to A finds it
// working and returns cycle, and both B and A end up failed.
MarkupConstantResolver::Outcome MarkupConstantResolver::expandConstant (Constant& constant, int depth)
{
    using State = Constant::State;

    switch (constant.tokens)
    {
        case State::done: return Outcome::expanded;
        case State::failed:
        case State::working: return Outcome::cycle; // every constant between here and its first use fails for good
        case State::open: break;
    }

    // A constant cut at depth 5 is refused at 5 and deeper without reading it again, but gets
    // another try at depth 4.
    if (depth >= constant.tokensCutFrom)
        return Outcome::cutAtLimit;

    if (depth >= maxMarkupNesting)
    {
        constant.tokensCutFrom = depth;
        return Outcome::cutAtLimit;
    }

    constant.tokens = State::working;
    ++textsRead;

    Expansion expansion;
    auto outcome = Outcome::expanded;
    const auto add = [&expansion] (size_t count) { expansion.size = std::min (expansion.size + count, maxExpandedTokens + 1); };

    for (auto& token : classifyTokens (tokenizeMarkup (constant.text), true))
    {
        if (token.type == TokenType::Expression)
        {
            // An expression starts its own chain of constants, so the expansion does not
            // depend on how deep it is used.
            Token result;
            if (evaluate (token, 0, result))
            {
                expansion.items.push_back ({ std::move (result), nullptr });
                add (1);
            }
            continue;
        }

        if (auto* inner = token.type == TokenType::Word ? find (token.text) : nullptr)
        {
            outcome = expandConstant (*inner, depth + 1);
            if (outcome != Outcome::expanded)
                break;

            // Only the pointer is stored: if B holds two tokens and A is "B B", A has two items
            // but a size of 4.
            expansion.items.push_back ({ {}, inner });
            add (inner->expansion.size);
            continue;
        }

        expansion.items.push_back ({ std::move (token), nullptr });
        add (1);
    }

    switch (outcome)
    {
        case Outcome::expanded:
            constant.expansion = std::move (expansion);
            constant.tokens = State::done;
            break;
        case Outcome::cycle:
            constant.tokens = State::failed;
            break;
        case Outcome::cutAtLimit:
            // Nearer the top of a chain the same constant may still fit.
            constant.tokens = State::open;
            constant.tokensCutFrom = depth;
            break;
    }
    return outcome;
}

// Writes out a settled expansion, entering inner constants in place so that the tokens keep the
// order of the texts. They all get the line of the value being expanded, which points to the place
// of use and not into the constant's text.
void MarkupConstantResolver::emitExpansion (const Expansion& expansion, const PathLink& path, int line, std::vector<Token>& out)
{
    std::string pathText; // built once for the tokens of this level

    for (const auto& item : expansion.items)
    {
        if (item.constant != nullptr)
        {
            // Constants that write nothing are passed over, so every level entered writes a token.
            if (item.constant->expansion.size > 0)
                emitExpansion (item.constant->expansion, PathLink { item.constant->name, &path }, line, out);
            continue;
        }

        if (pathText.empty())
            pathText = path.text();

        auto token = item.token;
        token.line = line;
        token.constantPath = pathText;
        out.push_back (std::move (token));
    }
}

// Turns an expression into one Word token. For the expression 2*W with W given as 10, the scope
// looks W up through valueOf at depth 1, and the result is the word 20. When it returns false,
// result is untouched.
bool MarkupConstantResolver::evaluate (const Token& token, int depth, Token& result)
{
    juce::Expression expression;
    if (! parseExpression (token.text, expression))
    {
        reportUnknownSymbol (token.text, token);
        return false;
    }

    ConstantsScope scope (*this, depth);
    juce::String evaluationError;
    const auto value = expression.evaluate (scope, evaluationError);

    // A framework error (an unknown function, a dotted symbol) or a chain of constants cut at
    // the limit evaluates to 0 without a report, as the framework's own limits do.
    if (scope.getUnresolvedSymbol().isNotEmpty())
    {
        reportUnknownSymbol (scope.getUnresolvedSymbol().toStdString(), token);
        return false;
    }

    result.type = TokenType::Word;
    result.text = formatMarkupNumber (value);
    result.line = token.line;
    return true;
}

// Evaluates a constant's text as an expression and remembers the number or the failure. If A is "B
// + 1", B is "x" and x is no constant, the cause "x" is handed up through B to A, so the report
// names the symbol at the bottom of the chain.
MarkupConstantResolver::Lookup MarkupConstantResolver::valueOf (const std::string& name, int depth, double& value,
                                                                juce::String& cause)
{
    using State = Constant::State;

    auto* constant = find (name);
    if (constant == nullptr)
    {
        cause = juce::String::fromUTF8 (name.c_str(), (int) name.size());
        return Lookup::unresolved;
    }

    switch (constant->value)
    {
        case State::done:
            value = constant->number;
            return Lookup::found;
        case State::failed:
            cause = constant->cause;
            return cause.isEmpty() ? Lookup::failedSilently : Lookup::unresolved;
        case State::working:
            return Lookup::failedSilently; // refers to itself: every constant of the loop fails for good
        case State::open:
            break;
    }

    if (depth >= constant->valueCutFrom)
        return Lookup::cutAtLimit;

    // Depths start at 1 here, since the scope asks for one more than its own, while expandConstant
    // starts at 0. The test is therefore > here and >= there, and both allow maxMarkupNesting
    // levels.
    if (depth > maxMarkupNesting)
    {
        constant->valueCutFrom = depth;
        return Lookup::cutAtLimit;
    }

    ++textsRead;
    juce::Expression expression;
    if (! parseExpression (constant->text, expression))
    {
        constant->value = State::failed;
        constant->cause = cause = juce::String::fromUTF8 (name.c_str(), (int) name.size());
        return Lookup::unresolved;
    }

    // Set before evaluating, because the evaluation comes back to this method for the symbols in
    // the text and has to notice a loop.
    constant->value = State::working;
    ConstantsScope scope (*this, depth);
    juce::String evaluationError;
    const auto result = expression.evaluate (scope, evaluationError);

    // A failed lookup also leaves an evaluation error, so the two specific records are asked first
    // and the general error last. The other way round, a constant cut at the limit would fail for
    // good.
    if (scope.getUnresolvedSymbol().isNotEmpty())
    {
        constant->value = State::failed;
        constant->cause = cause = scope.getUnresolvedSymbol();
        return Lookup::unresolved;
    }

    if (scope.stoppedAtNestingLimit())
    {
        constant->value = State::open;
        constant->valueCutFrom = depth;
        return Lookup::cutAtLimit;
    }

    if (evaluationError.isNotEmpty())
    {
        constant->value = State::failed;
        return Lookup::failedSilently;
    }

    constant->value = State::done;
    constant->number = value = result;
    return Lookup::found;
}

//==============================================================================
juce::Expression ConstantsScope::getSymbolValue (const juce::String& symbol) const
{
    // The evaluation can't hand back why a lookup failed, so the reason is noted in the scope,
    // where evaluate and valueOf read it afterwards. The lookup goes one level deeper than this
    // scope.
    double value = 0;
    juce::String cause;

    // Only the first failure counts: the framework's scope throws, which ends the evaluation.
    switch (resolver.valueOf (symbol.toStdString(), scopeDepth + 1, value, cause))
    {
        case MarkupConstantResolver::Lookup::found:
            return juce::Expression (value);
        case MarkupConstantResolver::Lookup::unresolved:
            unresolved = cause;
            break;
        case MarkupConstantResolver::Lookup::cutAtLimit:
            cutAtLimit = true;
            break;
        case MarkupConstantResolver::Lookup::failedSilently:
            break;
    }

    // The framework's scope throws its own evaluation error for a non-empty symbol.
    return juce::Expression::Scope::getSymbolValue (symbol.isEmpty() ? juce::String ("?") : symbol);
}

//==============================================================================
std::vector<Token> tokenizeMarkup (const std::string& text)
{
    // Blanks end a word outside angle brackets and are kept inside them. An input such as w = [4
    // 8] gives the tokens w, =, [, 4, 8 and ], while a + 1 between angle brackets stays one word
    // with its blanks.
    std::vector<Token> tokens;
    std::string buffer;
    bool bufferIsWhitespace = false; // the buffer holds only blanks waiting to be thrown away
    bool inExpression = false;
    int line = 1;

    auto emit = [&tokens, &line] (int32_t type, std::string tokenText)
    {
        Token t;
        t.type = type;
        t.text = std::move (tokenText);
        t.line = line;
        tokens.push_back (std::move (t));
    };

    auto emitPendingWord = [&]
    {
        if (! buffer.empty() && ! bufferIsWhitespace)
        {
            emit (TokenType::Word, buffer);
            buffer.clear();
        }
    };

    for (auto c : text)
    {
        if (c == '\n')
            ++line;

        if (isWhitespace (c))
        {
            if (inExpression)
            {
                buffer += c;
            }
            else
            {
                emitPendingWord();
                buffer += c;
                bufferIsWhitespace = true;
            }
        }
        else if (const auto type = punctuationType (c); type != 0)
        {
            emitPendingWord();
            emit (type, std::string (1, c));

            if (c == '<')
                inExpression = true;
            else if (c == '>')
                inExpression = false;
        }
        else
        {
            if (bufferIsWhitespace)
            {
                buffer.clear();
                bufferIsWhitespace = false;
            }
            buffer += c;
        }
    }

    emitPendingWord();
    return tokens;
}

std::vector<Token> classifyTokens (const std::vector<Token>& tokens, bool startInValue)
{
    // The state tells what may come next and so what a word means. In "A { B w=1 }", A and B
    // become section names and w an attribute name, while 1 stays a word. After misplaced
    // punctuation the state moves on as if it had been right, so one mistake doesn't stop the
    // parse.
    enum State { sectionExpected, inAttributes, afterAttributeName, valueExpected,
                 inAngle, inBracket, inAngleInBracket, afterBlock };

    std::vector<Token> out;
    out.reserve (tokens.size());
    std::vector<char> open;
    int overflow = 0; // openings beyond the nesting limit, neither followed nor passed on
    int state = startInValue ? valueExpected : sectionExpected;

    auto unexpected = [] (const Token& t) { error ("unexpected '" + t.text + "'", t.line); };

    auto pushOpen = [&] (const Token& t, char bracket)
    {
        if ((int) open.size() >= maxMarkupNesting)
        {
            error ("nesting deeper than " + std::to_string (maxMarkupNesting) + " levels at '" + t.text + "'", t.line);
            ++overflow;
            return false;
        }
        open.push_back (bracket);
        return true;
    };

    // A closing token that matches an opening beyond the limit is dropped with it.
    auto closesOverflow = [&]
    {
        // Openings beyond the limit are only counted. As the innermost close first, closing tokens
        // belong to them until the count is back to 0.
        if (overflow == 0)
            return false;
        --overflow;
        return true;
    };

    for (const auto& token : tokens)
    {
        auto t = token;
        bool passOn = true;

        switch (t.type)
        {
            case TokenType::Word:
                switch (state)
                {
                    case sectionExpected: t.type = TokenType::SectionName; state = inAttributes; break;
                    case inAttributes:
                    case afterAttributeName: t.type = TokenType::AttributeName; state = afterAttributeName; break;
                    // A bare attribute takes one value; several need brackets, where the state
                    // stays the same until the closing one.
                    case valueExpected: state = inAttributes; break;
                    case inBracket: break;
                    case inAngle:
                    case inAngleInBracket: t.type = TokenType::Expression; break;
                    default: error ("unexpected ','", t.line); break;
                }
                break;

            case TokenType::Equals:
                if (state != afterAttributeName)
                    unexpected (t);
                state = valueExpected;
                break;

            case TokenType::OpenBracket:
                if (state != valueExpected)
                    unexpected (t);
                state = inBracket;
                passOn = pushOpen (t, '[');
                break;

            case TokenType::CloseBracket:
                if (state != inBracket)
                    unexpected (t);
                state = inAttributes;
                if (closesOverflow())
                {
                    passOn = false;
                    break;
                }
                if (open.empty() || open.back() != '[')
                    error ("no opening '[' for ']'", t.line);
                if (! open.empty())
                    open.pop_back();
                break;

            case TokenType::OpenBrace:
                if (state != inAttributes)
                    unexpected (t);
                state = sectionExpected;
                passOn = pushOpen (t, '{');
                break;

            case TokenType::CloseBrace:
                // sectionExpected is allowed so that an empty block, or a comma right before the
                // brace, passes without a report.
                if (state != sectionExpected && state != inAttributes && state != afterBlock)
                    unexpected (t);
                state = afterBlock;
                if (closesOverflow())
                {
                    passOn = false;
                    break;
                }
                if (open.empty() || open.back() != '{')
                    error ("no opening '{' for '}'", t.line);
                // A closing token of the wrong kind is reported and still takes one opening off,
                // here and for the square brackets above.
                if (! open.empty())
                    open.pop_back();
                break;

            case TokenType::Comma:
                if (state != inAttributes && state != afterBlock)
                    unexpected (t);
                state = sectionExpected;
                break;

            case TokenType::OpenAngle:
                if (state != valueExpected && state != inBracket)
                    unexpected (t);
                // The state remembers whether the expression stands alone or in a bracket list, so
                // the closing angle knows where to return.
                state = state == valueExpected ? inAngle : inAngleInBracket;
                // The angles are dropped whatever pushOpen returns, as the Expression type already
                // marks the text between them. They still count as a nesting level.
                pushOpen (t, '<');
                passOn = false;
                break;

            case TokenType::CloseAngle:
                if (state != inAngle && state != inAngleInBracket)
                    unexpected (t);
                state = state == inAngle ? inAttributes : inBracket;
                if (! closesOverflow() && ! open.empty())
                    open.pop_back();
                passOn = false;
                break;

            default:
                break;
        }

        if (passOn)
            out.push_back (std::move (t));
    }

    if (! open.empty())
    {
        // An entry in open comes from a token, so the list has a last element. The gaps are only
        // reported; no closing tokens are added to the result.
        const int line = tokens.back().line;
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            reportMarkupProblem (std::string ("missing closing '") + (*it == '{' ? "}" : "]") + "'", line, false);
        error ("one or more closing parentheses were missing", line);
    }

    return out;
}

// Uses a fresh resolver, so neither settled constants nor the token budget carry over to the next
// call.
std::vector<Token> expandConstants (const std::vector<Token>& values, const LayoutConstants& constants)
{
    return MarkupConstantResolver (constants).expand (values);
}

void reportMarkupProblem (const std::string& message, int line, bool isError)
{
    juce::Logger::outputDebugString (juce::String ("Section markup (") + juce::String (line) + "): "
                                     + (isError ? "error: " : "warning: ")
                                     + juce::String::fromUTF8 (message.c_str(), (int) message.size()));
}

std::string formatMarkupNumber (double value)
{
    char text[64];
    // Gives up to six significant digits without trailing zeros: 20.0 becomes 20, 0.5 stays 0.5
    // and 1234567 becomes 1.23457e+06.
    std::snprintf (text, sizeof (text), "%g", value);
    return text;
}

//==============================================================================
namespace quelmar::Layout
{
void Section::applyMarkupText (const std::string& markup, const std::map<std::string, std::string>& constants)
{
    // Names and expressions become framework strings, whose readers trust them to be valid
    // UTF-8 and would read past the end of a cut-short sequence. The framework's check stops at
    // the first NUL byte, so text holding one is refused before it looks.
    auto isValidUtf8 = [] (const std::string& text)
    {
        return text.find ('\0') == std::string::npos
            && juce::CharPointer_UTF8::isValidString (text.c_str(), (int) text.size());
    };

    // Everything is checked before the first section is added, even constants the markup doesn't
    // use, so a refused text changes nothing.
    bool valid = isValidUtf8 (markup);

    for (const auto& [constantName, constantValue] : constants)
        valid = valid && isValidUtf8 (constantName) && isValidUtf8 (constantValue);

    if (! valid)
    {
        reportMarkupProblem ("markup is not valid UTF-8", 1, true);
        return;
    }

    const auto tokens = tokenizeMarkup (markup);
    if (tokens.empty())
        return;

    const auto classified = classifyTokens (tokens);
    const auto& registry = getAttributeRegistry();
    MarkupConstantResolver resolver (constants); // each constant resolved once for the whole text

    // current is the section whose block is being read and gets the new children. lastNamed is the
    // section named last, which takes the attributes and becomes current at the next opening
    // brace.
    Section* current = this;
    Section* lastNamed = nullptr;
    // The walk tests token types against this bit mask, so each type needs a bit of its own.
    // Names, braces and commas are not in it and end an attribute's values.
    constexpr int32_t valueKinds = TokenType::Word | TokenType::Equals | TokenType::OpenBracket
                                 | TokenType::CloseBracket | TokenType::Expression
                                 | TokenType::OpenAngle | TokenType::CloseAngle;

    for (size_t i = 0; i < classified.size(); ++i)
    {
        const auto& token = classified[i];

        switch (token.type)
        {
            case TokenType::SectionName:
                lastNamed = current->addChildNamed (juce::String::fromUTF8 (token.text.c_str(), (int) token.text.size()));
                break;

            case TokenType::OpenBrace:
                if (lastNamed != nullptr)
                    current = lastNamed;
                break;

            case TokenType::CloseBrace:
                // A "}" without its "{" leads the walk up to the parent of the section the
                // markup is applied to; at the root of the tree it stays where it is.
                if (current->getParent() != nullptr)
                    current = current->getParent();
                break;

            case TokenType::AttributeName:
            {
                const auto handler = registry.find (token.text);
                if (handler == registry.end())
                {
                    // The values of an unknown attribute need no skipping, since the loop ignores
                    // their token types.
                    reportMarkupProblem ("unknown attribute '" + token.text + "'", token.line, false);
                    break;
                }

                std::vector<Token> values;
                if (i + 1 < classified.size() && classified[i + 1].type == TokenType::Equals)
                {
                    size_t j = i + 2;
                    while (j < classified.size() && (classified[j].type & valueKinds) != 0)
                        values.push_back (classified[j++]);
                    // Leaves i on the last value, so the loop's increment goes to the token after
                    // it. For x=[4 8] with x at index 10, the values are 12 to 15, brackets
                    // included, and i becomes 15.
                    i = j - 1;
                }

                if (lastNamed != nullptr)
                    handler->second->apply (*lastNamed, token, resolver.expand (values));
                break;
            }

            default:
                break;
        }
    }

    const auto size = current->getCurrentBounds();
    current->setBounds ({ current->getBounds().getX(), current->getBounds().getY(), size.getWidth(), size.getHeight() });
}
} // namespace quelmar::Layout
