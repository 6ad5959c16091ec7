/*
 * Hands out the embedded agreement as text or PDF bytes and saves the PDF into a folder that must
 * already exist. Saving fills a temporary file and then renames it over the target; a failure on
 * the way comes back as a message for the caller.
 */
#include "settings/VelorinDocuments.h"

#include <VelorinDocumentData.h>

namespace
{
constexpr int writeBufferBytes = 16384;
} // namespace

juce::String getLicenseAgreementText()
{
    return juce::String::fromUTF8 (VelorinDocumentData::license_agreement_txt, VelorinDocumentData::license_agreement_txtSize);
}

juce::MemoryBlock getLicenseAgreementPdf()
{
    return { VelorinDocumentData::license_agreement_pdf, (size_t) VelorinDocumentData::license_agreement_pdfSize };
}

juce::Result saveLicenseAgreementPdf (const juce::File& folder)
{
    if (! folder.isDirectory())
        return juce::Result::fail ("The folder does not exist: " + folder.getFullPathName());

    const auto target = folder.getChildFile (licenseAgreementPdfFileName);
    // The temporary file lies in the target's folder, so the rename never crosses file systems;
    // it is deleted when anything below fails.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // Lives in its own block so the stream is closed before the rename below.
        juce::FileOutputStream out (temporary.getFile(), writeBufferBytes);
        if (! out.openedOk())
            return juce::Result::fail ("Could not create " + temporary.getFile().getFullPathName());

        const auto pdf = getLicenseAgreementPdf();
        if (! out.write (pdf.getData(), pdf.getSize()))
            return juce::Result::fail ("Could not write " + temporary.getFile().getFullPathName());

        // A successful write may still sit in the stream's buffer, so an error such as a full disk
        // can show up only in the status after the flush.
        out.flush();
        if (out.getStatus().failed())
            return out.getStatus();
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Could not replace " + target.getFullPathName());

    return juce::Result::ok();
}
