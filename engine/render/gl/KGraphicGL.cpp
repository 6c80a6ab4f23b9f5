/*
 * Uploads pictures into OpenGL textures and draws them with the fixed pipeline from small client
 * arrays. One Module record, shared by the pictures and the batches, mirrors what OpenGL was last
 * told: bound texture, blend functions, colour and array owner. Drawing goes through bindTexture,
 * which sends only the differences, and then a function that fills the shared arrays. Code that
 * changes OpenGL behind the record must correct it, mostly through clearTextureCache or
 * resetClientState. bindGraphicsToWindow must come first, since uploads and draws do nothing
 * without a window. Render targets nest on a stack and redirect the same drawing.
 */
#include "engine/render/gl/KGraphicGL.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <GL/glext.h>

#include "engine/EngineLog.h"
#include "engine/image/KImage.h"
#include "engine/render/KPixelPreparation.h"
#include "engine/render/KRenderTargetStack.h"
#include "engine/render/KUploadPlan.h"
#include "engine/render/gl/KGLCapabilities.h"
#include "engine/render/gl/KWindowGL.h"
#include "platform/window/GlApi.h"

namespace {

constexpr GLenum kRectangle = 0x84F5;  // GL_TEXTURE_RECTANGLE

// Indexed directly by a picture's blend source and destination, so the order is the numbering of
// the blend codes and both must lie from 0 to 10.
const GLenum kBlendCodes[11] = {GL_ZERO,
                                GL_ONE,
                                GL_DST_COLOR,
                                GL_ONE_MINUS_DST_COLOR,
                                GL_SRC_ALPHA,
                                GL_ONE_MINUS_SRC_ALPHA,
                                GL_DST_ALPHA,
                                GL_ONE_MINUS_DST_ALPHA,
                                GL_SRC_ALPHA_SATURATE,
                                GL_SRC_COLOR,
                                GL_ONE_MINUS_SRC_COLOR};
// Indexed by mWrapMode, which setWrapMode keeps from 0 to 2.
const GLint kWrapModes[3] = {GL_CLAMP_TO_EDGE, GL_REPEAT, GL_MIRRORED_REPEAT};

// State shared by every OpenGL picture and the OpenGL batches.
struct Module {
    // Null while no OpenGL window is bound. Functions that would call OpenGL test it first.
    KWindowGL* window = nullptr;
    // Subtracted from to turn y upwards: the window's height normally, 0 while drawing into a
    // render target.
    float heightBase = 0.0f;
    GLenum target = 0;  // enabled texture target, 0 when none
    // Name of the texture OpenGL has bound, or -1 when texturing is off.
    GLint texture = -1;
    // Texel coordinates are divided by these: the size of a bound GL_TEXTURE_2D texture, 1 for a
    // rectangle texture or none.
    float divisorWidth = 1.0f;
    float divisorHeight = 1.0f;
    // The blend functions last sent, or -1 when unknown, which makes sendBlend send them whatever
    // they are.
    GLint blendSource = -1;
    GLint blendDestination = -1;
    // Set when the current colour may be something other than opaque white.
    bool colourChanged = false;
    // The batch whose storage the client pointers refer to, or null while they refer to the arrays
    // below.
    KBatchGL* arrayOwner = nullptr;
    // OpenGL holds pointers to these arrays and reads them at each draw, so they must not move.
    // They hold four vertices at most.
    float positions[8] = {};
    float texCoords[8] = {};
    // Mask coordinates for the second texture unit, used by drawRegionWithMask.
    float texCoords2[8] = {};
    // The targets being drawn into, the innermost on top.
    KRenderTargetStack<KGraphicGL> targets;
};

Module& module()
{
    static Module m;
    return m;
}

using plat::gl;

void sendBlend(GLint source, GLint destination)
{
    Module& m = module();
    if (m.blendSource != source || m.blendDestination != destination) {
        gl().BlendFunc(static_cast<GLenum>(source), static_cast<GLenum>(destination));
        m.blendSource = source;
        m.blendDestination = destination;
    }
}

bool sidesEqual(int32_t w, int32_t h)
{
    return w == h;
}

}  // namespace

// Pictures and batches are made and deleted on the loader threads as well as the main thread: the
// registry's links change only under this lock, and the main thread's walks hold it too.
std::recursive_mutex& KGraphicGL::registryLock()
{
    static std::recursive_mutex lock;
    return lock;
}

KList<KGraphicGL>& KGraphicGL::registry()
{
    static KList<KGraphicGL> list;
    return list;
}

KWindowGL* KGraphicGL::window()
{
    return module().window;
}
float KGraphicGL::heightBase()
{
    return module().heightBase;
}
void KGraphicGL::setHeightBase(float height)
{
    module().heightBase = height;
}
KBatchGL* KGraphicGL::arrayOwner()
{
    return module().arrayOwner;
}
// Records the owner only. Enabling the colour array and setting the pointers is left to the batch.
void KGraphicGL::setArrayOwner(KBatchGL* batch)
{
    module().arrayOwner = batch;
}
void KGraphicGL::noteColourChanged()
{
    module().colourChanged = true;
}

// Turns texturing off and forgets the bound texture, so the next bindTexture binds afresh. It must
// follow any BindTexture made outside bindTexture, or the record would name a texture that is no
// longer bound.
void KGraphicGL::clearTextureCache()
{
    Module& m = module();
    if (!m.window) return;
    gl().Disable(GL_TEXTURE_2D);
    gl().Disable(kRectangle);
    gl().DisableClientState(GL_TEXTURE_COORD_ARRAY);
    m.target = 0;
    m.texture = -1;
    m.divisorWidth = m.divisorHeight = 1.0f;
}

// Points OpenGL back at the module's arrays after a batch has used its own. Without this a picture
// would be drawn from the batch's vertices.
void KGraphicGL::takeSharedArrays()
{
    Module& m = module();
    if (!m.arrayOwner) return;
    gl().DisableClientState(GL_COLOR_ARRAY);
    gl().VertexPointer(2, GL_FLOAT, 0, m.positions);
    gl().TexCoordPointer(2, GL_FLOAT, 0, m.texCoords);
    m.arrayOwner = nullptr;
}

