/*
 * Draws lines, fills, images, triangles and text into the screen or an image, under a state that
 * PushState and PopState save and restore. A direct draw first calls PrepareTarget, which flushes
 * gathered quads and sets the render target, world matrix and clip. While batching is on, fills,
 * images and glyphs ask JoinRun for a place in the open run and are gathered instead; at most one
 * run is open across all contexts. Plain, scaled, mirrored and rotated images reduce to a matrix
 * and a source rectangle for DrawMatrixQuad, and boxes to triangles. Text goes through the font's
 * face, after the shared watcher has been asked.
 */
#include "framework/widgets/Graphics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/EngineLog.h"
#include "engine/KBatch.h"
#include "engine/KGraphic.h"
#include "engine/KRenderFactory.h"
#include "engine/KWindow.h"
#include "engine/text/KTextEncoding.h"
#include "engine/text/KTextFace.h"
#include "framework/widgets/ITextWatcher.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/Transform.h"
#include "framework/widgets/WordWrap.h"
#include "framework/widgets/WorldMatrixSource.h"

namespace Sexy {

namespace {

// Vertex storage for the batch that GetBatch makes, which serves triangles drawn outside a run.
constexpr int32_t kBatchVertices = 500;
// Quads allocated for a run's batch, at its first use and again when its storage was lost.
constexpr int32_t kRunQuads = 1024;
// The most spans one PolyFill call draws; it returns once they are used up, whatever rows are
// left.
constexpr int32_t kMaxPolySpans = 8192;
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
constexpr float kInverse255 = 0.003921569f;

// The device renders into one image at a time; every context shares this. Only the main thread draws,
// but images go on the resource-loading threads too, and each one that goes asks whether it is this one.
std::atomic<SexyImage*> gCurrentRenderTarget{nullptr};

// Told about every text line any context draws (main thread only).
ITextWatcher* gTextWatcher = nullptr;

WorldMatrix Identity()
{
    return WorldMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Elements lie row after row: r[6] is row 1, column 2, the sum of a's row 1 times b's column 2.
// The order of the arguments matters; PushWorldMatrix passes the new matrix as a and the former
// top as b.
WorldMatrix Multiply(const WorldMatrix& a, const WorldMatrix& b)
{
    WorldMatrix r{};
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < 4; col++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += a[size_t(row * 4 + k)] * b[size_t(k * 4 + col)];
            r[size_t(row * 4 + col)] = sum;
        }
    return r;
}

// A coordinate moved by the whole part of a translation, held to the int32_t range: rectangles from data
// files (dialog layouts) may lie anywhere, and the sum must not overflow.
int32_t Shift(int32_t value, float by)
{
    // A double holds any int32_t exactly, and trunc drops the fraction toward zero: 10 moved by
    // 2.7 gives 12, and moved by -2.7 gives 8.
    const double moved = double(value) + std::trunc(double(by));
    // Only NaN differs from itself. Clamping would not bound it and casting it to an integer is
    // undefined, so the value stays where it was.
    if (!(moved == moved)) return value;
    // The clamp comes before the cast, since casting a double outside the range is undefined.
    // INT32_MAX moved by 5 stays INT32_MAX.
    return int32_t(std::clamp(moved, double(INT32_MIN), double(INT32_MAX)));
}

// The overlap of two rectangles, worked out in 64 bits because x plus width may pass the int32_t
// range. Rectangles apart from each other give all zeros, but ones that merely touch keep their
// place with an empty side: (0, 0, 10, 10) and (10, 0, 5, 10) give (10, 0, 0, 10). Callers
// therefore test width and height, not the whole rectangle, for emptiness.
TRect<int32_t> Intersect(const TRect<int32_t>& a, const TRect<int32_t>& b)
{
    const int64_t left = std::max<int64_t>(a.x, b.x);
    const int64_t top = std::max<int64_t>(a.y, b.y);
    const int64_t right = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    const int64_t bottom = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    if (right - left < 0 || bottom - top < 0) return TRect<int32_t>(0, 0, 0, 0);
    return TRect<int32_t>(int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top));
}

}  // namespace

// The quads gathered while batching, and the glyph sink that adds a face's glyphs to them.
struct Graphics::SpriteRun final : KTextQuadSink {
    // The context is kept as a plain pointer; it owns this run, so it outlives it.
    explicit SpriteRun(Graphics* context) : owner(context) {}
    SpriteRun(const SpriteRun&) = delete;
    SpriteRun& operator=(const SpriteRun&) = delete;
    // The batch and the white picture are owned here, while picture is only borrowed. Flushing
    // comes first, because it needs the batch and takes this run out of sPendingRun before the
    // pointer would dangle.
    ~SpriteRun()
    {
        Flush();
        if (batch) {
            batch->freeBuffer();
            delete batch;
        }
        delete white;
    }

    // While DrawString has this set as the face's sink, a glyph's quad gets its batch here. A
    // glyph on another page than the open run's closes that run and opens a new one.
    KBatch* batchForGlyph(KTextFace* face, KGraphic* page, float x1, float y1, float x2, float y2) override
    {
        return owner->JoinRun(page, face, x1, y1, x2, y2);
    }

    // Closes the run if one is open. Clearing picture makes a second call harmless, and the batch
    // with its storage stays for the next run.
    void Flush()
    {
        if (sPendingRun == this) sPendingRun = nullptr;
        if (!picture) return;
        batch->endBatch();
        picture = nullptr;
    }

    Graphics* owner;
    // BeginBatching calls not yet matched by EndBatching; the run is flushed when this comes back
    // to 0.
    int32_t depth = 0;
    // Made at the first join and kept from run to run.
    KBatch* batch = nullptr;
    KGraphic* white = nullptr;  // one opaque white texel, for fills when no glyph page is open
    // The gathered quads: their picture (null: none), draw mode, filter (-1: the picture's own) and scissor,
    // and the picture's white texel.
    KGraphic* picture = nullptr;
    int32_t blend = 0;
    int32_t filter = -1;
    TRect<int32_t> scissor;
    bool hasWhite = false;
    float whiteX = 0.0f;
    float whiteY = 0.0f;
};

// The one open run among all contexts, or null. JoinRun sets it once a batch has begun and Flush
// clears it.
Graphics::SpriteRun* Graphics::sPendingRun = nullptr;

// Calls nest, and only the outermost EndBatching flushes. Nothing is allocated on the device here;
// that waits until a quad joins.
void Graphics::BeginBatching()
{
    if (!mRun) mRun = std::make_unique<SpriteRun>(this);
    mRun->depth++;
}

// A call without a matching BeginBatching is ignored, so depth does not go below 0.
void Graphics::EndBatching()
{
    if (!mRun || mRun->depth == 0) return;
    if (--mRun->depth == 0) mRun->Flush();
}

// Closes the open run whichever context it belongs to, so that quads gathered earlier are drawn
// before anything that follows them.
void Graphics::FlushBatching()
{
    if (sPendingRun) sPendingRun->Flush();
}

// Gathered quads hold finished destination coordinates and are drawn under the identity matrix
// that PrepareTarget sets. A world matrix on the stack therefore sends draws down the direct path.
bool Graphics::Batching() const
{
    return mRun && mRun->depth > 0 && mWorldMatrices.empty();
}

// Gives the batch that a quad with these destination bounds may be added to, keeping the open run
// when picture, draw mode, filter and scissor all suit and starting a new one otherwise. A null
// picture asks for a solid fill. Null comes back when no batch could be begun, and fills and
// images then draw directly. It needs mRun, so callers check Batching() first.
KBatch* Graphics::JoinRun(KGraphic* picture, KTextFace* face, float x1, float y1, float x2, float y2, int32_t filter)
{
    SpriteRun& run = *mRun;
    // Whether the quad lies wholly within r, touching edges included. The sums are 64-bit so that
    // x plus width cannot overflow.
    const auto holds = [&](const TRect<int32_t>& r) {
        return x1 >= float(r.x) && y1 >= float(r.y) && x2 <= float(int64_t(r.x) + r.width) &&
               y2 <= float(int64_t(r.y) + r.height);
    };
    // A quad inside the clip draws the same under any scissor holding it; one crossing the clip needs
    // the clip as the scissor.
    const bool insideClip = holds(mClipRect);
    const bool fill = picture == nullptr;
    // A fill may join any run of this context whose picture has a white texel, so it can share a
    // glyph page with the text around it. On the scissor: a quad from (10, 10) to (20, 20) inside
    // a clip of 100 by 100 fits a run whose scissor is the whole destination, while a quad
    // sticking out of its clip joins only a run whose scissor equals that clip.
    if (sPendingRun == &run && run.blend == mDrawMode && run.filter == filter &&
        (fill ? run.hasWhite : run.picture == picture) && (insideClip ? holds(run.scissor) : run.scissor == mClipRect))
        return run.batch;

    FlushBatching();
    // Sets the target, the identity matrix and this context's clip before the new batch begins.
    PrepareTarget();
    if (!run.batch) {
        run.batch = createBatch();
        if (!run.batch) return nullptr;
        run.batch->allocateQuads(kRunQuads);
    }
    float whiteX = 0.0f, whiteY = 0.0f;
    bool hasWhite = false;
    if (fill) {
        // Made at the first fill that needs it and kept for later runs. If its pixels cannot be
        // set it is deleted again, so the next fill makes a new attempt.
        if (!run.white) {
            run.white = createGraphic();
            const uint32_t texel = 0xFFFFFFFFu;
            if (run.white && !run.white->makePictureFromArray(&texel, 1, 1, true, true, false, nullptr)) {
                delete run.white;
                run.white = nullptr;
            }
            if (!run.white) return nullptr;
        }
        picture = run.white;
        // Glyph pages got their draw mode from PrepareFace and images get theirs from SetupPicture
        // after the join; the white picture is known only here, so its mode is set here.
        picture->setBlendMode(mDrawMode);
        hasWhite = true;
        // The centre of the single texel.
        whiteX = whiteY = 0.5f;
    } else {
        // An image run is opened without a face, so it has no white texel and fills do not join
        // it.
        hasWhite = face && face->getPageWhiteTexel(whiteX, whiteY);
    }
    run.batch->beginBatch(picture);
    if (!run.batch->isBegun()) {
        // A window that went away took the batch's storage with it.
        run.batch->allocateQuads(kRunQuads);
        run.batch->beginBatch(picture);
        if (!run.batch->isBegun()) return nullptr;
    }
    run.scissor = mClipRect;
    // PrepareTarget left the clip as the scissor. For a quad that lies inside the clip the scissor
    // is widened to the whole destination, so that later quads under other clips can share the run
    // as long as they stay inside their own.
    if (insideClip) {
        run.scissor = DestinationBounds();
        if (KWindow* window = GetWidgetsHost()->GetWindow())
            window->setClipRect(true, float(run.scissor.x), float(run.scissor.y),
                                float(run.scissor.x + run.scissor.width), float(run.scissor.y + run.scissor.height));
    }
    // Recorded only now that the batch has begun: after an early return above, picture is still
    // null and no run is pending.
    run.picture = picture;
    run.blend = mDrawMode;
    run.filter = filter;
    run.hasWhite = hasWhite;
    run.whiteX = whiteX;
    run.whiteY = whiteY;
    sPendingRun = &run;
    return run.batch;
}

