/*
 * Shares one image among particle bitmaps with equal pixels. FindOrAdd makes a key from size and
 * pixel hash, then compares the entries under that key before it creates an image. Table does not
 * lock by itself, so a method that touches it must first hold a ParticleLockHold, as the ones here
 * do.
 */
#include "framework/widgets/ParticleTextureTable.h"

#include <algorithm>

#include "engine/KSysLock.h"
#include "engine/image/KImage.h"
#include "framework/widgets/ByteHash.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/SexyImage.h"

namespace Sexy {

namespace {

// Holds the application's particle lock (when it has one) for the scope.
class ParticleLockHold {
public:
    ParticleLockHold() : mLock(GetWidgetsHost()->GetParticleLock())
    {
        if (mLock) mLock->acquire();
    }
    ~ParticleLockHold()
    {
        if (mLock) mLock->release();
    }
    ParticleLockHold(const ParticleLockHold&) = delete;
    ParticleLockHold& operator=(const ParticleLockHold&) = delete;

private:
    KSysLock* mLock;
};

}  // namespace

AvHashDict<uint64_t, std::vector<ParticleTextureTable::Entry>>& ParticleTextureTable::Table()
{
    static AvHashDict<uint64_t, std::vector<Entry>> table;
    return table;
}

uint64_t ParticleTextureTable::MakeKey(const uint32_t* pixels, int32_t width, int32_t height)
{
    const int64_t bytes = int64_t(width) * int64_t(height) * 4;
    const int32_t hash = HashBytes(pixels, int32_t(bytes));
    // The shift is done unsigned so that a large width cannot overflow a signed value; 64 x 32
    // gives 0x00400020.
    const int32_t sizeKey = height ^ int32_t(uint32_t(width) << 16);
    // The inner casts to uint32_t stop a negative hash from spreading its sign bit over the size
    // key in the upper half.
    return (uint64_t(uint32_t(sizeKey)) << 32) | uint64_t(uint32_t(hash));
}

SexyImage* ParticleTextureTable::FindOrAdd(const uint32_t* pixels, int32_t width, int32_t height)
{
    // The size must be known good before MakeKey and the comparison read width * height pixels.
    if (!pixels || width <= 0 || height <= 0 || !KImage::isAcceptableSize(width, height)) return nullptr;
    const size_t count = size_t(width) * size_t(height);
    const uint64_t key = MakeKey(pixels, width, height);
    ParticleLockHold hold;
    std::vector<Entry>& entries = Table()[key];
    for (const Entry& entry : entries) {
        if (entry.width == width && entry.height == height && std::equal(pixels, pixels + count, entry.pixels.begin()))
            return entry.image;
    }
    auto* image = new SexyImage();
    image->Create(width, height);
    // The image takes a copy of its own; the bitmap's pixels stay the library's.
    std::vector<uint32_t> copy(pixels, pixels + count);
    // This must come before the entry is made below, since the move there empties the copy.
    image->SetPixels(copy.data(), width, height);
    image->SetDirty();
    image->SetPurgeAfterUpload(true);
    entries.push_back(Entry{width, height, std::move(copy), image});
    return image;
}

void ParticleTextureTable::Clear()
{
    ParticleLockHold hold;
    for (auto& item : Table()) {
        // Entries hold plain pointers, so dropping the table alone would leak the images. Pointers
        // that FindOrAdd gave out are dangling afterwards.
        for (Entry& entry : item.second) delete entry.image;
    }
    Table().Clear();
}

int32_t ParticleTextureTable::GetImageCount()
{
    ParticleLockHold hold;
    size_t count = 0;
    for (const auto& item : Table()) count += item.second.size();
    return int32_t(count);
}

}  // namespace Sexy
