/*
 * Pins down the render cache's file format, its keys and the rules for refusing a damaged file,
 * working on single files without a pool or threads. Blocks pass through appendBlock and framed
 * into a hand-made file, or buffers through writeCacheFile, and readCacheFile then has to hand
 * back both buffers or refuse the file. The key tests check how digests of address and render text
 * are joined, and that a file's size and time enter into them. Tests that touch the disk work in a
 * folder of their own and delete it at the end, so they need no order.
 */
#include "audio/engine/SampleCacheFiles.h"
#include "audio/sources/MemoryAudioSource.h"

#include <juce_cryptography/juce_cryptography.h>

#include "SamplePrepTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
juce::File freshFolder (const char* name)
{
    // A new folder each time: one of the same name may be another user's.
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, {});
    // getNonexistentChildFile picks a free name but creates nothing, and the files written later
    // need the folder to be there. The caller deletes it when done.
    folder.createDirectory();
    return folder;
}

void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // A failed ASSERT returns from this helper only, so the calling test is marked as failed but
    // runs on. gtest also requires the function to return void for it.
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

/** A cache file around hand-made blocks: mark, format number, the blocks and their checksum. */
juce::MemoryBlock framed (const juce::MemoryOutputStream& blocks)
{
    juce::MemoryOutputStream out;
    out.write ("VRSC", 4);
    out.writeInt (2);
    out.write (blocks.getData(), blocks.getDataSize());
    // The checksum is computed before writeInt appends it, so it covers the mark, the format
    // number and the blocks but not itself.
    out.writeInt ((int) cacheFileChecksum (out.getData(), out.getDataSize()));
    return out.getMemoryBlock();
}

/** A hand-made block: header then count floats per channel (value = channel + index / 8). */
void appendBlock (juce::MemoryOutputStream& out, int channels, int samples, int floatsWritten = -1)
{
    // The header is written as given, even when the counts are negative or promise more than
    // follows; the damage tests depend on that.
    out.writeInt (channels);
    out.writeInt (samples);

    // The default of -1 writes as many floats as the header announces. Zero or more writes exactly
    // that number, which lets a header lie about its data.
    const int floats = floatsWritten >= 0 ? floatsWritten : channels * samples;

    // With 3 samples per channel, float 4 belongs to channel 4 / 3 = 1 at index 4 % 3 = 1 and gets
    // 1.125. jmax keeps the division defined when samples is zero or negative.
    for (int i = 0; i < floats; ++i)
        out.writeFloat ((float) (i / juce::jmax (1, samples)) + (float) (i % juce::jmax (1, samples)) / 8.0f);
}
} // namespace

TEST (SampleCacheFiles, KeysAreMd5DigestsOfAddressAndRenderText)
{
    // RFC 1321 test vectors.
    EXPECT_EQ (makeSampleKey ("", {}), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ (makeSampleKey ("abc", {}), "900150983cd24fb0d6963f7d28e17f72");
    // Address and render text are hashed apart and joined by a dash, 32 + 1 + 32 = 65 characters.
    // Without a render text the key is the first digest alone, which is how isRenderedSampleKey
    // can tell the two kinds apart.
    EXPECT_EQ (makeSampleKey ("abc", "message digest"), "900150983cd24fb0d6963f7d28e17f72-f96b697d7cb7938d525a2f31aaf161d0");

    const auto rendered = makeSampleKey ("velorin:Bank/Loops/Drum_120_Groove.wav", "<state/>120");
    EXPECT_EQ (rendered.length(), 65);
    EXPECT_EQ (rendered[32], '-');
    EXPECT_TRUE (isRenderedSampleKey (rendered));
    EXPECT_FALSE (isRenderedSampleKey (makeSampleKey ("x", {})));

    // The address's UTF-8 bytes are hashed: a non-ASCII address keys differently from its look-alike.
    EXPECT_NE (makeSampleKey (juce::String::fromUTF8 ("B\xc3\xa4ss.wav"), {}), makeSampleKey ("Bass.wav", {}));
}

// A file's key follows its contents' identity (size, modification time); a sound-bank address and
// a name that is no file key as they stand.
TEST (SampleCacheFiles, AFileOnDiskKeysByPathSizeAndModificationTime)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velorin-cache-identity", {});
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Loop_120_Key.wav");
    ASSERT_TRUE (file.replaceWithText ("abcd"));
    const auto path = file.getFullPathName();
    const auto key = makeSampleKey (path, "r");

    EXPECT_EQ (makeSampleKey (path, "r"), key);
    EXPECT_EQ (makeSampleKey ("velorin:Bank/Loops/A.wav", {}), juce::MD5 (juce::String ("velorin:Bank/Loops/A.wav").toUTF8()).toHexString());
    // A path with no file behind it has no size or time to offer, so its key is the digest of the
    // path text alone.
    EXPECT_EQ (makeSampleKey (folder.getChildFile ("missing.wav").getFullPathName(), {}),
               juce::MD5 (folder.getChildFile ("missing.wav").getFullPathName().toUTF8()).toHexString());

    // Five seconds is more than the timestamp resolution of common file systems, so the stored
    // time is sure to change while the contents stay the same.
    ASSERT_TRUE (file.setLastModificationTime (file.getLastModificationTime() + juce::RelativeTime::seconds (5.0)));
    const auto touched = makeSampleKey (path, "r");
    EXPECT_NE (touched, key);

    // The time is put back after the rewrite, so the growth from 4 to 5 bytes is the only
    // difference left that can change the key.
    const auto stamp = file.getLastModificationTime();
    ASSERT_TRUE (file.replaceWithText ("abcde"));
    ASSERT_TRUE (file.setLastModificationTime (stamp));
    EXPECT_NE (makeSampleKey (path, "r"), touched) << "a different size";

    folder.deleteRecursively();
}

