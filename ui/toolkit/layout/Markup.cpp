#include "ui/toolkit/layout/Markup.h"

#include "ui/toolkit/layout/MarkupAttributes.h"
#include "ui/toolkit/layout/Section.h"

#include <cstdio>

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

/** State shared by one top-level expansion: the nesting of constants inside constants and
    a budget of tokens visited at all levels together, so that neither a cycle nor constants
    that name each other several times per level can make the expansion run without end.
    Each constant is split into tokens once, the constants' path is built once per level and
    expressions share one bound on constant lookups: the work grows with the markup's size,
    however deep its constants nest. */
struct Expansion
{
    const LayoutConstants& constants;
    int depth = 0;
    size_t tokensVisited = 0;
    bool budgetReported = false;
    static constexpr size_t budget = 10000;
    int lookups = 0;
    std::map<std::string, std::vector<Token>> tokenized;
    std::string path; // the constants the current level came through, outermost first
    int32_t line = 1; // the line of the outermost constant's name

    /** A token of the current level on its way out: inside constants it takes their path and
        the line of the outermost name. */
    void emit (Token token, std::vector<Token>& out) const
    {
        if (depth > 0)
        {
            token.line = line;
            token.constantPath = path;
        }
        out.push_back (std::move (token));
    }
};

void expandInto (const std::vector<Token>& values, Expansion& expansion, std::vector<Token>& out);

void evaluateExpression (const Token& token, Expansion& expansion, std::vector<Token>& out)
{
    const auto unknown = [&token] (const std::string& symbol)
    {
        error ("unknown symbol '" + symbol + "' in expression <" + token.text + ">!", token.line);
    };

    juce::Expression expression;
    if (! parseExpression (token.text, expression))
    {
        unknown (token.text);
        return;
    }

    ConstantsScope scope (expansion.constants, expansion.lookups);
    juce::String evaluationError;
    const auto value = expression.evaluate (scope, evaluationError);

    if (scope.getUnresolvedSymbol().isNotEmpty())
    {
        unknown (scope.getUnresolvedSymbol().toStdString());
        return;
    }

    Token result;
    result.type = TokenType::Word;
    result.text = formatMarkupNumber (value);
    result.line = token.line;
    expansion.emit (std::move (result), out);
}

void expandConstant (const Token& word, const std::string& constantText, Expansion& expansion, std::vector<Token>& out)
{
    if (expansion.depth >= maxMarkupNesting)
    {
        error ("constant '" + word.text + "' nests deeper than " + std::to_string (maxMarkupNesting)
                   + " levels (does it refer to itself?)",
               word.line);
        return;
    }

    auto found = expansion.tokenized.find (word.text);
    if (found == expansion.tokenized.end())
        found = expansion.tokenized.emplace (word.text, classifyTokens (tokenizeMarkup (constantText), true)).first;

    const auto outerPath = expansion.path;
    const auto outerLine = expansion.line;
    expansion.path = outerPath.empty() ? word.text : outerPath + " > " + word.text;
    if (expansion.depth == 0)
        expansion.line = word.line;

    ++expansion.depth;
    expandInto (found->second, expansion, out);
    --expansion.depth;

    expansion.path = outerPath;
    expansion.line = outerLine;
}

void expandInto (const std::vector<Token>& values, Expansion& expansion, std::vector<Token>& out)
{
    for (const auto& token : values)
    {
        if (++expansion.tokensVisited > Expansion::budget)
        {
            if (! expansion.budgetReported)
                error ("constants expand to more than " + std::to_string (Expansion::budget) + " tokens", token.line);
            expansion.budgetReported = true;
            return;
        }

        if (token.type == TokenType::Expression)
        {
            evaluateExpression (token, expansion, out);
            continue;
        }

        if (token.type == TokenType::Word)
        {
            const auto found = expansion.constants.find (token.text);
            if (found != expansion.constants.end())
            {
                expandConstant (token, found->second, expansion, out);
                continue;
            }
        }

        expansion.emit (token, out);
    }
}
} // namespace

//==============================================================================
juce::Expression ConstantsScope::getSymbolValue (const juce::String& symbol) const
{
    // Each symbol parses a constant's text; a bound on lookups (shared by every expression of
    // one expansion) keeps constants that use each other several times per level from taking
    // exponential time.
    constexpr int maxLookups = 4096;

    if (++lookups <= maxLookups)
    {
        const auto found = constants.find (symbol.toStdString());
        if (found != constants.end())
        {
            juce::Expression value;
            if (parseExpression (found->second, value))
                return value;
        }

        if (unresolved.isEmpty())
            unresolved = symbol;
    }

    // The framework's scope throws its own evaluation error for a non-empty symbol.
    return juce::Expression::Scope::getSymbolValue (symbol.isEmpty() ? juce::String ("?") : symbol);
}

//==============================================================================
std::vector<Token> tokenizeMarkup (const std::string& text)
{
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
                state = state == valueExpected ? inAngle : inAngleInBracket;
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
        const int line = tokens.back().line;
        for (auto it = open.rbegin(); it != open.rend(); ++it)
            reportMarkupProblem (std::string ("missing closing '") + (*it == '{' ? "}" : "]") + "'", line, false);
        error ("one or more closing parentheses were missing", line);
    }

    return out;
}

std::vector<Token> expandConstants (const std::vector<Token>& values, const LayoutConstants& constants)
{
    Expansion expansion { constants };
    std::vector<Token> out;
    expandInto (values, expansion, out);
    return out;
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

    Section* current = this;
    Section* lastNamed = nullptr;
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
                    reportMarkupProblem ("unknown attribute '" + token.text + "'", token.line, false);
                    break;
                }

                std::vector<Token> values;
                if (i + 1 < classified.size() && classified[i + 1].type == TokenType::Equals)
                {
                    size_t j = i + 2;
                    while (j < classified.size() && (classified[j].type & valueKinds) != 0)
                        values.push_back (classified[j++]);
                    i = j - 1;
                }

                if (lastNamed != nullptr)
                    handler->second->apply (*lastNamed, token, expandConstants (values, constants));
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
