/*
 * Converts between PNG bytes in memory and 32-bit pixels through libpng, using callbacks that read
 * from a cursor over the input and write to a growing buffer. Decoding first rewrites a CgBI file
 * as ordinary PNG, then asks libpng for transformations that bring the accepted colour types to
 * four 8-bit channels, and checks the result before allocating pixels. Encoding writes three or
 * four channels depending on the image's alpha flag. In both directions a library error jumps back
 * to the setjmp, which cleans up and returns false.
 */
#include "engine/image/KImageHandlerPng.h"

#include "engine/EngineLog.h"
#include "engine/image/KByteWriter.h"
#include "engine/image/KImage.h"
#include "engine/image/KPngCgbi.h"

#include <png.h>

#include <cstring>
#include <vector>

// libpng reports errors by longjmp back to the decode or encode function. Those functions therefore
// hold only plain pointers between setjmp and the library calls, and free them on both paths.

namespace {

// A read cursor over borrowed bytes. position never passes size, which keeps the subtraction in
// ReadFromMemory from wrapping.
struct PngSource {
    const unsigned char* data;
    size_t size;
    size_t position;
};

// libpng requires its error callback not to return; png_longjmp lands in the setjmp of whichever
// function is running.
void OnError(png_structp png, png_const_charp message)
{
    EngineLog("PNG: library error: %s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp message)
{
    EngineLog("PNG: library warning: %s", message);
}

// Comparing with the remaining bytes avoids an overflowing position + count. At position 90 of
// 100, a request for 20 exceeds the 10 left, and png_error leaves before the copy.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position) png_error(png, "unexpected end of data");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

void WriteToMemory(png_structp png, png_bytep data, png_size_t count)
{
    static_cast<KByteWriter*>(png_get_io_ptr(png))->bytes(data, count);
}

// Bytes go straight into the writer, so there is nothing to flush.
void FlushNothing(png_structp) {}

}  // namespace

bool KImageHandlerPng::decode(const unsigned char* data, size_t size, KImage* image)
{
    // A CgBI picture is read as the ordinary PNG it converts to; a damaged one is handed to libpng as it is,
    // which refuses it like any file with an unknown critical chunk.
    std::vector<unsigned char> converted;
    const bool cgbi = KPngCgbi::isCgbi(data, size) && KPngCgbi::toPng(data, size, &converted);
    // data now points into converted, which therefore has to live until libpng has finished
    // reading.
    if (cgbi) {
        data = converted.data();
        size = converted.size();
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) {
        EngineLog("PNG: k_png_create_read_struct failed to initialize for decoding");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        EngineLog("PNG: k_png_create_info_struct failed to initialize for decoding");
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source = {data, size, 0};
    // volatile because they change after setjmp and the error branch must see their current
    // values.
    uint32_t* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        delete[] pixels;
        delete[] rows;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, ReadFromMemory);
    // A side above kMaxSide makes png_read_info fail through OnError, before the checks below are
    // reached.
    png_set_user_limits(png, KImage::kMaxSide, KImage::kMaxSide);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    // Grey with an alpha channel stays two channels and is not a picture this engine reads.
    if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        EngineLog("PNG: unsupported number of channels (%d)", 2);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (!KImage::isAcceptableSize(width, height)) {
        EngineLog("PNG: unsupported image size %ux%u", static_cast<unsigned>(width), static_cast<unsigned>(height));
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // These requests only register work for later rows; colorType and bitDepth keep describing the
    // file as stored. A 2-bit grey picture, for instance, is widened to 8 bits, spread to three
    // channels, and then given a fourth byte.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (colorType == PNG_COLOR_TYPE_GRAY) png_set_gray_to_rgb(png);
    if (transparency) png_set_tRNS_to_alpha(png);
    // Keeps the high byte of each 16-bit sample: 0x12FF becomes 0x12.
    if (bitDepth == 16) png_set_strip_16(png);
    // A palette, grey or RGB picture has no alpha bit in its colour type, yet gains an alpha
    // channel when it carries a tRNS chunk.
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
    // Three-channel results get an opaque fourth byte so rows land straight in the pixel array.
    if (!hasAlpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Applies the requested transformations to info, so the depth, channel and row size queries
    // below describe the output rows. It must follow all of the png_set calls.
    png_read_update_info(png, info);

    const int depth = png_get_bit_depth(png, info);
    if (depth != 8) {
        EngineLog("PNG: unsupported bit depth (%d)", depth);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const int channels = png_get_channels(png, info);
    // Each row has to fill exactly width pixels of the array, e.g. 400 bytes for a width of 100;
    // longer rows would run into the next one or past the end.
    if (channels != 4 || png_get_rowbytes(png, info) != size_t(width) * 4) {
        EngineLog("PNG: unsupported number of channels (%d)", hasAlpha ? channels : channels - 1);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    pixels = new uint32_t[size_t(width) * size_t(height)];
    rows = new png_bytep[height];
    for (png_uint_32 y = 0; y < height; y++) rows[y] = reinterpret_cast<png_bytep>(pixels + size_t(y) * width);
    png_read_image(png, rows);
    // Reads the chunks after the pixel data. An error here still discards the whole picture
    // through the setjmp branch.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    delete[] rows;
    // Runs on the complete pixel array, and only when the bytes libpng read came from the CgBI
    // conversion.
    if (cgbi) KPngCgbi::restorePixels(pixels, size_t(width) * size_t(height));
    image->setPixels(int32_t(width), int32_t(height), hasAlpha, pixels);
    return true;
}

// The quality argument is ignored, since PNG compression is lossless. A block-compressed image is
// refused, as its data is not one uint32_t per pixel.
bool KImageHandlerPng::encode(unsigned char** outBuffer, size_t* outSize, KImage* image, int)
{
    const uint32_t* pixels = image->GetPixels();
    const int32_t width = image->getWidth(), height = image->getHeight();
    if (!pixels || width <= 0 || height <= 0 || image->getCompressedFormat() != 0) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) {
        EngineLog("PNG: k_png_create_write_struct failed to initialize for encoding");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        EngineLog("PNG: k_png_create_info_struct failed to initialize for encoding");
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // The output grows as needed: nothing that libpng writes is dropped.
    KByteWriter out(size_t(width) * size_t(height) + 4096);
    // Assigned after setjmp, so volatile as in decode. The writer above is built before setjmp and
    // frees itself on return.
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        delete[] rows;
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, WriteToMemory, FlushNothing);
    const bool alpha = image->hasAlpha();
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops each pixel's fourth byte
    rows = new png_bytep[size_t(height)];
    // The rows point into the image's own pixels without copying; the const_cast only satisfies
    // libpng's parameter type, as writing leaves the rows unchanged.
    for (int32_t y = 0; y < height; y++)
        rows[y] = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(pixels + size_t(y) * size_t(width)));
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    delete[] rows;
    *outBuffer = out.release(outSize);
    return true;
}