TEST (SampleCacheFiles, FileIsMarkedTwoBlocksWithLittleEndianHeadersAndAChecksum)
{
    const auto folder = freshFolder ("velorin-cache-format");
    const auto file = folder.getChildFile ("k.rawsample");
    constexpr int samples = 100000;
    // Without the scale the last sample of channel 1 would be 2000 + 99999 = 101999, beyond the
    // 1000 the reader accepts. Divided by 1024 it is about 99.6 and still exact.
    constexpr auto scale = velorin::test::cachedRampScale;

    ASSERT_TRUE (writeCacheFile (file, *velorin::test::makeRampBuffer (2, samples, scale),
                                 *velorin::test::makeReversedRampBuffer (2, samples, scale)));
    // Each block is 8 header bytes plus 2 channels · 4 bytes · 100000 samples = 800008, so the
    // whole file is 8 + 1600016 + 4 = 1600028 bytes.
    ASSERT_EQ (file.getSize(), 8 + 2 * (8 + 8 * samples) + 4);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const unsigned char prefix[] = { 'V', 'R', 'S', 'C', 0x02, 0x00, 0x00, 0x00 };
    // Two channels, then 100000 = 0x000186A0 with its lowest byte first.
    const unsigned char header[] = { 0x02, 0x00, 0x00, 0x00, 0xA0, 0x86, 0x01, 0x00 };
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    EXPECT_EQ (std::memcmp (data, prefix, 8), 0);
    EXPECT_EQ (std::memcmp (data + 8, header, 8), 0);
    // The second block starts at 8 + 8 + 800000 = 800016 and repeats the header, since forward and
    // reversed audio have the same shape.
    EXPECT_EQ (std::memcmp (data + 8 + 8 + 8 * samples, header, 8), 0);

    // Channel 0 whole, then channel 1: float 100000 of the block is channel 1's first sample.
    float value = 0.0f;
    // Copied out with memcpy, as the byte pointer can't simply be read as a float. The offset is
    // 16 + 400000, and the ramp puts (1 + 1) · 1000 + 0 there.
    std::memcpy (&value, data + 8 + 8 + 4 * samples, 4);
    EXPECT_EQ (value, 2000.0f * scale);

    // The last four bytes are the CRC-32 of all before them; the check value of the standard.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (data + bytes.getSize() - 4), cacheFileChecksum (data, bytes.getSize() - 4));
    EXPECT_EQ (cacheFileChecksum ("123456789", 9), 0xCBF43926u);

    // Longer runs, starting off an eight-byte boundary, as zlib's crc32 gives them.
    std::array<unsigned char, 1000> pattern;
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = (unsigned char) (i * 7 + 3);
    EXPECT_EQ (cacheFileChecksum (pattern.data(), pattern.size()), 0x17bc2a46u);
    // The same pattern from its fourth byte on: a checksum that works in eight-byte steps must
    // give the same result from an unaligned start.
    EXPECT_EQ (cacheFileChecksum (pattern.data() + 3, pattern.size() - 3), 0xacdfef91u);

    // Only the file itself is left: the temporary it was written through has been renamed.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::findDirectories), 1);

    std::unique_ptr<juce::AudioBuffer<float>> forward, reversed;
    ASSERT_TRUE (readCacheFile (file, forward, reversed));
    EXPECT_EQ (forward->getNumChannels(), 2);
    EXPECT_EQ (forward->getSample (1, samples - 1), (2000.0f + samples - 1) * scale);
    // The reversed block starts with the last forward sample of channel 0, 1000 + 99999, before
    // scaling.
    EXPECT_EQ (reversed->getSample (0, 0), (1000.0f + samples - 1) * scale);
    folder.deleteRecursively();
}

