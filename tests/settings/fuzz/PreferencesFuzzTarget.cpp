// Fuzz entry point of the preferences file reader: the input is written as the preferences file
// and opened the way the player opens it. A damaged file must be kept aside with its bytes and
// give an empty set; a file that loads must take a write and load again as it was written.
// Broken promises abort, so the fuzzer reports them like crashes.

#include "settings/VelorinPreferencesFile.h"
#include "tests/common/fuzz/FuzzTarget.h"

#include <cstring>
#include <iostream>

namespace
{
using velorin::test::fuzz::check;

/** One scratch folder per process, removed at exit. */
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::createTempFile ("prefs");
    juce::File file = folder.getChildFile ("Velorin Player V3.xml");
};

/** Reads every value the way the player does: as text, and as XML where a value holds a document. */
void readAll (VelorinPreferencesFile& prefs)
{
    const auto keys = prefs.getAllProperties().getAllKeys();

    for (const auto& key : keys)
    {
        juce::ignoreUnused (prefs.getValue (key).length(), prefs.getIntValue (key), prefs.getDoubleValue (key));

        if (prefs.getValue (key).startsWithChar ('<'))
            juce::ignoreUnused (prefs.getXmlValue (key));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool quiet = []
    {
        // Warnings about damaged files go to the log; thousands per second would only slow the run.
        std::cerr.setstate (std::ios::failbit);
        return true;
    }();
    static ScratchFolder scratch;
    juce::ignoreUnused (quiet);

    const auto& file = scratch.file;

    if (size == 0 ? ! file.create().wasOk() : ! file.replaceWithData (data, size))
        return 0;

    VelorinPreferencesFile prefs (file);
    const auto keptAside = prefs.getDamagedFileKeptAside();

    if (keptAside != juce::File())
    {
        check (! file.exists(), "a damaged file is moved away");
        check (prefs.getAllProperties().size() == 0, "a damaged file gives an empty set");

        juce::MemoryBlock kept;
        keptAside.loadFileAsData (kept);
        check (kept.getSize() == size && (size == 0 || std::memcmp (kept.getData(), data, size) == 0),
               "a damaged file is kept with its bytes");
        keptAside.deleteFile();
        return 0;
    }

    readAll (prefs);

    // What loaded takes a write, and what was written loads again unharmed.
    prefs.setValue ("fuzzWrite", "1");
    check (prefs.save(), "a loaded file takes a write");

    VelorinPreferencesFile again (file);
    check (again.getDamagedFileKeptAside() == juce::File(), "what was written is not damaged");
    check (again.getValue ("fuzzWrite") == "1", "the write is there");
    check (again.getAllProperties().size() == prefs.getAllProperties().size(), "no key is lost or added");
    readAll (again);
    return 0;
}
