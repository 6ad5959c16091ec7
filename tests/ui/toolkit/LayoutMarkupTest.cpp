/*
 * Runs markup texts through the section tree and compares the resulting names, limits, pixel
 * bounds and debug reports with values worked out by hand. Most tests apply a text to a fresh
 * Section inside captureDebugLines, then read the tree back through treeOf or findSection, so
 * reports and results of one application are judged together. Bounds tests hang a LayoutRoot on a
 * juce::Component and resize that component after the markup is in place. The later tests bypass
 * sections and drive MarkupConstantResolver directly, where one resolver carries its cache and its
 * token budget from one expand call to the next.
 */
#include "tests/ui/toolkit/DebugOutput.h"
#include "ui/toolkit/layout/Arranger.h"
#include "ui/toolkit/layout/LayoutRoot.h"
#include "ui/toolkit/layout/Markup.h"

#include <gtest/gtest.h>

#include <cmath>

using quelmar::Layout::BasicArranger;
using quelmar::Layout::LayoutRoot;
using quelmar::Layout::Section;
using quelmar::Layout::Visibility;
using velorin::test::captureDebugLines;
using R = juce::Rectangle<int>;
using Lines = std::vector<std::string>;

namespace
{
/** The tree below a section as "a,b{c,d}". */
std::string treeOf (const Section& s)
{
    std::string out;
    bool first = true;
    // Only names below the given section are written, so its own name never shows. For "a { b, },
    // c {}," this gives "a{b},c".
    for (auto* child : s.getChildren())
    {
        if (! first)
            out += ",";
        first = false;
        out += child->getName().toStdString();
        // A leaf gets no braces, so a section with an empty block reads the same as one with no
        // block.
        if (child->getNumChildren() > 0)
            out += "{" + treeOf (*child) + "}";
    }
    return out;
}

// Precondition: the section's arranger is a BasicArranger, since the result of the cast is
// dereferenced without a check.
BasicArranger& basic (Section* s)
{
    return *dynamic_cast<BasicArranger*> (s->getArranger());
}

std::string error (int line, const std::string& text) { return "Section markup (" + std::to_string (line) + "): error: " + text; }
std::string warning (int line, const std::string& text) { return "Section markup (" + std::to_string (line) + "): warning: " + text; }
} // namespace