TEST (SampleCacheFiles, OneChannelAndEmptySamplesRoundTrip)
{
    const auto folder = freshFolder ("velorin-cache-mono");
    constexpr auto scale = velorin::test::cachedRampScale;

    // Zero samples is a valid file of 8 + 2 · 8 + 4 = 28 bytes and must read back as an empty
    // buffer, not as a failure.
    for (int samples : { 0, 1, 777 })
    {
        const auto file = folder.getChildFile ("m" + juce::String (samples) + ".rawsample");
        ASSERT_TRUE (writeCacheFile (file, *velorin::test::makeRampBuffer (1, samples, scale),
                                     *velorin::test::makeReversedRampBuffer (1, samples, scale)));

        std::unique_ptr<juce::AudioBuffer<float>> forward, reversed;
        ASSERT_TRUE (readCacheFile (file, forward, reversed)) << samples;
        EXPECT_EQ (forward->getNumChannels(), 1);
        EXPECT_EQ (forward->getNumSamples(), samples);

        // An empty buffer has no sample 0 to look at.
        if (samples > 0)
        {
            EXPECT_EQ (reversed->getSample (0, 0), (1000.0f + samples - 1) * scale);
        }
    }

    folder.deleteRecursively();
}

TEST (SampleCacheFiles, CountsTooLargeForAnyFileGiveNoSize)
{
    // Counts read from a damaged header once overflowed the size computation.
    const std::pair<int, juce::int64> tooLarge[] = { { 2147483647, 8589934588LL }, { 2, 1LL << 61 }, { 1, 1LL << 62 }, { 1, (1LL << 60) - 3 } };
    // With 2 channels of 2^61 samples the data would take 2^64 bytes, which wraps to 0 in 64 bits
    // and would pass for an empty sample. The last pair goes just past the limit: its total is
    // 2^63 + 4, more than a signed 64-bit number holds.
    for (const auto& [channels, samples] : tooLarge)
        EXPECT_EQ (expectedCacheFileSize (channels, samples), -1) << channels << " x " << samples;

    EXPECT_EQ (expectedCacheFileSize (2, 1000), 8 + 2 * (8 + 4 * 2 * 1000) + 4);
    // One sample fewer than the last refused pair gives 2^63 - 4, which still fits, so this is the
    // largest count for one channel.
    EXPECT_EQ (expectedCacheFileSize (1, (1LL << 60) - 4), 8 + 2 * (8 + 4 * ((1LL << 60) - 4)) + 4);
}

