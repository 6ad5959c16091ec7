#pragma once

// Sound-bank archives of any size for the library benchmarks: nested folders of empty ".wav"
// entries whose names carry instrument, tempo and key as the players' banks name them. Only
// the entry table and the metadata are written; the import never reads the audio.

#include "library/model/KTFileArchive.h"
#include "library/model/SoundbankArchiveWriter.h"

#include <vector>

namespace velorin::bench
{
inline const char* const bankAbbreviations[] = { "drm", "bse", "gta", "pna", "syn", "mix", "shk", "QQQ", "kck", "voc" };
inline const char* const bankKeys[] = { "C", "c#", "F", "a", "G#", "D", "e", "Bb", "g", "A" };

/** Writes "<title>.velorin" into the folder: 20 top folders of 10 folders each, sampleCount
    files spread evenly over them (sampleCount a multiple of 200), and its Info.plist. */
inline juce::File writeGeneratedArchive (const juce::File& folder, const juce::String& title, int sampleCount,
                                         const juce::String& serial = {}, const juce::String& genre = {})
{
    constexpr int topFolders = 20;
    constexpr int subFolders = 10;
    const int filesPerFolder = sampleCount / (topFolders * subFolders);

    const auto virtualRoot = folder.getChildFile ("virtual");
    const auto plist = folder.getChildFile ("metadata of " + title).getChildFile ("Info.plist");
    plist.getParentDirectory().createDirectory();
    juce::String dictionary = "<key>title</key><string>" + title + "</string>";

    if (serial.isNotEmpty())
        dictionary << "<key>serial</key><string>" << serial << "</string><key>genre</key><string>" << genre << "</string>";

    plist.replaceWithText ("<plist><dict>" + dictionary + "</dict></plist>");

    std::vector<KTArchive::ArchiveSourceEntry> entries;
    entries.push_back ({ plist, false, plist.getSize(), 0 });

    for (int t = 0; t < topFolders; ++t)
    {
        const auto top = virtualRoot.getChildFile ((t == 0 ? "Kick Loops " : "Group ") + juce::String (t));
        entries.push_back ({ top, true, 0, 0 });
        const auto topNumber = (juce::int32) entries.size();

        for (int s = 0; s < subFolders; ++s)
        {
            const auto sub = top.getChildFile ("Set " + juce::String (s));
            entries.push_back ({ sub, true, 0, topNumber });
            const auto subNumber = (juce::int32) entries.size();

            for (int f = 0; f < filesPerFolder; ++f)
            {
                const auto n = (t * subFolders + s) * filesPerFolder + f;
                // Every tenth folder starts with a mix, which makes it a folder of mixes.
                const auto name = juce::String::formatted ("%02d%s%03d_Take%d_%s_1.wav", 1 + f % 99,
                                                           bankAbbreviations[(n + t * subFolders + s) % 10],
                                                           60 + (n * 7) % 120, n, bankKeys[(n / 3) % 10]);
                entries.push_back ({ sub.getChildFile (name), false, 0, subNumber });
            }
        }
    }

    const auto archive = folder.getChildFile (title + ".velorin");
    archive.deleteFile();

    {
        juce::FileOutputStream out (archive);
        KTArchive::writeArchiveHeader (out, (juce::uint32) entries.size());
        juce::int64 offset = KTArchive::Format::headerSize + (juce::int64) entries.size() * KTArchive::Format::recordSize;

        for (const auto& entry : entries)
            KTArchive::writeArchiveEntryHeader (out, entry, offset);

        KTArchive::writeArchiveEntryContents (out, entries.front());
    }

    plist.getParentDirectory().deleteRecursively();
    return archive;
}
} // namespace velorin::bench
