/*
 * Turns plain text into the bytes of a complete PDF, in stages that each take the result of the
 * one before. layOut sorts paragraphs into titles, headings and body text and wraps them into Line
 * entries, paginate deals those entries out to pages, and pageContent writes the drawing operators
 * for one page. typeset runs the stages, wraps the page streams in numbered objects, adds the
 * cross-reference table and pads the result to its fixed length. Lines are measured by counting
 * characters, which works because the faces are monospaced and toWinAnsi yields one byte per
 * character.
 */
#include "AgreementPdf.h"

namespace
{
// A4 in points, and the type area.
constexpr double pageWidth = 595.0, pageHeight = 842.0;
constexpr double marginLeft = 64.0, marginRight = 64.0, marginTop = 86.0, marginBottom = 80.0;
constexpr double bodySize = 10.0, bodyLeading = 13.0;
constexpr double titleSize = 14.0;
// Courier's advance is 600 units of the 1000-unit em, for every glyph.
constexpr double courierAdvance = 0.6;
constexpr int hangingIndent = 3; // list items "a) ..." continue under their text

// (595 - 64 - 64) / (10 * 0.6) = 467 / 6 = 77.8, cut to 77 characters, so a full line stays inside
// the right margin.
const int charsPerLine = (int) ((pageWidth - marginLeft - marginRight) / (bodySize * courierAdvance));
// (842 - 86 - 80) / 13 = 52 lines. Titles are set larger but advance by the same leading, so they
// count as one line like the rest.
const int linesPerPage = (int) ((pageHeight - marginTop - marginBottom) / bodyLeading);

// Blank is an entry of its own, because an empty line takes up room on the page just as a printed
// one does. pageContent also uses it to mean that no font has been chosen yet.
enum class Style
{
    body,
    heading,
    title,
    blank
};

struct Line
{
    Style style;
    juce::String text;
    // Only titles set this. paginate ignores it while the current page is still empty, so a title
    // cannot leave an empty page in front of itself.
    bool newPage = false;
};

/** The character in the WinAnsi encoding, or '?' when it has none. */
char toWinAnsi (juce::juce_wchar c)
{
    // The range 0x80 to 0x9f is left out on purpose: there WinAnsi differs from Unicode, so those
    // positions are reached only through the table below. Everywhere else in the first 256 codes
    // the two agree and the value passes straight through.
    if (c < 0x80 || (c >= 0xa0 && c <= 0xff))
        return (char) c;

    switch (c)
    {
        case 0x201e: return (char) 0x84; // low double quote
        case 0x201c: return (char) 0x93;
        case 0x201d: return (char) 0x94;
        case 0x2018: return (char) 0x91;
        case 0x2019: return (char) 0x92;
        case 0x2013: return (char) 0x96;
        case 0x2014: return (char) 0x97;
        case 0x2026: return (char) 0x85;
        default: return '?';
    }
}

/** A PDF string literal of the text: WinAnsi bytes, with the parentheses and backslash escaped. */
std::string literal (const juce::String& text)
{
    std::string out ("(");
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = toWinAnsi (*p);
        // The test is made on the encoded byte. An unescaped parenthesis could end the string
        // early and a bare backslash would swallow the character after it.
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

bool isHeading (const juce::String& paragraph)
{
    // "12. Term" gives "12" and counts as a heading. The length limit keeps a long numbered
    // paragraph as body text, and since 69 characters are fewer than charsPerLine, a heading is
    // not wrapped.
    const auto number = paragraph.upToFirstOccurrenceOf (". ", false, false);
    return paragraph.length() < 70 && number.isNotEmpty() && number.containsOnly ("0123456789");
}

bool isTitle (const juce::String& paragraph)
{
    // Text without lower-case letters equals its upper-case form. The ban on '.' keeps a numbered
    // heading such as "2. TERM" from being taken for a title, which matters because layOut asks
    // this question before isHeading.
    return paragraph == paragraph.toUpperCase() && paragraph.length() < 70 && ! paragraph.containsChar ('.');
}

/** The paragraph broken at spaces into lines of at most `width` characters. */
juce::StringArray wrap (const juce::String& paragraph, int width, int indent)
{
    juce::StringArray lines;
    juce::String line;
    for (const auto& word : juce::StringArray::fromTokens (paragraph, " ", {}))
    {
        // Continuation lines get less room because the indent is put in front of them afterwards:
        // with a width of 77 and an indent of 3 they hold 74 characters plus 3 spaces. A word
        // longer than the limit is not split and stands on a line of its own.
        const auto limit = lines.isEmpty() ? width : width - indent;
        if (line.isNotEmpty() && line.length() + 1 + word.length() > limit)
        {
            lines.add (line);
            line = {};
        }
        line = line.isEmpty() ? word : line + " " + word;
    }
    if (line.isNotEmpty())
        lines.add (line);

    for (int i = 1; i < lines.size(); ++i)
        lines.set (i, juce::String::repeatedString (" ", indent) + lines[i]);
    return lines;
}

// Builds the flat list of entries in two passes: source lines are first joined into blocks, then
// each block is classified and wrapped. Every block is followed by a blank entry, which gives the
// spacing between paragraphs.
std::vector<Line> layOut (const juce::String& text)
{
    std::vector<Line> lines;
    juce::StringArray paragraphs;
    paragraphs.addTokens (text.replace ("\r\n", "\n").trim().replace ("\n\n\n", "\n\n"), "\n", {});

    juce::String current;
    std::vector<juce::String> blocks;
    for (const auto& raw : paragraphs)
    {
        // An empty line ends the block. Lines without one between them are joined by a single
        // space, so where the source text breaks its lines has no effect on the result. Several
        // empty lines in a row add nothing, since an empty block is not stored.
        if (raw.trim().isEmpty())
        {
            if (current.isNotEmpty())
                blocks.push_back (current);
            current = {};
        }
        else
            current = current.isEmpty() ? raw.trim() : current + " " + raw.trim();
    }
    if (current.isNotEmpty())
        blocks.push_back (current);

    for (const auto& block : blocks)
    {
        if (isTitle (block))
        {
            lines.push_back ({ Style::title, block, ! lines.empty() });
            lines.push_back ({ Style::blank, {} });
            continue;
        }

        const auto heading = isHeading (block);
        if (heading && ! lines.empty() && lines.back().style != Style::blank)
            lines.push_back ({ Style::blank, {} });

        // Matches a one-character marker such as "a) text"; a longer marker like "10) " does not
        // match and gets no hanging indent.
        const auto listItem = block.length() > 3 && block[1] == ')' && block[2] == ' ';
        for (const auto& line : wrap (block, charsPerLine, listItem ? hangingIndent : 0))
            lines.push_back ({ heading ? Style::heading : Style::body, line });
        lines.push_back ({ Style::blank, {} });
    }
    return lines;
}

/** The lines of each page: a title starts a page, no page begins with a blank line, and a
    heading is never the last line of a page. */
std::vector<std::vector<Line>> paginate (const std::vector<Line>& lines)
{
    std::vector<std::vector<Line>> pages (1);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        auto* page = &pages.back();
        const auto keepWithNext = line.style == Style::heading && i + 1 < lines.size() ? 1 : 0;

        if ((line.newPage && ! page->empty()) || (int) page->size() + 1 + keepWithNext > linesPerPage)
        {
            pages.emplace_back();
            // Adding a page can move the vector's storage, so the pointer has to be taken again.
            page = &pages.back();
        }
        if (page->empty() && line.style == Style::blank)
            continue;
        page->push_back (line);
    }
    // Text that yields no lines ends up with no pages at all, which typeset then reports as a
    // wrong page count.
    while (! pages.empty() && pages.back().empty())
        pages.pop_back();
    return pages;
}

// Two decimals are always printed first, so the trimming stops at the point and cannot eat zeros
// of the whole part: 100.00 becomes "100." and then "100", and 271.10 becomes "271.1".
std::string number (double value)
{
    return juce::String (value, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".").toStdString();
}

std::string pageContent (const std::vector<Line>& lines, int pageNumber, int numPages)
{
    std::string s;
    // Running title and page number.
    s += "BT /F1 8 Tf " + number (marginLeft) + " " + number (pageHeight - 48.0) + " Td "
         + literal ("Orvane Sound Bank License Agreement") + " Tj ET\n";
    const auto footer = "Page " + juce::String (pageNumber) + " of " + juce::String (numPages);
    // "Page 1 of 8" has 11 characters and is 11 * 8 * 0.6 = 52.8 points wide, so it starts at (595
    // - 52.8) / 2 = 271.1.
    const auto footerX = (pageWidth - footer.length() * 8.0 * courierAdvance) / 2.0;
    s += "BT /F1 8 Tf " + number (footerX) + " 40 Td " + literal (footer) + " Tj ET\n";
    s += "0.6 w " + number (marginLeft) + " " + number (pageHeight - 54.0) + " m " + number (pageWidth - marginRight) + " "
         + number (pageHeight - 54.0) + " l S\n";

    // TL sets the leading that every T* below moves down by. The first baseline lies at 842 - 86 =
    // 756.
    s += "BT " + number (bodyLeading) + " TL " + number (marginLeft) + " " + number (pageHeight - marginTop) + " Td\n";
    // Blank lines are skipped before the font is compared, so this start value differs from any
    // printed style. The first printed line therefore selects its font instead of keeping the
    // 8-point one of the footer.
    auto font = Style::blank;
    double x = 0.0;
    for (const auto& line : lines)
    {
        if (line.style == Style::blank)
        {
            s += "T*\n";
            continue;
        }

        if (line.style != font)
        {
            s += line.style == Style::body ? "/F1 " + number (bodySize) + " Tf\n"
                 : line.style == Style::heading ? "/F2 " + number (bodySize) + " Tf\n"
                                                : "/F2 " + number (titleSize) + " Tf\n";
            font = line.style;
        }

        // Titles are centred; the others start at the margin.
        const auto wantedX = line.style == Style::title
                                 ? (pageWidth - marginLeft - marginRight - line.text.length() * titleSize * courierAdvance) / 2.0
                                 : 0.0;
        if (wantedX != x)
        {
            // Td moves relative to the start of the current line, and T* returns to that start, so
            // only the difference is written. A title of 20 characters is 168 points wide and
            // starts 149.5 in; the next body line moves back by -149.5.
            s += number (wantedX - x) + " 0 Td\n";
            x = wantedX;
        }
        s += literal (line.text) + " Tj T*\n";
    }
    s += "ET\n";
    return s;
}
} // namespace