// Table-driven: one row is one text with its constants, the tree it must build and its reports.
// Most faulty texts still build the sections around the fault, so a change in recovery shows up in
// the tree and not just in the reports.
TEST (LayoutMarkup, TextsBuildTreesSetAttributesAndReportProblems)
{
    struct Case
    {
        const char* markup;
        // Constants hold text, not numbers: a value may be a list such as "[3 1 2 1]" or the name
        // of another constant.
        LayoutConstants constants;
        std::string tree;
        // Compared as a whole and in order, so an extra, missing or repeated report fails the case
        // just as a wrong one does.
        Lines reports;
        // Null when the tree and the reports already say everything; otherwise it looks at what
        // the attributes set on the sections.
        std::function<void (Section&)> check;
    };

    const Case cases[] = {
        { "", {}, "", {}, nullptr },
        { " \n\t ", {}, "", {}, nullptr },
        { "a ,\n  b", {}, "a,b", {}, nullptr },
        { "a b", {}, "a", { warning (1, "unknown attribute 'b'") }, nullptr },
        { "a height", {}, "a", { error (0, "no value tokens for vector"), error (1, "invalid element count for 'height'") }, nullptr },
        { "a = 5", {}, "a", { error (1, "unexpected '='") }, nullptr },
        { "a { b } c", {}, "a{b}", { error (1, "unexpected ','") }, nullptr },
        { "a { b } c\n", {}, "a{b}", { error (2, "unexpected ','") }, nullptr },
        { "a { b, }, c {},", {}, "a{b},c", {}, nullptr },
        { "a { b {\n c", {}, "a{b{c}}",
          { warning (2, "missing closing '}'"), warning (2, "missing closing '}'"),
            error (2, "one or more closing parentheses were missing") }, nullptr },
        { "a width=[1 2", {}, "a",
          { warning (1, "missing closing ']'"), error (1, "one or more closing parentheses were missing"),
            error (1, "expected square brackets"), error (1, "invalid element count for 'width'") }, nullptr },
        { "a }", {}, "a", { error (1, "no opening '{' for '}'") }, nullptr },
        { "} a", {}, "", { error (1, "no opening '{' for '}'"), error (1, "unexpected ','") }, nullptr },
        { "*/x, a/b", {}, "*/x,a/b", {}, nullptr },
        { "a Width=5", {}, "a", { warning (1, "unknown attribute 'Width'") }, nullptr },
        { "a width=<buttonHeight * 2>", { { "buttonHeight", "21" } }, "a", {},
          [] (Section& s) { EXPECT_EQ (s.findSection ("a")->getLimits().maxWidth, 42); } },
        { "a width=<buttonHeight * 2>", {}, "a",
          { error (1, "unknown symbol 'buttonHeight' in expression <buttonHeight * 2>!"),
            error (0, "no value tokens for vector"), error (1, "invalid element count for 'width'") }, nullptr },
        { "a\nwidth = < 2 * >", {}, "a",
          { error (2, "unknown symbol '2 * ' in expression <2 * >!"),
            error (0, "no value tokens for vector"), error (2, "invalid element count for 'width'") }, nullptr },
        { "a width=<unknownFunction(3)>", {}, "a", {},
          [] (Section& s) { EXPECT_EQ (s.findSection ("a")->getLimits().maxWidth, 0); } },
        { "a width=<x / 2>", { { "x", "105" } }, "a",
          { warning (1, "value '52.5' may be parsed incorrectly to (int)52") },
          [] (Section& s) { EXPECT_EQ (s.findSection ("a")->getLimits().maxWidth, 52); } },
        { "a margin=m", { { "m", "[3 1 2 1]" } }, "a", {},
          [] (Section& s) { EXPECT_EQ (s.findSection ("a")->getMargin(), juce::BorderSize<int> (3, 1, 2, 1)); } },
        { "a margin=[4 2] padding=5", {}, "a", {},
          [] (Section& s)
          {
              // Two margin numbers are horizontal, then vertical, while BorderSize takes top,
              // left, bottom, right: [4 2] becomes 2, 4, 2, 4. With four numbers, as in the case
              // before, the order is that of BorderSize.
              EXPECT_EQ (s.findSection ("a")->getMargin(), juce::BorderSize<int> (2, 4, 2, 4));
              // A single number goes to all four sides.
              EXPECT_EQ (s.findSection ("a")->getPadding(), juce::BorderSize<int> (5));
          } },
        { "s width=b", { { "a", "x" }, { "b", "a" } }, "s",
          { error (1, "value 'x' (constant 'b > a') could not be parsed as int") }, nullptr },
        { "s width=e", { { "e", "" } }, "s",
          { error (0, "no value tokens for vector"), error (1, "invalid element count for 'width'") }, nullptr },
        { "s width=a", { { "a", "a" } }, "s",
          { error (1, "constant 'a' nests deeper than 64 levels (does it refer to itself?)"),
            error (0, "no value tokens for vector"), error (1, "invalid element count for 'width'") }, nullptr },
        { "s size=[1 2 3]", {}, "s", { error (1, "invalid element count for 'size'") },
          [] (Section& s) { EXPECT_EQ (s.findSection ("s")->getLimits().maxWidth, 0); } },
        { "s size=[190 30] justification=middle", {}, "s", { error (1, "invalid value 'middle' for juce::Justification") },
          [] (Section& s)
          {
              auto* t = s.findSection ("s");
              // "size" sets both ends of the limits, as the maximum width and the minimum height
              // show here. The bad justification later in the same text does not undo it.
              EXPECT_EQ (t->getLimits().maxWidth, 190);
              EXPECT_EQ (t->getLimits().minHeight, 30);
              // A value that is not recognised leaves the justification at 0.
              EXPECT_EQ (t->getJustification(), 0);
          } },
        { "s relativeWidth=1.5 maxSize=[100 50]", {}, "s", {},
          [] (Section& s)
          {
              auto& l = s.findSection ("s")->getLimits();
              // Relative sizes stop at the whole of the parent, so 1.5 becomes 1.0, and no report
              // is made.
              EXPECT_EQ (l.minRelativeWidth, 1.0f);
              EXPECT_EQ (l.maxWidth, 100);
              EXPECT_EQ (l.maxHeight, 50);
          } },
        { "s childSpacerSize=5 childSpacerPlacement=all, t childSpacerPlacement=after childSpacerSize=5, "
          "u childSpacerSize=[2 1], v childSpacerSize=0, w childSpacerPlacement=[before after]",
          {}, "s,t,u,v,w",
          { error (1, "invalid value '[' for 'childSpacerPlacement'"), error (1, "invalid value ']' for 'childSpacerPlacement'") },
          [] (Section& s)
          {
              // Placement is a set of bits. "after" alone gives 4, "before" with "after" gives 6,
              // so "before" is 2, and "all" gives 1 + 2 + 4 = 7.
              EXPECT_EQ (basic (s.findSection ("s")).getChildSpacerPlacement(), 7);
              // Here the placement comes before the size. The size must not replace a placement
              // already given, or this would read 1 instead of 4.
              EXPECT_EQ (basic (s.findSection ("t")).getChildSpacerPlacement(), 4);
              // An end below the start is raised to the start, so [2 1] comes out as the fixed
              // size 2.
              EXPECT_EQ (basic (s.findSection ("u")).getChildSpacerSize(), juce::Range<int> (2, 2));
              // A spacer size without any placement turns on placement 1 by itself; otherwise the
              // size would have no effect.
              EXPECT_EQ (basic (s.findSection ("u")).getChildSpacerPlacement(), 1);
              // A size of 0 does not bring in that default, so the placement stays 0.
              EXPECT_EQ (basic (s.findSection ("v")).getChildSpacerPlacement(), 0);
              // This attribute does not take a list: each bracket is reported as an invalid value
              // of its own, yet the two words between them still count, 2 + 4 = 6.
              EXPECT_EQ (basic (s.findSection ("w")).getChildSpacerPlacement(), 6);
          } },
        { "s arrange=diagonal, t arrange=horizontal", {}, "s,t", { error (1, "invalid value 'diagonal' for 'arrange'") },
          [] (Section& s)
          {
              // The refused word leaves the orientation vertical, and the section after the comma
              // is still read normally.
              EXPECT_EQ (basic (s.findSection ("s")).getOrientation(), BasicArranger::vertical);
              EXPECT_EQ (basic (s.findSection ("t")).getOrientation(), BasicArranger::horizontal);
          } },
        { "s visibility=collapsed, t visibility=nowhere", {}, "s,t",
          { error (1, "invalid value 'nowhere' for quelmar::Layout::Visibility") },
          [] (Section& s)
          {
              EXPECT_EQ (s.findSection ("s")->getVisibility(), Visibility::collapsed);
              // An unknown visibility leaves the section visible rather than hiding it.
              EXPECT_EQ (s.findSection ("t")->getVisibility(), Visibility::visible);
          } },
    };

    for (const auto& c : cases)
    {
        // Each case needs its own root, because applying markup adds to the sections already
        // there.
        Section root ("root");
        // Only the application itself is captured, so lookups made by the checks cannot add to the
        // compared reports.
        const auto lines = captureDebugLines ([&] { root.applyMarkup (c.markup, c.constants); });
        EXPECT_EQ (treeOf (root), c.tree) << c.markup;
        EXPECT_EQ (lines, c.reports) << c.markup;
        if (c.check)
            c.check (root);
    }
}

