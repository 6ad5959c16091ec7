/*
 * Gives each test a home folder of its own and offers ways to inspect what the application left
 * there. The constructor points HOME at the folder and publishes its path in a second variable,
 * through which a child process finds the same folder instead of making a new one. Only the
 * process that created the folder deletes it. A separate helper measures the texts of a component
 * tree and reports those that do not fit or are too small.
 */
#include "tests/downloader/app/AppTestSupport.h"

#include "downloader/app/ui/OrvaneDownloaderLookAndFeel.h"
#include "tests/common/TestSupport.h"

#include <cstdlib>

namespace velorin::test
{
namespace
{
const char* const sharedHomeVariable = "VELORIN_APP_TEST_HOME";

bool bytesContain (const juce::MemoryBlock& bytes, const juce::String& text)
{
    const auto needle = text.toStdString();
    // The length is passed explicitly, because file contents may hold zero bytes that would
    // otherwise end the search early.
    const std::string haystack (static_cast<const char*> (bytes.getData()), bytes.getSize());
    return haystack.find (needle) != std::string::npos;
}
} // namespace

ScopedAppHome::ScopedAppHome()
{
    // The variable is already set in a child that a death test starts, so the child joins its
    // parent's folder and ownsFolder stays false.
    if (const auto* shared = std::getenv (sharedHomeVariable))
    {
        folder = juce::File (juce::String::fromUTF8 (shared));
    }
    else
    {
        folder = testHomeFolder().getNonexistentChildFile ("app-home", "");
        folder.createDirectory();
        ownsFolder = true;
        setenv (sharedHomeVariable, folder.getFullPathName().toRawUTF8(), 1);
    }

    // The old value has to be read before HOME is overwritten, as the destructor puts it back.
    previousHome = juce::String::fromUTF8 (std::getenv ("HOME"));
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
}

ScopedAppHome::~ScopedAppHome()
{
    setenv ("HOME", previousHome.toRawUTF8(), 1);

    // A child must leave the folder alone, since the parent still reads the log and settings in it
    // after the child has ended.
    if (ownsFolder)
    {
        unsetenv (sharedHomeVariable);
        folder.deleteRecursively();
    }
}

juce::File ScopedAppHome::applicationData() const
{
    return folder.getChildFile (".config/OrvaneDownloader");
}

juce::File ScopedAppHome::logFile() const
{
    return applicationData().getChildFile ("logs/Orvane Downloader.log");
}

juce::StringArray ScopedAppHome::logLines() const
{
    juce::StringArray lines;
    logFile().readLines (lines);
    return lines;
}

bool ScopedAppHome::anyFileContains (const juce::String& text) const
{
    // Links are not followed, so the search stays within the home folder and cannot run in
    // circles.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
    {
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
            continue;

        // The raw bytes are tried first, which covers plain files such as the log without
        // unpacking.
        if (bytesContain (bytes, text))
            return true;

        // A compressed properties file: four bytes of mark, then a GZIP stream.
        if (bytes.getSize() > 4)
        {
            juce::MemoryInputStream raw (bytes.getData(), bytes.getSize(), false);
            // Starts behind the four mark bytes, and the length of -1 means up to the end of the
            // source.
            juce::SubregionStream body (&raw, 4, -1, false);
            juce::GZIPDecompressorInputStream unzipped (body);
            juce::MemoryBlock unpacked;
            unzipped.readIntoMemoryBlock (unpacked);
            if (bytesContain (unpacked, text))
                return true;
        }
    }
    return false;
}

void expectTextsFit (juce::Component& root, const juce::String& when)
{
    // A sign-in field scrolls what is typed; texts are measured as the framework and the look lay them out.
    const auto texts = measureTexts (root, {}, FieldText::scrolls, Layout::asDrawn);
    // Both checks are non-fatal, so one call reports the texts that do not fit as well as those
    // with low capitals.
    EXPECT_TRUE (texts.notFitting.isEmpty()) << when << ": " << texts.notFitting.size() << " texts do not fit:\n"
                                             << texts.notFitting.joinIntoString ("\n");
    EXPECT_TRUE (texts.belowCapHeight.isEmpty()) << when << ": " << texts.belowCapHeight.size() << " texts with capitals below "
                                                 << minimumCapHeight << " px:\n" << texts.belowCapHeight.joinIntoString ("\n");
}
} // namespace velorin::test