SexyImage* GetCurrentRenderTarget()
{
    return gCurrentRenderTarget.load();
}

bool PrepareRenderTargetStorage(int32_t width, int32_t height, bool hasAlpha)
{
    // Any picture of the back end asks for it: the storage is kept by its shape, for whichever picture
    // becomes such a target next. The contexts make their targets in high quality.
    const std::unique_ptr<KGraphic> asking(createGraphic());
    return asking && asking->prepareRenderTarget(width, height, true, hasAlpha);
}

void SetUploadStorageAhead(bool on)
{
    // The switch is the back end's, for all its pictures: any picture passes it on.
    if (const std::unique_ptr<KGraphic> asking(createGraphic()); asking) asking->setUploadStorageAhead(on);
}

void ReadyStorageAhead()
{
    if (const std::unique_ptr<KGraphic> asking(createGraphic()); asking) asking->readyStorageAhead();
}

void EndCurrentRenderTarget()
{
    // The gathered quads belong to the target that is about to end, so they are drawn while it is
    // still active.
    Graphics::FlushBatching();
    SexyImage* current = gCurrentRenderTarget.exchange(nullptr);
    if (!current) return;
    if (KGraphic* picture = current->PeekPicture()) picture->endRenderToTarget();
}

void ForgetRenderTarget(SexyImage* image)
{
    SexyImage* current = image;
    // On a mismatch this call overwrites current with the actual target, which is why it works on
    // a copy of image. A thread whose image is not the target leaves here without touching the
    // device or the open run.
    if (!gCurrentRenderTarget.compare_exchange_strong(current, nullptr)) return;
    Graphics::FlushBatching();
    if (KGraphic* picture = image->PeekPicture()) picture->endRenderToTarget();
}

// Makes this context draw to the screen: a null mDestImage is what PrepareTarget and
// DestinationBounds take for the screen. The image made here belongs to the context and gives
// lines and fills a picture to draw through.
void Graphics::InitScreen()
{
    mDestImage = nullptr;
    mDrawImage = new SexyImage();
    mOwnsDrawImage = true;
}

// Draws into the image as it stands, or to the screen when the image is null or has no picture.
// Unlike the constructor below, it makes the render target again only when its content was lost,
// and it starts with colour codes off.
Graphics::Graphics(SexyImage* image)
{
    IWidgetsHost* host = GetWidgetsHost();
    if (image && image->PeekPicture()) {
        mDestImage = image;
        mDrawImage = image;
        KGraphic* picture = image->PeekPicture();
        // The lost pixels cannot be brought back, so the target is made again at its size and
        // cleared before it is drawn into.
        if (picture->isTargetContentLost()) {
            picture->makeRenderTarget(image->GetWidth(), image->GetHeight(), true, false, false);
            picture->requestTargetClear();
        }
    } else {
        InitScreen();
    }
    mClipRect = TRect<int32_t>(0, 0, host->GetAppWidth(), host->GetAppHeight());
    mColorCodes = false;
}

// Makes the image a render target of its own size, cleared on request, with the clip covering all
// of it and colour codes on. Without a usable image it falls back to the screen.
Graphics::Graphics(SexyImage* image, bool hasAlpha, bool clear)
{
    if (image && image->PeekPicture()) {
        KGraphic* picture = image->PeekPicture();
        // Rendering into the picture has to end before its target is made again. With no current
        // target left, the first PrepareTarget begins rendering into it anew.
        if (gCurrentRenderTarget == image) {
            picture->endRenderToTarget();
            gCurrentRenderTarget = nullptr;
        }
        const int32_t width = image->GetWidth();
        const int32_t height = image->GetHeight();
        if (!picture->makeRenderTarget(width, height, true, hasAlpha, false))
            EngineLog("Unable create render target (w:%d, h:%d, has_alpha:%d)", width, height, hasAlpha ? 1 : 0);
        if (clear) picture->requestTargetClear();
        mDestImage = image;
        mDrawImage = image;
        mClipRect = TRect<int32_t>(0, 0, width, height);
    } else {
        InitScreen();
        IWidgetsHost* host = GetWidgetsHost();
        mClipRect = TRect<int32_t>(0, 0, host->GetAppWidth(), host->GetAppHeight());
    }
    mColorCodes = true;
}

// Only the GraphicsState base is copied. Members outside it start from their defaults, so the copy
// does not share the run of the other context.
Graphics::Graphics(const Graphics& other) : GraphicsState(other) {}

Graphics::~Graphics()
{
    // The run goes first: its destructor flushes the gathered quads, which must happen before the
    // draw image they may depend on is deleted.
    mRun.reset();
    if (mBatch) {
        mBatch->freeBuffer();
        delete mBatch;
    }
    if (mOwnsDrawImage) delete mDrawImage;
    mStateStack.clear();
    mWorldMatrices.clear();
}

// A batch apart from the run's own, made at first use, for triangles that are drawn directly. It
// may be null, and callers check for that.
KBatch* Graphics::GetBatch()
{
    if (!mBatch) {
        mBatch = createBatch();
        if (mBatch) mBatch->allocateVertices(kBatchVertices, K_BATCH_DYNAMIC_TRANSFORMED);
    }
    return mBatch;
}

void Graphics::PushState()
{
    // Only the GraphicsState part of this object is copied onto the stack.
    mStateStack.push_back(*this);
}

void Graphics::PopState()
{
    // A pop without a push changes nothing.
    if (mStateStack.empty()) return;
    // Assigning through the base leaves the stack itself and the run alone.
    static_cast<GraphicsState&>(*this) = mStateStack.back();
    mStateStack.pop_back();
}

// Replaces the whole stack by one matrix, or empties it for a null source. The new matrix reaches
// the device at the next PrepareTarget.
void Graphics::SetWorldMatrix(WorldMatrixSource* source)
{
    ClearWorldMatrices();
    if (!source) return;
    WorldMatrix m{};
    source->ComputeWorldMatrix(m.data());
    mWorldMatrices.push_back(m);
}

void Graphics::ClearWorldMatrices()
{
    mWorldMatrices.clear();
    if (KWindow* window = GetWidgetsHost()->GetWindow()) window->setWorldMatrix(Identity().data());
}

void Graphics::PushWorldMatrix(WorldMatrixSource* source)
{
    if (!source) return;
    WorldMatrix m{};
    source->ComputeWorldMatrix(m.data());
    const WorldMatrix top = mWorldMatrices.empty() ? Identity() : mWorldMatrices.back();
    // Each entry is the complete product down to the bottom of the stack, so popping just drops
    // the last one and needs no inverse.
    mWorldMatrices.push_back(Multiply(m, top));
}

void Graphics::PopWorldMatrix()
{
    // The device keeps the old matrix until the next PrepareTarget; a pop on an empty stack is
    // ignored.
    if (!mWorldMatrices.empty()) mWorldMatrices.pop_back();
}

// Translations add up as floats. Quads use the full value, while clips and fills use only its
// whole part, through Shift.
void Graphics::Translate(int32_t dx, int32_t dy)
{
    mTransX += float(dx);
    mTransY += float(dy);
}

void Graphics::TranslateF(float dx, float dy)
{
    mTransX += dx;
    mTransY += dy;
}

TRect<int32_t> Graphics::DestinationBounds()
{
    if (mDestImage) {
        if (KGraphic* picture = mDestImage->PeekPicture())
            return TRect<int32_t>(0, 0, int32_t(picture->getPictureWidth()), int32_t(picture->getPictureHeight()));
        // An image without a picture has no area, so a clip made against it comes out empty.
        return TRect<int32_t>(0, 0, 0, 0);
    }
    IWidgetsHost* host = GetWidgetsHost();
    return TRect<int32_t>(0, 0, host->GetAppWidth(), host->GetAppHeight());
}

void Graphics::ClearClipRect()
{
    mClipRect = DestinationBounds();
}

void Graphics::SetClipRect(const TRect<int32_t>& rect)
{
    SetClipRect(rect.x, rect.y, rect.width, rect.height);
}

// Sets a new clip without regard to the old one, bounded by the destination. It is placed by the
// translation of this moment, and later Translate calls do not move it: x 10 under a translation
// of 5.7 gives a clip starting at 15.
void Graphics::SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    mClipRect = Intersect(TRect<int32_t>(Shift(x, mTransX), Shift(y, mTransY), width, height), DestinationBounds());
}

void Graphics::ClipRect(const TRect<int32_t>& rect)
{
    ClipRect(rect.x, rect.y, rect.width, rect.height);
}

// Narrows the clip in force and can never widen it. With no translation, a clip of (0, 0, 100,
// 100) cut by (50, 50, 100, 100) becomes (50, 50, 50, 50).
void Graphics::ClipRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    mClipRect = Intersect(TRect<int32_t>(Shift(x, mTransX), Shift(y, mTransY), width, height), mClipRect);
}

// Readies the device for a direct draw by this context. It is called again for each such draw,
// because the target, matrix and scissor are shared with other contexts, any of which may have
// drawn in between.
void Graphics::PrepareTarget()
{
    // The gathered quads must go out under the target, matrix and scissor they were added with, so
    // this comes before any of those change.
    FlushBatching();
    if (mDestImage) {
        KGraphic* picture = mDestImage->PeekPicture();
        if (gCurrentRenderTarget == mDestImage) {
            // Already the current target: rendering into it is begun again only if its content was
            // lost.
            if (picture && picture->isTargetContentLost()) picture->beginRenderToTarget();
        } else {
            // The former target is ended before the new one begins, since the device renders into
            // one image at a time.
            EndCurrentRenderTarget();
            gCurrentRenderTarget = mDestImage;
            if (picture) picture->beginRenderToTarget();
        }
    } else {
        // Once no image is the target, drawing goes to the screen.
        EndCurrentRenderTarget();
    }
    KWindow* window = GetWidgetsHost()->GetWindow();
    if (!window) return;
    window->setWorldMatrix(mWorldMatrices.empty() ? Identity().data() : mWorldMatrices.back().data());
    window->setClipRect(true, float(mClipRect.x), float(mClipRect.y), float(mClipRect.x + mClipRect.width),
                        float(mClipRect.y + mClipRect.height));
}

