#pragma once

#include <juce_core/juce_core.h>

/**
    The sound-bank licence agreement both programs ship: its text and its PDF, embedded once
    (assets/documents; the PDF is typeset from the text by tools/asset-generator). Any thread.
*/

/** The name the saved PDF gets in the folder the user picks. */
inline constexpr const char* licenseAgreementPdfFileName = "Orvane License Agreement.pdf";

/** The agreement, English then German, UTF-8, paragraphs split by empty lines, as embedded
    (surrounding white space included). */
juce::String getLicenseAgreementText();

/** The PDF document, byte for byte. */
juce::MemoryBlock getLicenseAgreementPdf();

/** Writes the PDF into the folder as licenseAgreementPdfFileName: to a temporary file beside it
    first, renamed over the target only once it is complete, so a failed write leaves no partial
    PDF and an earlier file stays as it was. Returns why it failed. */
juce::Result saveLicenseAgreementPdf (const juce::File& folder);