// Sends the whole client state without consulting the record, for moments when the two may
// disagree, such as a change of target or the end of a frame.
void KGraphicGL::resetClientState()
{
    Module& m = module();
    gl().Disable(GL_TEXTURE_2D);
    gl().Disable(kRectangle);
    gl().EnableClientState(GL_VERTEX_ARRAY);
    gl().DisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl().DisableClientState(GL_COLOR_ARRAY);
    gl().VertexPointer(2, GL_FLOAT, 0, m.positions);
    gl().TexCoordPointer(2, GL_FLOAT, 0, m.texCoords);
    m.arrayOwner = nullptr;
    gl().Color4f(1, 1, 1, 1);
    m.colourChanged = false;
    m.target = 0;
    m.texture = -1;
    m.divisorWidth = m.divisorHeight = 1.0f;
    // An unknown blend state makes the next sendBlend send its functions.
    m.blendSource = m.blendDestination = -1;
}

KGraphicGL::KGraphicGL()
{
    {
        std::lock_guard<std::recursive_mutex> hold(registryLock());
        registry().append(this);
    }
}

KGraphicGL::~KGraphicGL()
{
    freePicture();
    // The target stack holds plain pointers, so a picture must leave it before its memory goes.
    module().targets.forget(this);
    {
        std::lock_guard<std::recursive_mutex> hold(registryLock());
        registry().unlink(this);
    }
}

// The filter for shrinking. The mipmapped forms are valid only there, so magnification is chosen
// separately in bindTexture.
GLint KGraphicGL::currentFilter() const
{
    if (mLinearFilter) return mMipmapping ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    return mMipmapping ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST;
}

void KGraphicGL::setMipmapping(bool enable)
{
    if (enable == mMipmapping) return;
    mMipmapping = enable;
    // The filter belongs to the texture object in OpenGL, which may not be bound now. The flag
    // defers the call to the next bind.
    for (Texture& t : mTextures) t.filterDirty = true;
}

void KGraphicGL::setFiltering(bool bilinear)
{
    mLinearFilter = bilinear;
    for (Texture& t : mTextures) t.filterDirty = true;
}

void KGraphicGL::setWrapMode(int32_t mode)
{
    // A mode out of range leaves the old one in force.
    if (mode >= 0 && mode <= 2) mWrapMode = mode;
    for (Texture& t : mTextures) t.wrapDirty = true;
}

void KGraphicGL::setModulationColor(float red, float green, float blue, float alpha)
{
    KGraphicCommon::setModulationColor(red, green, blue, alpha);
    // Lets bindTexture skip the colour for a plain white picture. A component above 1 does not
    // count as a change by itself.
    mModulate = mModulation[0] < 1.0f || mModulation[1] < 1.0f || mModulation[2] < 1.0f || mModulation[3] < 1.0f;
}

float KGraphicGL::getCoordWidth()
{
    // Callers divide texel positions by this. A rectangle texture is addressed in texels, so 1
    // leaves them as they are.
    return mTextures[0].target == GL_TEXTURE_2D ? mTextures[0].width : 1.0f;
}
float KGraphicGL::getCoordHeight()
{
    return mTextures[0].target == GL_TEXTURE_2D ? mTextures[0].height : 1.0f;
}

void KGraphicGL::releaseTexture(int32_t index)
{
    Texture& t = mTextures[index];
    if (t.name != -1 && module().window) {
        // OpenGL may hand a deleted name out again. If the record still held it, a new texture
        // with that name would be taken as bound already.
        if (module().texture == t.name) clearTextureCache();
        const GLuint name = static_cast<GLuint>(t.name);
        gl().DeleteTextures(1, &name);
    }
    // Done without a window too: the name is then forgotten with no OpenGL call.
    t = Texture();
}

// Returns the picture to its empty state and may be called repeatedly. The framebuffer goes before
// the texture attached to it.
void KGraphicGL::freePicture()
{
    if (module().window) {
        if (mFramebuffer) gl().DeleteFramebuffers(1, &mFramebuffer);
        if (mDepthBuffer) gl().DeleteRenderbuffers(1, &mDepthBuffer);
    }
    mFramebuffer = 0;
    mDepthBuffer = 0;
    for (int32_t i = 0; i < K_MAX_TILES; ++i) releaseTexture(i);
    mTextureCount = 0;
    mTileCount = 0;
    emptyImages();
}

