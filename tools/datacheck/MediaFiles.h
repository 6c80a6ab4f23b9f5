#pragma once
// Small readers for the checks: picture sizes (PNG, JPEG), WAV structure, Ogg Vorbis decoding and the
// entries of the assets file.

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
// Whether an Ogg file starts a Theora and a Vorbis stream.
bool MovieHasStreams(const std::string& path);

struct AssetRecord {
    std::string kind;  // image, font, sound, music, movie
    std::string id, path;
    int32_t width = 0, height = 0, cols = 1, rows = 1;
    std::map<std::string, std::string> attrs;
};
// The entries of the assets file; false when it cannot be read.
bool ReadAssets(const std::string& path, std::vector<AssetRecord>* out);

}  // namespace datacheck