juce::MemoryBlock AgreementPdf::typeset (const juce::String& text, juce::String& error)
{
    const auto pages = paginate (layOut (text));
    if ((int) pages.size() != pageCount)
    {
        error = "the agreement takes " + juce::String ((int) pages.size()) + " pages, not " + juce::String (pageCount);
        return {};
    }

    // Objects: 1 catalogue, 2 page tree, 3 and 4 the two faces, 5 information, then per page its
    // page object and its content stream.
    std::vector<std::string> objects;
    std::string kids;
    // The page at index i is object 6 + 2i and its content is 7 + 2i, so eight pages give 6, 8,
    // ... 20 here. An object's number is its position in the list plus one, so the order of the
    // push_back calls must match these references.
    for (size_t i = 0; i < pages.size(); ++i)
        kids += (i > 0 ? " " : "") + std::to_string (6 + 2 * i) + " 0 R";

    objects.push_back ("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back ("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string (pages.size()) + " >>");
    objects.push_back ("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
    objects.push_back ("<< /Type /Font /Subtype /Type1 /BaseFont /Courier-Bold /Encoding /WinAnsiEncoding >>");
    objects.push_back ("<< /Title (Orvane Sound Bank License Agreement) /Author (Orvane) /Producer (velorin_asset_generator) >>");

    for (size_t i = 0; i < pages.size(); ++i)
    {
        const auto content = pageContent (pages[i], (int) i + 1, (int) pages.size());
        objects.push_back ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number (pageWidth) + " " + number (pageHeight)
                           + "] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> /ProcSet [/PDF /Text] >> /Contents "
                           + std::to_string (7 + 2 * i) + " 0 R >>");
        // The content already ends in a newline, which /Length counts, so "endstream" follows
        // directly.
        objects.push_back ("<< /Length " + std::to_string (content.size()) + " >>\nstream\n" + content + "endstream");
    }

    // The four bytes above 127 in the second line are the usual sign to transfer programs that the
    // file is binary.
    const std::string header = "%PDF-1.3\n%\xe2\xe3\xcf\xd3\n";
    std::string body;
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        // Offsets are kept relative to the body, because the padding in front of it is not known
        // yet; tail adds the start.
        offsets.push_back (body.size());
        body += std::to_string (i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }

    const auto tail = [&] (size_t bodyStart)
    {
        std::string xref = "xref\n0 " + std::to_string (objects.size() + 1) + "\n0000000000 65535 f \n";
        for (const auto offset : offsets)
        {
            char entry[32];
            // A cross-reference entry must be exactly 20 bytes: ten digits, a space, five digits,
            // a space, the letter, a space and the newline.
            std::snprintf (entry, sizeof (entry), "%010zu 00000 n \n", bodyStart + offset);
            xref += entry;
        }
        return xref + "trailer\n<< /Size " + std::to_string (objects.size() + 1) + " /Root 1 0 R /Info 5 0 R >>\n";
    };

    // Comment lines between the header and the first object bring the file to its fixed size.
    // The offsets in the cross-reference table have a fixed width, so only the number after
    // "startxref" changes with the padding: try pad lengths until the total fits.
    for (size_t padding = 0; padding < (size_t) documentSize; ++padding)
    {
        const auto bodyStart = header.size() + padding;
        const auto document = tail (bodyStart);
        const auto end = "startxref\n" + std::to_string (bodyStart + body.size()) + "\n%%EOF\n";
        const auto total = bodyStart + body.size() + document.size() + end.size();
        // The total never shrinks as the padding grows, so once it is too large no later length
        // can fit. It grows by one byte per step, or by two where the startxref number gains a
        // digit, as from 9999 to 10000.
        if (total > (size_t) documentSize)
            break;
        if (total != (size_t) documentSize)
            continue;

        std::string pad;
        while (pad.size() < padding)
        {
            // Lines of "%" and spaces, 64 characters with the newline; the last one shorter.
            const auto length = std::min<size_t> (64, padding - pad.size());
            // A padding of 130 becomes lines of 64, 64 and 2 bytes, the last being "%" and the
            // newline. A rest of one byte has no room for "%" and is a bare newline, which also
            // keeps length - 2 from wrapping around.
            pad += length == 1 ? std::string ("\n") : "%" + std::string (length - 2, ' ') + "\n";
        }

        const auto all = header + pad + body + document + end;
        return juce::MemoryBlock (all.data(), all.size());
    }

    error = "the agreement does not fit into " + juce::String (documentSize) + " bytes";
    return {};
}