// ---- Shapes ----

void Graphics::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!mDrawImage || mColor.mAlpha <= 0) return;
    PrepareTarget();
    float ax = float(x1) + mTransX, ay = float(y1) + mTransY;
    float bx = float(x2) + mTransX, by = float(y2) + mTransY;
    // The line is cut to the clip here, columns first and then rows. The right and bottom values
    // lie just outside the clip.
    const float left = float(mClipRect.x), right = float(mClipRect.x + mClipRect.width);
    const float top = float(mClipRect.y), bottom = float(mClipRect.y + mClipRect.height);

    // Ordered from left to right, so only the first end is tested against the left edge and only
    // the second against the right.
    if (ax > bx) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    if (ax < left) {
        if (bx < left) return;
        // Slides the start along the line to the clip's edge. A line from (-10, 0) to (10, 20)
        // with left at 0 gets ay = 0 + 20 * 10 / 20 = 10 and starts at (0, 10). The ends lie on
        // different sides of the edge, so the divisor is not zero.
        ay += (by - ay) * (left - ax) / (bx - ax);
        ax = left;
    }
    if (bx >= right) {
        // Past this test ax is below right and bx is not, so the division below is by a positive
        // number. The end moves to the last column inside, right - 1.
        if (ax >= right) return;
        by = ay + (by - ay) * (right - 1 - ax) / (bx - ax);
        bx = right - 1;
    }
    // Ordered again, now from top to bottom, for the same two cuts on rows. The ends may trade
    // places here, which does no harm since the columns are already done.
    if (ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    if (ay < top) {
        if (by < top) return;
        ax += (bx - ax) * (top - ay) / (by - ay);
        ay = top;
    }
    if (by >= bottom) {
        // Rounded up, a start between the last row and the edge counts as outside: 99.5 with
        // bottom at 100 gives 100, and nothing is drawn.
        if (std::ceil(ay) >= bottom) return;
        bx = ax + (bx - ax) * (bottom - 1 - ay) / (by - ay);
        by = bottom - 1;
    }
    KGraphic* picture = mDrawImage->GetPicture();
    if (!picture) return;
    picture->setFiltering(false);
    picture->setBlendMode(mDrawMode);
    picture->drawLineSegment(ax, ay, bx, by, float(mColor.mRed) / 255.0f, float(mColor.mGreen) / 255.0f,
                             float(mColor.mBlue) / 255.0f, float(mColor.mAlpha) / 255.0f);
}

void Graphics::DrawRect(const TRect<int32_t>& rect)
{
    DrawRect(rect.x, rect.y, rect.width, rect.height);
}

// The far sides lie at x + width and y + height themselves: a width of 10 at x 0 puts the sides at
// 0 and 10. Each side is clipped on its own by DrawLine.
void Graphics::DrawRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!mDrawImage || mColor.mAlpha <= 0) return;
    DrawLine(x, y, x + width, y);
    DrawLine(x + width, y, x + width, y + height);
    DrawLine(x + width, y + height, x, y + height);
    DrawLine(x, y + height, x, y);
}

void Graphics::FillRect(const TRect<int32_t>& rect)
{
    FillRect(rect.x, rect.y, rect.width, rect.height);
}

void Graphics::FillRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!mDrawImage || mColor.mAlpha <= 0) return;
    const float red = float(mColor.mRed) / 255.0f, green = float(mColor.mGreen) / 255.0f;
    const float blue = float(mColor.mBlue) / 255.0f, alpha = float(mColor.mAlpha) / 255.0f;
    if (Batching()) {
        // Cut to the clip before joining, so the quad counts as inside it in JoinRun and does not
        // need the clip as its scissor.
        const TRect<int32_t> r =
            Intersect(TRect<int32_t>(Shift(x, mTransX), Shift(y, mTransY), width, height), mClipRect);
        if (r.width <= 0 || r.height <= 0) return;
        const float x1 = float(r.x), y1 = float(r.y), x2 = float(r.x + r.width), y2 = float(r.y + r.height);
        // Without a batch the fill goes on to the direct path below.
        if (KBatch* batch = JoinRun(nullptr, nullptr, x1, y1, x2, y2)) {
            // The white texel's place is read after the join, because joining may have opened a
            // run on another picture.
            batch->addSolidRect(x1, y1, x2, y2, mRun->whiteX, mRun->whiteY, red, green, blue, alpha);
            return;
        }
    }
    PrepareTarget();
    // Shift uses the whole part of the translation, so fills start on whole pixels even when the
    // translation has a fraction.
    const TRect<int32_t> r = Intersect(TRect<int32_t>(Shift(x, mTransX), Shift(y, mTransY), width, height), mClipRect);
    if (r.width <= 0 || r.height <= 0) return;
    KGraphic* picture = mDrawImage->GetPicture();
    if (!picture) return;
    picture->setBlendMode(mDrawMode);
    picture->fillRectangle(float(r.x), float(r.y), float(r.x + r.width), float(r.y + r.height), red, green, blue,
                           alpha);
}

void Graphics::ClearRect(const TRect<int32_t>& rect)
{
    ClearRect(rect.x, rect.y, rect.width, rect.height);
}

// Fills with opaque black through FillRect, so the current draw mode and clip apply as for any
// fill. The drawing colour is put back afterwards.
void Graphics::ClearRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const Color saved = mColor;
    mColor = Color(0, 0, 0, 255);
    FillRect(x, y, width, height);
    mColor = saved;
}

// Fills a polygon, convex or not, one row at a time. A list of active edges holds where each edge
// crosses the centre line of the row, and the pixels between the first and second crossing, the
// third and fourth and so on are filled. The outline closes itself: the last vertex joins the
// first.
void Graphics::PolyFill(const TPoint<int32_t>* vertices, int32_t count)
{
    if (!mDrawImage || count < 1 || !vertices) return;
    PrepareTarget();
    KGraphic* picture = mDrawImage->GetPicture();
    if (!picture) return;
    picture->setBlendMode(mDrawMode);

    struct Edge {
        // Where the edge crosses the centre line of the current row, in destination pixels.
        double x;
        // How far that crossing moves from one row to the next.
        double dx;
        int32_t index;  // the edge from vertex index to index + 1
    };
    const double tx = mTransX, ty = mTransY;
    auto vy = [&](int32_t i) { return double(vertices[i].y); };
    auto vx = [&](int32_t i) { return double(vertices[i].x); };
    // Vertex numbers sorted by height, so the row loop below can take up each vertex once, on the
    // way down.
    std::vector<int32_t> order(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; i++) order[size_t(i)] = i;
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return vy(a) < vy(b); });

    // These bounds are inclusive: the last row and column inside the clip, not the first ones past
    // it.
    const int32_t clipTop = mClipRect.y, clipBottom = mClipRect.y + mClipRect.height - 1;
    const int32_t clipLeft = mClipRect.x, clipRight = mClipRect.x + mClipRect.width - 1;
    // The rows whose centre, at y + 0.5, lies within the polygon's height. With no translation,
    // vertices from y 10 to y 20 give ceil(9.5) = 10 and floor(19.5) = 19, so rows 10 to 19.
    const int32_t firstRow = std::max(int32_t(std::ceil(vy(order.front()) - 0.5 + ty)), clipTop);
    const int32_t lastRow = std::min(int32_t(std::floor(vy(order.back()) - 0.5 + ty)), clipBottom);

    std::vector<Edge> active;
    // The edge may be missing from the list, as when both its ends lie above the clip; then
    // nothing happens.
    auto removeEdge = [&](int32_t i) {
        for (size_t k = 0; k < active.size(); k++)
            if (active[k].index == i) {
                active.erase(active.begin() + std::ptrdiff_t(k));
                return;
            }
    };
    // Edge i runs from vertex i to the next one. It is added only when its ends lie on different
    // sides of the row's centre line, so their heights differ and the division is sound. From (0,
    // 0) to (10, 10), entered at row 0 without translation, dx is 1 and x starts at 0.5.
    auto addEdge = [&](int32_t i, int32_t y) {
        const int32_t j = i < count - 1 ? i + 1 : 0;
        int32_t lower = i, upper = j;
        if (vy(j) < vy(i)) std::swap(lower, upper);
        const double dx = (vx(upper) - vx(lower)) / (vy(upper) - vy(lower));
        active.push_back(Edge{dx * (y + 0.5 - vy(lower) - ty) + vx(lower) + tx, dx, i});
    };

    const float red = float(mColor.mRed) / 255.0f, green = float(mColor.mGreen) / 255.0f;
    const float blue = float(mColor.mBlue) / 255.0f, alpha = float(mColor.mAlpha) / 255.0f;
    int32_t spans = 0;
    size_t next = 0;
    for (int32_t y = firstRow; y <= lastRow; y++) {
        // Takes up each vertex that the centre line has reached. At the first row that includes
        // all vertices above the clip, which is how edges coming in from above it get into the
        // list.
        for (; next < order.size() && vy(order[next]) + ty <= y + 0.5; next++) {
            const int32_t i = order[next];
            const int32_t previous = i > 0 ? i - 1 : count - 1;
            // A neighbour a row or more back means the shared edge has ended. One still below the
            // centre line means it begins here. One in between means the edge crosses no row's
            // centre, as with a level edge, and it stays out.
            if (vy(previous) + ty <= y - 0.5)
                removeEdge(previous);
            else if (vy(previous) + ty > y + 0.5)
                addEdge(previous, y);
            const int32_t following = i < count - 1 ? i + 1 : 0;
            if (vy(following) + ty <= y - 0.5)
                removeEdge(i);
            else if (vy(following) + ty > y + 0.5)
                addEdge(i, y);
        }
        // Sorted anew for each row, as edges come and go and may cross one another between rows.
        std::sort(active.begin(), active.end(), [](const Edge& a, const Edge& b) { return a.x < b.x; });
        for (size_t k = 0; k + 1 < active.size(); k += 2) {
            // Takes the pixels whose centre lies between the two crossings: 2.3 and 5.7 give
            // ceil(1.8) = 2 and floor(5.2) = 5. A span too thin to hold a centre has left above
            // right and is skipped.
            const int32_t left = std::max(int32_t(std::ceil(active[k].x - 0.5)), clipLeft);
            const int32_t right = std::min(int32_t(std::floor(active[k + 1].x - 0.5)), clipRight);
            if (left > right) continue;
            if (spans++ >= kMaxPolySpans) return;
            // Spans are already in destination pixels: one row of pixels each, left to right inclusive.
            picture->fillRectangle(float(left), float(y), float(right + 1), float(y + 1), red, green, blue, alpha);
        }
        // Moves every crossing on to the next row's centre line.
        for (Edge& e : active) e.x += e.dx;
    }
}