TEST (SampleCacheFiles, FilesThatDoNotMatchTheirHeadersAreRefused)
{
    const auto folder = freshFolder ("velorin-cache-damaged");
    const auto file = folder.getChildFile ("bad.rawsample");

    // Each with a right mark and checksum: the headers alone give them away.
    const struct
    {
        const char* what;
        int channels, samples, reversedChannels, reversedSamples, floatsDropped;
    } cases[] = {
        { "no channels", 0, 0, 0, 0, 0 },
        { "negative channels", -2, 4, -2, 4, 0 },
        { "negative count", 2, -4, 2, -4, 0 },
        { "headers differ", 2, 4, 2, 3, 0 },
        { "cut short", 2, 4, 2, 4, 1 },
        { "huge count, short file", 2, 0x7fffffff, 2, 0x7fffffff, 0 },
        { "huge channel count, no samples", 0x10000000, 0, 0x10000000, 0, 0 },
    };

    for (const auto& c : cases)
    {
        juce::MemoryOutputStream out;
        // Floats are written for small positive counts only, so the huge cases stay tiny files and
        // the negative ones get no data. In "cut short" the second block gets 8 - 1 = 7 floats.
        // The huge channel count with no samples makes a file of 28 bytes, just what its header
        // implies, so the size alone can't expose it.
        const auto floats = [] (int ch, int n) { return ch > 0 && n > 0 && n < 1000 ? ch * n : 0; };
        appendBlock (out, c.channels, c.samples, floats (c.channels, c.samples));
        appendBlock (out, c.reversedChannels, c.reversedSamples,
                     juce::jmax (0, floats (c.reversedChannels, c.reversedSamples) - c.floatsDropped));
        writeBytes (file, framed (out));

        // New null pointers for each case, so the checks below show that a refused file leaves no
        // buffer behind.
        std::unique_ptr<juce::AudioBuffer<float>> forward, reversed;
        juce::String problem;
        EXPECT_FALSE (readCacheFile (file, forward, reversed, &problem)) << c.what;
        EXPECT_EQ (forward, nullptr) << c.what;
        EXPECT_EQ (reversed, nullptr) << c.what;
        EXPECT_TRUE (problem.isNotEmpty()) << c.what;
    }

    std::unique_ptr<juce::AudioBuffer<float>> forward, reversed;
    juce::MemoryOutputStream blocks;
    appendBlock (blocks, 1, 3);
    appendBlock (blocks, 1, 3);
    writeBytes (file, framed (blocks));
    // The intact file must read first; otherwise the refusals below could have some other cause
    // than the change each one makes.
    ASSERT_TRUE (readCacheFile (file, forward, reversed));

    // A trailing byte is as untrustworthy as a missing one.
    auto longer = framed (blocks);
    // Two blocks of 8 + 12 bytes make a file of 52 bytes; this one has 53, one more than its
    // headers call for.
    longer.append ("", 1);
    writeBytes (file, longer);
    EXPECT_FALSE (readCacheFile (file, forward, reversed));

    // The same blocks as earlier versions wrote them, without mark and checksum, or with another
    // format number: rendered again rather than read.
    writeBytes (file, blocks.getMemoryBlock());
    EXPECT_FALSE (readCacheFile (file, forward, reversed));
    auto otherNumber = framed (blocks);
    // Byte 4 is the lowest byte of the little-endian format number, so 2 becomes 1.
    static_cast<char*> (otherNumber.getData())[4] = 1;
    writeBytes (file, otherNumber);
    EXPECT_FALSE (readCacheFile (file, forward, reversed));

    juce::String problem;
    EXPECT_FALSE (readCacheFile (folder.getChildFile ("missing.rawsample"), forward, reversed, &problem));
    EXPECT_TRUE (problem.isEmpty()) << "a missing file is a miss, not damage";

    // The block reader alone checks against what the stream has left before allocating.
    juce::MemoryOutputStream lying;
    // The header announces 64 · 8388607 floats, close to 2 GB, and none follow. Allocating first
    // would claim all that memory for a stream of 8 bytes.
    appendBlock (lying, 64, 0x7fffff, 0);
    const auto lyingBytes = lying.getMemoryBlock(); // the stream reads it without a copy
    juce::MemoryInputStream in (lyingBytes, false);
    EXPECT_EQ (readCachedAudioBuffer (in), nullptr);

    // A header cut short is not read as zeros.
    juce::MemoryOutputStream halfHeader;
    // Only the channel count is there. JUCE's readInt gives 0 at the end of a stream, so without a
    // length check this would look like a valid empty block of 2 channels.
    halfHeader.writeInt (2);
    const auto halfBytes = halfHeader.getMemoryBlock();
    juce::MemoryInputStream halfIn (halfBytes, false);
    EXPECT_EQ (readCachedAudioBuffer (halfIn), nullptr);

    folder.deleteRecursively();
}

