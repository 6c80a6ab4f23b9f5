// Times the engine's media layers against the bare library calls on the same input: a 1024x768 PNG
// and JPEG, five seconds of Ogg Vorbis, and a page of TrueType text. Prints one line per case with
// both times (best of several runs) and their ratio. Not a test: run it by hand on a quiet machine.
//
//   bench_media [font.ttf]    (default: DejaVu Sans from fonts-dejavu-core)

#include "engine/KRenderFactory.h"
#include "engine/image/KImage.h"
#include "engine/sound/KSound.h"
#include "engine/sound/SoundFixtures.h"
#include "engine/text/KTextEncoding.h"
#include "engine/text/KTrueText.h"
#include "fakes/render/FakeRenderBackends.h"
#include "platform/sound/SoundDevice.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>
#include <png.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Best time of `runs` runs, in milliseconds.
double Best(int runs, const std::function<void()>& work)
{
    // Starts far above a real timing, so the first run always replaces it; with `runs` at zero
    // this value itself would come back.
    double best = 1e300;
    for (int i = 0; i < runs; i++) {
        const auto start = Clock::now();
        work();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        best = std::min(best, ms);
    }
    return best;
}

// The ratio is the engine's time over the library's, so 12 ms against 8 ms prints 1.50 and a
// figure above 1 means the engine took longer.
void Report(const char* what, double ours, double bare)
{
    std::printf("%-36s engine %8.2f ms   library %8.2f ms   ratio %5.2f\n", what, ours, bare, ours / bare);
}

// A 1024x768 picture with smooth areas and some texture, like game art.
uint32_t* TestPicture()
{
    // Allocated with new[] and handed over as a bare pointer; Encode passes it to setPixels and
    // does not delete it itself.
    uint32_t* p = new uint32_t[1024 * 768];
    uint32_t seed = 12345;
    for (int y = 0; y < 768; y++) {
        for (int x = 0; x < 1024; x++) {
            // The fixed seed and the unsigned wrap-around give the same picture in each run of the
            // program, so timings stay comparable. The top four bits become the noise, 0 to 15.
            seed = seed * 1664525 + 1013904223;
            const int noise = int(seed >> 28);
            const int r = int(128 + 100 * std::sin(x * 0.01)) + noise;
            const int g = int(128 + 100 * std::cos(y * 0.013)) + noise;
            // Keeps the low eight bits of the exclusive or: x = 300 and y = 5 give 297, stored as
            // 41.
            const int b = (x ^ y) & 0xFF;
            p[y * 1024 + x] =
                KImagePixel(uint32_t(std::clamp(r, 0, 255)), uint32_t(std::clamp(g, 0, 255)), uint32_t(b), 255);
        }
    }
    return p;
}

// Builds the compressed input for the decoding benchmarks, outside their timed runs. The encoder's
// new[] buffer is copied into the vector and then deleted here.
std::vector<uint8_t> Encode(int format, int quality)
{
    KImage image;
    image.setPixels(1024, 768, false, TestPicture());
    unsigned char* file = nullptr;
    size_t size = 0;
    image.encode(format, &file, &size, quality);
    std::vector<uint8_t> out(file, file + size);
    delete[] file;
    return out;
}

// Best time of the engine decoding the file, in milliseconds.
double BestEngineDecode(int runs, int format, const std::vector<uint8_t>& file)
{
    // A new image is made and destroyed in each run, so its set-up and release count in the
    // engine's time.
    return Best(runs, [&] {
        KImage image;
        image.decode(format, file.data(), file.size());
    });
}

void BenchPng()
{
    const auto file = Encode(K_IMAGE_PNG, 0);
    // Allocated once, outside the timed runs, so the library's figure holds no allocation of the
    // output pixels.
    std::vector<uint8_t> pixels(1024 * 768 * 4);
    const double ours = BestEngineDecode(15, K_IMAGE_PNG, file);
    const double bare = Best(15, [&] {
        png_image image;
        // libpng's simplified interface wants the structure zeroed and its version set before the
        // read begins.
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        // Set between the two calls because the begin call fills in the file's own format, and the
        // finish call converts to whatever stands here.
        image.format = PNG_FORMAT_RGBA;
        // A row stride of 0 means tightly packed rows, 4096 bytes each here. The finish call also
        // frees the reader's internal state, so nothing is left to release.
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    });
    Report("PNG 1024x768 decode", ours, bare);
}

