#pragma once
// A zip member held whole in memory (members are always decompressed whole, also for piecewise reads).
// Reading outside the data fills the buffer with zeros.

#include <memory>

#include "engine/resource/KResourceFile.h"

class KResourceFileZip : public KResourceFileMember {
public:
    // Takes ownership of the bytes.
    KResourceFileZip(std::unique_ptr<unsigned char[]> data, uint32_t size);

    // Before the start: zeros for the part before it. At or after the end: zeros and K_RES_IO_ERROR (0 for
    // a zero length). Running past the end: the rest is zeros, result 0. The position always advances by
    // the full length.
    int32_t read(void* buffer, uint32_t length) override;

private:
    std::unique_ptr<unsigned char[]> mData;
};