// ---- Images ----

void Graphics::SetupPicture(KGraphic* picture)
{
    // White is set outright when images are not colourised, so that a tint from an earlier draw of
    // the same picture does not carry over.
    if (mColorizeImages)
        picture->setModulationColor(float(mColor.mRed) * kInverse255, float(mColor.mGreen) * kInverse255,
                                    float(mColor.mBlue) * kInverse255, float(mColor.mAlpha) * kInverse255);
    else
        picture->setModulationColor(1.0f, 1.0f, 1.0f, 1.0f);
    picture->setBlendMode(mDrawMode);
    picture->setFiltering(mLinearFilter);
}

// Turns a frame number within the current sequence into an index into GetFrames(), or -1 when
// there is no such frame. With 8 frames in a sequence, frame 3 of sequence 2 is 3 + 8 * 2 = 19. An
// image without sequences uses the number as it is.
int32_t Graphics::AdjustFrame(SexyImage* image, int32_t frame)
{
    const ImageAnimInfo& info = image->AnimInfo();
    if (info.mFramesPerSequence > 0) frame += info.mFramesPerSequence * info.mCurrentSequence;
    if (frame < 0 || size_t(frame) >= image->GetFrames().size()) return -1;
    return frame;
}

// Null means the caller must draw directly: batching is off, the picture does not draw as one
// texture, or no batch could be begun.
KBatch* Graphics::JoinImageRun(KGraphic* picture, float x1, float y1, float x2, float y2)
{
    if (!Batching() || !picture->drawsAsOneTexture()) return nullptr;
    // The filter is part of the match in JoinRun, so smoothed and unsmoothed images do not share a
    // run.
    KBatch* batch = JoinRun(picture, nullptr, x1, y1, x2, y2, mLinearFilter ? 1 : 0);
    // The quads take the picture's colour as they are added; its mode and filter are the run's.
    if (batch) SetupPicture(picture);
    return batch;
}

// The source's corners are laid around the origin, so the matrix turns and scales the image about
// its centre. A source of 10 by 20 reaches from (-5, -10) to (5, 10). Callers that want the top
// left corner at (x, y) put a shift by half the size into the matrix.
void Graphics::DrawMatrixQuad(SexyImage* image, KGraphic* picture, const SexyMatrix3& matrix, float sx, float sy,
                              float sw, float sh, float x, float y)
{
    const float hw = sw * 0.5f, hh = sh * 0.5f;
    // From the top left round to the bottom left, the order in which the source corners are passed
    // below. The third component of 1 lets the matrix's own translation take effect.
    const SexyVector3 corners[4] = {{-hw, -hh, 1.0f}, {hw, -hh, 1.0f}, {hw, hh, 1.0f}, {-hw, hh, 1.0f}};
    float d[8];
    for (int i = 0; i < 4; i++) {
        const SexyVector3 p = matrix * corners[i];
        d[i * 2] = p.x + mTransX + x;
        d[i * 2 + 1] = p.y + mTransY + y;
    }
    (void)image;
    // Rotated, scaled and tinted images join the open batch as text and fills do: one draw call for a run
    // of quads on one picture instead of one per quad.
    const float left = std::min({d[0], d[2], d[4], d[6]}), right = std::max({d[0], d[2], d[4], d[6]});
    // The upright box around the four corners is what JoinRun compares with the clip, so a turned
    // quad may count as crossing the clip although none of its pixels does.
    const float top = std::min({d[1], d[3], d[5], d[7]}), bottom = std::max({d[1], d[3], d[5], d[7]});
    if (KBatch* batch = JoinImageRun(picture, left, top, right, bottom)) {
        batch->addQuad(sx, sy, sx + sw, sy, sx + sw, sy + sh, sx, sy + sh, d[0], d[1], d[2], d[3], d[4], d[5], d[6],
                       d[7]);
        return;
    }
    PrepareTarget();
    SetupPicture(picture);
    picture->drawMappedQuad(sx, sy, sx + sw, sy, sx + sw, sy + sh, sx, sy + sh, d[0], d[1], d[2], d[3], d[4], d[5],
                            d[6], d[7]);
}

// The destination rectangle goes unused: the matrix together with x and y decides where the image
// lands and how large.
void Graphics::DrawImageMatrix(SexyImage* image, const SexyMatrix3& matrix, const TRect<int32_t>& src,
                               const TRect<int32_t>&, float x, float y)
{
    if (!image || ClipEmpty()) return;
    KGraphic* picture = image->GetPicture();
    if (!picture) return;
    int64_t sx = src.x, sy = src.y, sw = src.width, sh = src.height;
    // The source is given relative to the image. When the image is one part of a larger picture,
    // its corner there is added.
    if (image->HasSubRect()) {
        sx += image->GetSubRect().x;
        sy += image->GetSubRect().y;
    }
    // In wrap mode 0 the source stops at the picture's edge: 20 columns from 90 in a picture 100
    // wide become 10. In other modes it may run past the edge. A source that starts beyond the
    // edge ends up below 1 and is not drawn.
    if (image->GetWrapMode() == 0) {
        sw = std::min<int64_t>(sw, int64_t(picture->getPictureWidth()) - sx);
        sh = std::min<int64_t>(sh, int64_t(picture->getPictureHeight()) - sy);
    }
    if (sw < 1 || sh < 1) return;
    DrawMatrixQuad(image, picture, matrix, float(sx), float(sy), float(sw), float(sh), x, y);
}

// The same steps with fractional sources, where any size above zero is drawn, not just whole
// pixels.
void Graphics::DrawImageMatrixF(SexyImage* image, const SexyMatrix3& matrix, const TRect<float>& src,
                                const TRect<float>&, float x, float y)
{
    if (!image || ClipEmpty()) return;
    KGraphic* picture = image->GetPicture();
    if (!picture) return;
    float sx = src.x, sy = src.y, sw = src.width, sh = src.height;
    if (image->HasSubRect()) {
        sx += float(image->GetSubRect().x);
        sy += float(image->GetSubRect().y);
    }
    if (image->GetWrapMode() == 0) {
        sw = std::min(sw, picture->getPictureWidth() - sx);
        sh = std::min(sh, picture->getPictureHeight() - sy);
    }
    // Written as negations so that a size that is NaN is turned away as well.
    if (!(sw > 0.0f) || !(sh > 0.0f)) return;
    DrawMatrixQuad(image, picture, matrix, sx, sy, sw, sh, x, y);
}

void Graphics::DrawImageMatrixF(SexyImage* image, const SexyMatrix3& matrix, const TRect<float>& src, float x, float y)
{
    DrawImageMatrixF(image, matrix, src, TRect<float>(x, y, src.width, src.height), x, y);
}

void Graphics::DrawImageMatrix(SexyImage* image, const SexyMatrix3& matrix, const TRect<int32_t>& src, float x, float y)
{
    DrawImageMatrix(image, matrix, src, TRect<int32_t>(int32_t(x), int32_t(y), src.width, src.height), x, y);
}

void Graphics::DrawImageMatrix(SexyImage* image, const SexyMatrix3& matrix, float x, float y)
{
    if (!image) return;
    DrawImageMatrix(image, matrix, TRect<int32_t>(0, 0, image->GetWidth(), image->GetHeight()), x, y);
}

void Graphics::DrawImage(SexyImage* image, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!image) return;
    DrawImage(image, TRect<int32_t>(x, y, width, height), TRect<int32_t>(0, 0, image->GetWidth(), image->GetHeight()));
}

void Graphics::DrawImage(SexyImage* image, const TRect<int32_t>& dest, const TRect<int32_t>& src)
{
    // A zero-sized source would divide by zero below; it draws nothing anyway.
    if (!image || src.width <= 0 || src.height <= 0) return;
    Transform t;
    if (dest.width != src.width || dest.height != src.height)
        t.Scale(float(dest.width) / float(src.width), float(dest.height) / float(src.height));
    // Scaling happens about the centre, and this shift then brings the top left corner to dest. A
    // source 10 wide drawn 30 wide at x 100 is scaled to reach from -15 to 15, moved to 0 to 30,
    // and lands at 100 to 130.
    t.Translate(float(dest.width) * 0.5f, float(dest.height) * 0.5f);
    t.UpdateMatrix();
    DrawImageMatrix(image, t.GetMatrix(), src, dest, float(dest.x), float(dest.y));
}

// The image may be null here; DrawImageMatrix makes the check. The size is kept, so the shift by
// half of it is the whole transform.
void Graphics::DrawImage(SexyImage* image, int32_t x, int32_t y, const TRect<int32_t>& src)
{
    Transform t;
    t.Translate(float(src.width) * 0.5f, float(src.height) * 0.5f);
    t.UpdateMatrix();
    DrawImageMatrix(image, t.GetMatrix(), src, TRect<int32_t>(x, y, src.width, src.height), float(x), float(y));
}

void Graphics::DrawImage(SexyImage* image, int32_t x, int32_t y)
{
    if (!image) return;
    DrawImage(image, x, y, TRect<int32_t>(0, 0, image->GetWidth(), image->GetHeight()));
}

void Graphics::DrawImageF(SexyImage* image, float x, float y, const TRect<float>& src)
{
    Transform t;
    t.Translate(src.width * 0.5f, src.height * 0.5f);
    t.UpdateMatrix();
    DrawImageMatrixF(image, t.GetMatrix(), src, x, y);
}

void Graphics::DrawImageF(SexyImage* image, float x, float y, const TRect<int32_t>& src)
{
    Transform t;
    t.Translate(float(src.width) * 0.5f, float(src.height) * 0.5f);
    t.UpdateMatrix();
    DrawImageMatrix(image, t.GetMatrix(), src, x, y);
}

void Graphics::DrawImageF(SexyImage* image, float x, float y)
{
    if (!image) return;
    DrawImageF(image, x, y, TRect<int32_t>(0, 0, image->GetWidth(), image->GetHeight()));
}

