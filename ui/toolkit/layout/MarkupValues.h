#pragma once

#include "ui/toolkit/layout/Markup.h"

#include <utility>

/** Readers that turn attribute value tokens into numbers, reporting every problem through
    reportMarkupProblem and always returning a usable result. The int and float forms of
    each reader are one template. */

/** One token as an int or a float; 0 when it does not start with a number that fits. */
template <typename Number>
Number parseScalar (const Token& token);

/** One word, or a bracketed list; empty when the tokens are neither. */
template <typename Number>
std::vector<Number> parseVector (const std::vector<Token>& values, int line);

/** Exactly one number expected: the first one, or 0. */
template <typename Number>
Number parseSingle (const std::vector<Token>& values, int line, const std::string& keyword);

/** v gives (v, v); [a b] gives (a, b); otherwise (0, 0). */
template <typename Number>
std::pair<Number, Number> parsePair (const std::vector<Token>& values, int line, const std::string& keyword);

/** v gives (v, v); [a b] gives (a, max (a, b)); otherwise (0, 0). */
std::pair<int, int> parseRange (const std::vector<Token>& values, int line, const std::string& keyword);

/** A box (top, left, bottom, right): v on all sides; [a b] left and right a, top and bottom b;
    four numbers in order; otherwise all 0. */
struct MarkupBox
{
    int top = 0, left = 0, bottom = 0, right = 0;
};
MarkupBox parseBox (const std::vector<Token>& values, int line, const std::string& keyword);
