#pragma once
// The OpenGL storage of textures the program has released, kept for the next texture of the same shape
// (size, levels, format, render target or not). A texture made on fresh storage costs the driver new memory,
// which it clears before the upload writes it again; kept storage is only written. The pool holds at most
// a limit of bytes (the storage kept longest ago goes first to make room) and gives back what no new texture
// took within a number of presents.
//
// The caller keeps the OpenGL context current and the device's renderer told about what it changes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <GL/gl.h>

#include "platform/d3d9/D3D9Types.h"

class D3D9TexturePool {
public:
    struct Shape {
        UINT width = 0;
        UINT height = 0;
        UINT levels = 0;
        D3DFORMAT format = D3DFMT_UNKNOWN;
        bool renderTarget = false;
        bool operator==(const Shape& other) const
        {
            return width == other.width && height == other.height && levels == other.levels && format == other.format &&
                   renderTarget == other.renderTarget;
        }
    };
    // A texture name with its levels allocated, and its framebuffer object if one was made (render targets).
    struct Storage {
        GLuint texture = 0;
        GLuint framebuffer = 0;
    };

    D3D9TexturePool(uint64_t limitBytes, uint64_t keptPresents) : mLimit(limitBytes), mKeptPresents(keptPresents) {}
    D3D9TexturePool(const D3D9TexturePool&) = delete;
    D3D9TexturePool& operator=(const D3D9TexturePool&) = delete;

    // The storage of that shape kept last, now the caller's; texture 0 when there is none.
    Storage take(const Shape& shape);
    // Keeps a released texture's storage of `bytes` (or storage made ahead for a texture to come: `madeAhead`),
    // deleting the oldest kept storage to stay within the limit (and this one at once when it alone is larger).
    // True when OpenGL objects were deleted.
    bool keep(const Shape& shape, Storage storage, uint64_t bytes, bool madeAhead = false);
    // Sets aside kept storage of the shape for a texture about to come (storage that would otherwise be made
    // ahead for it): false when none is kept that is not set aside already. Set aside, it is given back with
    // the storage made ahead when no texture took it (dropMadeAhead).
    bool setAside(const Shape& shape);
    // Deletes the storage made ahead, or set aside, that no texture took. True when OpenGL objects were
    // deleted.
    bool dropMadeAhead();
    // One present more: storage kept for the present count or longer is deleted. True when OpenGL objects
    // were deleted.
    bool presented();
    // Deletes everything kept (the device is going away).
    void clear();

    // Fresh storage of an uncompressed shape, every level allocated and unwritten (what it holds is the
    // driver's: zeros on some, old memory on others), on the context current on the calling thread; texture 0
    // when OpenGL refused it.
    static Storage allocate(const Shape& shape);
    // The bytes of every level of the shape.
    static uint64_t bytesOf(const Shape& shape);
    static void destroy(const Storage& storage);

    uint64_t bytes() const { return mBytes; }
    size_t size() const { return mEntries.size(); }

private:
    struct Entry {
        Shape shape;
        Storage storage;
        uint64_t bytes = 0;
        uint64_t keptAt = 0;
        bool madeAhead = false;
    };
    void dropOldest();

    const uint64_t mLimit;
    const uint64_t mKeptPresents;
    uint64_t mPresents = 0;
    uint64_t mBytes = 0;
    std::vector<Entry> mEntries;  // oldest first
};
