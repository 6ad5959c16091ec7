#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace velorin::test
{
/** One entry of a package built for a test. */
struct PackageEntry
{
    enum class Kind { file, folder, symlink };

    juce::String path;
    juce::String contents;       // file bytes, or the link target
    Kind kind = Kind::file;
    /** When set, the entry's bytes come from this file instead of contents. */
    juce::File sourceFile {};
};

/** Writes a zip (or, with tarGz, a gzip-compressed tar) package holding the entries. */
void writePackage (const juce::File& target, const std::vector<PackageEntry>& entries, bool tarGz = false);

/** Bytes that look like nothing in particular, for archive contents. */
juce::String filler (int numBytes, int seed);

/** A real sound-bank archive, written by the project's archive writer, with the given title in
    its Info.plist and one sample (64 bytes of text, or that many bytes that do not compress). */
juce::File writeSoundbankArchive (const juce::File& target, const juce::String& title, int64_t sampleBytes = 64);

/** The file's SHA-256 as hexadecimal text. */
juce::String sha256Of (const juce::File& file);

/** Runs work on a thread of its own while pumping this (message) thread's loop until it ends. */
bool runOnThreadPumping (const std::function<void()>& work, int timeoutMs = 20000);
} // namespace velorin::test