// A comma ends a section even between "<" and ">", so a function call with two arguments falls
// apart at it. Only the first report is fixed here; the ones that follow from the split are left
// open.
TEST (LayoutMarkup, FunctionWithTwoArgumentsIsSplitByTheClassifier)
{
    Section root ("root");
    const auto lines = captureDebugLines ([&] { root.applyMarkup ("a width=<max(1, 2)>", {}); });
    ASSERT_FALSE (lines.empty());
    EXPECT_EQ (lines.front(), error (1, "unexpected ','"));
}

TEST (LayoutMarkup, AStrayClosingBraceLeadsTheWalkUpUntilTheRootOfTheTree)
{
    // The names tell the two levels apart: the text is applied at P, and R is the parent that the
    // walk climbs to.
    Section root ("R");
    auto* applied = root.addChildNamed ("P");

    // Reported as a "}" without its "{", and the walk goes on in P's parent.
    const auto lines = captureDebugLines ([&] { applied->applyMarkup ("A }, B", {}); });
    // A is added below P, the stray brace moves the walk from P to R, and B therefore lands beside
    // P instead of beside A.
    EXPECT_EQ (treeOf (root), "P{A},B");
    EXPECT_EQ (lines, Lines { error (1, "no opening '{' for '}'") });

    // At a section without a parent the walk stays where it is.
    captureDebugLines ([&] { root.applyMarkup ("}, } , C", {}); });
    // Both braces are met at the root, which has nowhere to go up to, so C still becomes its
    // child. The captured reports are not compared here.
    EXPECT_EQ (treeOf (root), "P{A},B,C");
}