void BenchJpeg()
{
    const auto file = Encode(K_IMAGE_JPG, 90);
    std::vector<uint8_t> pixels(1024 * 768 * 4);
    const double ours = BestEngineDecode(25, K_IMAGE_JPG, file);
    const double bare = Best(25, [&] {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        // The error handler has to be in place before the decompressor is created, since creation
        // already reports its errors through it.
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, file.data(), (unsigned long)file.size());
        jpeg_read_header(&cinfo, TRUE);
        // Reading the header picks a default output colour space, so the RGBA choice must come
        // after it and before decompression starts.
        cinfo.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            // The library advances output_scanline as it delivers rows, so the target row is
            // worked out afresh each time; scanline 2 starts at byte 8192.
            JSAMPROW row = pixels.data() + size_t(cinfo.output_scanline) * 1024 * 4;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
    });
    Report("JPEG 1024x768 decode", ours, bare);
}

// Five seconds of stereo music-like tones at 44.1 kHz, encoded at quality 0.4.
std::vector<uint8_t> FiveSecondsOfVorbis()
{
    const int frames = 44100 * 5;
    std::vector<int16_t> samples(size_t(frames) * 2);
    for (int i = 0; i < frames; i++) {
        const double t = double(i) / 44100.0;
        const double left = 0.3 * std::sin(2 * M_PI * 440 * t) + 0.1 * std::sin(2 * M_PI * 1230 * t);
        const double right = 0.3 * std::sin(2 * M_PI * 330 * t);
        // The left channel peaks at 0.3 + 0.1 = 0.4 of full scale, about 13,106, so the conversion
        // to 16 bits cannot overflow. Left and right samples alternate.
        samples[size_t(i) * 2] = int16_t(32767 * left);
        samples[size_t(i) * 2 + 1] = int16_t(32767 * right);
    }
    return soundfixtures::Vorbis(2, 44100, samples, 0.4f);
}

// A read cursor over bytes it does not own. The position stays between 0 and the data's size,
// which the subtraction in MemoryRead relies on.
struct Memory {
    const std::vector<uint8_t>* data;
    size_t position;
};

// Works like fread for vorbisfile, which asks for items of one byte, so the byte count returned is
// also the item count. At the end of the data it returns 0, read as end of file.
size_t MemoryRead(void* out, size_t size, size_t count, void* source)
{
    Memory* m = static_cast<Memory*>(source);
    const size_t n = std::min(size * count, m->data->size() - m->position);
    std::memcpy(out, m->data->data() + m->position, n);
    m->position += n;
    return n;
}

int MemorySeek(void* source, ogg_int64_t offset, int origin)
{
    Memory* m = static_cast<Memory*>(source);
    const ogg_int64_t base =
        origin == SEEK_SET ? 0 : (origin == SEEK_CUR ? ogg_int64_t(m->position) : ogg_int64_t(m->data->size()));
    // A target outside the data is pulled to its nearest end: with 1,000 bytes, an offset of -100
    // from the end gives 900, and +50 from the end gives 1,000.
    m->position = size_t(std::clamp<ogg_int64_t>(base + offset, 0, ogg_int64_t(m->data->size())));
    return 0;
}

long MemoryTell(void* source)
{
    return long(static_cast<Memory*>(source)->position);
}

void BenchVorbis()
{
    // SDL reads this variable when its audio starts, so it is set before the first use of the
    // sound. The dummy driver needs no sound hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const auto file = FiveSecondsOfVorbis();
    KSound sound;
    const double ours = Best(8, [&] {
        unsigned char* copy = new unsigned char[file.size()];
        std::memcpy(copy, file.data(), file.size());
        // The copy is deleted here only when the load fails; after a successful load this code
        // leaves the buffer alone. Allocating and copying it count in the engine's time.
        if (!sound.loadSampleFromMemory(copy, uint32_t(file.size()), KSound::kTypeOgg, 100, false, 1)) delete[] copy;
        sound.freeSound();
    });
    std::vector<char> pcm(32768);
    std::vector<char> all;
    const double bare = Best(8, [&] {
        Memory memory{&file, 0};
        OggVorbis_File vf;
        // With no close callback, ov_clear leaves the source alone, which suits a Memory on the
        // stack.
        const ov_callbacks callbacks = {MemoryRead, MemorySeek, nullptr, MemoryTell};
        ov_open_callbacks(&memory, &vf, nullptr, 0, callbacks);
        all.clear();
        int bitstream = 0;
        long n;
        // Asks for little-endian, 16-bit, signed samples. Each call may return less than the
        // buffer holds, so it repeats until 0 at the end or a negative error code.
        while ((n = ov_read(&vf, pcm.data(), int(pcm.size()), 0, 2, 1, &bitstream)) > 0)
            all.insert(all.end(), pcm.begin(), pcm.begin() + n);
        ov_clear(&vf);
    });
    Report("Vorbis 5 s stereo decode (sample)", ours, bare);
}

// A batch that only counts its quads, so the text benchmark measures the face, not a recorder.
class CountingBatch : public fakes::FakeBatch {
public:
    long quads = 0;
    void beginBatch(KGraphic*) override {}
    void endBatch() override {}
    void addBlitScaled(float, float, float, float, float, float, float, float, float, float) override { quads++; }
};