// Stretches a picture as a grid of three by three. The corners keep a third of the source's size,
// the sides stretch one way and the middle both ways. A source of 30 by 30 drawn into 100 by 50
// gets columns of 10, 80 and 10 and rows of 10, 30 and 10.
void Graphics::DrawImageBox(const TRect<int32_t>& src, const TRect<int32_t>& dest, SexyImage* image)
{
    if (src.width <= 0 || src.height <= 0 || !image || ClipEmpty()) return;
    PrepareTarget();
    const float cw = float(src.width) * 0.33333334f;
    const float ch = float(src.height) * 0.33333334f;
    const float dx[4] = {float(dest.x), float(dest.x) + cw, float(dest.x + dest.width) - cw,
                         float(dest.x + dest.width)};
    const float dy[4] = {float(dest.y), float(dest.y) + ch, float(dest.y + dest.height) - ch,
                         float(dest.y + dest.height)};
    // Texture coordinates are fractions of the image's size, which DrawTriangleOn multiplies back.
    // The fallback of 1 avoids dividing by zero.
    const float iw = image->GetWidth() > 0 ? float(image->GetWidth()) : 1.0f;
    const float ih = image->GetHeight() > 0 ? float(image->GetHeight()) : 1.0f;
    const float su[4] = {float(src.x) / iw, (float(src.x) + cw) / iw, (float(src.x + src.width) - cw) / iw,
                         float(src.x + src.width) / iw};
    const float sv[4] = {float(src.y) / ih, (float(src.y) + ch) / ih, (float(src.y + src.height) - ch) / ih,
                         float(src.y + src.height) / ih};
    // Two triangles for each of the nine cells.
    SexyTriVertex triangles[18][3];
    int32_t n = 0;
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++) {
            // The white corners leave the colour to the context's own tint.
            auto v = [&](int c, int r) { return SexyTriVertex{dx[c], dy[r], su[c], sv[r], 0xFFFFFFFFu}; };
            triangles[n][0] = v(col, row);
            triangles[n][1] = v(col + 1, row);
            triangles[n][2] = v(col, row + 1);
            n++;
            triangles[n][0] = v(col + 1, row);
            triangles[n][1] = v(col + 1, row + 1);
            triangles[n][2] = v(col, row + 1);
            n++;
        }
    DrawTrianglesTex(image, triangles, n);
}

void Graphics::DrawImageBoxFrame(const TRect<int32_t>& dest, SexyImage* image, int32_t frame)
{
    if (!image) return;
    frame = AdjustFrame(image, frame);
    if (frame < 0) return;
    TRect<int32_t> src = image->GetFrames()[size_t(frame)].mSource;
    // Triangles do not pass through DrawImageMatrix, which adds this corner for other images, so
    // it is added here.
    if (image->HasSubRect()) {
        src.x += image->GetSubRect().x;
        src.y += image->GetSubRect().y;
    }
    DrawImageBox(src, dest, image);
}

// Stretches the frame over dest; the frame's own offsets are not applied.
void Graphics::DrawImageFrame(SexyImage* image, const TRect<int32_t>& dest, int32_t frame)
{
    if (!image) return;
    frame = AdjustFrame(image, frame);
    if (frame < 0) return;
    DrawImage(image, dest, image->GetFrames()[size_t(frame)].mSource);
}

// The part is measured from the cel's corner: with cels 32 wide, column 2 and part.x 4 start at 2
// * 32 + 4 = 68. A row or column outside the image draws nothing, unlike in DrawImageCel, where
// numbers too large wrap round.
void Graphics::DrawImageCelPart(SexyImage* image, const TRect<int32_t>& dest, const TRect<int32_t>& part,
                                int32_t column, int32_t row)
{
    if (!image || row < 0 || row >= image->GetRows() || column < 0 || column >= image->GetColumns()) return;
    DrawImage(image, dest,
              TRect<int32_t>(column * image->GetCelWidth() + part.x, row * image->GetCelHeight() + part.y, part.width,
                             part.height));
}

void Graphics::DrawImageFrame(SexyImage* image, int32_t x, int32_t y, int32_t frame)
{
    DrawImageFrameF(image, float(x), float(y), frame);
}

void Graphics::DrawImageFrameF(SexyImage* image, float x, float y, int32_t frame)
{
    if (!image) return;
    frame = AdjustFrame(image, frame);
    if (frame < 0) return;
    const ImageFrame& f = image->GetFrames()[size_t(frame)];
    DrawImageF(image, x - float(f.mOffsetX), y - float(f.mOffsetY), f.mSource);
}

void Graphics::DrawImageCel(SexyImage* image, const TRect<int32_t>& dest, int32_t column, int32_t row)
{
    if (!image || image->GetColumns() <= 0 || image->GetRows() <= 0) return;
    // Numbers past the end wrap round: column 9 of 8 is column 1.
    if (column >= image->GetColumns()) column %= image->GetColumns();
    if (row >= image->GetRows()) row %= image->GetRows();
    // The frame list runs along rows or down columns, depending on the image. With 8 columns and 4
    // rows, column 3 of row 2 is 3 + 8 * 2 = 19 in the first case and 2 + 4 * 3 = 14 in the
    // second.
    const int32_t frame = image->IsRowMajor() ? column + image->GetColumns() * row : row + image->GetRows() * column;
    if (frame < 0 || size_t(frame) >= image->GetFrames().size()) return;
    DrawImage(image, dest, image->GetFrames()[size_t(frame)].mSource);
}

void Graphics::DrawImageCel(SexyImage* image, int32_t x, int32_t y, int32_t column, int32_t row)
{
    if (!image || image->GetColumns() <= 0 || image->GetRows() <= 0) return;
    if (column >= image->GetColumns()) column %= image->GetColumns();
    if (row >= image->GetRows()) row %= image->GetRows();
    const int32_t frame = image->IsRowMajor() ? column + image->GetColumns() * row : row + image->GetRows() * column;
    if (frame < 0 || size_t(frame) >= image->GetFrames().size()) return;
    DrawImageF(image, float(x), float(y), image->GetFrames()[size_t(frame)].mSource);
}

// The halves are whole pixels here and fractions in the version below: a cel 15 wide moves left by
// 7 here and by 7.5 there.
void Graphics::DrawImageFrameCentered(SexyImage* image, int32_t x, int32_t y, int32_t frame)
{
    if (!image) return;
    DrawImageFrame(image, x - (image->GetCelWidth() >> 1), y - (image->GetCelHeight() >> 1), frame);
}

void Graphics::DrawImageFrameCenteredF(SexyImage* image, float x, float y, int32_t frame)
{
    if (!image) return;
    DrawImageFrameF(image, x - float(image->GetCelWidth()) * 0.5f, y - float(image->GetCelHeight()) * 0.5f, frame);
}

void Graphics::DrawImageAnim(SexyImage* image, int32_t x, int32_t y, int32_t time)
{
    if (!image) return;
    const int32_t frame = image->FrameFromTime(time);
    if (frame < 0 || size_t(frame) >= image->GetFrames().size()) return;
    DrawImageF(image, float(x), float(y), image->GetFrames()[size_t(frame)].mSource);
}

// Finds the frame for the time, moves it into the current sequence and splits it into the row and
// column that DrawImageCelTransform takes. In a row-major image with 8 columns, frame 19 is row 2,
// column 3; that method also refuses numbers out of range.
void Graphics::DrawImageAnimTransform(SexyImage* image, Transform& transform, float x, float y, int32_t time)
{
    if (!image) return;
    int32_t frame = image->FrameFromTime(time);
    const ImageAnimInfo& info = image->AnimInfo();
    if (info.mFramesPerSequence > 0) frame += info.mFramesPerSequence * info.mCurrentSequence;
    int32_t row = 0, column = 0;
    if (image->IsRowMajor()) {
        if (image->GetColumns() <= 0) return;
        row = frame / image->GetColumns();
        column = frame % image->GetColumns();
    } else {
        if (image->GetRows() <= 0) return;
        row = frame % image->GetRows();
        column = frame / image->GetRows();
    }
    DrawImageCelTransform(image, transform, row, column, x, y);
}

void Graphics::DrawImageMirror(SexyImage* image, const TRect<int32_t>& dest, const TRect<int32_t>& src, bool mirror)
{
    if (!mirror) {
        DrawImage(image, dest, src);
        return;
    }
    if (!image || src.width <= 0 || src.height <= 0) return;
    Transform t;
    // The quad is centred on the origin, so a negative scale swaps its left and right sides in
    // place.
    t.Scale(-1.0f, 1.0f);
    if (dest.width != src.width || dest.height != src.height)
        t.Scale(float(dest.width) / float(src.width), float(dest.height) / float(src.height));
    t.Translate(float(dest.width / 2), float(dest.height / 2));
    t.UpdateMatrix();
    DrawImageMatrix(image, t.GetMatrix(), src, dest, float(dest.x), float(dest.y));
}

void Graphics::DrawImageMirror(SexyImage* image, int32_t x, int32_t y, const TRect<int32_t>& src, bool mirror)
{
    DrawImageMirror(image, TRect<int32_t>(x, y, src.width, src.height), src, mirror);
}

void Graphics::DrawImageMirror(SexyImage* image, int32_t x, int32_t y, bool mirror)
{
    if (!image) return;
    const TRect<int32_t> src(0, 0, image->GetWidth(), image->GetHeight());
    DrawImageMirror(image, TRect<int32_t>(x, y, src.width, src.height), src, mirror);
}

void Graphics::DrawImageFrameMirror(SexyImage* image, int32_t x, int32_t y, int32_t frame, bool mirror)
{
    if (!image) return;
    frame = AdjustFrame(image, frame);
    if (frame < 0) return;
    const ImageFrame& f = image->GetFrames()[size_t(frame)];
    DrawImageMirror(image, TRect<int32_t>(x + f.mOffsetX, y + f.mOffsetY, f.mSource.width, f.mSource.height), f.mSource,
                    mirror);
}

void Graphics::DrawImageRotated(SexyImage* image, int32_t x, int32_t y, float angle, int32_t originX, int32_t originY,
                                const TRect<int32_t>* src)
{
    DrawImageRotatedF(image, float(x), float(y), angle, float(originX), float(originY), src);
}

void Graphics::DrawImageRotated(SexyImage* image, int32_t x, int32_t y, float angle, const TRect<int32_t>* src)
{
    DrawImageRotatedF(image, float(x), float(y), angle, src);
}

