/*
 * Implements the particle library's device on top of the 2D drawing context. The Set calls only
 * record a blend mode and a texture, and the Create calls hand new objects to the caller through
 * the out pointer. RenderQuads clips the request to the buffer, then DrawQuads applies the
 * recorded state, converts vertices and sends triangles. A texture, a blend mode and a drawing
 * context must therefore be set before the render they are meant for.
 */
#include "framework/widgets/CGraphics_RurAze.h"

#include <cstring>
#include <limits>

#include "framework/widgets/CBitmap_RurAze.h"
#include "framework/widgets/CTexture_RurAze.h"
#include "framework/widgets/CVertexBuffer_RurAze.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ParticleTextureTable.h"
#include "framework/widgets/SexyTriVertex.h"
#include "platform/particles/ParticleVertex.h"

namespace PyroParticles {

namespace {

// The triangles of one batch. Only the main thread renders, so one area serves every device.
Sexy::SexyTriVertex gScratch[CGraphics_RurAze::kBatchQuads * 2][3];

// Copies field by field with memcpy because the source is raw bytes with a caller-chosen stride,
// which promises neither alignment nor a matching struct.
Sexy::SexyTriVertex ReadVertex(const uint8_t* vertex)
{
    Sexy::SexyTriVertex out;
    std::memcpy(&out.x, vertex + PyroGraphics::kVertexOffsetX, 4);
    std::memcpy(&out.y, vertex + PyroGraphics::kVertexOffsetY, 4);
    std::memcpy(&out.color, vertex + PyroGraphics::kVertexOffsetColor, 4);
    std::memcpy(&out.u, vertex + PyroGraphics::kVertexOffsetU, 4);
    std::memcpy(&out.v, vertex + PyroGraphics::kVertexOffsetV, 4);
    return out;
}

}  // namespace

CGraphics_RurAze::CGraphics_RurAze(Sexy::IWidgetsHost* application) : mApplication(application) {}

// Render states are ignored but reported as success; blending reaches the device through SetBlend.
int32_t CGraphics_RurAze::SetRenderState(int32_t /*state*/, int32_t /*value*/)
{
    return 0;
}

int32_t CGraphics_RurAze::SetBlend(int32_t source, int32_t destination)
{
    const bool additive = source == PyroGraphics::kBlendAddSource && destination == PyroGraphics::kBlendAddDestination;
    mDrawMode = additive ? Sexy::kDrawModeAdditive : Sexy::kDrawModeNormal;
    return 0;
}

int32_t CGraphics_RurAze::CreateVertexBuffer(PyroGraphics::IVertexBuffer** out, int32_t vertexCount, int32_t vertexSize,
                                             int32_t format, int32_t /*flags*/)
{
    // The product is formed in 64 bits because it can exceed 32: 100,000,000 vertices of 32 bytes
    // need 3,200,000,000 bytes, over the limit of 2,147,483,647. A refusal leaves the out pointer
    // untouched; a count of 0 is accepted.
    if (!out || vertexCount < 0 || vertexSize < PyroGraphics::kVertexSize ||
        int64_t(vertexCount) * vertexSize > std::numeric_limits<int32_t>::max())
        return 1;
    *out = new CVertexBuffer_RurAze(vertexCount, vertexSize, format);
    return 0;
}

int32_t CGraphics_RurAze::CreateIndexBuffer(PyroGraphics::IDeviceObject** /*out*/, int32_t /*indexCount*/,
                                            int32_t /*format*/, int32_t /*flags*/)
{
    // Index buffers are not offered: DrawQuads lays out the triangles of each quad itself. The out
    // pointer is not written.
    return -1;
}

int32_t CGraphics_RurAze::CreateTexture(PyroGraphics::ITexture** out, PyroGraphics::CBitmap* bitmap, int32_t /*flags*/)
{
    if (!out || !bitmap) return 1;
    Sexy::SexyImage* image =
        Sexy::ParticleTextureTable::FindOrAdd(bitmap->GetPixels(), bitmap->GetWidth(), bitmap->GetHeight());
    if (!image) return 1;
    *out = new CTexture_RurAze(image, this);
    return 0;
}

int32_t CGraphics_RurAze::CreateBitmap(PyroGraphics::CBitmap** out, const uint32_t* pixels, int32_t width,
                                       int32_t height, int32_t flags)
{
    if (!out) return 1;
    *out = new CBitmap_RurAze(pixels, width, height, flags);
    return 0;
}

int32_t CGraphics_RurAze::SetTransform(const float* /*matrix*/)
{
    // The matrix is dropped, so vertex positions reach the drawing context exactly as stored in
    // the buffer.
    return 0;
}

// The texture is kept as a plain pointer, so it must stay alive until another is set or rendering
// ends. Null clears it.
int32_t CGraphics_RurAze::SetTexture(int32_t /*stage*/, PyroGraphics::ITexture* texture)
{
    // Only textures of this device carry an image to draw; any other draws nothing.
    mTexture = dynamic_cast<CTexture_RurAze*>(texture);
    return 0;
}

int32_t CGraphics_RurAze::RenderQuads(PyroGraphics::IVertexBuffer* buffer, int32_t firstQuad, int32_t quadCount,
                                      int32_t /*flags*/)
{
    auto* vertices = dynamic_cast<CVertexBuffer_RurAze*>(buffer);
    if (!vertices || firstQuad < 0 || quadCount < 0) return 1;
    // Leftover vertices that do not fill a quad are ignored. A buffer of 10 vertices holds 2
    // quads, so a request for 3 from quad 1 draws one and returns 1.
    const int32_t quadsInBuffer = vertices->GetVertexCount() / 4;
    const int32_t available = firstQuad < quadsInBuffer ? quadsInBuffer - firstQuad : 0;
    const int32_t drawn = quadCount < available ? quadCount : available;
    const int32_t vertexSize = vertices->GetVertexSize();
    // Asking for the bytes only when something is drawn keeps an empty request from allocating the
    // buffer's storage.
    if (drawn > 0) DrawQuads(vertices->GetBytes() + size_t(firstQuad) * 4 * size_t(vertexSize), vertexSize, drawn);
    return drawn == quadCount ? 0 : 1;
}

void CGraphics_RurAze::DrawQuads(const uint8_t* source, int32_t vertexSize, int32_t quadCount)
{
    // Nothing is drawn in these cases, yet RenderQuads still returns 0 if the range fits the
    // buffer.
    if (!mGraphics || !mTexture || !mTexture->GetImage()) return;
    Sexy::Graphics* g = mGraphics;
    const bool colorize = g->GetColorizeImages();
    const Sexy::Color color = g->GetColor();
    g->SetColor(Sexy::Color(255, 255, 255, 255));
    g->SetDrawMode(mDrawMode);
    Sexy::SexyImage* image = mTexture->GetImage();
    int32_t gathered = 0;
    for (int32_t quad = 0; quad < quadCount; ++quad) {
        const uint8_t* a = source + size_t(quad) * 4 * size_t(vertexSize);
        const Sexy::SexyTriVertex va = ReadVertex(a);
        const Sexy::SexyTriVertex vb = ReadVertex(a + vertexSize);
        const Sexy::SexyTriVertex vc = ReadVertex(a + 2 * vertexSize);
        const Sexy::SexyTriVertex vd = ReadVertex(a + 3 * vertexSize);
        // Quad n of a batch fills triangles 2n and 2n + 1 of the scratch area.
        Sexy::SexyTriVertex(*triangles)[3] = &gScratch[gathered * 2];
        triangles[0][0] = va;
        triangles[0][1] = vb;
        triangles[0][2] = vc;
        triangles[1][0] = vd;
        triangles[1][1] = va;
        triangles[1][2] = vc;
        // Sends a full batch or the final partial one: 250 quads go out as 100, 100 and 50. One
        // combined test keeps an exact multiple of 100 from sending an empty batch.
        if (++gathered == kBatchQuads || quad == quadCount - 1) {
            g->DrawTrianglesTex(image, gScratch, gathered * 2);
            gathered = 0;
        }
    }
    g->SetColorizeImages(colorize);
    g->SetColor(color);
    g->SetDrawMode(Sexy::kDrawModeNormal);
}

int32_t CGraphics_RurAze::Flush()
{
    // Nothing is ever pending, since DrawQuads sends its last batch before it returns.
    return 0;
}

}  // namespace PyroParticles
