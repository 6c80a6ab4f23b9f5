/*
 * Encodes a Canvas as PNG or JPEG. Each writer first converts the whole canvas to 8-bit RGBA, then
 * reduces that buffer to the channels its format keeps, and only then opens the file. The two PNG
 * writers differ in that reduction and share one row encoder, while the JPEG writer drives its
 * library directly. Rows are passed on in buffer order, without padding between them.
 */
#include "tools/mkassets/ImageFiles.h"

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace mkassets {

namespace {

void WritePngRows(const std::string& path, int32_t width, int32_t height, int colorType, int channels,
                  const std::vector<uint8_t>& data)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // With no error handlers given, libpng reports a failure by jumping back to this setjmp, so an
    // error in any later png_ call also lands in this branch. The null tests come first because
    // png_jmpbuf needs a valid png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(path.c_str());
        throw std::runtime_error("cannot encode " + path);
    }
    png_init_io(png, f);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; y++) {
        // channels must match colorType (4 for RGBA, 3 for RGB, 1 for grey), or the row offsets
        // drift.
        png_write_row(png, data.data() + size_t(y) * size_t(width) * size_t(channels));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered bytes, so a full disk may show up only here.
    if (std::fclose(f) != 0) {
        std::remove(path.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace

void WritePng(const std::string& path, const Canvas& canvas)
{
    const std::vector<uint8_t> rgba = canvas.ToRgba8();
    bool opaque = true;
    for (size_t i = 3; i < rgba.size() && opaque; i += 4) opaque = rgba[i] == 255;
    if (!opaque) {
        WritePngRows(path, canvas.Width(), canvas.Height(), PNG_COLOR_TYPE_RGBA, 4, rgba);
        return;
    }
    // Fully opaque pictures (backgrounds) leave the alpha channel out: a quarter smaller.
    std::vector<uint8_t> rgb(rgba.size() / 4 * 3);
    for (size_t i = 0, j = 0; i < rgba.size(); i += 4, j += 3) {
        rgb[j] = rgba[i];
        rgb[j + 1] = rgba[i + 1];
        rgb[j + 2] = rgba[i + 2];
    }
    WritePngRows(path, canvas.Width(), canvas.Height(), PNG_COLOR_TYPE_RGB, 3, rgb);
}

void WriteAlphaPng(const std::string& path, const Canvas& canvas)
{
    const std::vector<uint8_t> rgba = canvas.ToRgba8();
    std::vector<uint8_t> grey(rgba.size() / 4);
    for (size_t i = 0; i < grey.size(); i++) grey[i] = rgba[4 * i + 3];
    WritePngRows(path, canvas.Width(), canvas.Height(), PNG_COLOR_TYPE_GRAY, 1, grey);
}

void WriteJpeg(const std::string& path, const Canvas& canvas, int32_t quality)
{
    std::vector<uint8_t> rgba = canvas.ToRgba8();
    double sum[3] = {0, 0, 0};
    double weight = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const double a = rgba[i + 3] / 255.0;
        // Weighting by alpha keeps the hidden colour of transparent pixels out of the average.
        for (int c = 0; c < 3; c++) sum[c] += rgba[i + c] * a;
        weight += a;
    }
    std::vector<uint8_t> rgb(rgba.size() / 4 * 3);
    for (size_t i = 0, j = 0; i < rgba.size(); i += 4, j += 3) {
        const double a = rgba[i + 3] / 255.0;
        for (int c = 0; c < 3; c++) {
            const double fill = weight > 0 ? sum[c] / weight : 0;
            // Reds of 200 at alpha 255 and 100 at alpha 51 give sum 220, weight 1.2 and fill
            // 183.3; the second pixel becomes 20 + 146.7, rounded to 167. A wholly transparent
            // picture turns black.
            rgb[j + c] = uint8_t(rgba[i + c] * a + fill * (1 - a) + 0.5);
        }
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(canvas.Width());
    cinfo.image_height = JDIMENSION(canvas.Height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Reads in_color_space, so that is set before; quality and optimize_coding come after, since
    // this call would reset them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline itself.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = rgb.data() + size_t(cinfo.next_scanline) * size_t(canvas.Width()) * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    if (std::fclose(f) != 0) {
        std::remove(path.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace mkassets