void Graphics::DrawImageRotatedF(SexyImage* image, float x, float y, float angle, const TRect<int32_t>* src)
{
    if (!image) return;
    float originX, originY;
    if (src) {
        originX = float(src->width) / 2.0f;
        originY = float(src->height) / 2.0f;
        if (image->HasSubRect()) {
            originX += float(image->GetSubRect().x);
            originY += float(image->GetSubRect().y);
        }
    } else {
        originX = float(image->GetWidth()) / 2.0f;
        originY = float(image->GetHeight()) / 2.0f;
    }
    DrawImageRotatedF(image, x, y, angle, originX, originY, src);
}

// The angle is in degrees, and a null src stands for the whole image.
void Graphics::DrawImageRotatedF(SexyImage* image, float x, float y, float angle, float originX, float originY,
                                 const TRect<int32_t>* src)
{
    if (!image) return;
    const TRect<int32_t> source = src ? *src : TRect<int32_t>(0, 0, image->GetWidth(), image->GetHeight());
    Transform t;
    t.Translate(originX, originY);
    t.RotateRad(angle * kDegreesToRadians);
    t.Translate(-originX, -originY);
    t.Translate(float(source.width / 2), float(source.height / 2));
    t.UpdateMatrix();
    DrawImageMatrix(image, t.GetMatrix(), source, x, y);
}

// No shift by half the size is added here, so (x, y) is where the source's centre goes before the
// transform's own moves.
void Graphics::DrawImageTransform(SexyImage* image, Transform& transform, const TRect<int32_t>& src, float x, float y)
{
    // The caller may have added steps to the transform, so its matrix is brought up to date before
    // it is read.
    transform.UpdateMatrix();
    DrawImageMatrix(image, transform.GetMatrix(), src, TRect<int32_t>(int32_t(x), int32_t(y), src.width, src.height), x,
                    y);
}

void Graphics::DrawImageTransform(SexyImage* image, Transform& transform, float x, float y)
{
    if (!image) return;
    DrawImageTransform(image, transform, TRect<int32_t>(0, 0, image->GetWidth(), image->GetHeight()), x, y);
}

void Graphics::DrawImageCelTransform(SexyImage* image, Transform& transform, int32_t row, int32_t column, float x,
                                     float y)
{
    if (!image || row < 0 || row >= image->GetRows() || column < 0 || column >= image->GetColumns()) return;
    const int32_t cw = image->GetCelWidth(), ch = image->GetCelHeight();
    // A cel of odd size centred on a whole coordinate would have its edges between pixels. A width
    // of 15 at x 100 reaches from 92.5 to 107.5; the added half makes it 93 to 108.
    if (cw % 2 != 0) x += 0.5f;
    if (ch % 2 != 0) y += 0.5f;
    transform.UpdateMatrix();
    DrawImageMatrix(image, transform.GetMatrix(), TRect<int32_t>(column * cw, row * ch, cw, ch),
                    TRect<int32_t>(int32_t(x), int32_t(y), cw, ch), x, y);
}

void Graphics::DrawImageFrameTransform(SexyImage* image, Transform& transform, int32_t frame, float x, float y)
{
    if (!image) return;
    frame = AdjustFrame(image, frame);
    if (frame < 0) return;
    // The same half pixel as in DrawImageCelTransform, judged by the cel's size and not the
    // frame's.
    if (image->GetCelWidth() % 2 != 0) x += 0.5f;
    if (image->GetCelHeight() % 2 != 0) y += 0.5f;
    transform.UpdateMatrix();
    DrawImageMatrix(image, transform.GetMatrix(), image->GetFrames()[size_t(frame)].mSource, x, y);
}

void Graphics::DrawImageFramePart(SexyImage* image, const TRect<int32_t>& dest, const TRect<int32_t>& part,
                                  int32_t frame)
{
    if (!image) return;
    frame = AdjustFrame(image, frame);
    if (frame < 0) return;
    const ImageFrame& f = image->GetFrames()[size_t(frame)];
    TRect<int32_t> p = part;
    p.x += f.mOffsetX;
    p.y += f.mOffsetY;
    // Cut at the frame's edge so that no neighbouring frame shows: in a frame 32 wide, a part of
    // 20 from 20 keeps 12. A part that starts beyond the edge gets no size, and DrawImage then
    // draws nothing.
    p.width = std::min(p.width, f.mSource.width - p.x);
    p.height = std::min(p.height, f.mSource.height - p.y);
    DrawImage(image, dest, TRect<int32_t>(f.mSource.x + p.x, f.mSource.y + p.y, p.width, p.height));
}

// ---- Triangles ----

void Graphics::DrawTriangleOn(KBatch* batch, KGraphic* picture, SexyImage* image, const SexyTriVertex& a,
                              const SexyTriVertex& b, const SexyTriVertex& c, float red, float green, float blue)
{
    // The corners' u and v are fractions of the image's size, and the picture calls want pixels.
    const float w = float(image->GetWidth()), h = float(image->GetHeight());
    // Without a batch the triangle goes out as a quad whose last two corners are the same point.
    // The colour arguments have no use there; the picture's own modulation colours it.
    if (!batch) {
        picture->drawMappedQuad(a.u * w, a.v * h, b.u * w, b.v * h, c.u * w, c.v * h, c.u * w, c.v * h, a.x + mTransX,
                                a.y + mTransY, b.x + mTransX, b.y + mTransY, c.x + mTransX, c.y + mTransY,
                                c.x + mTransX, c.y + mTransY);
        return;
    }
    batch->addColouredTriangle(a.u * w, a.v * h, b.u * w, b.v * h, c.u * w, c.v * h, a.x + mTransX, a.y + mTransY, 0.0f,
                               1.0f, red, green, blue, b.x + mTransX, b.y + mTransY, 0.0f, 1.0f, red, green, blue,
                               c.x + mTransX, c.y + mTransY, 0.0f, 1.0f, red, green, blue);
}

// Draws one triangle with a colour of its own at each corner, unlike DrawTrianglesTex, which takes
// a single colour for a triangle.
void Graphics::DrawTriangleTex(SexyImage* image, const SexyTriVertex& a, const SexyTriVertex& b, const SexyTriVertex& c)
{
    if (!image || ClipEmpty()) return;
    KGraphic* picture = image->GetPicture();
    if (!picture) return;
    const float w = float(image->GetWidth()), h = float(image->GetHeight());
    const Color ca = Color::FromPacked(a.color), cb = Color::FromPacked(b.color), cc = Color::FromPacked(c.color);
    // Shared by the run and the direct batch, so both ways give the same triangle.
    auto add = [&](KBatch* batch) {
        batch->addColouredTriangle(
            a.u * w, a.v * h, b.u * w, b.v * h, c.u * w, c.v * h, a.x + mTransX, a.y + mTransY, 0.0f, 1.0f,
            float(ca.mRed) / 255.0f, float(ca.mGreen) / 255.0f, float(ca.mBlue) / 255.0f, b.x + mTransX, b.y + mTransY,
            0.0f, 1.0f, float(cb.mRed) / 255.0f, float(cb.mGreen) / 255.0f, float(cb.mBlue) / 255.0f, c.x + mTransX,
            c.y + mTransY, 0.0f, 1.0f, float(cc.mRed) / 255.0f, float(cc.mGreen) / 255.0f, float(cc.mBlue) / 255.0f);
    };
    // A sheared image's triangles join the open batch like its quads.
    if (!picture->hasSeveralTiles()) {
        // The bounds include the translation, because JoinRun compares them with a clip in
        // destination pixels.
        const float left = std::min({a.x, b.x, c.x}) + mTransX, right = std::max({a.x, b.x, c.x}) + mTransX;
        const float top = std::min({a.y, b.y, c.y}) + mTransY, bottom = std::max({a.y, b.y, c.y}) + mTransY;
        if (KBatch* batch = JoinImageRun(picture, left, top, right, bottom)) {
            add(batch);
            return;
        }
    }
    PrepareTarget();
    SetupPicture(picture);
    if (picture->hasSeveralTiles()) {
        // A tiled picture draws in the picture's colour alone, whichever way the triangle goes.
        KBatch* batch = picture->drawsAsOneTexture() ? GetBatch() : nullptr;
        if (batch) batch->beginBatch(picture);
        DrawTriangleOn(batch, picture, image, a, b, c, 1.0f, 1.0f, 1.0f);
        if (batch) batch->endBatch();
        return;
    }
    KBatch* batch = GetBatch();
    if (!batch) return;
    batch->beginBatch(picture);
    add(batch);
    batch->endBatch();
}

// Draws many triangles of one picture in a single batch where it can. Each takes its colour and
// alpha from its first corner alone, multiplied by the context's tint when images are colourised.
void Graphics::DrawTrianglesTex(SexyImage* image, const SexyTriVertex (*vertices)[3], int32_t count)
{
    if (!image || ClipEmpty() || !vertices) return;
    KGraphic* picture = image->GetPicture();
    if (!picture) return;
    // Particles join the open batch with the images around them, when their picture lies in one texture.
    KBatch* run = nullptr;
    if (Batching() && picture->drawsAsOneTexture() && count > 0) {
        float left = vertices[0][0].x, right = left, top = vertices[0][0].y, bottom = top;
        // The bounds cover all the triangles, as the run's scissor is chosen once, before the
        // first is added.
        for (int32_t i = 0; i < count; i++)
            for (int corner = 0; corner < 3; corner++) {
                left = std::min(left, vertices[i][corner].x);
                right = std::max(right, vertices[i][corner].x);
                top = std::min(top, vertices[i][corner].y);
                bottom = std::max(bottom, vertices[i][corner].y);
            }
        run = JoinImageRun(picture, left + mTransX, top + mTransY, right + mTransX, bottom + mTransY);
    }
    // The modulation colour is left out here because the loop below sets it for each triangle.
    if (!run) {
        PrepareTarget();
        picture->setBlendMode(mDrawMode);
        picture->setFiltering(mLinearFilter);
    }
    // The open run if it was joined, otherwise this context's own batch. A picture that does not
    // draw as one texture gets neither, and DrawTriangleOn then draws its triangles one at a time.
    KBatch* batch = run ? run : picture->drawsAsOneTexture() ? GetBatch() : nullptr;
    if (batch && !run) batch->beginBatch(picture);
    float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (mColorizeImages) {
        tint[0] = float(mColor.mRed) * kInverse255;
        tint[1] = float(mColor.mGreen) * kInverse255;
        tint[2] = float(mColor.mBlue) * kInverse255;
        tint[3] = float(mColor.mAlpha) * kInverse255;
    }
    for (int32_t i = 0; i < count; i++) {
        const uint32_t packed = vertices[i][0].color;
        // A first corner with zero alpha skips the triangle.
        if ((packed >> 24) == 0) continue;
        const Color c = Color::FromPacked(packed);
        const float red = float(c.mRed) / 255.0f, green = float(c.mGreen) / 255.0f, blue = float(c.mBlue) / 255.0f;
        // An alpha of 128 under a tint alpha of 128 comes to about 0.5 * 0.5 = 0.25.
        picture->setModulationColor(tint[0] * red, tint[1] * green, tint[2] * blue, tint[3] * float(c.mAlpha) / 255.0f);
        // The batch multiplies by the picture's colour itself: the vertices carry white.
        DrawTriangleOn(batch, picture, image, vertices[i][0], vertices[i][1], vertices[i][2], 1.0f, 1.0f, 1.0f);
    }
    // A joined run stays open for the draws that follow; only a batch begun here is ended here.
    if (batch && !run) batch->endBatch();
}

