#pragma once

#include "tests/common/TestSupport.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velorin::test
{
/** A fresh folder under the test run's home folder, deleted with its contents at the end of
    the test. */
class ScratchFolder
{
public:
    ScratchFolder()
        : folder (testHomeFolder().getNonexistentChildFile ("scratch", {}, false))
    {
        folder.createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }

    /** Writes the bytes into a file of that name (relative path) inside the folder. */
    juce::File write (const juce::String& relativePath, const std::vector<uint8_t>& bytes) const
    {
        auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        file.create(); // replaceWithData would not leave an empty file
        file.appendData (bytes.data(), bytes.size());
        return file;
    }

    juce::File writeText (const juce::String& relativePath, const juce::String& text) const
    {
        auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

private:
    juce::File folder;
};

/** Everything a stream still holds, as bytes. */
inline std::string readAll (juce::InputStream& stream)
{
    juce::MemoryBlock block;
    stream.readIntoMemoryBlock (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}
} // namespace velorin::test
