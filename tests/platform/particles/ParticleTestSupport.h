// Test doubles for the particle library: a graphics device that records what the library asks of it, an
// in-memory effect file, and a holder that steps emitters the way the game's effects do.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/particles/CPyroException.h"
#include "platform/particles/IPyroParticleLibrary.h"

namespace particles_test {

using namespace PyroParticles;
using namespace PyroParticles::PyroGraphics;

// Counts every device object alive, so tests see leaks and early frees.
struct Alive {
    // Constructors of the fakes raise these and destructors lower them, so all three at 0 means
    // everything the device made has been destroyed.
    int32_t bitmaps = 0;
    int32_t textures = 0;
    int32_t buffers = 0;
};

// Keeps a pointer to the device's counts, as the other fakes do, so the device has to outlive
// every object it made.
class FakeBitmap : public CBitmap {
public:
    FakeBitmap(Alive* alive, const uint32_t* pixels, int32_t width, int32_t height, int32_t flags)
        : CBitmap(pixels, width, height, flags), mAlive(alive)
    {
        ++mAlive->bitmaps;
    }
    ~FakeBitmap() override { --mAlive->bitmaps; }

private:
    Alive* mAlive;
};

// Copies the bitmap's pixels, so a test can still read them after the library has freed the
// bitmap.
class FakeTexture : public ITexture {
public:
    FakeTexture(Alive* alive, const CBitmap& bitmap)
        : mWidth(bitmap.GetWidth()),
          mHeight(bitmap.GetHeight()),
          mPixels(bitmap.GetPixels(), bitmap.GetPixels() + size_t(mWidth) * size_t(mHeight)),
          mAlive(alive)
    {
        ++mAlive->textures;
    }
    ~FakeTexture() override { --mAlive->textures; }
    int32_t OnDeviceLost() override { return 0; }
    int32_t OnDeviceRestored() override { return 0; }

    // Width and height must stay declared before mPixels. Members are initialised in declaration
    // order, and the size of the copy is computed from these two.
    int32_t mWidth;
    int32_t mHeight;
    std::vector<uint32_t> mPixels;

private:
    Alive* mAlive;
};

// A block of count * size zeroed bytes standing in for device memory. The factors are widened
// before the multiplication so that it is not done in 32 bits.
class FakeVertexBuffer : public IVertexBuffer {
public:
    FakeVertexBuffer(Alive* alive, int32_t count, int32_t size, int32_t format)
        : mData(size_t(count) * size_t(size)), mVertexSize(size), mFormat(format), mAlive(alive)
    {
        ++mAlive->buffers;
    }
    ~FakeVertexBuffer() override { --mAlive->buffers; }
    int32_t OnDeviceLost() override { return 0; }
    int32_t OnDeviceRestored() override { return 0; }
    // Counts each attempt, refused ones included. A test makes locking fail by setting mLockResult
    // to something other than 0.
    int32_t Lock() override
    {
        ++mLocks;
        return mLockResult;
    }
    int32_t Unlock() override { return 0; }
    void* GetData() override { return mData.data(); }

    std::vector<uint8_t> mData;
    int32_t mVertexSize;
    int32_t mFormat;
    int32_t mLocks = 0;
    int32_t mLockResult = 0;

private:
    Alive* mAlive;
};

// One RenderQuads call with the state it ran in and a copy of the vertices it drew.
struct Rendered {
    // Source and destination factor, in that order, as last given to SetBlend before the draw.
    std::pair<int32_t, int32_t> blend;
    // Not owned, and dangling once the texture is destroyed; compare it, but follow it only while
    // the texture lives.
    ITexture* texture;
    int32_t quadCount;
    int32_t vertexSize;
    std::vector<uint8_t> bytes;

    // Reads four bytes at vertex * vertexSize + offset, with the offset in bytes. With 24-byte
    // vertices, vertex 2 at offset 4 is byte 52. memcpy is used because a byte array cannot be
    // read through a float pointer. The range is not checked.
    float Float(int32_t vertex, int32_t offset) const
    {
        float value = 0.0f;
        std::memcpy(&value, bytes.data() + size_t(vertex) * size_t(vertexSize) + size_t(offset), 4);
        return value;
    }
    // Same addressing as Float, but gives the four bytes as an unsigned word.
    uint32_t Word(int32_t vertex, int32_t offset) const
    {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + size_t(vertex) * size_t(vertexSize) + size_t(offset), 4);
        return value;
    }
};