// ---- Masks ----

void Graphics::DrawImageMaskedF(SexyImage* image, SexyImage* mask, float x, float y, float width, float height)
{
    if (!image || !mask || ClipEmpty()) return;
    KGraphic* picture = image->GetPicture();
    KGraphic* maskPicture = mask->GetPicture();
    if (!picture || !maskPicture) return;
    // Masked images are not gathered: the draw takes two pictures at once, and a run holds one.
    PrepareTarget();
    // The colour (and so SetAlpha) applies as for any picture when images are colourised.
    SetupPicture(picture);
    maskPicture->setFiltering(mLinearFilter);
    const int32_t w = image->GetWidth(), h = image->GetHeight();
    if (w <= 0 || h <= 0) return;
    // The whole image and the whole mask are both stretched over the same width by height area, so
    // their sizes need not match.
    picture->drawRegionWithMask(0.0f, 0.0f, float(w), float(h), maskPicture, 0.0f, 0.0f, float(mask->GetWidth()),
                                float(mask->GetHeight()), mTransX + x, mTransY + y, mTransX + x + width,
                                mTransY + y + height, false, false);
}

void Graphics::DrawImageMasked(SexyImage* image, SexyImage* mask, int32_t x, int32_t y)
{
    if (!image) return;
    DrawImageMaskedF(image, mask, float(x), float(y), float(image->GetWidth()), float(image->GetHeight()));
}

}  // namespace Sexy

// ---- Text ----

namespace Sexy {

namespace {

// Anything that is not a hexadecimal digit counts as 0, so a malformed colour code still gives a
// colour.
int32_t HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return 0;
}

// The justification numbers here differ from the face's: 0 becomes 2, 1 stays 1 and the rest, -1
// included, become 0. In WriteString 0 centres and 1 aligns to the right.
int32_t EngineAlignment(int32_t justification)
{
    switch (justification) {
    case 0: return 2;
    case 1: return 1;
    default: return 0;
    }
}

// The width of a run whose carets are literal characters (the font's measure takes a caret as the
// start of a colour code, which would leave the rest of the run unmeasured).
int32_t SegmentWidth(SexyFont* font, const std::u16string& segment)
{
    // The pieces between carets are measured by the font and each caret as a single character:
    // "a^b" adds up the widths of "a", "^" and "b".
    int32_t width = 0;
    size_t start = 0;
    for (size_t caret = segment.find(u'^'); caret != std::u16string::npos; caret = segment.find(u'^', start)) {
        if (caret > start) width += font->StringWidth(segment.substr(start, caret - start));
        width += font->CharWidth(u'^');
        start = caret + 1;
    }
    if (start < segment.size()) width += font->StringWidth(segment.substr(start));
    return width;
}

}  // namespace

// Callers have already checked mFont. The face belongs to the font and may have been used by
// another context, so colour and draw mode are set before each use.
KTextFace* Graphics::PrepareFace()
{
    KTextFace* face = mFont->GetTextFace();
    if (!face) return nullptr;
    mFont->PreparePages();
    face->setColor(float(mColor.mRed) / 255.0f, float(mColor.mGreen) / 255.0f, float(mColor.mBlue) / 255.0f,
                   float(mColor.mAlpha) / 255.0f);
    face->setBlendMode(mDrawMode);
    return face;
}

// Returns 0 on every path; callers that need the width measure it themselves. The watcher is told
// even when the clip is empty and nothing is drawn.
int32_t Graphics::DrawString(const std::u16string& text, int32_t x, int32_t y)
{
    if (!mFont || text.empty() || !mFont->GetTextFace()) return 0;
    if (ClipEmpty()) {
        WatchHidden(text, x, y);
        return 0;
    }
    const bool batching = Batching();
    if (!batching)
        PrepareTarget();
    else if (sPendingRun && sPendingRun->blend != mDrawMode)
        FlushBatching();  // the face sets its pages' draw mode, which gathered glyphs are drawn in
    KTextFace* face = PrepareFace();
    if (!face) return 0;
    const float width = face->getStringWidth(text.c_str(), 0.0f, 1.0f, K_ENCODING_UTF16);
    if (mFont->GetHeight() > 0 && width > 0.0f) {
        // A watcher that answers false keeps the text from being drawn.
        if (!WatchText(text, x, y, int32_t(std::ceil(width)), mFont->GetHeight())) return 0;
        // With the sink set, the glyph quads go into this context's run. It is taken away right
        // after the call, since the face serves other contexts and may outlive the run.
        if (batching) face->setQuadSink(mRun.get());
        face->drawString(text.c_str(), float(x) + mTransX, float(y) + mTransY, 0.0f, K_ENCODING_UTF16);
        if (batching) face->setQuadSink(nullptr);
    }
    return 0;
}

// Draws text with inline pictures, named between bars with an optional frame number: "ab|x,2|cd"
// draws "ab", then frame 2 of the picture "x", then "cd". The offset carries the pen from one
// piece to the next.
void Graphics::DrawStringWithImages(const std::u16string& text, int32_t x, int32_t y)
{
    if (!mFont) return;
    KTextFace* face = mFont->GetTextFace();
    int32_t offset = 0;
    std::u16string segment;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != u'|') {
            segment.push_back(text[i]);
            continue;
        }
        // The text before the bar is drawn first, so the picture starts where it ends.
        if (!segment.empty()) {
            DrawString(segment, x + offset, y);
            if (face) offset += int32_t(face->getStringWidth(segment.c_str(), 0.0f, 1.0f, K_ENCODING_UTF16));
            segment.clear();
        }
        size_t end = text.find(u'|', i + 1);
        // Without a closing bar the rest of the text is taken as the name.
        if (end == std::u16string::npos) end = text.size();
        std::u16string id = text.substr(i + 1, end - i - 1);
        int32_t frame = 0;
        const size_t comma = id.find(u',');
        if (comma != std::u16string::npos) {
            // Reads digits up to the first other character; a comma with no digits after it leaves
            // frame 0.
            for (size_t k = comma + 1; k < id.size() && id[k] >= u'0' && id[k] <= u'9'; k++)
                frame = frame * 10 + (id[k] - u'0');
            id.resize(comma);
        }
        SharedItemRef<SexyImage> image = SexyFont::GetInlineImage(id);
        // A name that has no picture draws nothing and takes up no width.
        if (SexyImage* picture = image.Get()) {
            // Centres the picture on the font's height: a cel 20 high in a font 30 high goes 5
            // pixels down from y.
            DrawImageFrame(picture, x + offset, y + (mFont->GetHeight() - picture->GetCelHeight()) / 2, frame);
            offset += picture->GetCelWidth();
        }
        // Leaves i on the closing bar, which the loop's own step then passes.
        i = end;
    }
    if (!segment.empty()) DrawString(segment, x + offset, y);
}

// Writes the whole text with colour codes on, whatever the context's setting, and puts the setting
// back. The -1 for justification keeps the text at x, so the width is not needed.
int32_t Graphics::DrawStringColorCodes(const std::u16string& text, int32_t x, int32_t y, int32_t color)
{
    if (!mFont) return 0;
    if (!Batching()) PrepareTarget();
    const bool saved = mColorCodes;
    mColorCodes = true;
    const int32_t width = WriteString(text, x, y, -1, -1, true, 0, -1, color);
    mColorCodes = saved;
    return width;
}

void Graphics::DrawStringClipped(const std::u16string& text, int32_t x, int32_t y)
{
    if (!mFont || text.empty() || !mFont->GetTextFace()) return;
    if (ClipEmpty()) {
        WatchHidden(text, x, y);
        return;
    }
    // Prepared even while batching: no sink is set for this draw, so its glyphs go straight out
    // and gathered quads must be drawn before them.
    PrepareTarget();
    KTextFace* face = PrepareFace();
    if (!face || mFont->GetHeight() <= 0) return;
    if (!WatchText(text, x, y, mFont->StringWidth(text), mFont->GetHeight())) return;
    const int32_t left = x + int32_t(mTransX), top = y + int32_t(mTransY);
    face->drawStringClipped(text.c_str(), left, top, left + mFont->StringWidth(text), top + mFont->GetAscent(), 0, 0,
                            0.0f, -1, nullptr, nullptr, K_ENCODING_UTF16);
}

// Here y is the first line's baseline. WriteWordWrapped starts its first line at ascent minus
// ascent padding below the rectangle's top, so the same amount is taken off beforehand.
void Graphics::DrawStringWordWrapped(const std::u16string& text, int32_t x, int32_t y, int32_t width,
                                     int32_t lineSpacing, int32_t justification)
{
    if (!mFont) return;
    WriteWordWrapped(TRect<int32_t>(x, y + mFont->GetAscentPadding() - mFont->GetAscent(), width, 0), text, lineSpacing,
                     justification, true);
}

