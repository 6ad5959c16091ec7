#pragma once

// Builds ".velorin" archive bytes field by field, with no help from the archive writer or
// the framework's stream classes, so that reader tests and fuzz seeds check the reader
// against the byte layout itself.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velorin::test
{
class HandBuiltArchive
{
public:
    struct Record
    {
        int32_t recordSize = 556;
        int64_t size = 0;
        /** Set by bytes() to where the contents land, unless given here. */
        std::optional<int64_t> dataOffset;
        int32_t parent = 0;
        /** Name units as stored; a name of fewer than 256 units is zero-padded. */
        std::u16string name;
        int64_t modificationTime = 0;
        std::string contents;
    };

    static constexpr int64_t folderSize = INT64_MIN;

    uint32_t magic = 0x4b544641;
    uint32_t entryTableOffset = 20;
    uint32_t reserved = 0;
    uint32_t formatWord = 1;
    /** The number of records unless given here. */
    std::optional<uint32_t> entryCount;
    std::vector<Record> records;

    HandBuiltArchive& folder (std::u16string name, int32_t parent)
    {
        Record r;
        r.size = folderSize;
        r.parent = parent;
        r.name = std::move (name);
        records.push_back (std::move (r));
        return *this;
    }

    HandBuiltArchive& file (std::u16string name, int32_t parent, std::string contents, int64_t modificationTime = 0)
    {
        Record r;
        r.size = (int64_t) contents.size();
        r.parent = parent;
        r.name = std::move (name);
        r.modificationTime = modificationTime;
        r.contents = std::move (contents);
        records.push_back (std::move (r));
        return *this;
    }

    /** Header, table, then the contents of file records in table order. */
    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out;
        put32 (out, magic);
        put32 (out, entryTableOffset);
        put32 (out, reserved);
        put32 (out, formatWord);
        put32 (out, entryCount ? *entryCount : (uint32_t) records.size());

        auto offset = (int64_t) (20 + 556 * records.size());

        for (const auto& r : records)
        {
            put32 (out, (uint32_t) r.recordSize);
            put32 (out, 0);
            put64 (out, (uint64_t) r.size);
            put64 (out, (uint64_t) (r.dataOffset ? *r.dataOffset : offset));
            put32 (out, 0);
            put32 (out, 0);
            put32 (out, (uint32_t) r.parent);

            for (size_t i = 0; i < 256; ++i)
            {
                const auto unit = i < r.name.size() ? (uint16_t) r.name[i] : (uint16_t) 0;
                out.push_back ((uint8_t) (unit >> 8));
                out.push_back ((uint8_t) (unit & 0xff));
            }

            put64 (out, (uint64_t) r.modificationTime);

            if (r.size >= 0)
                offset += (int64_t) r.contents.size();
        }

        for (const auto& r : records)
            out.insert (out.end(), r.contents.begin(), r.contents.end());

        return out;
    }

    static void put32 (std::vector<uint8_t>& out, uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back ((uint8_t) (v >> shift));
    }

    static void put64 (std::vector<uint8_t>& out, uint64_t v)
    {
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back ((uint8_t) (v >> shift));
    }
};
} // namespace velorin::test