// Remembers the blend and texture last set and stores them with each draw, as a real device would
// apply them. Calls return 0 for success and another value for refusal.
class RecordingDevice : public IDevice {
public:
    int32_t SetRenderState(int32_t, int32_t) override { return 0; }
    int32_t SetBlend(int32_t source, int32_t destination) override
    {
        mBlend = {source, destination};
        mBlends.push_back(mBlend);
        return 0;
    }
    int32_t CreateVertexBuffer(IVertexBuffer** out, int32_t count, int32_t size, int32_t format, int32_t) override
    {
        // Refuses before anything is allocated, so *out stays untouched and the counts do not
        // change.
        if (mRefuseBuffers) {
            return 1;
        }
        auto* buffer = new FakeVertexBuffer(&mAlive, count, size, format);
        // The caller owns the buffer; this list only watches it, and its entry dangles after the
        // buffer is destroyed.
        mBuffers.push_back(buffer);
        *out = buffer;
        return 0;
    }
    int32_t CreateIndexBuffer(IDeviceObject**, int32_t, int32_t, int32_t) override { return -1; }
    int32_t CreateTexture(ITexture** out, CBitmap* bitmap, int32_t) override
    {
        if (mRefuseTextures) {
            return 1;
        }
        // Reads the bitmap during the call, so the caller may free it afterwards.
        auto* texture = new FakeTexture(&mAlive, *bitmap);
        mTextures.push_back(texture);
        *out = texture;
        return 0;
    }
    int32_t CreateBitmap(CBitmap** out, const uint32_t* pixels, int32_t width, int32_t height, int32_t flags) override
    {
        *out = new FakeBitmap(&mAlive, pixels, width, height, flags);
        return 0;
    }
    int32_t SetTransform(const float*) override { return 0; }
    int32_t SetTexture(int32_t, ITexture* texture) override
    {
        mTexture = texture;
        return 0;
    }
    // The buffer must come from CreateVertexBuffer of this class, since the cast is not checked.
    int32_t RenderQuads(IVertexBuffer* buffer, int32_t firstQuad, int32_t quadCount, int32_t) override
    {
        auto* fake = static_cast<FakeVertexBuffer*>(buffer);
        // Four vertices per quad. With 24-byte vertices a quad takes 96 bytes, so firstQuad 2 and
        // quadCount 3 cover bytes 192 up to 480.
        const size_t quadBytes = 4 * size_t(fake->mVertexSize);
        const size_t begin = size_t(firstQuad) * quadBytes;
        const size_t end = begin + size_t(quadCount) * quadBytes;
        // Negative values are tested by themselves because they turn into huge numbers when
        // converted to size_t. A bad range is counted and not recorded, so no memory outside the
        // buffer is read.
        if (firstQuad < 0 || quadCount < 0 || end > fake->mData.size()) {
            ++mOutOfBounds;
            return 1;
        }
        // The vertices are copied because the buffer can be filled again for a later draw.
        mRendered.push_back(
            Rendered{mBlend, mTexture, quadCount, fake->mVertexSize,
                     std::vector<uint8_t>(fake->mData.begin() + long(begin), fake->mData.begin() + long(end))});
        return 0;
    }
    int32_t Flush() override { return 0; }

    Alive mAlive;
    std::pair<int32_t, int32_t> mBlend{0, 0};
    // Each SetBlend call in order, whereas mBlend holds only the latest.
    std::vector<std::pair<int32_t, int32_t>> mBlends;
    ITexture* mTexture = nullptr;
    std::vector<FakeTexture*> mTextures;      // not owned: every texture made, in order
    std::vector<FakeVertexBuffer*> mBuffers;  // not owned
    std::vector<Rendered> mRendered;
    int32_t mOutOfBounds = 0;
    bool mRefuseTextures = false;
    bool mRefuseBuffers = false;
};

// An effect file in memory, read the way the game's file object reads: whole reads only.
class MemoryFile : public IPyroFileIO {
public:
    explicit MemoryFile(std::string bytes) : mBytes(std::move(bytes)) {}
    int Read(void* dst, int n) override
    {
        // A request past the end fails as a whole: no bytes are copied and the position stays
        // where it was.
        if (mFailReads || n < 0 || mPosition + n > int(mBytes.size())) {
            return -1;
        }
        std::memcpy(dst, mBytes.data() + mPosition, size_t(n));
        mPosition += n;
        return n;
    }
    int Write(const void*, int) override { return -1; }
    int Seek(int offset, int origin) override
    {
        // A reported size changes only what Seek and Tell show. Read still goes by the real bytes,
        // which is how a file shorter than its size is played.
        const int size = mReportedSize >= 0 ? mReportedSize : int(mBytes.size());
        const int base = origin == 1 ? mPosition : 0;
        if (offset + base > size) {
            return -1;
        }
        // Origin 0 counts from the start, 1 from the current position, and other values backwards
        // from the end: with size 100, Seek(10, 2) goes to 90, where fseek would want -10.
        mPosition = origin == 0 ? offset : origin == 1 ? mPosition + offset : size - offset;
        return 0;
    }
    int Tell() override { return mPosition; }

