#pragma once
// The immediate-mode drawing context. It draws to the screen or into an image used as a render target,
// carries a drawing state (GraphicsState) with a stack of saved states, and owns a vertex batch for
// triangles (made at its first triangle draw, so that contexts made off the main thread touch no
// device). Every operation first makes its destination, world matrix and clip current (PrepareTarget),
// then draws through the engine picture, window and batch. Contexts are used on the main thread.
//
// Images are drawn as one engine quad each: every image operation builds a transform and ends in
// DrawImageMatrix, which maps the corners of the source rectangle and hands the quadrilateral to the
// picture. Source rectangles are relative to the image's sub-rectangle when it has one.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "core/TPoint.h"
#include "core/TRect.h"
#include "framework/widgets/GraphicsState.h"
#include "framework/widgets/SexyMatrix3.h"
#include "framework/widgets/SexyTriVertex.h"

class KBatch;
class KGraphic;
class KTextFace;

namespace Sexy {

class ITextWatcher;
class Transform;
class WidgetContainer;
class WorldMatrixSource;

class Graphics : public GraphicsState {
public:
    explicit Graphics(SexyImage* image = nullptr);
    // Makes the image a render target of its size (with or without alpha), optionally cleared at its
    // first use; the clip is the image.
    Graphics(SexyImage* image, bool hasAlpha, bool clear);
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    virtual void PushState();
    virtual void PopState();
    virtual void SetFont(SexyFont* font) { mFont = font; }
    virtual SexyFont* GetFont() { return mFont; }
    virtual void SetColor(const Color& color) { mColor = color; }
    virtual const Color& GetColor() { return mColor; }
    virtual void SetAlpha(int32_t alpha) { mColor.mAlpha = alpha; }
    virtual int32_t GetAlpha() { return mColor.mAlpha; }
    virtual void SetDrawMode(int32_t mode) { mDrawMode = mode; }
    virtual int32_t GetDrawMode() { return mDrawMode; }
    virtual void SetColorizeImages(bool on) { mColorizeImages = on; }
    virtual bool GetColorizeImages() { return mColorizeImages; }
    virtual void SetColorCodes(bool on) { mColorCodes = on; }
    virtual bool GetColorCodes() { return mColorCodes; }
    virtual void SetLinearFilter(bool on) { mLinearFilter = on; }
    virtual bool GetLinearFilter() { return mLinearFilter; }
    virtual void SetWorldMatrix(WorldMatrixSource* source);
    virtual void ClearWorldMatrices();
    virtual void PushWorldMatrix(WorldMatrixSource* source);
    virtual void PopWorldMatrix();
    virtual void Translate(int32_t dx, int32_t dy);
    virtual void TranslateF(float dx, float dy);
    virtual void ClearClipRect();
    virtual void SetClipRect(const TRect<int32_t>& rect);
    virtual void SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void ClipRect(const TRect<int32_t>& rect);
    virtual void ClipRect(int32_t x, int32_t y, int32_t width, int32_t height);