// Damage that keeps sizes and headers: a changed byte anywhere fails the checksum; samples that
// are not numbers, or finite but beyond +60 dBFS, are refused even under a checksum that matches
// (written so by something else, or from damaged memory). Full scale and a little beyond pass.
TEST (SampleCacheFiles, DamagedSamplesAreRefusedWhateverTheHeadersSay)
{
    const auto folder = freshFolder ("velorin-cache-payload");
    const auto file = folder.getChildFile ("k.rawsample");
    constexpr int samples = 500;

    juce::AudioBuffer<float> forward (2, samples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
            forward.setSample (ch, i, 0.5f * (float) std::sin (0.05 * i));
    std::unique_ptr<juce::AudioBuffer<float>> reversed (kvoxControllableAudio::createReversedCopy (forward));

    juce::MemoryOutputStream written;
    ASSERT_TRUE (writeCacheFile (written, forward, *reversed));
    const auto good = written.getMemoryBlock();
    // The 8 bytes of mark and format number plus the first block's 8-byte header come before the
    // first sample of channel 0.
    constexpr size_t firstSample = 16;

    // Puts the values at floats 40, 77, 114 and 151 of forward channel 0, on a copy so that the
    // good bytes stay as they are. With checksumRenewed the checksum fits the changed samples, and
    // only a check of the values themselves can refuse them.
    const auto withFloats = [&] (std::initializer_list<float> values, bool checksumRenewed) {
        auto bytes = good;
        auto* data = static_cast<char*> (bytes.getData());
        size_t at = firstSample + 40 * sizeof (float);

        for (const float value : values)
        {
            std::memcpy (data + at, &value, sizeof (value));
            at += 37 * sizeof (float);
        }

        if (checksumRenewed)
        {
            // The checksum leaves out its own four bytes and is stored little-endian on any
            // machine.
            const auto checksum = juce::ByteOrder::swapIfBigEndian (cacheFileChecksum (data, bytes.getSize() - 4));
            std::memcpy (data + bytes.getSize() - 4, &checksum, 4);
        }

        return bytes;
    };

    auto flipped = good;
    // Byte 3 of a little-endian float holds its sign and upper exponent bits. The flip turns
    // sample 123 from about -0.066 into about -2.3e37.
    static_cast<unsigned char*> (flipped.getData())[firstSample + 4 * 123 + 3] ^= 0x40; // an exponent bit

    auto randomBytes = good;
    // The fixed seed gives the same bytes in each run. They cover floats 21 to 30 of channel 0.
    juce::Random random (106);
    for (size_t i = 100; i < 140; ++i)
        static_cast<unsigned char*> (randomBytes.getData())[i] = (unsigned char) random.nextInt (256);

    const float huge = 1.0e30f;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // The limit itself is allowed: -1000 passes and 1001 does not, and 1000 is 60 dB above full
    // scale.
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool accepted;
    } cases[] = {
        { "as written", good, true },
        { "one flipped exponent bit", flipped, false },
        { "40 random bytes", randomBytes, false },
        { "four samples of 1e30", withFloats ({ huge, huge, -huge, huge }, false), false },
        { "four samples of 1e30 under a renewed checksum", withFloats ({ huge, huge, -huge, huge }, true), false },
        { "1001 under a renewed checksum", withFloats ({ 1001.0f }, true), false },
        { "NaN under a renewed checksum", withFloats ({ nan }, true), false },
        { "full scale, 4 and -1000 under a renewed checksum", withFloats ({ 1.0f, -1.0f, 4.0f, -1000.0f }, true), true },
    };

    for (const auto& c : cases)
    {
        writeBytes (file, c.bytes);
        std::unique_ptr<juce::AudioBuffer<float>> readForward, readReversed;
        juce::String problem;
        EXPECT_EQ (readCacheFile (file, readForward, readReversed, &problem), c.accepted) << c.what;
        // A problem text is given exactly when the file is refused.
        EXPECT_EQ (problem.isEmpty(), c.accepted) << c.what << ": " << problem;
        EXPECT_EQ (readForward != nullptr, c.accepted) << c.what;

        if (c.accepted && readForward != nullptr)
        {
            // Compares bytes, not values, so even a changed bit pattern of an equal number would
            // show. The 2000 bytes are forward channel 0.
            EXPECT_EQ (std::memcmp (readForward->getReadPointer (0), static_cast<const char*> (c.bytes.getData()) + firstSample,
                                    sizeof (float) * samples), 0) << c.what << ": read as written";
        }
    }

    folder.deleteRecursively();
}

TEST (SampleCacheFiles, DeletingAFolderTakesOnlyCacheFilesAndKeepsAFolderWithOtherFiles)
{
    const auto folder = freshFolder ("velorin-cache-delete");
    // One letter is no valid cache file, yet it is deleted: the name decides, not the contents.
    folder.getChildFile ("a.rawsample").replaceWithText ("x");
    folder.getChildFile ("notes.txt").replaceWithText ("mine");

    deleteCacheFolder (folder);
    EXPECT_FALSE (folder.getChildFile ("a.rawsample").exists());
    EXPECT_TRUE (folder.getChildFile ("notes.txt").exists());

    folder.getChildFile ("notes.txt").deleteFile();
    folder.getChildFile ("b.rawsample").replaceWithText ("x");
    // With the foreign file gone only a cache file is left, so this time the folder itself goes
    // too.
    deleteCacheFolder (folder);
    EXPECT_FALSE (folder.exists());
}
