// The layout-markup target's seed corpus and the words of its syntax.

#include "tests/common/fuzz/FuzzTarget.h"

#include <iterator>

namespace velorin::test::fuzz
{
namespace
{
/** Constants 64 levels deep that each name the next twice, ending in expressions whose
    constants again name the next twice: the expansion must stay within its bounds quickly. */
std::string nestedConstants()
{
    std::string text = "a width=d0 margin=[d0 d0 d0 d0]";
    text += '\0';

    for (int level = 0; level < 63; ++level)
        text += "d" + std::to_string (level) + "=d" + std::to_string (level + 1) + " d" + std::to_string (level + 1) + "\n";

    text += "d63=<e0>\n";

    for (int level = 0; level < 63; ++level)
        text += "e" + std::to_string (level) + "=e" + std::to_string (level + 1) + "*e" + std::to_string (level + 1) + "\n";

    return text + "e63=1";
}

/** The short form of the same: one constant that names itself twice per level and an
    expression that does, used by every attribute of a long markup. */
std::string selfNamingConstants()
{
    std::string markup = "a";
    for (int attribute = 0; attribute < 400; ++attribute)
        markup += " margin=[c c c c] width=<e>";
    return markup + '\0' + "c=[c c]\ne=e*e+d0\nd0=[d1 d1]";
}

/** Many values that each use constants just under the token budget. */
std::string manyLargeValues()
{
    std::string text = "a";
    for (int attribute = 0; attribute < 1000; ++attribute)
        text += " childSpacerPlacement=d0";
    text += '\0';

    for (int level = 0; level < 12; ++level)
        text += "d" + std::to_string (level) + "=[d" + std::to_string (level + 1) + " d" + std::to_string (level + 1) + "]\n";
    return text + "d12=all";
}

std::vector<std::string> markupTexts()
{
    const std::string nul (1, '\0');
    return {
        "Table, ActionsSeparator height=5, Actions arrange=horizontal childSpacerPlacement=inBetween "
        "{Left justification=bottom arrange=horizontal height=buttonHeight, Right justification=bottom}" + nul + "buttonHeight=21",
        "Top relativeHeight=0.17 relativeWidth=0.65 justification=centred { Box { Text } }, spacer relativeHeight=0.05, "
        "Bottom arrange=horizontal { Line, Box relativeWidth=0.65, spacer }",
        "AddButton width=<buttonHeight * 2>, Separator1 width=separatorWidth, RemoveButton width=<buttonHeight * 3>, "
        "Separator2 width=separatorWidth, ExportButton width=<5*buttonHeight>" + nul + "buttonHeight=21\nseparatorWidth=<buttonHeight / 4>",
        "Content relativeSize=[0.4 0.25] padding=[0 10 0 10] childSpacerSize=5 childSpacerPlacement=all "
        "{ Label, OkButton relativeSize=[0.2 0.15] }",
        "\n  Content relativeWidth = 0.4 minWidth = 200 padding = 20 {\n    Title height = minHeadlineHeight,\n"
        "    Text height = minContentHeight,\n    Buttons arrange = horizontal height = 22 relativeWidth = 0.3 "
        "childSpacerSize = 2 childSpacerPlacement = inBetween,\n  }" + nul + "minHeadlineHeight=27\nminContentHeight=40",
        "WINDOWCONTENT arrange=vertical\n { HEADER arrange = horizontal relativeHeight = 0.029 { TEXT relativeWidth = 0.8, CLOSE },\n"
        " SPACER relativeHeight = 0.005,\n CONTENT arrange = vertical visibility=collapsed margin=[1 2 3 4] maxSize=[10 20] }",
        "a margin=m size=s" + nul + "m=[1 2 3 4]\ns=<a>\na=<b+1>\nb=<a*2>",
        "x width=c" + nul + "c=d\nd=c",
        // Inputs that once found faults.
        "AddButton width=<butt\xf0nHeight * 2>, Separator1 width=s" + nul + "s=<butt\xc3>",
        "a width=c" + nul + "c=1\nd=" + nul + "\xf0",
        nestedConstants(),
        selfNamingConstants(),
        manyLargeValues(),
    };
}

std::vector<std::string> markupWords()
{
    return { "{", "}", "[", "]", "<", ">", ",", "=", " ", "\n", "width", "arrange", "(", ")", "-", "999999999999", "1e9",
             "visibility=collapsed", "childSpacerSize=[0 99999]", "childSpacerPlacement=all", "relativeSize=[2 -1]",
             std::string (1, '\0') };
}
} // namespace

const Target target { [] { return textSeeds ("markup", ".txt", markupTexts()); }, noFieldOffsets, markupWords };
} // namespace velorin::test::fuzz