// Puts one image into a texture slot and leaves that texture bound, which the mipmap loop in
// uploadPixels relies on. The recorded binding is not updated, so the caller must finish with
// clearTextureCache.
bool KGraphicGL::fillTexture(int32_t index, GLenum target, GLint internalFormat, int32_t width, int32_t height,
                             const uint32_t* texels, int32_t levels)
{
    Texture& t = mTextures[index];
    gl().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A texture of the same size, format and target is overwritten in place, which spares the
    // driver a new allocation when a picture is refreshed.
    const bool reuse = t.name != -1 && t.width == static_cast<float>(width) && t.height == static_cast<float>(height) &&
                       t.internalFormat == internalFormat && t.target == target;
    if (!reuse) {
        releaseTexture(index);
        GLuint name = 0;
        gl().GenTextures(1, &name);
        t.name = static_cast<GLint>(name);
    }
    gl().BindTexture(target, static_cast<GLuint>(t.name));
    if (reuse) {
        gl().TexSubImage2D(target, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    } else {
        gl().TexImage2D(target, 0, internalFormat, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    }
    // Tells OpenGL how many levels exist. With the default limit, a mipmap filter on a texture
    // lacking its smaller levels would make it incomplete, and it would not be sampled.
    if (target == GL_TEXTURE_2D) gl().TexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    t.internalFormat = internalFormat;
    t.width = static_cast<float>(width);
    t.height = static_cast<float>(height);
    t.target = target;
    // A new texture starts with OpenGL's default filter and wrap, so both are sent at the next
    // bind.
    t.filterDirty = t.wrapDirty = true;
    return true;
}

// Fills the picture's textures from pixels by one of three routes: compressed blocks as they are,
// a single texture with optional mipmaps, or several textures holding tiles. The caller sets
// mWidth and mHeight. A compressedFormat of 0 means ordinary pixels.
bool KGraphicGL::uploadPixels(const uint32_t* pixels, const uint32_t* mask, int32_t width, int32_t height,
                              bool highQuality, bool hasAlpha, bool split, const KPictureTile* tiles,
                              uint32_t compressedFormat)
{
    KWindowGL* w = module().window;
    if (!w || !pixels || width <= 0 || height <= 0) return false;
    mHighQuality = highQuality;
    mHasAlpha = hasAlpha;
    if (compressedFormat) {
        // Compressed blocks go to the driver as they are: one texture of the picture's exact size.
        for (int32_t i = 0; i < K_MAX_TILES; ++i) releaseTexture(i);
        GLenum format = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        int32_t blockBytes = 16;
        if (compressedFormat == 0x31545844u) {
            format = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
            blockBytes = 8;
        } else if (compressedFormat == 0x33545844u) {
            format = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
        }
        // Blocks cover 4 by 4 texels, and a partly covered block counts whole. A 10 by 6 picture
        // has 3 by 2 blocks, which is 96 bytes at 16 a block or 48 at 8.
        const GLsizei bytes = ((width + 3) / 4) * ((height + 3) / 4) * blockBytes;
        GLuint name = 0;
        gl().GenTextures(1, &name);
        gl().BindTexture(GL_TEXTURE_2D, name);
        // Only level 0 is uploaded, so a mipmap filter must not look for others.
        gl().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl().CompressedTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, bytes, pixels);
        Texture& t = mTextures[0];
        t.name = static_cast<GLint>(name);
        t.internalFormat = static_cast<GLint>(format);
        t.width = static_cast<float>(width);
        t.height = static_cast<float>(height);
        t.target = GL_TEXTURE_2D;
        t.filterDirty = t.wrapDirty = true;
        mTextureCount = 1;
        mTileCount = 0;
        // The new texture was bound directly, so the record is reset.
        clearTextureCache();
        return true;
    }
    const bool rectangles = w->supportsNonSquareTextures();
    const KUploadPlan plan = KUploadPlan::make(width, height, split, tiles, rectangles, mMipmapping);
    // Textures left from an earlier upload that the new plan does not use are deleted. The others
    // stay, so that fillTexture can reuse them.
    for (int32_t i = plan.textureCount; i < K_MAX_TILES; ++i) releaseTexture(i);
    mTextureCount = plan.textureCount;
    mTileCount = plan.tileCount;
    std::copy(plan.tiles, plan.tiles + plan.tileCount, mTiles);
    const GLint internalFormat = hasAlpha ? (highQuality ? GL_RGBA8 : GL_RGBA) : (highQuality ? GL_RGB8 : GL_RGB);
    KPixelSource source;
    source.pixels = pixels;
    // Without alpha the mask has nothing to act on and is dropped.
    source.mask = hasAlpha ? mask : nullptr;
    source.width = width;
    source.height = height;
    source.colorKey = mColorKey;
    source.key = mColorKeyValue;
    // A rectangle texture is chosen only for unequal sides without mipmaps, because that target
    // has no smaller levels.
    auto targetFor = [&](int32_t tw, int32_t th, bool mip) {
        return (rectangles && !mip && !sidesEqual(tw, th)) ? kRectangle : static_cast<GLenum>(GL_TEXTURE_2D);
    };
    if (plan.tileCount == 0) {
        const int32_t tw = plan.textureWidth[0];
        const int32_t th = plan.textureHeight[0];
        const GLenum target = targetFor(tw, th, mMipmapping);
        int32_t levels = 1;
        if (mMipmapping && target == GL_TEXTURE_2D) {
            // Counts the levels down to one texel on the longer side: 256 by 64 gives 9, from 256
            // to 1.
            for (int32_t side = std::max(tw, th); side > 1; side /= 2) ++levels;
        }
        // Zero-filled, so texels beyond the picture in a larger texture are transparent black.
        std::vector<uint32_t> buffer(static_cast<std::size_t>(tw) * th, 0);
        KPixelPreparation::prepareRectRgba(source, hasAlpha, 0, 0, std::min(width, tw), std::min(height, th),
                                           buffer.data(), tw, 0, 0);
        fillTexture(0, target, internalFormat, tw, th, buffer.data(), levels);
        // Further levels: the picture halved again and again, down to one texel.
        KImage level;
        KImage levelMask;
        for (int32_t n = 1; n < levels; ++n) {
            // Picture and texture shrink by the same shift, so the coordinates still match. A
            // picture 100 wide in a texture 128 wide is 25 in 32 at level 2. The floor of 1 keeps
            // the shorter side from vanishing.
            const int32_t lw = std::max(width >> n, 1);
            const int32_t lh = std::max(height >> n, 1);
            const int32_t ltw = std::max(tw >> n, 1);
            const int32_t lth = std::max(th >> n, 1);
            // Each level starts from the full picture again, because resample has shrunk the copy
            // used for the level before.
            level.copyPixels(width, height, true, pixels);
            level.resample(lw, lh);
            KPixelSource levelSource = source;
            levelSource.pixels = level.GetPixels();
            levelSource.width = lw;
            levelSource.height = lh;
            if (source.mask) {
                levelMask.copyPixels(width, height, true, mask);
                levelMask.resample(lw, lh);
                levelSource.mask = levelMask.GetPixels();
            }
            std::vector<uint32_t> levelBuffer(static_cast<std::size_t>(ltw) * lth, 0);
            KPixelPreparation::prepareRectRgba(levelSource, hasAlpha, 0, 0, std::min(lw, ltw), std::min(lh, lth),
                                               levelBuffer.data(), ltw, 0, 0);
            // Goes to the texture that fillTexture left bound.
            gl().TexImage2D(GL_TEXTURE_2D, n, internalFormat, ltw, lth, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                            levelBuffer.data());
        }
    } else {
        for (int32_t i = 0; i < plan.textureCount; ++i) {
            const int32_t tw = plan.textureWidth[i];
            const int32_t th = plan.textureHeight[i];
            // Several tiles may share a texture, so the tiles for it are gathered in one buffer
            // and uploaded together.
            std::vector<uint32_t> buffer(static_cast<std::size_t>(tw) * th, 0);
            for (int32_t t = 0; t < plan.tileCount; ++t) {
                const KPictureTile& tile = plan.tiles[t];
                if (tile.texture != i) continue;
                // Rectangles from a caller's tile list are kept inside the picture and the texture.
                const int32_t x1 = std::max(static_cast<int32_t>(tile.x1), 0);
                const int32_t y1 = std::max(static_cast<int32_t>(tile.y1), 0);
                const int32_t u = static_cast<int32_t>(tile.u);
                const int32_t v = static_cast<int32_t>(tile.v);
                // The right edge is the smallest of three limits. For a tile from 0 to 300 in a
                // picture 280 wide, at u 0 in a texture 256 wide, it is 256.
                const int32_t x2 = std::min({static_cast<int32_t>(tile.x2), width, x1 + tw - u});
                const int32_t y2 = std::min({static_cast<int32_t>(tile.y2), height, y1 + th - v});
                // Negative texture positions would write before the buffer, and an empty rectangle
                // has nothing to copy.
                if (x2 <= x1 || y2 <= y1 || u < 0 || v < 0) continue;
                KPixelPreparation::prepareRectRgba(source, hasAlpha, x1, y1, x2, y2, buffer.data(), tw, u, v);
            }
            // Tiled pictures get one level whatever the mipmap setting.
            fillTexture(i, targetFor(tw, th, false), internalFormat, tw, th, buffer.data(), 1);
        }
    }
    // fillTexture bound textures behind the record's back.
    clearTextureCache();
    return true;
}

bool KGraphicGL::makePictureFromArray(const uint32_t* pixels, int32_t width, int32_t height, bool highQuality,
                                      bool hasAlpha, bool split, const KPictureTile* tiles)
{
    if (!pixels || width <= 0 || height <= 0 || !module().window) return false;
    mWidth = static_cast<float>(width);
    mHeight = static_cast<float>(height);
    if (!uploadPixels(pixels, nullptr, width, height, highQuality, hasAlpha, split, tiles, 0)) return false;
    // Only the pointer is kept. The caller's array must stay alive and keep its size for as long
    // as refreshFromArray may be called.
    mCallerPixels = pixels;
    return true;
}

// Uploads the caller's array again with the size, quality and tiles of the first time. The
// textures then match the old ones and are overwritten in place.
void KGraphicGL::refreshFromArray()
{
    if (!mCallerPixels) return;
    // Works on a copy because uploadPixels writes mTiles itself. The extra entry stays zero even
    // when the list is full.
    KPictureTile tiles[K_MAX_TILES + 1] = {};
    std::copy(mTiles, mTiles + mTileCount, tiles);
    uploadPixels(mCallerPixels, nullptr, static_cast<int32_t>(mWidth), static_cast<int32_t>(mHeight), mHighQuality,
                 mHasAlpha, mTileCount != 0, mTileCount ? tiles : nullptr, 0);
}

// Makes an empty texture and a framebuffer that draws into it, and leaves the previous target
// bound. Whatever the picture held is freed as soon as the window and size are accepted, even if
// the framebuffer then fails.
bool KGraphicGL::makeRenderTarget(int32_t width, int32_t height, bool highQuality, bool hasAlpha, bool withDepth)
{
    KWindowGL* w = module().window;
    if (!w || !w->supportsRenderTargets() || width <= 0 || height <= 0) return false;
    freePicture();
    mHighQuality = highQuality;
    mHasAlpha = hasAlpha;
    const bool rectangles = w->supportsNonSquareTextures();
    int32_t tw = 0;
    int32_t th = 0;
    renderTargetTextureSize(width, height, rectangles, &tw, &th);
    const GLenum target = (rectangles && tw != th) ? kRectangle : static_cast<GLenum>(GL_TEXTURE_2D);
    GLuint name = 0;
    gl().GenTextures(1, &name);
    gl().Enable(target);
    gl().BindTexture(target, name);
    // A null source reserves the storage without filling it, which is why the first use has to
    // clear it.
    gl().TexImage2D(target, 0, hasAlpha ? GL_RGBA : GL_RGB, tw, th, 0, GL_RGBA, GL_FLOAT, nullptr);
    if (target == GL_TEXTURE_2D) gl().TexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
    // The texture has a single level, so the mipmap filters are not used here.
    const GLint filter = mLinearFilter ? GL_LINEAR : GL_NEAREST;
    gl().TexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
    gl().TexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
    gl().TexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl().TexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    Texture& t = mTextures[0];
    t.name = static_cast<GLint>(name);
    t.internalFormat = hasAlpha ? GL_RGBA : GL_RGB;
    t.width = static_cast<float>(tw);
    t.height = static_cast<float>(th);
    t.target = target;
    t.filterDirty = t.wrapDirty = true;
    mTextureCount = 1;
    clearTextureCache();
    // The target is a framebuffer object with the texture as its colour buffer.
    gl().GenFramebuffers(1, &mFramebuffer);
    gl().BindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    gl().FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, name, 0);
    if (withDepth) {
        gl().GenRenderbuffers(1, &mDepthBuffer);
        gl().BindRenderbuffer(GL_RENDERBUFFER, mDepthBuffer);
        // The depth buffer takes the texture's size, not the picture's, so it covers the whole
        // colour buffer.
        gl().RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, tw, th);
        gl().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepthBuffer);
    }
    // The check applies to the framebuffer bound now, so it must come before the previous one is
    // put back.
    const GLenum status = gl().CheckFramebufferStatus(GL_FRAMEBUFFER);
    // Making a target while another is being drawn into must not divert that drawing.
    KGraphicGL* open = module().targets.top();
    gl().BindFramebuffer(GL_FRAMEBUFFER, open ? open->mFramebuffer : 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        EngineLog("OpenGL: framebuffer for render target incomplete (0x%X), ERROR", static_cast<unsigned>(status));
        freePicture();
        return false;
    }
    mWidth = static_cast<float>(width);
    mHeight = static_cast<float>(height);
    mTileCount = 0;
    mIsRenderTarget = true;
    // The first beginRenderToTarget clears the undefined contents. Later ones keep what was drawn.
    mClearPending = true;
    return true;
}