// Writes or measures a part of the text that may hold colour codes, and returns its width. A code
// takes eight characters, a caret at each end with six between: hexadecimal digits, or "oldclr" to
// return to the given colour. Two carets together stand for one. A negative first starts at the
// beginning, and a negative or too large count runs to the end. The last code's colour stays in
// mColor, so callers restore it if they need to.
int32_t Graphics::WriteString(const std::u16string& text, int32_t x, int32_t y, int32_t width, int32_t justification,
                              bool draw, int32_t first, int32_t count, int32_t color)
{
    if (!mFont) return 0;
    if (!Batching()) PrepareTarget();
    // With no colour given, "oldclr" returns to the colour in force on entry.
    if (color == -1) color = int32_t(mColor.ToPacked());
    // Centring and right alignment need the width first, so the same part is measured with drawing
    // off. In a width of 200, text 80 wide moves by 60 when centred and by 120 when right-aligned.
    // The measuring call passes -1, so it does not measure again.
    if (draw && justification == 0) {
        const int32_t measured = WriteString(text, x, y, width, -1, false, first, count, color);
        x += (width - measured) / 2;
    } else if (draw && justification == 1) {
        x += width - WriteString(text, x, y, width, -1, false, first, count, color);
    }
    const size_t length = text.size();
    size_t begin = first < 0 ? 0 : size_t(first);
    size_t end = (count < 0 || begin + size_t(count) > length) ? length : begin + size_t(count);
    int32_t offset = 0;
    std::u16string segment;
    for (size_t i = begin; i < end; i++) {
        if (text[i] != u'^') {
            segment.push_back(text[i]);
            continue;
        }
        if (i + 1 < length && text[i + 1] == u'^') {
            segment.push_back(u'^');
            i++;
            continue;
        }
        // Too few characters are left to hold a code. Writing stops, and what was gathered so far
        // is still drawn and measured below.
        if (length - i < 8) break;
        // With codes off, the caret is an ordinary character and the loop goes on with the next
        // one.
        if (!mColorCodes) {
            segment.push_back(u'^');
            continue;
        }
        if (draw) {
            // Drawn before the colour changes, so the text ahead of the code keeps the old colour.
            DrawStringWithImages(segment, x + offset, y);
            if (text.compare(i + 1, 6, u"oldclr") == 0) {
                mColor = Color::FromPacked(uint32_t(color));
            } else if (text[i + 1] == u'o') {
                // Any other code beginning with "o" is black, whatever digits follow.
                mColor = Color::FromPackedRGB(0u, mColor.mAlpha);
            } else {
                int32_t rgb = 0;
                // "ff8000" becomes 0xFF8000. A code carries no alpha, so the current alpha is
                // kept.
                for (size_t k = 1; k <= 6; k++) rgb = rgb * 16 + HexDigit(text[i + k]);
                mColor = Color::FromPackedRGB(uint32_t(rgb), mColor.mAlpha);
            }
        }
        // Done when measuring too, so that a measuring pass advances exactly as a drawing one
        // does.
        offset += SegmentWidth(mFont, segment);
        segment.clear();
        // Moves to the last of the code's eight characters; the loop's step passes it.
        i += 7;
    }
    if (draw && !segment.empty()) DrawStringWithImages(segment, x + offset, y);
    return offset + SegmentWidth(mFont, segment);
}

// Leaves line breaking to the face's own multiline layout, where WriteWordWrapped uses WordWrap
// and colour codes. Returns the laid out height plus one ascent, whether or not it draws.
int32_t Graphics::DrawTextWrapped(const std::u16string& text, int32_t x, int32_t y, int32_t width, int32_t lineSpacing,
                                  int32_t justification, bool draw)
{
    if (!mFont || !mFont->GetTextFace()) return 0;
    // Under an empty clip only the watcher hears of a text drawn (what nobody sees is its business).
    const bool hidden = ClipEmpty();
    if (hidden && !draw) return 0;
    if (!hidden) PrepareTarget();
    // Measuring needs no colour or draw mode, so the face is taken as it is.
    KTextFace* face = draw && !hidden ? PrepareFace() : mFont->GetTextFace();
    if (!face) return 0;
    // The spacing belongs to the face, which other text shares, so each way out after this point
    // puts it back.
    const float savedSpacing = face->getLineSpacing();
    // A spacing of -1 stands for the font's ascent.
    face->setLineSpacing(float(lineSpacing == -1 ? mFont->GetAscent() : lineSpacing));
    const int32_t alignment = EngineAlignment(justification);
    const int32_t height = face->getMultilineHeight(text.c_str(), x, x + width, y, alignment);
    if (hidden) {
        if (gTextWatcher) WatchText(text, x, y, width, height);
        face->setLineSpacing(savedSpacing);
        return 0;
    }
    if (draw && WatchText(text, x, y, width, height)) {
        const int32_t tx = int32_t(mTransX), ty = int32_t(mTransY);
        face->drawMultiline(text.c_str(), x + tx, x + width + tx, y + ty, alignment);
    }
    face->setLineSpacing(savedSpacing);
    return height + mFont->GetAscent();
}

// Writes or measures text broken into lines by WordWrap and returns the height they take. Each
// line goes through WriteString, so colour codes and justification work as they do there.
int32_t Graphics::WriteWordWrapped(const TRect<int32_t>& rect, const std::u16string& text, int32_t lineSpacing,
                                   int32_t justification, bool draw)
{
    if (!mFont) return 0;
    // Codes in the text change mColor and carry over from line to line; the colour on entry is put
    // back at the end.
    const Color savedColor = mColor;
    uint32_t startColor = mColor.ToPacked();
    // An opaque start colour keeps only its RGB bits, so opaque white is not mistaken for -1.
    if ((startColor >> 24) == 0xFF) startColor &= 0xFFFFFFu;
    if (lineSpacing == -1) lineSpacing = mFont->GetLineSpacing();

    const size_t length = text.size();
    // The first baseline, measured from the rectangle's top.
    int32_t position = mFont->GetAscent() - mFont->GetAscentPadding();
    auto writeLine = [&](size_t from, size_t count) {
        return WriteString(text, rect.x, rect.y + position, rect.width, justification, draw, int32_t(from),
                           int32_t(count), int32_t(startColor));
    };
    for (const WordWrap::Line& line : WordWrap::Lines(mFont, text, rect.width)) {
        if (line.end == WordWrap::Break::End) {
            // The rest of the text; a text ending in a line break ends with an empty line.
            if (line.count > 0) writeLine(line.start, line.count);
            position += lineSpacing;
            break;
        }
        if (line.end == WordWrap::Break::InsideWord) {
            if (writeLine(line.start, line.count) < 0) {
                // A width that cannot be measured ends the layout: the rest goes on one last line.
                writeLine(line.start, length - line.start);
                position += lineSpacing;
                break;
            }
        } else {
            // A line outside the clip is not written, only counted.
            const int64_t top = int64_t(Shift(rect.y, mTransY)) + position;
            // The position is a baseline and glyphs rise above it, so a line just below the clip
            // may still reach into it. One line's spacing is allowed for at the bottom.
            if (top >= mClipRect.y && top < int64_t(mClipRect.y) + mClipRect.height + lineSpacing)
                writeLine(line.start, line.count);
        }
        position += lineSpacing;
    }
    mColor = savedColor;
    // The loop leaves position one spacing past the last baseline. With ascent 20, padding 4,
    // spacing 24, descent 5 and two lines, position goes from 16 to 64, and 5 + 64 - 24 = 45 is
    // the second baseline at 40 plus the descent.
    return mFont->GetDescent() + position - lineSpacing;
}

void Graphics::SetTextBox(const TRect<int32_t>& box, const WidgetContainer* widget)
{
    // The box set before is the enclosing widget's (a widget's box is set while its parent's state stands):
    // what of that one could be seen bounds what of this one can.
    const TRect<int32_t> around = mTextBoxWidget || mTextBoxPart ? mTextShown : DestinationBounds();
    // The box keeps its full size even where it reaches outside its surroundings; only mTextShown
    // is cut.
    mTextBox = TRect<int32_t>(Shift(box.x, mTransX), Shift(box.y, mTransY), box.width, box.height);
    mTextShown = Intersect(mTextBox, around);
    mTextBoxWidget = widget;
    // A new widget's box starts without a part.
    mTextBoxPart = nullptr;
}

// Marks a named area inside the current box, so here the box itself is cut as well. In a box of
// (0, 0, 100, 50), a part at (80, 10, 40, 20) becomes (80, 10, 20, 20). Parts set one after
// another without a new SetTextBox keep narrowing.
void Graphics::SetTextBoxPart(const TRect<int32_t>& box, const char* part)
{
    const TRect<int32_t> placed(Shift(box.x, mTransX), Shift(box.y, mTransY), box.width, box.height);
    const bool inside = mTextBoxWidget || mTextBoxPart;
    mTextBox = inside ? Intersect(placed, mTextBox) : placed;
    mTextShown = Intersect(placed, inside ? mTextShown : DestinationBounds());
    mTextBoxPart = part;
}

// Returns the former watcher so that the caller can put it back. Null turns watching off.
ITextWatcher* Graphics::SetTextWatcher(ITextWatcher* watcher)
{
    ITextWatcher* previous = gTextWatcher;
    gTextWatcher = watcher;
    return previous;
}

// Tells the watcher of a text with its place, clip, colour, font and boxes, and returns its
// answer; callers draw only on true. With no watcher the answer is true.
bool Graphics::WatchText(const std::u16string& text, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!gTextWatcher) return true;
    DrawnText line;
    // The text is lent by address for the length of the call; a watcher that wants it longer has
    // to copy it.
    line.text = &text;
    // Rounded down, not toward zero, so a text at -0.5 is reported at -1.
    line.rect =
        TRect<int32_t>(int32_t(std::floor(float(x) + mTransX)), int32_t(std::floor(float(y) + mTransY)), width, height);
    line.clip = mClipRect;
    line.color = mColor;
    line.font = mFont;
    line.box = mTextBox;
    line.shown = mTextShown;
    line.widget = mTextBoxWidget;
    line.part = mTextBoxPart;
    return gTextWatcher->TextDrawn(line);
}

// Reports a text that an empty clip hides. The answer is dropped, as there is nothing to hold
// back.
void Graphics::WatchHidden(const std::u16string& text, int32_t x, int32_t y)
{
    if (gTextWatcher && mFont->GetHeight() > 0) WatchText(text, x, y, mFont->StringWidth(text), mFont->GetHeight());
}

int32_t Graphics::GetTextWrappedHeight(const std::u16string& text, int32_t width, int32_t lineSpacing,
                                       int32_t justification)
{
    if (!mFont) return 0;
    // Measures without drawing. The clip must not be empty, since DrawTextWrapped answers 0 under
    // an empty one.
    return DrawTextWrapped(text, 0, 0, width, lineSpacing, justification, false);
}

int32_t Graphics::GetTextWrappedHeight(const std::u16string& text, const TRect<int32_t>& rect, int32_t lineSpacing,
                                       int32_t justification)
{
    if (!mFont) return 0;
    return DrawTextWrapped(text, rect.x, rect.y, rect.width, lineSpacing, justification, false);
}

}  // namespace Sexy
