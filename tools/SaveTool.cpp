// savetool: opens and packs the game's saved-game files, for the tests that play damaged saves.
//
//   savetool unpack <save.dat> <stream.bin>
//       Writes the saved game's decompressed stream and prints its header: "<mode> <episode> <level>".
//   savetool pack <stream.bin> <save.dat> <mode> <episode> <level>
//       Writes a saved game of the stream, compressed as the game writes it, with that header.
//
// A saved game is a header of four little-endian 32-bit words (game mode 0 to 3, episode, level, the
// stream's length) and the stream as one LZ4 block. Exit status: 0 done, 1 a file that is not a saved game
// or cannot be read or written, 2 a usage error.

#include "engine/KMiscTools.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr size_t kHeaderBytes = 16;

int Usage()
{
    std::fprintf(stderr, "usage: savetool unpack <save.dat> <stream.bin>\n"
                         "       savetool pack <stream.bin> <save.dat> <mode> <episode> <level>\n");
    return 2;
}

bool ReadFile(const char* path, Bytes* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const char* path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

uint32_t Word(const Bytes& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

void PutWord(Bytes* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<unsigned char>(value >> (8 * i)));
}

int Unpack(const char* savePath, const char* streamPath)
{
    Bytes save;
    if (!ReadFile(savePath, &save) || save.size() < kHeaderBytes) {
        std::fprintf(stderr, "savetool: %s is no saved game\n", savePath);
        return 1;
    }
    std::vector<unsigned char> stream;
    if (!KMiscTools::decompressToVector(save.data() + kHeaderBytes, uint32_t(save.size() - kHeaderBytes),
                                        Word(save, 12), stream)) {
        std::fprintf(stderr, "savetool: the body of %s does not decompress\n", savePath);
        return 1;
    }
    if (!WriteFile(streamPath, stream)) {
        std::fprintf(stderr, "savetool: cannot write %s\n", streamPath);
        return 1;
    }
    std::printf("%u %d %d\n", Word(save, 0), int32_t(Word(save, 4)), int32_t(Word(save, 8)));
    return 0;
}

int Pack(const char* streamPath, const char* savePath, const char* mode, const char* episode, const char* level)
{
    Bytes stream;
    if (!ReadFile(streamPath, &stream) || stream.size() > KMiscTools::kMaxDecompressedSize) {
        std::fprintf(stderr, "savetool: cannot read %s, or it is too long\n", streamPath);
        return 1;
    }
    const int32_t length = int32_t(stream.size());
    Bytes packed(size_t(KMiscTools::compressBound(length)) + 1);
    const int32_t packedLength = KMiscTools::compress(stream.data(), packed.data(), length, false);
    if (packedLength <= 0) {
        std::fprintf(stderr, "savetool: the stream does not compress\n");
        return 1;
    }
    Bytes save;
    PutWord(&save, uint32_t(std::atoi(mode)));
    PutWord(&save, uint32_t(std::atoi(episode)));
    PutWord(&save, uint32_t(std::atoi(level)));
    PutWord(&save, uint32_t(length));
    save.insert(save.end(), packed.begin(), packed.begin() + packedLength);
    if (!WriteFile(savePath, save)) {
        std::fprintf(stderr, "savetool: cannot write %s\n", savePath);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "unpack") == 0) return Unpack(argv[2], argv[3]);
    if (argc == 7 && std::strcmp(argv[1], "pack") == 0) return Pack(argv[2], argv[3], argv[4], argv[5], argv[6]);
    return Usage();
}
