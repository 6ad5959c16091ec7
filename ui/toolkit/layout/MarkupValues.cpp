#include "ui/toolkit/layout/MarkupValues.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace
{
bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

/** Length of the decimal number at the start of the text: sign and digits, for floats
    also a fraction and an exponent. 0 when no number starts the text. */
size_t numberLength (const std::string& text, bool withFraction)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;

    size_t digits = 0;
    while (i < text.size() && isDigit (text[i]))
        ++i, ++digits;

    if (withFraction && i < text.size() && text[i] == '.')
    {
        ++i;
        while (i < text.size() && isDigit (text[i]))
            ++i, ++digits;
    }

    if (digits == 0)
        return 0;

    if (withFraction && i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && isDigit (text[j]))
        {
            while (j < text.size() && isDigit (text[j]))
                ++j;
            i = j;
        }
    }

    return i;
}

bool read (const std::string& text, int& result)
{
    const auto length = numberLength (text, false);
    if (length == 0)
        return false;

    const std::string number (text, 0, length);
    errno = 0;
    const long value = std::strtol (number.c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;

    result = (int) value;
    return true;
}

bool read (const std::string& text, float& result)
{
    const auto length = numberLength (text, true);
    if (length == 0)
        return false;

    const std::string number (text, 0, length);
    const float value = std::strtof (number.c_str(), nullptr);
    if (std::isinf (value))
        return false;

    result = value;
    return true;
}

template <typename Number> const char* typeName();
template <> const char* typeName<int>() { return "int"; }
template <> const char* typeName<float>() { return "float"; }

std::string written (int value) { return std::to_string (value); }
std::string written (float value) { return formatMarkupNumber (value); }

void countError (int line, const std::string& keyword)
{
    reportMarkupProblem ("invalid element count for '" + keyword + "'", line, true);
}
} // namespace

template <typename Number>
Number parseScalar (const Token& token)
{
    const auto constantPart = token.constantPath.empty() ? std::string() : " (constant '" + token.constantPath + "')";

    Number value {};
    if (! read (token.text, value))
    {
        reportMarkupProblem ("value '" + token.text + "'" + constantPart + " could not be parsed as " + typeName<Number>(),
                             token.line, true);
        return Number {};
    }

    const auto text = written (value);
    if (text != token.text)
        reportMarkupProblem ("value '" + token.text + "'" + constantPart + " may be parsed incorrectly to ("
                                 + typeName<Number>() + ")" + text,
                             token.line, false);
    return value;
}

template <typename Number>
std::vector<Number> parseVector (const std::vector<Token>& values, int line)
{
    std::vector<Number> result;

    if (values.empty())
    {
        reportMarkupProblem ("no value tokens for vector", 0, true);
        return result;
    }

    if (values.size() == 1)
    {
        if (values.front().type != TokenType::Word)
            reportMarkupProblem ("expected scalar", line, true);
        result.push_back (parseScalar<Number> (values.front()));
        return result;
    }

    if (values.front().type != TokenType::OpenBracket || values.back().type != TokenType::CloseBracket)
    {
        reportMarkupProblem ("expected square brackets", line, true);
        return result;
    }

    for (size_t i = 1; i + 1 < values.size(); ++i)
        result.push_back (parseScalar<Number> (values[i]));
    return result;
}

template <typename Number>
Number parseSingle (const std::vector<Token>& values, int line, const std::string& keyword)
{
    const auto numbers = parseVector<Number> (values, line);
    if (numbers.size() != 1)
        countError (line, keyword);
    return numbers.empty() ? Number {} : numbers.front();
}

template <typename Number>
std::pair<Number, Number> parsePair (const std::vector<Token>& values, int line, const std::string& keyword)
{
    const auto numbers = parseVector<Number> (values, line);
    if (numbers.size() == 1)
        return { numbers[0], numbers[0] };
    if (numbers.size() == 2)
        return { numbers[0], numbers[1] };
    countError (line, keyword);
    return {};
}

std::pair<int, int> parseRange (const std::vector<Token>& values, int line, const std::string& keyword)
{
    const auto numbers = parseVector<int> (values, line);
    if (numbers.size() == 1)
        return { numbers[0], numbers[0] };
    if (numbers.size() == 2)
        return { numbers[0], std::max (numbers[0], numbers[1]) };
    countError (line, keyword);
    return {};
}

MarkupBox parseBox (const std::vector<Token>& values, int line, const std::string& keyword)
{
    const auto n = parseVector<int> (values, line);
    if (n.size() == 1)
        return { n[0], n[0], n[0], n[0] };
    if (n.size() == 2)
        return { n[1], n[0], n[1], n[0] };
    if (n.size() == 4)
        return { n[0], n[1], n[2], n[3] };
    countError (line, keyword);
    return {};
}

template int parseScalar<int> (const Token&);
template float parseScalar<float> (const Token&);
template std::vector<int> parseVector<int> (const std::vector<Token>&, int);
template std::vector<float> parseVector<float> (const std::vector<Token>&, int);
template int parseSingle<int> (const std::vector<Token>&, int, const std::string&);
template float parseSingle<float> (const std::vector<Token>&, int, const std::string&);
template std::pair<int, int> parsePair<int> (const std::vector<Token>&, int, const std::string&);
template std::pair<float, float> parsePair<float> (const std::vector<Token>&, int, const std::string&);