class CountingBackends : public fakes::FakeRenderBackends {
public:
    KBatch* makeBatch(int32_t) override
    {
        batches.push_back(new CountingBatch());
        return batches.back();
    }
};

std::u16string PageOfText()
{
    const char16_t* words[] = {u"river",   u"granary", u"builder", u"stone", u"harvest", u"market", u"the", u"a",
                               u"workers", u"carry",   u"boards",  u"to",    u"build",   u"north",  u"of"};
    std::u16string text;
    uint32_t seed = 99;
    // Stops after the word that reaches 2,400 characters, so the text ends at most a few
    // characters past that.
    while (text.size() < 2400) {
        seed = seed * 1103515245 + 12345;
        text += words[(seed >> 16) % 15];
        text += (seed >> 8) % 11 == 0 ? u".\n" : u" ";
    }
    return text;
}

void BenchText(const std::string& fontPath)
{
    // Installed by address and living in this function's frame, so it has to be uninstalled before
    // the function returns.
    CountingBackends backends;
    setRenderBackends(&backends);
    setRendererType(K_RENDERER_GL);
    // The resource layer opens relative paths only: the font is copied next to the program's work.
    std::error_code error;
    std::filesystem::copy_file(fontPath, "bench-font.ttf", std::filesystem::copy_options::overwrite_existing, error);
    std::u16string ascii;
    for (char16_t c = 0x20; c <= 0x7E; c++) ascii += c;
    const void* strings[] = {ascii.c_str()};
    KTrueText::setCharacterSet(1, strings, K_ENCODING_UTF16);
    const std::u16string text = PageOfText();

    KTrueText face("bench-font.ttf");
    face.setHeight(14);
    face.getHeight();  // builds the glyph pages once
    const double ours = Best(30, [&] { face.drawMultiline(text.c_str(), 0, 900, 0, 3); });
    // Makes its own face in each run, so opening the font and the first drawing are part of every
    // timing, unlike the figure above.
    const double build = Best(5, [&] {
        KTrueText fresh("bench-font.ttf");
        fresh.setHeight(14);
        fresh.drawMultiline(text.c_str(), 0, 900, 0, 3);
    });

    // The bare library: FreeType renders every character of the page into an 8-bit page bitmap.
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face ftFace;
    FT_New_Face(library, fontPath.c_str(), 0, &ftFace);
    // The size is in 64ths of a point: 14 points at 96 dots per inch is about 18.7 pixels.
    FT_Set_Char_Size(ftFace, 0, 14 * 64, 96, 96);
    std::vector<uint8_t> canvas(1024 * 1024);
    const double bare = Best(10, [&] {
        int penX = 0, penY = 20;
        for (char16_t c : text) {
            // A line feed ends the line and draws nothing, while a character that finds the pen
            // past 900 is still drawn, at the start of the next line.
            if (c == u'\n' || penX > 900) {
                penX = 0;
                // Lines wrap back to the top to stay on the canvas: after 988 the pen goes to
                // 1,010, which becomes 10.
                penY = (penY + 22) % 1000;
                if (c == u'\n') continue;
            }
            if (FT_Load_Char(ftFace, c, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) continue;
            // Refers to the face's single glyph slot, which the next FT_Load_Char overwrites, so
            // it is good for this character only.
            const FT_Bitmap& bm = ftFace->glyph->bitmap;
            for (unsigned y = 0; y < bm.rows; y++) {
                const int cy = penY - ftFace->glyph->bitmap_top + int(y);
                if (cy < 0 || cy >= 1024) continue;
                for (unsigned x = 0; x < bm.width; x++) {
                    const int cx = penX + ftFace->glyph->bitmap_left + int(x);
                    if (cx >= 0 && cx < 1024)
                        canvas[size_t(cy) * 1024 + size_t(cx)] |= bm.buffer[y * unsigned(bm.pitch) + x];
                }
            }
            // The advance is in 64ths of a pixel; 640 moves the pen by 10.
            penX += int(ftFace->glyph->advance.x >> 6);
        }
    });
    // The face goes first, because closing the library destroys the faces still open in it.
    FT_Done_Face(ftFace);
    FT_Done_FreeType(library);
    Report("TrueType page, glyphs cached", ours, bare);
    Report("TrueType page, first (builds pages)", build, bare);
    // The shared batch is released while the backends are still installed.
    KTrueText::releaseSharedBatch();
    setRenderBackends(nullptr);
    setRendererType(K_RENDERER_NONE);
    std::filesystem::remove("bench-font.ttf", error);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string font = argc > 1 ? argv[1] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::printf("Media layers against their libraries (best of several runs)\n");
    BenchPng();
    BenchJpeg();
    BenchVorbis();
    BenchText(font);
    KSound::shutdown();
    return 0;
}
