#pragma once
// The graphics device the program gives the particle library: it turns the library's requests into images
// and textured triangles of the 2D drawing context. Textures are images of the particle texture table
// (identical bitmaps share one); vertex buffers are plain memory; rendering reads the quads from a buffer and
// sends them to the drawing context in batches of 100 quads (200 triangles) from one scratch area, so
// drawing allocates nothing.
//
// The effect that draws gives the device its drawing context first (SetGraphics). Rendering runs on the
// main thread only; textures and bitmaps may be made on the level-loading thread while an effect file loads.
// The blend pair (4, 1) selects additive drawing, any other pair normal drawing. After rendering, the
// context has its former colour and colorize flag and is in normal draw mode.
//
// Vertices are read from the library's layout: x at byte 0, y at 4, colour 0xAARRGGBB at 16, u at 20 and v at
// 24; four make a quad, drawn as the triangles (A, B, C) and (D, A, C). Buffers with vertices shorter than
// that are refused, and only quads inside a buffer are drawn.

#include <cstdint>

#include "platform/particles/IDevice.h"

namespace Sexy {
class Graphics;
class IWidgetsHost;
}  // namespace Sexy

namespace PyroParticles {

class CTexture_RurAze;

class CGraphics_RurAze : public PyroGraphics::IDevice {
public:
    // Quads sent to the drawing context in one call.
    static constexpr int32_t kBatchQuads = 100;

    explicit CGraphics_RurAze(Sexy::IWidgetsHost* application);

    int32_t SetRenderState(int32_t state, int32_t value) override;
    int32_t SetBlend(int32_t source, int32_t destination) override;
    // Returns 1 for a negative count, vertices shorter than the library's layout or a buffer beyond 2 GB.
    int32_t CreateVertexBuffer(PyroGraphics::IVertexBuffer** out, int32_t vertexCount, int32_t vertexSize,
                               int32_t format, int32_t flags) override;
    int32_t CreateIndexBuffer(PyroGraphics::IDeviceObject** out, int32_t indexCount, int32_t format,
                              int32_t flags) override;
    // Returns 1 for a bitmap without pixels or of a size no image can have.
    int32_t CreateTexture(PyroGraphics::ITexture** out, PyroGraphics::CBitmap* bitmap, int32_t flags) override;
    int32_t CreateBitmap(PyroGraphics::CBitmap** out, const uint32_t* pixels, int32_t width, int32_t height,
                         int32_t flags) override;
    int32_t SetTransform(const float* matrix) override;
    int32_t SetTexture(int32_t stage, PyroGraphics::ITexture* texture) override;
    // Draws the quads of the buffer from firstQuad on, as far as the buffer holds them; returns 1 (having drawn
    // what the buffer holds) when the range is negative or reaches past the buffer's end, or for a buffer
    // this device did not make. Without a drawing context or a texture nothing is drawn.
    int32_t RenderQuads(PyroGraphics::IVertexBuffer* buffer, int32_t firstQuad, int32_t quadCount,
                        int32_t flags) override;
    int32_t Flush() override;

    // The drawing context the next renders draw into (not owned; null draws nothing).
    void SetGraphics(Sexy::Graphics* graphics) { mGraphics = graphics; }
    Sexy::Graphics* GetGraphics() const { return mGraphics; }
    CTexture_RurAze* GetTexture() const { return mTexture; }
    int32_t GetDrawMode() const { return mDrawMode; }
    Sexy::IWidgetsHost* GetApplication() const { return mApplication; }

private:
    void DrawQuads(const uint8_t* source, int32_t vertexSize, int32_t quadCount);

    Sexy::IWidgetsHost* mApplication;
    Sexy::Graphics* mGraphics = nullptr;
    CTexture_RurAze* mTexture = nullptr;
    int32_t mDrawMode = 1;
};

}  // namespace PyroParticles