TEST (LayoutMarkup, AttributesOnlyReachSectionsOfTheSameText)
{
    // The component is declared before the layout that holds its address. Locals are destroyed in
    // reverse order, so the pointer stays valid for as long as the layout exists.
    juce::Component host;
    LayoutRoot layout (&host);
    auto* content = layout.getContentRoot();
    host.setSize (100, 100);

    captureDebugLines ([&] { content->applyMarkup ("a", {}); });
    EXPECT_EQ (treeOf (*content), "a");

    // Applying the same text twice makes sections of the same name side by side.
    content->applyMarkup ("c", {});
    // Names are not matched against sections from earlier texts: the second "c" is a new section,
    // not an update of the first.
    content->applyMarkup ("c", {});
    EXPECT_EQ (treeOf (*content), "a,c,c");

    // Visibility takes effect at once.
    auto* widget = content->findSection ("c")->setComponent (std::make_unique<juce::Component>());
    EXPECT_TRUE (widget->isVisible());
    content->applyMarkup ("d { e }", {});
    // A slash in the search path steps down one level, here to the e inside d.
    auto* e = content->findSection ("d/e");
    auto* inner = e->setComponent (std::make_unique<juce::Component>());
    content->applyMarkup ("f visibility=hidden", {});
    // The hidden f came from a later text, so the component in d/e must not have changed. An
    // attribute that spread to sections of earlier texts would fail here.
    EXPECT_TRUE (inner->isVisible());
}

TEST (LayoutMarkup, DeepNestingIsRefusedBeyondTheLimit)
{
    // None of the 200 blocks is closed, so closing reports may follow the nesting one; that is why
    // only the first line is compared below.
    std::string markup;
    for (int i = 0; i < 200; ++i)
        markup += "s {";

    Section root ("root");
    const auto lines = captureDebugLines ([&] { root.applyMarkup (markup, {}); });

    int depth = 0;
    // Follows the last child at each level and counts the steps down to the leaf. There is one
    // section per level, so this is the nesting depth.
    for (auto* s = &root; s->getNumChildren() > 0; s = s->getChildren().getLast())
        ++depth;
    EXPECT_EQ (depth, 65); // 64 open blocks, and the section named inside the last
    ASSERT_FALSE (lines.empty());
    EXPECT_EQ (lines.front(), error (1, "nesting deeper than 64 levels at '{'"));

    // The same idea for parentheses in an expression: 100 levels around a 1 must end in a report,
    // not in unbounded recursion.
    std::string expression = "s width=<";
    for (int i = 0; i < 100; ++i)
        expression += "(";
    expression += "1";
    for (int i = 0; i < 100; ++i)
        expression += ")";
    expression += ">";
    Section other ("other");
    const auto expressionLines = captureDebugLines ([&] { other.applyMarkup (expression, {}); });
    ASSERT_FALSE (expressionLines.empty());
    // rfind with position 0 can match only at the start, so this tests for a prefix. The rest of
    // the quoted symbol is left open.
    EXPECT_EQ (expressionLines.front().rfind (error (1, "unknown symbol '(((("), 0), 0u);
}

