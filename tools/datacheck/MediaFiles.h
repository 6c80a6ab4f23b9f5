#pragma once
// Small readers for the checks: picture sizes (PNG, JPEG), WAV structure, Ogg Vorbis and Theora decoding
// and the entries of the assets file.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace datacheck {

// Decodes the whole picture; false when it cannot be read. Format by the file's first bytes.
bool PictureSize(const std::string& path, int32_t* width, int32_t* height);
// Walks the RIFF chunks (odd lengths padded); false unless "fmt " and a non-empty "data" are found.
bool WavLooksRight(const std::string& path, std::string* why);
// Decoded PCM bytes (16-bit samples, all channels) of an Ogg Vorbis file, or -1 when it cannot be opened.
int64_t VorbisDecodedBytes(const std::string& path);
struct MovieFacts {
    int32_t width = 0, height = 0;  // the Theora picture region
    int32_t frames = 0;             // video packets that decoded
    int32_t audioChannels = 0;
    int32_t audioPackets = 0;
};
// Decodes every Theora packet and reads the Vorbis track's headers and packets; false unless the file
// holds both streams and every video packet decodes.
bool MovieDecodes(const std::string& path, MovieFacts* facts);

struct AssetRecord {
    std::string kind;  // image, font, sound, music, movie
    std::string id, path;
    int32_t width = 0, height = 0, cols = 1, rows = 1;
    std::map<std::string, std::string> attrs;
};
// The entries of the assets file; false when it cannot be read.
bool ReadAssets(const std::string& path, std::vector<AssetRecord>* out);

}  // namespace datacheck