    // Shapes in the current colour.
    virtual void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    virtual void DrawRect(const TRect<int32_t>& rect);
    virtual void DrawRect(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void FillRect(const TRect<int32_t>& rect);
    virtual void FillRect(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void ClearRect(const TRect<int32_t>& rect);
    virtual void ClearRect(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void PolyFill(const TPoint<int32_t>* vertices, int32_t count);

    // Text in the context's font. Inline codes: "^RRGGBB^" sets the colour (when colour codes are on),
    // "^oldclr^" restores the operation's start colour, "^^" is one caret, "|ID|" or "|ID,frame|" draws
    // an image resource. Justification: 0 centred, 1 right, anything else left.
    virtual int32_t DrawString(const std::u16string& text, int32_t x, int32_t y);
    virtual void DrawStringWithImages(const std::u16string& text, int32_t x, int32_t y);
    virtual int32_t DrawStringColorCodes(const std::u16string& text, int32_t x, int32_t y, int32_t color);
    virtual void DrawStringClipped(const std::u16string& text, int32_t x, int32_t y);
    virtual void DrawStringWordWrapped(const std::u16string& text, int32_t x, int32_t y, int32_t width,
                                       int32_t lineSpacing, int32_t justification);
    virtual int32_t WriteString(const std::u16string& text, int32_t x, int32_t y, int32_t width, int32_t justification,
                                bool draw, int32_t first, int32_t count, int32_t color);
    virtual int32_t DrawTextWrapped(const std::u16string& text, int32_t x, int32_t y, int32_t width,
                                    int32_t lineSpacing, int32_t justification, bool draw);
    virtual int32_t WriteWordWrapped(const TRect<int32_t>& rect, const std::u16string& text, int32_t lineSpacing,
                                     int32_t justification, bool draw);
    virtual int32_t GetTextWrappedHeight(const std::u16string& text, int32_t width, int32_t lineSpacing,
                                         int32_t justification);
    virtual int32_t GetTextWrappedHeight(const std::u16string& text, const TRect<int32_t>& rect, int32_t lineSpacing,
                                         int32_t justification);

    // The box (in this context's coordinates) the texts drawn from now on keep inside, and whose it is: a
    // widget's own rectangle (part null), or a part of the widget that draws now, named by part ("row",
    // "text box"), which must lie inside the widget's box as well. The state's push and pop scope it.
    void SetTextBox(const TRect<int32_t>& box, const WidgetContainer* widget);
    void SetTextBoxPart(const TRect<int32_t>& box, const char* part);
    // The watcher every context tells about each text line before drawing it (null: none); gives back the
    // one it replaces.
    static ITextWatcher* SetTextWatcher(ITextWatcher* watcher);

    // Images.
    virtual void DrawImage(SexyImage* image, int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void DrawImage(SexyImage* image, const TRect<int32_t>& dest, const TRect<int32_t>& src);
    virtual void DrawImage(SexyImage* image, int32_t x, int32_t y, const TRect<int32_t>& src);
    virtual void DrawImage(SexyImage* image, int32_t x, int32_t y);
    virtual void DrawImageF(SexyImage* image, float x, float y, const TRect<float>& src);
    virtual void DrawImageF(SexyImage* image, float x, float y, const TRect<int32_t>& src);
    virtual void DrawImageF(SexyImage* image, float x, float y);
    virtual void DrawImageBox(const TRect<int32_t>& src, const TRect<int32_t>& dest, SexyImage* image);
    virtual void DrawImageBoxFrame(const TRect<int32_t>& dest, SexyImage* image, int32_t frame);
    virtual void DrawImageFrame(SexyImage* image, const TRect<int32_t>& dest, int32_t frame);
    virtual void DrawImageCelPart(SexyImage* image, const TRect<int32_t>& dest, const TRect<int32_t>& part,
                                  int32_t column, int32_t row);
    virtual void DrawImageFrame(SexyImage* image, int32_t x, int32_t y, int32_t frame);
    virtual void DrawImageCel(SexyImage* image, const TRect<int32_t>& dest, int32_t column, int32_t row);
    virtual void DrawImageCel(SexyImage* image, int32_t x, int32_t y, int32_t column, int32_t row);
    virtual void DrawImageFrameCentered(SexyImage* image, int32_t x, int32_t y, int32_t frame);
    virtual void DrawImageFrameF(SexyImage* image, float x, float y, int32_t frame);
    virtual void DrawImageFrameCenteredF(SexyImage* image, float x, float y, int32_t frame);
    virtual void DrawImageAnim(SexyImage* image, int32_t x, int32_t y, int32_t time);
    virtual void DrawImageAnimTransform(SexyImage* image, Transform& transform, float x, float y, int32_t time);
    virtual void DrawImageMirror(SexyImage* image, const TRect<int32_t>& dest, const TRect<int32_t>& src, bool mirror);
    virtual void DrawImageMirror(SexyImage* image, int32_t x, int32_t y, const TRect<int32_t>& src, bool mirror);
    virtual void DrawImageMirror(SexyImage* image, int32_t x, int32_t y, bool mirror);
    virtual void DrawImageFrameMirror(SexyImage* image, int32_t x, int32_t y, int32_t frame, bool mirror);
    virtual void DrawImageRotated(SexyImage* image, int32_t x, int32_t y, float angle, int32_t originX, int32_t originY,
                                  const TRect<int32_t>* src);
    virtual void DrawImageRotated(SexyImage* image, int32_t x, int32_t y, float angle, const TRect<int32_t>* src);
    virtual void DrawImageRotatedF(SexyImage* image, float x, float y, float angle, float originX, float originY,
                                   const TRect<int32_t>* src);
    virtual void DrawImageRotatedF(SexyImage* image, float x, float y, float angle, const TRect<int32_t>* src);
    virtual void DrawImageTransform(SexyImage* image, Transform& transform, const TRect<int32_t>& src, float x,
                                    float y);
    virtual void DrawImageTransform(SexyImage* image, Transform& transform, float x, float y);
    virtual void DrawTriangleTex(SexyImage* image, const SexyTriVertex& a, const SexyTriVertex& b,
                                 const SexyTriVertex& c);
    virtual void DrawTrianglesTex(SexyImage* image, const SexyTriVertex (*vertices)[3], int32_t count);
    virtual void DrawImageMatrixF(SexyImage* image, const SexyMatrix3& matrix, const TRect<float>& src, float x,
                                  float y);
    virtual void DrawImageMatrix(SexyImage* image, const SexyMatrix3& matrix, const TRect<int32_t>& src,
                                 const TRect<int32_t>& dest, float x, float y);
    virtual void DrawImageMatrix(SexyImage* image, const SexyMatrix3& matrix, const TRect<int32_t>& src, float x,
                                 float y);
    virtual void DrawImageMatrix(SexyImage* image, const SexyMatrix3& matrix, float x, float y);
    virtual void DrawImageMatrixF(SexyImage* image, const SexyMatrix3& matrix, const TRect<float>& src,
                                  const TRect<float>& dest, float x, float y);
    virtual void DrawImageMaskedF(SexyImage* image, SexyImage* mask, float x, float y, float width, float height);
    virtual void DrawImageMasked(SexyImage* image, SexyImage* mask, int32_t x, int32_t y);

    virtual void PrepareTarget();

    void DrawImageCelTransform(SexyImage* image, Transform& transform, int32_t row, int32_t column, float x, float y);
    void DrawImageFrameTransform(SexyImage* image, Transform& transform, int32_t frame, float x, float y);
    void DrawImageFramePart(SexyImage* image, const TRect<int32_t>& dest, const TRect<int32_t>& part, int32_t frame);

    // The batch, made and allocated on first use.
    KBatch* GetBatch();

    // From BeginBatching to the matching EndBatching (pairs nest), this context's rectangle fills and
    // single-line text gather as quads in one open batch: text on its glyph page, fills sampling an
    // opaque white texel of that page or of a one-texel picture, the colour in the vertices. The quads
    // are drawn, in order, when the next one needs another texture, draw mode, clip or target, when
    // anything else is drawn (by any context), when a render target ends, and at the last EndBatching.
    void BeginBatching();
    void EndBatching();
    // Draws the quads any context has gathered.
    static void FlushBatching();

private:
    struct SpriteRun;

    // Whether fills and text join the open batch: inside Begin/EndBatching, without a world matrix.
    bool Batching() const;
    // The open batch, ready for a quad covering x1..x2, y1..y2 (destination pixels) on picture (null: a
    // fill, which samples the run's white texel); quads already gathered are drawn first when the quad
    // cannot join them. Null when it cannot be batched: the target and clip are then prepared for drawing
    // it alone. An image's quads pass their filter (1 linear, 0 point): the run is drawn with the picture's
    // filter as it stands at the flush, so quads of one picture in another filter start a run of their own.
    KBatch* JoinRun(KGraphic* picture, KTextFace* face, float x1, float y1, float x2, float y2, int32_t filter = -1);
    // The open batch for an image's primitives covering x1..x2, y1..y2 (destination pixels), with the picture
    // set up (colour, mode, filter) as for drawing it alone; null when they are to be drawn alone (not
    // batching, or a picture whose texels lie in several textures).
    KBatch* JoinImageRun(KGraphic* picture, float x1, float y1, float x2, float y2);

    void InitScreen();
    bool ClipEmpty() const { return mClipRect.width == 0 || mClipRect.height == 0; }
    TRect<int32_t> DestinationBounds();
    void SetupPicture(KGraphic* picture);
    // The font's face made ready to draw in the current colour and mode; null when it cannot draw.
    KTextFace* PrepareFace();
    // Tells the watcher, if any, about a line at (x, y) of this context, width x height; false when the
    // watcher keeps it from being drawn.
    bool WatchText(const std::u16string& text, int32_t x, int32_t y, int32_t width, int32_t height);
    // Tells the watcher about a single line the empty clip keeps from being drawn at all: a text the player
    // cannot see is the watcher's business too.
    void WatchHidden(const std::u16string& text, int32_t x, int32_t y);
    // The frame index with the image's sequence applied, or -1 outside its frame list.
    int32_t AdjustFrame(SexyImage* image, int32_t frame);
    // One triangle into batch (begun on picture), or drawn alone through the picture's tiles when null.
    void DrawTriangleOn(KBatch* batch, KGraphic* picture, SexyImage* image, const SexyTriVertex& a,
                        const SexyTriVertex& b, const SexyTriVertex& c, float red, float green, float blue);
    void DrawMatrixQuad(SexyImage* image, KGraphic* picture, const SexyMatrix3& matrix, float sx, float sy, float sw,
                        float sh, float x, float y);

    std::deque<GraphicsState> mStateStack;
    KBatch* mBatch = nullptr;
    bool mOwnsDrawImage = false;
    std::unique_ptr<SpriteRun> mRun;
    // The run whose quads are gathered and not yet drawn (of any context).
    static SpriteRun* sPendingRun;
};

// Ends rendering into the current render target, if any (code that drew into an image calls it before
// the screen is drawn again).
void EndCurrentRenderTarget();
// The image the device currently renders into (null: the screen).
SexyImage* GetCurrentRenderTarget();
// Asks the back end to make ahead, off this thread where it can, the storage of the render target that a
// drawing context over a new image of that size (with alpha or not) will make soon; false when it makes
// none ahead (the context then makes its own, as always).
bool PrepareRenderTargetStorage(int32_t width, int32_t height, bool hasAlpha);
// From on to off (a level's open), the back end makes ahead the storage of the pictures decoded for a later
// upload; off gives back what was made ahead (pictures' and render targets') and not taken. Off turns on the
// drawing thread.
void SetUploadStorageAhead(bool on);
// Before a level's open is likely (the level choice opens), on the drawing thread: the back end readies what
// makes storage ahead for it (see KGraphic::readyStorageAhead).
void ReadyStorageAhead();
// An image that goes while the device renders into it ends that first, so that no later drawing (the
// next frame's end of the current target) reaches the image after it went. Other images change nothing.
void ForgetRenderTarget(SexyImage* image);

}  // namespace Sexy