TEST (LayoutMarkup, TextThatIsNotUtf8IsRefusedWhole)
{
    // A cut-short sequence inside an expression once made the expression reader run past the end.
    const std::string cutShort = "a width=<butt\xf0nHeight * 2>, b";
    // 0xC3 opens a two-byte sequence, and here the text ends before its second byte.
    const std::map<std::string, std::string> badConstant { { "c", "1\xc3" } };
    // The framework's own check stops at a NUL byte and passed what followed it.
    const std::map<std::string, std::string> cutShortAfterNul { { "c", std::string ("1\0\xf0", 3) } };

    // The first pair has the broken bytes in the markup, the other two have valid markup and a
    // broken constant. All three must be refused the same way.
    for (const auto& [markup, constants] : { std::pair (cutShort, std::map<std::string, std::string>()),
                                             std::pair (std::string ("a width=c"), badConstant),
                                             std::pair (std::string ("a width=c"), cutShortAfterNul) })
    {
        Section root ("root");
        const auto lines = captureDebugLines ([&] { root.applyMarkupText (markup, constants); });
        // Nothing is built, not even the valid ", b" that follows the broken expression: the check
        // comes before any section is added.
        EXPECT_EQ (root.getNumChildren(), 0);
        ASSERT_EQ (lines.size(), 1u);
        EXPECT_EQ (lines.front(), error (1, "markup is not valid UTF-8"));
    }
}

TEST (LayoutMarkup, TokenizerKeepsExpressionBlanksAndCountsLines)
{
    struct Case
    {
        // Must outlive the tokenizing only; the tokens are copied into pairs before they are
        // compared.
        const char* text;
        std::vector<std::pair<int, std::string>> tokens; // type, text
    };

    // Blanks inside an expression belong to its word. With "<" straight after "=" the leading
    // blank is kept as well; with a blank before "<" it is dropped, and the trailing one stays in
    // both. The last row shows that "#" and "//" start no comment and that quotes remain part of
    // the word.
    const Case cases[] = {
        { "a=< x + 1 >", { { TokenType::Word, "a" }, { TokenType::Equals, "=" }, { TokenType::OpenAngle, "<" },
                           { TokenType::Word, " x + 1 " }, { TokenType::CloseAngle, ">" } } },
        { "a = < x >", { { TokenType::Word, "a" }, { TokenType::Equals, "=" }, { TokenType::OpenAngle, "<" },
                         { TokenType::Word, "x " }, { TokenType::CloseAngle, ">" } } },
        { "#x//y \"q\"", { { TokenType::Word, "#x//y" }, { TokenType::Word, "\"q\"" } } },
    };

    for (const auto& c : cases)
    {
        const auto tokens = tokenizeMarkup (c.text);
        std::vector<std::pair<int, std::string>> actual;
        for (auto& t : tokens)
            actual.emplace_back (t.type, t.text);
        EXPECT_EQ (actual, c.tokens) << c.text;
    }

    const auto lines = tokenizeMarkup ("a\nb\n\nc");
    ASSERT_EQ (lines.size(), 3u);
    EXPECT_EQ (lines[0].line, 2);
    EXPECT_EQ (lines[1].line, 3);
    EXPECT_EQ (lines[2].line, 4);
}

