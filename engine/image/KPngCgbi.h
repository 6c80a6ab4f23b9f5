#pragma once
// Pictures in Apple's CgBI variant of PNG: a "CgBI" chunk before the header, image data as raw deflate
// without the zlib wrapper, and blue, green, red, premultiplied alpha texels. The PNG reader turns such a
// file into an ordinary PNG (the data inflated and deflated again with its wrapper) before decoding it, and
// afterwards restores the engine's channel order and straight alpha. Damaged files are refused without
// reading past the data; the image data never inflates beyond what the header's size needs.

#include <cstddef>
#include <cstdint>
#include <vector>

class KPngCgbi {
public:
    // True when the data is a PNG whose first chunk is "CgBI".
    static bool isCgbi(const unsigned char* data, size_t size);
    // Writes the equivalent ordinary PNG into out; false for damaged or oversized files.
    static bool toPng(const unsigned char* data, size_t size, std::vector<unsigned char>* out);
    // Swaps red and blue and undoes the premultiplication (colours stay where alpha is 0) of decoded pixels.
    static void restorePixels(uint32_t* pixels, size_t count);
};
