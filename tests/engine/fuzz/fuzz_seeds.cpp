// Writes a starting corpus for every media fuzz target: small valid files of each format, made the
// same way as the tests' fixtures. Usage: fuzz_seeds <corpus folder>; one sub-folder per target.

#include "engine/image/CgbiFixture.h"
#include "engine/image/ImageFixtures.h"
#include "engine/image/KImage.h"
#include "engine/image/PgfFixture.h"
#include "engine/sound/SoundFixtures.h"
#include "engine/video/VideoFixtures.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Corpus folder from the command line. main sets it before the seed functions run, since Write
// builds each path from it.
std::string gRoot;

// Puts one seed in the target's sub-folder, creating the folder on first use. An existing file of
// that name is overwritten, and one that cannot be opened is skipped without stopping the others.
void Write(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path folder = std::filesystem::path(gRoot) / target;
    std::filesystem::create_directories(folder);
    FILE* file = std::fopen((folder / name).string().c_str(), "wb");
    if (!file) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Encodes a 16 x 12 picture at quality 75. With alpha the values run from 0 to 191, so the seed
// holds fully and partly transparent pixels. A refused encode gives an empty vector, which Write
// turns into an empty file.
std::vector<uint8_t> Encoded(int format, bool alpha)
{
    KImage image;
    uint32_t* pixels = new uint32_t[16 * 12];
    for (int i = 0; i < 16 * 12; i++)
        pixels[i] = KImagePixel(uint32_t(i * 3), uint32_t(i * 5), uint32_t(i * 7), alpha ? uint32_t(i) : 255);
    image.setPixels(16, 12, alpha, pixels);
    unsigned char* file = nullptr;
    size_t size = 0;
    std::vector<uint8_t> out;
    if (image.encode(format, &file, &size, 75)) {
        out.assign(file, file + size);
        delete[] file;
    }
    return out;
}

void PgfSeeds()
{
    // 8 bits per channel with and without alpha, lossless and with half-size colour channels, and
    // 16 bits per channel; big enough for one wavelet level.
    for (int channels : {3, 4}) {
        std::vector<uint8_t> samples;
        for (int i = 0; i < 24 * 20 * channels; i++) samples.push_back(uint8_t(i * 7 + i / 24));
        const int mode = channels == 4 ? ImageModeRGBA : ImageModeRGBColor;
        const std::string name = channels == 4 ? "rgba" : "rgb";
        Write("fuzz_pgf", name + ".pgf", fixtures::Pgf(24, 20, mode, channels, channels * 8, samples));
        // The same samples at quality 5, which is above 3, so the channels after the first are
        // stored at half size.
        Write("fuzz_pgf", name + "-q5.pgf", fixtures::Pgf(24, 20, mode, channels, channels * 8, samples, 5));
    }
    std::vector<uint8_t> deep;
    for (int i = 0; i < 12 * 10 * 3 * 2; i++) deep.push_back(uint8_t(i * 13));
    Write("fuzz_pgf", "rgb48.pgf", fixtures::Pgf(12, 10, ImageModeRGB48, 3, 48, deep));
}

void ImageSeeds()
{
    using namespace fixtures;
    Write("fuzz_bmp", "24.bmp", Encoded(K_IMAGE_BMP, false));
    Write("fuzz_bmp", "32.bmp", Encoded(K_IMAGE_BMP, true));
    Bytes rle = BmpHeader(4, 3, 8, 1);
    rle.resize(rle.size() + 1024, 7);
    // Pixel data starts after 54 header bytes and a palette of 256 four-byte entries, at 1078, so
    // the offset is taken before the pixels are added.
    const size_t offset = rle.size();
    // RLE8 codes: a run of two 5s, three literal pixels 7 8 9 with a pad byte, end of line, a move
    // by 2 and 0, one 4, end of bitmap.
    for (uint8_t b : {2, 5, 0, 3, 7, 8, 9, 0, 0, 0, 0, 2, 2, 0, 1, 4, 0, 1}) rle.push_back(b);
    FinishBmp(rle, offset);
    Write("fuzz_bmp", "rle8.bmp", rle);
    Write("fuzz_tga", "24.tga", Encoded(K_IMAGE_TGA, false));
    Write("fuzz_tga", "32.tga", Encoded(K_IMAGE_TGA, true));
    Bytes tga = TgaHeader(10, 3, 1, 24, 0x20);
    // 0x81 repeats one pixel twice and 0x00 introduces one literal pixel, which together fill the
    // width of 3.
    for (uint8_t b : {0x81, 1, 2, 3, 0x00, 4, 5, 6}) tga.push_back(b);
    Write("fuzz_tga", "rle.tga", tga);
    GifFrameSpec gif{20, 20, 4, 4, 12, 12, 1, true, {0, 0xFF0000, 0x00FF00, 0x0000FF}, {}};
    for (int i = 0; i < 144; i++) gif.indexes.push_back(uint8_t(i % 4));
    Write("fuzz_gif", "interlaced.gif", Gif(gif));
    // DXT1 packs 4 x 4 pixels into 8 bytes, so 8 x 8 needs four blocks, 32 bytes; DXT5 uses 16
    // bytes for its single block.
    Write("fuzz_dds", "dxt1.dds", Dds("DXT1", 8, 8, 32));
    Write("fuzz_dds", "dxt5.dds", Dds("DXT5", 4, 4, 16));
    Write("fuzz_png", "rgb.png", Encoded(K_IMAGE_PNG, false));
    Write("fuzz_png", "rgba.png", Encoded(K_IMAGE_PNG, true));
    std::vector<uint32_t> cgbi(16 * 12);
    for (size_t i = 0; i < cgbi.size(); i++) cgbi[i] = KImagePixel(uint32_t(i * 3), uint32_t(i * 5), 9, uint32_t(i));
    Write("fuzz_png", "cgbi.png", fixtures::CgbiPng(16, 12, cgbi, 64));
    Write("fuzz_jpg", "colour.jpg", Encoded(K_IMAGE_JPG, false));
    PgfSeeds();
}

void SoundSeeds()
{
    using namespace soundfixtures;
    Write("fuzz_wav", "mono.wav", SimpleWav(1, 22050, std::vector<int16_t>(200, 1000)));
    Write("fuzz_wav", "stereo.wav", SimpleWav(2, 44100, Tone(2, 44100, 0.01)));
    const Bytes ogg = Vorbis(1, 22050, Tone(1, 22050, 0.2));
    Write("fuzz_ogg_sample", "mono.ogg", ogg);
    Write("fuzz_ogg_stream", "mono.ogg", ogg);
    Write("fuzz_ogg_stream", "stereo.ogg", Vorbis(2, 44100, Tone(2, 44100, 0.5)));
}

void VideoSeeds()
{
    using namespace videofixtures;
    VideoSpec s;
    s.width = 16;
    s.height = 16;
    s.frames = 4;
    s.quality = 20;
    s.colour = [](int n, int x, int y) { return Rgb{x / 16.0, y / 16.0, n / 4.0}; };
    Write("fuzz_video", "plain.ogv", Theora(s));
    // The spec is reused, so the second video keeps the size, frames and colours and differs in
    // its 4:4:4 chroma and added soundtrack.
    s.format = TH_PF_444;
    s.audio = soundfixtures::Tone(1, 22050, 0.15);
    Write("fuzz_video", "sound.ogv", Theora(s));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    gRoot = argv[1];
    ImageSeeds();
    SoundSeeds();
    VideoSeeds();
    return 0;
}