//==============================================================================
TEST (LayoutMarkup, ChoiceDialogMarkupGivesHandComputedBounds)
{
    // The choice dialog's text as it stands, with its constants as "%g" text.
    const juce::String markup =
        "\n                               Content relativeWidth = 0.4 minWidth = 200 padding = 20 {\n"
        "                                   Title height = minHeadlineHeight,\n"
        "                                   Text height = minContentHeight,\n"
        "                                   Buttons arrange = horizontal height = 22 relativeWidth = 0.3 childSpacerSize = 2 childSpacerPlacement = inBetween,\n"
        "                               }";
    // Sizes pass through text on their way to the parser: 1.5 x 18 is written as "27" and 2.5 x 16
    // as "40", without trailing decimals.
    const LayoutConstants constants { { "minHeadlineHeight", formatMarkupNumber (1.5 * 18) },
                                      { "minContentHeight", formatMarkupNumber (1 * 2.5 * 16) } };
    EXPECT_EQ (constants.at ("minHeadlineHeight"), "27");
    EXPECT_EQ (constants.at ("minContentHeight"), "40");

    juce::Component dialog;
    LayoutRoot layout (&dialog);
    const auto lines = captureDebugLines ([&] { layout.getContentRoot()->applyMarkup (markup, constants); });
    EXPECT_EQ (lines, Lines {});
    // The dialog gets its size only after the markup was applied, so the bounds below also show
    // that a resize lays the tree out again.
    dialog.setSize (800, 600);

    auto* content = layout.getContentRoot();
    // Content: at most 0.4 x 800 = 320 wide (at least 200), as tall as its children plus padding, centred.
    EXPECT_EQ (content->findSection ("Content")->getBounds(), R (240, 0, 320, 129));
    EXPECT_EQ (content->findSection ("*/Title")->getBounds(), R (260, 20, 280, 27));
    // The rows stack without gaps, so Text starts at 20 + 27 = 47 and Buttons at 47 + 40 = 87.
    // With 22 for the buttons and 20 of padding below, Content ends at 129.
    EXPECT_EQ (content->findSection ("*/Text")->getBounds(), R (260, 47, 280, 40));
    // Buttons: 0.3 x 280 = 84 wide, centred in the 280 inside the padding.
    EXPECT_EQ (content->findSection ("*/Buttons")->getBounds(), R (358, 87, 84, 22));
    EXPECT_EQ (basic (content->findSection ("*/Buttons")).getChildSpacerSize(), juce::Range<int> (2, 2));

    // Two buttons 2 px apart share the row.
    auto* buttons = content->findSection ("*/Buttons");
    auto* ok = buttons->addChildNamed ("OK");
    auto* cancel = buttons->addChildNamed ("Cancel");
    // Of the 84 px the spacer takes 2, and the rest gives (84 - 2) / 2 = 41 for each button. The
    // second starts at 358 + 41 + 2 = 401. No resize comes between adding the buttons and reading
    // their bounds.
    EXPECT_EQ (ok->getBounds(), R (358, 87, 41, 22));
    EXPECT_EQ (cancel->getBounds(), R (401, 87, 41, 22));
}

TEST (LayoutMarkup, DialogWindowMarkupGivesHandComputedBounds)
{
    // The "{" stands on the line after the attributes and still opens the block of WINDOWCONTENT;
    // a line break does not end a section.
    const juce::String markup = "WINDOWCONTENT arrange=vertical\n"
                                "                               { HEADER arrange = horizontal relativeHeight = 0.029 { TEXT relativeWidth = 0.8, CLOSE },\n"
                                "                                 SPACER relativeHeight = 0.005,\n"
                                "                                 CONTENT arrange = vertical }";
    juce::Component window;
    LayoutRoot layout (&window);
    const auto lines = captureDebugLines ([&] { layout.getContentRoot()->applyMarkup (markup, {}); });
    EXPECT_EQ (lines, Lines {});
    window.setSize (800, 600);

    auto* content = layout.getContentRoot();
    // Header 0.029 x 600 = 17.4 -> 17 high, spacer 3, the content the rest; the title
    // takes 0.8 x 800 = 640 and the close button what is left.
    EXPECT_EQ (content->findSection ("/WINDOWCONTENT/HEADER")->getBounds(), R (0, 0, 800, 17));
    EXPECT_EQ (content->findSection ("/WINDOWCONTENT/HEADER/TEXT")->getBounds(), R (0, 0, 640, 17));
    EXPECT_EQ (content->findSection ("/WINDOWCONTENT/HEADER/CLOSE")->getBounds(), R (640, 0, 160, 17));
    // 17 + 3 = 20 is the top, and 600 - 20 = 580 is what remains for a section without a height of
    // its own.
    EXPECT_EQ (content->findSection ("*/WINDOWCONTENT/CONTENT")->getBounds(), R (0, 20, 800, 580));
}

