#pragma once
// The list of media to generate, read from the assets file: one element per output ("image", "font",
// "sound", "music", "movie") with its id, path, size, cel grid, recipe, colours, label, seed and the
// recipe's own attributes. Everything is checked before anything is written: a bad entry throws
// AssetError naming the file, the line and the reason.

#include "tools/mkassets/Canvas.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace mkassets {

class AssetError : public std::runtime_error {
public:
    AssetError(const std::string& file, int32_t line, const std::string& reason)
        : std::runtime_error(file + ":" + std::to_string(line) + ": " + reason)
    {}
};

enum class AssetKind { Image, Font, Sound, Music, Movie };

struct AssetEntry {
    AssetKind kind = AssetKind::Image;
    std::string file;  // the assets file, for messages
    int32_t line = 0;
    std::string id, path, recipe, label;
    int32_t width = 0, height = 0;
    int32_t cols = 1, rows = 1;
    uint32_t seed = 1;
    std::vector<Color> colors;
    std::map<std::string, std::string> attrs;  // every attribute as written

    int32_t CelWidth() const { return width / cols; }
    int32_t CelHeight() const { return height / rows; }
    std::string Attr(const std::string& name, const std::string& fallback = "") const;
    // The attribute as a number; fails for text that is not a finite number or is beyond kMaxNumber.
    float Number(const std::string& name, float fallback) const;
    Color ColorAt(size_t index, const Color& fallback) const;
    [[noreturn]] void Fail(const std::string& reason) const { throw AssetError(file, line, reason); }
};

constexpr int32_t kMaxPictureSide = 4096;
// The largest side of a generated movie, and the largest magnitude of any number attribute.
constexpr int32_t kMaxMovieSide = 1920;
constexpr float kMaxNumber = 1000000.0f;

// Reads and checks the whole file. `imageRecipes` are the picture recipes the generator knows.
std::vector<AssetEntry> ReadCatalogue(const std::string& path, const std::vector<std::string>& imageRecipes);

}  // namespace mkassets
