/*
 * Turns PNG bytes built into the program into images, letting the framework decode only data that
 * has already survived a full trial read by libpng. decodeEmbeddedPng runs the trial first and the
 * real decode second, so a good picture is decoded twice, and a failure in either gives a null
 * image. The trial's read callback and row loop share one PngCheck, and libpng errors leave the
 * trial by longjmp.
 */
#include "ui/assets/VelorinImages.h"

#include <VelorinAssetData.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <png.h>

namespace
{
// The largest row the check reads (a 16-bit RGBA row of 8 million pixels).
constexpr size_t maximumRowBytes = 64u << 20;

// Lives on the heap because the row is allocated after setjmp: the owning pointer itself does not
// change, so it is still valid after a longjmp and frees the row on the failure path too.
struct PngCheck
{
    const unsigned char* data = nullptr;
    size_t size = 0, position = 0;
    std::unique_ptr<unsigned char[]> row;
};

void readFromMemory (png_structp png, png_bytep out, png_size_t count)
{
    auto& check = *static_cast<PngCheck*> (png_get_io_ptr (png));

    // position never exceeds size, so the subtraction cannot wrap, whereas position + count could.
    if (count > check.size - check.position)
        png_error (png, "the data ends early");

    std::memcpy (out, check.data + check.position, count);
    check.position += count;
}

// libpng requires its error handler not to return. The jump runs no destructors, so code that can
// raise an error must not hold locals that need one.
[[noreturn]] void jumpOnError (png_structp png, png_const_charp)
{
    std::longjmp (png_jmpbuf (png), 1);
}

void ignoreWarning (png_structp, png_const_charp) {}

/** Reads the whole PNG once with error recovery. The framework's decoder does not survive every
    broken PNG (a truncated one crashed it), so it only sees data that decodes cleanly here. */
bool decodesCleanly (const void* data, size_t numBytes)
{
    if (numBytes < 8 || png_sig_cmp (static_cast<png_const_bytep> (data), 0, 8) != 0)
        return false;

    auto png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, ignoreWarning);

    if (png == nullptr)
        return false;

    auto info = png_create_info_struct (png);
    const auto check = std::make_unique<PngCheck>();
    check->data = static_cast<const unsigned char*> (data);
    check->size = numBytes;

    if (info == nullptr || setjmp (png_jmpbuf (png)) != 0)
    {
        png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
        return false;
    }

    png_set_read_fn (png, check.get(), readFromMemory);
    png_read_info (png, info);
    // Must come before png_read_update_info. It gives 7 for an interlaced picture and 1 otherwise,
    // and each pass goes over the full height.
    const int passes = png_set_interlace_handling (png);
    png_read_update_info (png, info);
    const auto rowBytes = png_get_rowbytes (png, info);

    if (rowBytes == 0 || rowBytes > maximumRowBytes)
        png_error (png, "unusable row size");

    check->row.reset (new unsigned char[rowBytes]);

    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < png_get_image_height (png, info); ++y)
            png_read_row (png, check->row.get(), nullptr);

    // Reads on to the end chunk, so data cut off after the last row fails as well.
    png_read_end (png, nullptr);
    png_destroy_read_struct (&png, &info, nullptr);
    return true;
}
} // namespace

juce::Image decodeEmbeddedPng (const void* data, size_t numBytes)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (data == nullptr || numBytes == 0 || ! decodesCleanly (data, numBytes))
        return {};

    // false means the bytes are not copied, so they must stay valid until decodeImage returns.
    juce::MemoryInputStream stream (data, numBytes, false);
    juce::PNGImageFormat png;

    if (! png.canUnderstand (stream))
        return {};

    // canUnderstand has consumed the header bytes, and the decoder needs them again.
    stream.setPosition (0);
    return png.decodeImage (stream);
}

juce::Array<juce::Image> getInspireButtonImages()
{
    juce::Array<juce::Image> images;

    for (int frame = 0; frame < numInspireButtonImages; ++frame)
    {
        int numBytes = 0;
        // Frame 7 gives "inspire_07_png", frame 45 "inspire_45_png".
        const auto name = "inspire_" + juce::String (frame).paddedLeft ('0', 2) + "_png";
        const auto* data = VelorinAssetData::getNamedResource (name.toRawUTF8(), numBytes);
        // A frame that cannot be decoded is still added, as a null image, so the array index stays
        // the frame number.
        images.add (decodeEmbeddedPng (data, (size_t) juce::jmax (0, numBytes)));
    }

    return images;
}