namespace
{
/** Constants "<prefix>0" to "<prefix><levels - 1>", each naming the next twice through the
    given pattern ("[# #]", "# + #"), the last one's text being last. */
LayoutConstants doublingConstants (const std::string& prefix, int levels, const std::string& pattern, const std::string& last)
{
    LayoutConstants constants;
    // The last level is left out of the loop because it has no next one. Three levels with prefix
    // "d" and "[# #]" give d0 = "[d1 d1]", d1 = "[d2 d2]" and d2 = last.
    for (int level = 0; level + 1 < levels; ++level)
    {
        const auto next = prefix + std::to_string (level + 1);
        auto text = pattern;
        // The search resumes behind the inserted name, so the replacement is never scanned again,
        // whatever the prefix contains.
        for (auto at = text.find ('#'); at != std::string::npos; at = text.find ('#', at + next.size()))
            text.replace (at, 1, next);
        constants[prefix + std::to_string (level)] = text;
    }
    constants[prefix + std::to_string (levels - 1)] = last;
    return constants;
}

// Prepares a bare value the way the resolver expects it, so the tests can expand constants without
// any section around them.
std::vector<Token> valueTokens (const std::string& text)
{
    return classifyTokens (tokenizeMarkup (text), true);
}

std::vector<std::string> textsOf (const std::vector<Token>& tokens)
{
    std::vector<std::string> texts;
    for (auto& t : tokens)
        texts.push_back (t.text);
    return texts;
}
} // namespace

TEST (LayoutMarkup, ConstantsNamingEachOtherManyTimesStopAtABudget)
{
    // 20 levels that each name the next twice stand for a million tokens: refused whole,
    // once, and the constants stay usable for a value that fits.
    auto constants = doublingConstants ("d", 20, "[# #]", "1");
    Section root ("root");
    // d0 is used twice and refused twice, but the budget report comes once; the vector reports
    // still come for each attribute. The refused values do not use up the budget, so d18, which is
    // "[1 1]", still fits in t.
    const auto lines = captureDebugLines ([&] { root.applyMarkup ("s margin=d0 padding=d0, t padding=d18", constants); });
    EXPECT_EQ (lines, (Lines { error (1, "constants expand to more than 10000 tokens"),
                               error (0, "no value tokens for vector"), error (1, "invalid element count for 'margin'"),
                               error (0, "no value tokens for vector"), error (1, "invalid element count for 'padding'") }));
    EXPECT_EQ (treeOf (root), "s,t");
    EXPECT_EQ (root.findSection ("t")->getPadding(), juce::BorderSize<int> (1));

    // The budget holds for one text as a whole, not per value: d8 stands for 6142 tokens, so
    // only the first of many values that use it fits.
    MarkupConstantResolver resolver (constants);
    size_t written = 0;
    const auto budgetLines = captureDebugLines ([&]
    {
        for (int value = 0; value < 1000; ++value)
            written += resolver.expand (valueTokens ("d8")).size();
    });
    // Each level doubles the tokens and adds two brackets: d19 has 1, d18 has 4, d17 has 10, and
    // d8 has 3 x 2048 - 2 = 6142. A second d8 would make 12284, above 10000, so it and the later
    // ones add nothing.
    EXPECT_EQ (written, 6142u);
    EXPECT_EQ (budgetLines, Lines { error (1, "constants expand to more than 10000 tokens") });
    EXPECT_EQ (resolver.getTextsRead(), 12u); // d8 to d19, once each
}

TEST (LayoutMarkup, EachConstantIsReadOnceHoweverOftenItIsUsed)
{
    // Both sides of each of 64 levels name the next: 2^63 uses of the last constant, which
    // only finish when each constant is evaluated once and shared.
    auto constants = doublingConstants ("e", 64, "# + #", "1");
    MarkupConstantResolver resolver (constants);
    const auto sum = resolver.expand (valueTokens ("<e0>"));
    // e63 is 1 and each level above it doubles the sum, so e0 is 2 to the power of 63, which a
    // double holds exactly.
    EXPECT_EQ (textsOf (sum), std::vector<std::string> { formatMarkupNumber (std::pow (2.0, 63)) });
    EXPECT_EQ (resolver.getTextsRead(), 64u);

    // Token lists are shared the same way, and their tokens still name the constants they
    // came through.
    const LayoutConstants listConstants { { "n", "2" }, { "d2", "<n * 2>" }, { "d1", "[d2 n]" }, { "d0", "[d1 <n + 4>]" } };
    MarkupConstantResolver lists (listConstants);
    const auto lines = captureDebugLines ([&]
    {
        EXPECT_EQ (textsOf (lists.expand (valueTokens ("d0"))), (std::vector<std::string> { "[", "[", "4", "2", "]", "6", "]" }));
        // The repeated expansion must give the same seven tokens without reading a text again,
        // which the count at the end confirms.
        EXPECT_EQ (lists.expand (valueTokens ("d0")).size(), 7u);
        const auto inner = lists.expand (valueTokens ("d1"));
        // Guards the indexing below. A failed ASSERT leaves only this lambda, so the checks after
        // it still run.
        ASSERT_EQ (inner.size(), 4u);
        EXPECT_EQ (inner[0].constantPath, "d1");
        // The path starts at d1 although the same list was reached through d0 before. Paths belong
        // to the use at hand and must not be taken over from the one that filled the cache.
        EXPECT_EQ (inner[1].constantPath, "d1 > d2");
        EXPECT_EQ (inner[2].constantPath, "d1 > n");
    });
    EXPECT_EQ (lines, Lines {});
    EXPECT_EQ (lists.getTextsRead(), 5u); // d0, d1, d2 and n as tokens, n as a number
}

