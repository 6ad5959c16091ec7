/*
 * Parses a dump file into a CrashDump, so that tests can compare what a crash left with what they
 * expect. readCrashDump() loads the whole file, checks the 64-byte header and then walks the
 * sections by their sizes to the end of the file, with readLittleEndian() decoding the numbers. A
 * file that breaks a checked rule gives no dump at all, not a partly filled one.
 */
#pragma once

// Reads the crash dump format, byte by byte from its description, independently of the writer.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velorin::test
{
struct CrashDump
{
    int signalNumber = 0;
    int signalCode = 0;
    uint64_t faultAddress = 0;
    uint32_t threadId = 0;
    uint32_t processId = 0;
    int64_t timeMs = 0;
    uint32_t machine = 0;
    std::vector<uint64_t> registers;
    uint64_t stackStart = 0;
    std::string stack;
    std::string maps;
    std::vector<std::pair<std::string, std::string>> annotations;
    // Tags in file order, including ones the reader has no branch for, so a test can check the
    // layout too.
    std::vector<std::string> sectionOrder;
};

// Starts at the highest byte and shifts the lower ones in: the bytes 34 12 give 0x12, then 0x1234.
// The cast stops bytes from 0x80 up from being sign-extended, and at() throws on a read past the
// end.
inline uint64_t readLittleEndian (const std::string& bytes, size_t at, int size)
{
    uint64_t value = 0;

    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | (unsigned char) bytes.at (at + (size_t) i);

    return value;
}

/** The dump, or nothing when the file does not follow the format. */
inline std::optional<CrashDump> readCrashDump (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    const std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

    // The length is tested first, so the header reads stay inside the data. A file that could not
    // be opened reads as empty and ends here too.
    if (bytes.size() < 64 || bytes.compare (0, 8, "VELCRASH") != 0 || readLittleEndian (bytes, 8, 4) != 1
        || readLittleEndian (bytes, 12, 4) != 64)
        return std::nullopt;

    CrashDump dump;
    dump.signalNumber = (int) (int32_t) readLittleEndian (bytes, 16, 4);
    dump.signalCode = (int) (int32_t) readLittleEndian (bytes, 20, 4);
    dump.faultAddress = readLittleEndian (bytes, 24, 8);
    dump.threadId = (uint32_t) readLittleEndian (bytes, 32, 4);
    dump.processId = (uint32_t) readLittleEndian (bytes, 36, 4);
    dump.timeMs = (int64_t) readLittleEndian (bytes, 40, 8);
    const auto numSections = readLittleEndian (bytes, 48, 4);

    size_t at = 64;

    for (uint64_t section = 0; section < numSections; ++section)
    {
        if (at + 16 > bytes.size())
            return std::nullopt;

        // A section head takes 16 bytes: the tag in the first four and the payload size in the
        // last eight. The four between are not looked at.
        const auto tag = bytes.substr (at, 4);
        const auto size = readLittleEndian (bytes, at + 8, 8);
        at += 16;

        if (at + size > bytes.size())
            return std::nullopt;

        const auto payload = bytes.substr (at, size);
        at += size;
        dump.sectionOrder.push_back (tag);

        if (tag == "REGS")
        {
            dump.machine = (uint32_t) readLittleEndian (payload, 0, 4);
            const auto count = readLittleEndian (payload, 4, 4);

            // Count and payload size must agree exactly: 23 registers need 8 + 23 * 8 = 192 bytes.
            if (8 + count * 8 != payload.size())
                return std::nullopt;

            for (uint64_t i = 0; i < count; ++i)
                dump.registers.push_back (readLittleEndian (payload, 8 + i * 8, 8));
        }
        else if (tag == "STAK")
        {
            dump.stackStart = readLittleEndian (payload, 0, 8);
            dump.stack = payload.substr (8);
        }
        else if (tag == "MAPS")
        {
            dump.maps = payload;
        }
        else if (tag == "ANNO")
        {
            std::vector<std::string> texts;
            size_t start = 0;

            // Texts end in a zero byte: "os", 0, "Linux", 0 gives two texts and so one pair. Two
            // zeros in a row give an empty text, which keeps empty values.
            for (size_t i = 0; i < payload.size(); ++i)
            {
                if (payload[i] == 0)
                {
                    texts.push_back (payload.substr (start, i - start));
                    start = i + 1;
                }
            }

            // start falls short of the size if the last text has no zero byte, and an odd number
            // of texts means a key without its value.
            if (start != payload.size() || texts.size() % 2 != 0)
                return std::nullopt;

            for (size_t i = 0; i < texts.size(); i += 2)
                dump.annotations.emplace_back (texts[i], texts[i + 1]);
        }
    }

    if (at != bytes.size())
        return std::nullopt;

    return dump;
}
} // namespace velorin::test