    std::string mBytes;
    int mPosition = 0;
    bool mFailReads = false;
    int mReportedSize = -1;
};

struct LibraryDeleter {
    void operator()(IPyroParticleLibrary* library) const { DestroyParticleLibrary(library); }
};

// Release comes before delete, so tests that hold a FilePtr cannot forget the step or swap the
// two.
struct FileDeleter {
    void operator()(IPyroFile* file) const
    {
        file->Release();
        delete file;
    }
};

using FilePtr = std::unique_ptr<IPyroFile, FileDeleter>;

// A library on a recording device, and helpers to load text and run the emitters of one effect.
class ParticleFixture {
public:
    ParticleFixture() : mLibrary(CreateParticleLibrary(kPyroLibraryVersion)) { mLibrary->Init(&mDevice); }

    // The MemoryFile is gone when this returns, so the loaded file must not read from it later. A
    // refused load throws through here.
    FilePtr Load(const std::string& text, const char* name = "test.pyro")
    {
        MemoryFile file(text);
        return FilePtr(mLibrary->LoadPyroFile(&file, name));
    }

    // The message a load of text throws, or "" when it loads.
    std::string LoadError(const std::string& text)
    {
        // Only CPyroException becomes a message; another exception type passes through and fails
        // the test.
        try {
            Load(text, "bad.pyro");
        } catch (const CPyroException& error) {
            return error.GetExceptionMessage();
        }
        return "";
    }

    // One emitter with the given attributes, in a file of its own.
    static std::string OneEmitter(const std::string& attributes)
    {
        return "<pyro version=\"1\"><emitter " + attributes + "/></pyro>";
    }

    // Declared before mLibrary on purpose: members are destroyed in reverse order, so the library
    // goes first and can still use the device.
    RecordingDevice mDevice;
    std::unique_ptr<IPyroParticleLibrary, LibraryDeleter> mLibrary;
};

// Every emitter of one loaded file, stepped as the game's effects step them: all advance, then each moves.
class EffectRun {
public:
    // Prepare must come first, since CreateEmitter throws on a file that has not been prepared. If
    // an emitter fails, the vector frees those already made.
    explicit EffectRun(IPyroFile& file)
    {
        file.Prepare();
        for (int32_t i = 0; i < file.GetNumEmitters(); ++i) {
            mEmitters.emplace_back(file.CreateEmitter(file.GetFileEmitter(i)->GetHandle()));
        }
    }

    // The clock moves first, so both passes see the time at the end of the step.
    void Step(float delta, bool emitting = true)
    {
        mTime += delta;
        for (auto& emitter : mEmitters) {
            emitter->Advance(mTime, delta);
        }
        for (auto& emitter : mEmitters) {
            emitter->Move(mTime, delta, mX, mY, mZ, emitting);
        }
    }

    bool IsActive() const
    {
        for (const auto& emitter : mEmitters) {
            if (emitter->IsActive()) {
                return true;
            }
        }
        return false;
    }

    // Renders every emitter and returns the quads drawn in this call.
    int32_t Render(RecordingDevice& device)
    {
        // Draws from earlier calls stay in the list, so counting starts behind them.
        const size_t before = device.mRendered.size();
        for (auto& emitter : mEmitters) {
            emitter->Render();
        }
        int32_t quads = 0;
        for (size_t i = before; i < device.mRendered.size(); ++i) {
            quads += device.mRendered[i].quadCount;
        }
        return quads;
    }

    // Clock and emitters go back together; the position is left as it was.
    void Reset()
    {
        mTime = 0.0f;
        for (auto& emitter : mEmitters) {
            emitter->Reset();
        }
    }

    // Owned here and independent of the file, which may be released while the run goes on.
    std::vector<std::unique_ptr<IPyroEmitter>> mEmitters;
    float mTime = 0.0f;
    // Handed to Move at each step, so a test moves the effect by changing these between steps.
    float mX = 0.0f;
    float mY = 0.0f;
    float mZ = 0.0f;
};

}  // namespace particles_test