TEST (LayoutMarkup, ConstantsNestedBeyondTheLimitAreRefusedWithoutRetracingEveryPath)
{
    // 1000 levels, each naming the next twice: refused at the nesting limit after reading the
    // 64 levels above it once.
    const auto constants = doublingConstants ("d", 1000, "[# #]", "1");
    MarkupConstantResolver resolver (constants);
    const auto lines = captureDebugLines ([&] { EXPECT_TRUE (resolver.expand (valueTokens ("d0")).empty()); });
    // The report names the constant the value started from, not the one at which the limit was
    // crossed.
    EXPECT_EQ (lines, Lines { error (1, "constant 'd0' nests deeper than 64 levels (does it refer to itself?)") });
    EXPECT_EQ (resolver.getTextsRead(), 64u);

    // Nearer the end of the chain the same constants fit.
    const auto near = resolver.expand (valueTokens ("d995"));
    // Five levels are left, d995 to d999, so the ones number 2 to the power of 4. The earlier
    // refusal of d0 does not spoil them.
    EXPECT_EQ (near.size(), 46u); // 16 ones and 15 pairs of brackets
    // The first token is the bracket of d995 itself; the second is already the one that d996
    // brought in.
    EXPECT_EQ (near[1].constantPath, "d995 > d996");

    // The same for expressions: a chain deeper than the limit evaluates to 0 without a report.
    const auto chain = doublingConstants ("e", 1000, "# + #", "1");
    MarkupConstantResolver numbers (chain);
    EXPECT_EQ (captureDebugLines ([&] { EXPECT_EQ (textsOf (numbers.expand (valueTokens ("<e0>"))), std::vector<std::string> { "0" }); }),
               Lines {});
    // Ten levels, e990 to e999, give 2 to the power of 9 = 512, from the same resolver that has
    // just given 0 for e0.
    EXPECT_EQ (textsOf (numbers.expand (valueTokens ("<e990>"))), std::vector<std::string> { "512" });
}

TEST (LayoutMarkup, ConstantsThatReferToThemselvesAreReportedOnce)
{
    // Two kinds of loop: a and b contain each other as lists, while y and z refer to each other
    // inside an expression that x starts.
    const LayoutConstants constants { { "a", "[b b]" }, { "b", "[a a]" }, { "x", "<y>" }, { "y", "z + 1" }, { "z", "y" } };
    MarkupConstantResolver resolver (constants);
    const auto lines = captureDebugLines ([&]
    {
        EXPECT_TRUE (resolver.expand (valueTokens ("a")).empty());
        // b was already met while a was expanded, but as a value of its own it gets its own
        // report, under its own name.
        EXPECT_TRUE (resolver.expand (valueTokens ("b")).empty());
        // An expression whose constants loop evaluates to 0, as the framework's own limit did.
        EXPECT_EQ (textsOf (resolver.expand (valueTokens ("x"))), std::vector<std::string> { "0" });
    });
    EXPECT_EQ (lines, (Lines { error (1, "constant 'a' nests deeper than 64 levels (does it refer to itself?)"),
                               error (1, "constant 'b' nests deeper than 64 levels (does it refer to itself?)") }));
    // Two texts for the lists a and b, three for x, y and z. Going round a loop reads nothing a
    // second time.
    EXPECT_EQ (resolver.getTextsRead(), 2u + 3u);
}