// Redirects drawing into this picture until endRenderToTarget. Calls may nest, and the stack
// remembers the outer targets.
void KGraphicGL::beginRenderToTarget()
{
    Module& m = module();
    if (!mFramebuffer || !m.window) return;
    m.targets.push(this);
    gl().BindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    KWindowGL* w = m.window;
    // The render size is the texture's, which can be larger than the picture's.
    w->setRenderSize(static_cast<int32_t>(mTextures[0].width), static_cast<int32_t>(mTextures[0].height));
    w->setRenderingToTarget(true);
    float clearColor[4];
    // The target is cleared to transparent black, so the window's own clear colour is saved here
    // and put back once the view is set.
    w->clearColor(clearColor);
    w->setClearColor(0, 0, 0, 0);
    gl().Viewport(0, 0, static_cast<GLsizei>(mTextures[0].width), static_cast<GLsizei>(mTextures[0].height));
    // The letterbox scissor is in window coordinates and would cut off part of the target.
    gl().Disable(GL_SCISSOR_TEST);
    w->setWorldView(0, 0, 0, 1, mClearPending);
    mClearPending = false;
    w->setClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    // With a base of 0, y is only negated: 10 becomes -10.
    m.heightBase = 0.0f;
    resetClientState();
}

// Returns drawing to the window first and then, if targets were nested, to the one below. This
// picture is expected to be the innermost open target, because pop removes the top of the stack.
void KGraphicGL::endRenderToTarget()
{
    Module& m = module();
    if (!mFramebuffer || !m.window) return;
    KWindowGL* w = m.window;
    // Hands the drawing to the driver before the target is unbound.
    gl().Flush();
    gl().BindFramebuffer(GL_FRAMEBUFFER, 0);
    m.heightBase = static_cast<float>(w->getHeight());
    w->setRenderSize(w->getWidth(), w->getHeight());
    w->setRenderingToTarget(false);
    // Restores the window's drawing area, and for a letterboxed window the scissor that keeps
    // drawing out of the bars.
    gl().Viewport(w->offsetX(), w->offsetY(), w->getActualWidth(), w->getActualHeight());
    if (w->isLetterboxed()) {
        gl().Scissor(w->offsetX(), w->offsetY(), w->getActualWidth(), w->getActualHeight());
        gl().Enable(GL_SCISSOR_TEST);
    } else {
        gl().Disable(GL_SCISSOR_TEST);
    }
    // The false argument is the clear flag, so what the window already shows is kept.
    w->setWorldView(0, 0, 0, 1, false);
    m.targets.pop();
    resetClientState();
    // The target below this one is drawn into again.
    if (m.targets.top()) {
        // It is popped first because beginRenderToTarget pushes it again. With A below B, ending B
        // removes B, takes A off and puts it back. A's contents survive, as its clear was used up
        // at its first begin.
        if (KGraphicGL* below = m.targets.pop()) below->beginRenderToTarget();
    }
}

