#pragma once

#include <juce_core/juce_core.h>

/**
    Typesets the sound-bank licence agreement as a PDF 1.3 document: A4 pages in the standard
    Courier faces (no embedded font, WinAnsi encoding), one heading per section in bold, each
    language starting on a page of its own, a running title and "Page n of m" on every page.

    The program ships the document byte for byte, and its published size is fixed: the body is
    followed by comment lines (which readers skip) up to exactly `documentSize` bytes. The result
    depends only on the text, so the committed file can be checked against a fresh one.
*/
class AgreementPdf
{
public:
    static constexpr int documentSize = 66415;
    static constexpr int pageCount = 8;

    /** The document for the UTF-8 text (paragraphs split by empty lines), or an empty block with
        the reason in `error` when it does not come out at `pageCount` pages or grows past
        `documentSize`. */
    static juce::MemoryBlock typeset (const juce::String& text, juce::String& error);
};