// Copies the visible area of the back buffer into this picture, without alpha. The callback, if
// given, sees every pixel and may change it before the upload.
bool KGraphicGL::captureBackBuffer(KPixelCallback pixelCallback, bool split, const KPictureTile* tiles)
{
    KWindowGL* w = module().window;
    if (!w) return false;
    freePicture();
    const int32_t width = w->getActualWidth();
    const int32_t height = w->getActualHeight();
    std::vector<uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    gl().ReadBuffer(GL_BACK);
    // Rows are packed without padding. The default alignment of 4 would overrun the buffer for
    // widths whose rows are not a multiple of 4 bytes.
    gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl().ReadPixels(w->offsetX(), w->offsetY(), width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    auto* pixels = new uint32_t[static_cast<std::size_t>(width) * height];
    for (int32_t y = 0; y < height; ++y) {
        // OpenGL returns the bottom row first. In a capture 600 high, y 0 is read from row 599.
        const uint8_t* row = rgb.data() + static_cast<std::size_t>(height - 1 - y) * width * 3;
        for (int32_t x = 0; x < width; ++x) {
            uint8_t r = row[x * 3];
            uint8_t g = row[x * 3 + 1];
            uint8_t b = row[x * 3 + 2];
            if (pixelCallback) pixelCallback(x, y, &r, &g, &b);
            pixels[static_cast<std::size_t>(y) * width + x] = KImagePixel(r, g, b, 255);
        }
    }
    KImage image;
    image.setPixels(width, height, false, pixels);
    // A letterboxed window's drawing area differs from its logical size, so the capture is scaled
    // to the size the program works in.
    if (w->isLetterboxed()) image.resample(w->getWidth(), w->getHeight());
    mWidth = static_cast<float>(image.getWidth());
    mHeight = static_cast<float>(image.getHeight());
    mHighQuality = true;
    mHasAlpha = false;
    uploadPixels(image.GetPixels(), nullptr, image.getWidth(), image.getHeight(), true, false, split, tiles, 0);
    return true;
}

bool KGraphicGL::prepareUploadStorage(int32_t, int32_t, bool, bool, const KPictureTile*, uint32_t)
{
    // The OpenGL back end makes each texture as it uploads it: there is no storage to have made ahead.
    return false;
}

bool KGraphicGL::prepareRenderTarget(int32_t, int32_t, bool, bool)
{
    // Nor does it make a target's storage ahead: makeRenderTarget makes it.
    return false;
}

void KGraphicGL::readyStorageAhead()
{
    // Nor has it anything that makes storage ahead to ready.
}

void KGraphicGL::dropStorageMadeAhead()
{
    // Nothing was made ahead (prepareUploadStorage, prepareRenderTarget): nothing to give back.
}

// Reads back level 0 of one texture at the texture's full size, including any padding around the
// picture. On failure the outputs are left untouched.
bool KGraphicGL::readTexture(int32_t index, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height)
{
    const Texture& t = mTextures[index];
    if (t.name == -1 || !module().window) return false;
    *width = static_cast<int32_t>(t.width);
    *height = static_cast<int32_t>(t.height);
    pixels->assign(static_cast<std::size_t>(*width) * *height, 0);
    // Must precede the direct bind below, which the record would otherwise miss.
    clearTextureCache();
    gl().BindTexture(t.target, static_cast<GLuint>(t.name));
    gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl().GetTexImage(t.target, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
    return true;
}

// Makes one texture current along with its filter, wrap, blending and colour, sending only what
// differs from the record. Batches pass false for takeArrays to keep their own pointers. alpha
// counts only when blended is true.
void KGraphicGL::bindTexture(int32_t index, bool blended, float alpha, bool takeArrays)
{
    Module& m = module();
    if (takeArrays) takeSharedArrays();
    Texture& t = mTextures[index];
    if (t.name != m.texture) {
        if (t.name == -1) {
            clearTextureCache();
        } else {
            // clearTextureCache turned the coordinate array off along with the texture, so it
            // comes back on with the first one bound.
            if (m.texture == -1) gl().EnableClientState(GL_TEXTURE_COORD_ARRAY);
            if (t.target != m.target) {
                // With both targets enabled, the rectangle texture would win over the 2D one, so
                // the other is disabled.
                gl().Disable(t.target == GL_TEXTURE_2D ? kRectangle : static_cast<GLenum>(GL_TEXTURE_2D));
                gl().Enable(t.target);
                m.target = t.target;
            }
            gl().BindTexture(t.target, static_cast<GLuint>(t.name));
            m.texture = t.name;
            m.divisorWidth = t.target == GL_TEXTURE_2D ? t.width : 1.0f;
            m.divisorHeight = t.target == GL_TEXTURE_2D ? t.height : 1.0f;
        }
    }
    if (t.name != -1) {
        // These settings act on the bound texture, so they wait until after the bind.
        // nearestForExact means a batch has put nearest filtering on the texture, which is undone
        // here.
        if (t.filterDirty || t.nearestForExact) {
            t.filterDirty = false;
            t.nearestForExact = false;
            const GLint filter = t.target == GL_TEXTURE_2D ? currentFilter() : (mLinearFilter ? GL_LINEAR : GL_NEAREST);
            gl().TexParameteri(t.target, GL_TEXTURE_MIN_FILTER, filter);
            // Magnification has no mipmapped form.
            gl().TexParameteri(t.target, GL_TEXTURE_MAG_FILTER, mLinearFilter ? GL_LINEAR : GL_NEAREST);
        }
        if (t.wrapDirty) {
            t.wrapDirty = false;
            // Rectangle textures cannot repeat, so the picture's wrap mode is ignored for them.
            const GLint wrap = t.target == GL_TEXTURE_2D ? kWrapModes[mWrapMode] : GL_CLAMP_TO_EDGE;
            gl().TexParameteri(t.target, GL_TEXTURE_WRAP_S, wrap);
            gl().TexParameteri(t.target, GL_TEXTURE_WRAP_T, wrap);
        }
    }
    if (!blended) {
        gl().Disable(GL_BLEND);
        if (mModulate) {
            gl().Color4f(mModulation[0], mModulation[1], mModulation[2], mModulation[3]);
            m.colourChanged = true;
        } else if (m.colourChanged) {
            // An earlier draw left another colour, which would tint this picture.
            gl().Color4f(1, 1, 1, 1);
            m.colourChanged = false;
        }
        return;
    }
    gl().Enable(GL_BLEND);
    sendBlend(static_cast<GLint>(kBlendCodes[mBlendSource]), static_cast<GLint>(kBlendCodes[mBlendDestination]));
    if (mModulate) {
        // The two alphas multiply: a picture at 0.5 drawn with 0.5 is sent as 0.25.
        gl().Color4f(mModulation[0], mModulation[1], mModulation[2], mModulation[3] * alpha);
        m.colourChanged = true;
    } else if (alpha < 1.0f) {
        gl().Color4f(1, 1, 1, alpha);
        m.colourChanged = true;
    } else if (m.colourChanged) {
        gl().Color4f(1, 1, 1, 1);
        m.colourChanged = false;
    }
}

// The batch has pointed the client arrays at its own storage: they stay as they are.
void KGraphicGL::bindForBatch(bool exact)
{
    bindTexture(0, true, 1.0f, false);
    Texture& t = mTextures[0];
    // Nearest filtering is laid over the texture only for an exact batch whose picture is set to
    // linear. A picture already at nearest needs no change.
    if (t.name == -1 || !exact || !mLinearFilter || t.nearestForExact) return;
    gl().TexParameteri(t.target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl().TexParameteri(t.target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Tells the next bindTexture to put the picture's own filter back.
    t.nearestForExact = true;
}

// Draws one rectangle from the bound texture, so bindTexture must come first: the divisors belong
// to that texture. Positions have y upwards already, while u and v are in texels. At 256 texels
// wide, u 64 becomes 0.25.
void KGraphicGL::drawQuad(float left, float top, float right, float bottom, float u1, float v1, float u2, float v2,
                          bool flipX, bool flipY)
{
    Module& m = module();
    if (m.texture == -1) return;
    // Flipping swaps the positions and leaves the texture coordinates alone, so the place covered
    // on screen is the same.
    if (flipX) std::swap(left, right);
    if (flipY) std::swap(top, bottom);
    const float su1 = u1 / m.divisorWidth;
    const float sv1 = v1 / m.divisorHeight;
    const float su2 = u2 / m.divisorWidth;
    const float sv2 = v2 / m.divisorHeight;
    // Strip order: top left, top right, bottom left, bottom right.
    const float positions[8] = {left, top, right, top, left, bottom, right, bottom};
    const float coords[8] = {su1, sv1, su2, sv1, su1, sv2, su2, sv2};
    std::memcpy(m.positions, positions, sizeof positions);
    std::memcpy(m.texCoords, coords, sizeof coords);
    gl().DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void KGraphicGL::drawQuadUntiled(float x1, float y1, float x2, float y2, float x, float y, bool flipX, bool flipY,
                                 bool blended)
{
    if (mTextures[0].name == -1 || !module().window) return;
    bindTexture(0, blended, 1.0f);
    const float top = heightBase() - y;
    drawQuad(x, top, x + (x2 - x1), top - (y2 - y1), x1, y1, x2, y2, flipX, flipY);
}

// Turns and scales the region about its centre, moved by the pivot. A region of 64 by 32 with no
// pivot offset gives 32 and 16, and is drawn from (-32, 16) to (32, -16) around the origin that
// the matrix places on screen.
void KGraphicGL::drawTransformedUntiled(float x1, float y1, float x2, float y2, float x, float y, float angle,
                                        float scale, float alpha, bool flipX, bool flipY, float pivotX, float pivotY,
                                        bool blended)
{
    if (mTextures[0].name == -1 || !module().window) return;
    bindTexture(0, blended, alpha);
    const float ox = (x2 - x1) / 2 + pivotX;
    const float oy = (y2 - y1) / 2 + pivotY;
    pushTurnedMatrix(x, y, angle, scale, ox, oy);
    drawQuad(-ox, oy, -ox + (x2 - x1), oy - (y2 - y1), x1, y1, x2, y2, flipX, flipY);
    gl().PopMatrix();
}

// Sets up one matrix for the tiles of a picture. When it returns false nothing was pushed, so
// endTiles must follow only a true result.
bool KGraphicGL::beginTiles(float x, float y, float angle, float scale, float, float ox, float oy, bool)
{
    if (mTextureCount == 0 || !module().window) return false;
    pushTurnedMatrix(x, y, angle, scale, ox, oy);
    return true;
}

// OpenGL applies the last call first: the points are scaled, then turned, then moved to the
// pivot's place on screen. The caller must pop the matrix.
void KGraphicGL::pushTurnedMatrix(float x, float y, float angle, float scale, float ox, float oy)
{
    gl().PushMatrix();
    gl().Translatef(x + ox, heightBase() - y - oy, 0);
    gl().Rotatef(angle, 0, 0, 1);
    gl().Scalef(scale, scale, 1);
}

// Corners are relative to the matrix that beginTiles pushed. The texel area starts at the tile's
// place in its texture and has the size of the piece.
void KGraphicGL::drawTilePiece(const KPictureTile& piece, float left, float top, float right, float bottom, bool flipX,
                               bool flipY, bool blended, float alpha)
{
    if (piece.texture < 0 || piece.texture >= mTextureCount || mTextures[piece.texture].name == -1) return;
    bindTexture(piece.texture, blended, alpha);
    drawQuad(left, top, right, bottom, piece.u, piece.v, piece.u + (piece.x2 - piece.x1),
             piece.v + (piece.y2 - piece.y1), flipX, flipY);
}

void KGraphicGL::endTiles()
{
    gl().PopMatrix();
}

// Draws points, lines or a strip in one colour with the picture's blend codes. count must not
// exceed 4, since the vertices go through the shared array.
void KGraphicGL::drawUntextured(UntexturedShape shape, const float* points, int32_t count, float red, float green,
                                float blue, float alpha)
{
    Module& m = module();
    if (alpha <= 0.0f || !m.window) return;
    const GLenum mode = shape == UntexturedShape::Points  ? GL_POINTS
                        : shape == UntexturedShape::Lines ? GL_LINES
                                                          : GL_TRIANGLE_STRIP;
    takeSharedArrays();
    // A texture still enabled would colour the shape.
    clearTextureCache();
    gl().Enable(GL_BLEND);
    sendBlend(static_cast<GLint>(kBlendCodes[mBlendSource]), static_cast<GLint>(kBlendCodes[mBlendDestination]));
    gl().Color4f(red, green, blue, alpha);
    m.colourChanged = true;
    for (int32_t i = 0; i < count; ++i) {
        m.positions[i * 2] = points[i * 2];
        m.positions[i * 2 + 1] = m.heightBase - points[i * 2 + 1];
    }
    gl().DrawArrays(mode, 0, count);
}

// Maps four source corners onto four destination corners. Tiled pictures pass both sets on to
// drawMappedTiles.
void KGraphicGL::drawMappedQuad(float sx1, float sy1, float sx2, float sy2, float sx3, float sy3, float sx4, float sy4,
                                float dx1, float dy1, float dx2, float dy2, float dx3, float dy3, float dx4, float dy4)
{
    Module& m = module();
    if (mTextureCount == 0 || mTextures[0].name == -1 || !m.window) return;
    const float h = m.heightBase;
    if (mTileCount == 0) {
        bindTexture(0, true, 1.0f);
        // The corners arrive in order around the shape, while a strip needs the last two
        // exchanged, hence 1, 2, 4, 3.
        const float positions[8] = {dx1, h - dy1, dx2, h - dy2, dx4, h - dy4, dx3, h - dy3};
        const float coords[8] = {sx1 / m.divisorWidth,  sy1 / m.divisorHeight, sx2 / m.divisorWidth,
                                 sy2 / m.divisorHeight, sx4 / m.divisorWidth,  sy4 / m.divisorHeight,
                                 sx3 / m.divisorWidth,  sy3 / m.divisorHeight};
        std::memcpy(m.positions, positions, sizeof positions);
        std::memcpy(m.texCoords, coords, sizeof coords);
        gl().DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        return;
    }
    const float s[4][2] = {{sx1, sy1}, {sx2, sy2}, {sx3, sy3}, {sx4, sy4}};
    const float d[4][2] = {{dx1, dy1}, {dx2, dy2}, {dx3, dy3}, {dx4, dy4}};
    drawMappedTiles(s, d, 2);
}

bool KGraphicGL::canDrawMappedPiece(const KPictureTile& piece)
{
    return piece.texture >= 0 && piece.texture < mTextureCount && mTextures[piece.texture].name != -1;
}

void KGraphicGL::bindMappedTexture(int32_t texture)
{
    bindTexture(texture, true, 1.0f);
}

// Uses the divisors of the bound texture, so bindMappedTexture has to run before it for the right
// tile.
void KGraphicGL::drawMappedTriangle(const KMappedCorner corners[3])
{
    Module& m = module();
    for (int i = 0; i < 3; ++i) {
        m.positions[i * 2] = corners[i].x;
        m.positions[i * 2 + 1] = m.heightBase - corners[i].y;
        m.texCoords[i * 2] = corners[i].u / m.divisorWidth;
        m.texCoords[i * 2 + 1] = corners[i].v / m.divisorHeight;
    }
    gl().DrawArrays(GL_TRIANGLES, 0, 3);
}

// Like drawTransformedUntiled, but the destination rectangle sets the size, so the matrix has no
// scale. The rectangle turns about its own centre plus the pivot.
void KGraphicGL::drawStretchedRotated(float x1, float y1, float x2, float y2, float dx1, float dy1, float dx2,
                                      float dy2, float alpha, float angle, bool flipX, bool flipY, float pivotX,
                                      float pivotY)
{
    if (alpha <= 0.0f || mTextures[0].name == -1 || !module().window) return;
    bindTexture(0, true, alpha);
    const float cx = (dx2 - dx1) / 2 + pivotX;
    const float cy = (dy2 - dy1) / 2 + pivotY;
    gl().PushMatrix();
    gl().Translatef(dx1 + cx, heightBase() - dy1 - cy, 0);
    gl().Rotatef(angle, 0, 0, 1);
    drawQuad(-cx, cy, (dx2 - dx1) - cx, cy - (dy2 - dy1), x1, y1, x2, y2, flipX, flipY);
    gl().PopMatrix();
}

// Draws a region with its alpha multiplied by that of another picture, using two texture units in
// one pass. It draws nothing when the driver lacks multitexture or either picture has no first
// texture.
void KGraphicGL::drawRegionWithMask(float x1, float y1, float x2, float y2, KGraphic* maskPicture, float maskX1,
                                    float maskY1, float maskX2, float maskY2, float dx1, float dy1, float dx2,
                                    float dy2, bool flipX, bool flipY)
{
    Module& m = module();
    auto* mask = dynamic_cast<KGraphicGL*>(maskPicture);
    const KGLExtensions& ext = glExtensions();
    if (!mask || !m.window || !m.window->supportsMultitexture() || !ext.ActiveTextureARB ||
        !ext.ClientActiveTextureARB || mTextures[0].name == -1 || mask->mTextures[0].name == -1) {
        return;
    }
    takeSharedArrays();
    // Starts from a known state, because the binds below bypass bindTexture and its record.
    clearTextureCache();
    const Texture& own = mTextures[0];
    const Texture& other = mask->mTextures[0];
    const float w = own.target == GL_TEXTURE_2D ? own.width : 1.0f;
    const float h = own.target == GL_TEXTURE_2D ? own.height : 1.0f;
    const float mw = other.target == GL_TEXTURE_2D ? other.width : 1.0f;
    const float mh = other.target == GL_TEXTURE_2D ? other.height : 1.0f;
    float left = dx1;
    float right = dx2;
    float top = m.heightBase - dy1;
    float bottom = m.heightBase - dy2;
    if (flipX) std::swap(left, right);
    if (flipY) std::swap(top, bottom);
    const float positions[8] = {left, top, right, top, left, bottom, right, bottom};
    const float coords[8] = {x1 / w, y1 / h, x2 / w, y1 / h, x1 / w, y2 / h, x2 / w, y2 / h};
    const float maskCoords[8] = {maskX1 / mw, maskY1 / mh, maskX2 / mw, maskY1 / mh,
                                 maskX1 / mw, maskY2 / mh, maskX2 / mw, maskY2 / mh};
    std::memcpy(m.positions, positions, sizeof positions);
    std::memcpy(m.texCoords, coords, sizeof coords);
    std::memcpy(m.texCoords2, maskCoords, sizeof maskCoords);
    // Sends filter and wrap every time, without reading or clearing the dirty flags. The next
    // ordinary bind may therefore send them once more.
    auto sendSampling = [](const KGraphicGL* picture, const Texture& t) {
        const GLint filter = picture->mLinearFilter ? GL_LINEAR : GL_NEAREST;
        const GLint wrap = t.target == GL_TEXTURE_2D ? kWrapModes[picture->mWrapMode] : GL_CLAMP_TO_EDGE;
        gl().TexParameteri(t.target, GL_TEXTURE_MIN_FILTER,
                           t.target == GL_TEXTURE_2D ? picture->currentFilter() : filter);
        gl().TexParameteri(t.target, GL_TEXTURE_MAG_FILTER, filter);
        gl().TexParameteri(t.target, GL_TEXTURE_WRAP_S, wrap);
        gl().TexParameteri(t.target, GL_TEXTURE_WRAP_T, wrap);
    };
    // Unit 0: this picture's colour, modulated by its colour.
    ext.ActiveTextureARB(GL_TEXTURE0);
    ext.ClientActiveTextureARB(GL_TEXTURE0);
    gl().Enable(own.target);
    gl().BindTexture(own.target, static_cast<GLuint>(own.name));
    sendSampling(this, own);
    gl().Enable(GL_BLEND);
    sendBlend(static_cast<GLint>(kBlendCodes[mBlendSource]), static_cast<GLint>(kBlendCodes[mBlendDestination]));
    gl().Color4f(mModulation[0], mModulation[1], mModulation[2], mModulation[3]);
    gl().EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl().TexCoordPointer(2, GL_FLOAT, 0, m.texCoords);
    // Unit 1: the colour passes, the alpha is multiplied by the mask's alpha.
    ext.ActiveTextureARB(GL_TEXTURE1);
    ext.ClientActiveTextureARB(GL_TEXTURE1);
    gl().Enable(other.target);
    gl().BindTexture(other.target, static_cast<GLuint>(other.name));
    sendSampling(mask, other);
    gl().EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl().TexCoordPointer(2, GL_FLOAT, 0, m.texCoords2);
    // Unit 1 passes the colour from unit 0 through and multiplies the alphas: a picture alpha of
    // 0.8 under a mask alpha of 0.5 gives 0.4.
    gl().TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    gl().TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
    gl().TexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PREVIOUS);
    gl().TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    gl().TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
    gl().TexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
    gl().TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    gl().TexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_PREVIOUS);
    gl().TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    gl().DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Unit 1 must be off before unit 0 is selected again, or later draws would still be multiplied
    // by the mask.
    gl().Disable(other.target);
    gl().DisableClientState(GL_TEXTURE_COORD_ARRAY);
    ext.ActiveTextureARB(GL_TEXTURE0);
    ext.ClientActiveTextureARB(GL_TEXTURE0);
    gl().VertexPointer(2, GL_FLOAT, 0, m.positions);
    gl().TexCoordPointer(2, GL_FLOAT, 0, m.texCoords);
    gl().Color4f(1, 1, 1, 1);
    m.colourChanged = false;
    // Unit 0 still has this picture's texture bound and its coordinate array enabled, so the
    // record is filled in to match and the next draw of this picture need not bind it.
    m.target = own.target;
    m.texture = own.name;
    m.divisorWidth = w;
    m.divisorHeight = h;
}

// Connects the module to a new OpenGL window, which must not be null, and brings the context to
// the state the record describes. The context has to be current, since OpenGL is called at once.
void KGraphicGL::bindGraphicsToWindow(KWindowGL* window)
{
    Module& m = module();
    m.window = window;
    m.heightBase = static_cast<float>(window->getHeight());
    m.targets.clear();
    gl().MatrixMode(GL_MODELVIEW);
    gl().LoadIdentity();
    gl().ShadeModel(GL_SMOOTH);
    resetClientState();
    gl().BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Recorded after resetClientState, which would have marked the blend functions unknown.
    m.blendSource = GL_SRC_ALPHA;
    m.blendDestination = GL_ONE_MINUS_SRC_ALPHA;
}

// Makes no OpenGL call. From here on freePicture only forgets its names, so textures that OpenGL
// should delete must be freed before this.
void KGraphicGL::unbindWindow()
{
    Module& m = module();
    m.targets.clear();
    m.window = nullptr;
    m.arrayOwner = nullptr;
}

// Closes targets left open at the end of a frame, so that the next one starts in the window.
void KGraphicGL::finishFrameTargets()
{
    Module& m = module();
    if (!m.window) return;
    // Closing the top target reopens the one below, which the next pass then closes, until the
    // stack is empty.
    while (KGraphicGL* open = m.targets.top()) {
        EngineLog("OpenGL: missing endRenderToTarget");
        open->endRenderToTarget();
    }
    resetClientState();
}

// The pictures stay registered and usable as empty objects. The lock keeps loader threads from
// changing the list during the walk.
void KGraphicGL::freeAllPictures()
{
    std::lock_guard<std::recursive_mutex> registryHold0(registryLock());
    for (KGraphicGL* p = registry().head; p; p = KList<KGraphicGL>::after(p)) p->freePicture();
}

void KGraphicGL::fillScreenRect(float x1, float y1, float x2, float y2, float red, float green, float blue, float alpha)
{
    Module& m = module();
    if (alpha <= 0.0f || !m.window) return;
    takeSharedArrays();
    clearTextureCache();
    gl().Enable(GL_BLEND);
    // The blending is fixed here, as no picture is involved whose codes could apply.
    sendBlend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl().Color4f(red, green, blue, alpha);
    m.colourChanged = true;
    const float h = m.heightBase;
    // Corners in strip order, with y measured from the top turned upwards as for pictures.
    const float positions[8] = {x1, h - y1, x2, h - y1, x1, h - y2, x2, h - y2};
    std::memcpy(m.positions, positions, sizeof positions);
    gl().DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}
