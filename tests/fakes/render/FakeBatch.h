/*
 * Takes the place of a real KBatch and turns the calls it receives into text lines, without
 * drawing anything. Methods that add geometry or draw only log their arguments, while those that
 * allocate, free, begin and end also update public fields that a test can read. All lines pass
 * through note, which writes to the fake's own log and, if one is set, to a log shared with other
 * fakes, so that the order of calls across objects can be compared. The queries isBegun and
 * takeStaticLost leave no line.
 */
#pragma once
// A recording KBatch for tests: every call is logged in `log` (and in `sharedLog` when set).

#include "engine/KBatch.h"
#include "fakes/render/FakeCallLog.h"

namespace fakes {

class FakeBatch : public KBatch {
public:
    FakeCallLog log;
    // Not owned. It must outlive this fake, because the destructor still writes to it.
    FakeCallLog* sharedLog = nullptr;

    // Counted in vertices, whichever allocate method set it.
    int32_t capacity = 0;
    // Stays -1 until an allocation succeeds.
    int32_t kind = -1;
    // The picture last passed to beginBatch, not owned. endBatch leaves it in place, so a test can
    // still check it afterwards.
    KGraphic* picture = nullptr;
    bool begun = false;
    // Set by a test to simulate lost static contents; takeStaticLost reports it once.
    bool staticLost = false;

    // The object's own log dies with it, so this line can only be read from sharedLog.
    ~FakeBatch() override { note("~KBatch"); }

    bool allocateQuads(int32_t count) override
    {
        note("allocateQuads", count);
        // Six vertices per quad, as two separate triangles need: 10 quads give 60.
        capacity = count * 6;
        kind = 1;
        return true;
    }
    bool allocateVertices(int32_t count, int32_t k) override
    {
        note("allocateVertices", count, k);
        // A refused kind is still logged, but capacity and kind keep their earlier values.
        if (k < 0 || k > 2) return false;
        capacity = count;
        kind = k;
        return true;
    }
    void freeBuffer() override
    {
        note("freeBuffer");
        // Only capacity is reset; kind, picture and begun stay as they were.
        capacity = 0;
    }
    void beginBatch(KGraphic* p) override
    {
        note("beginBatch", p);
        picture = p;
        // Beginning with a null picture is logged, yet the batch does not count as begun. Calling
        // it while already begun simply replaces the picture.
        begun = p != nullptr;
    }
    bool isBegun() const override { return begun; }
    void endBatch() override
    {
        note("endBatch");
        begun = false;
    }
    void addTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float r, float g, float b,
                     float a) override
    {
        // No check is made that the batch has begun or has room left, here or in the other add
        // methods; a test has to look at the order of lines itself.
        note("addTriangle", x1, y1, x2, y2, x3, y3, r, g, b, a);
    }
    void addRect(float x1, float y1, float x2, float y2, float r, float g, float b, float a) override
    {
        note("addRect", x1, y1, x2, y2, r, g, b, a);
    }
    void addSolidRect(float x1, float y1, float x2, float y2, float tx, float ty, float r, float g, float b,
                      float a) override
    {
        note("addSolidRect", x1, y1, x2, y2, tx, ty, r, g, b, a);
    }
    void addBlit(float sx1, float sy1, float sx2, float sy2, float dx, float dy, bool fx, bool fy) override
    {
        note("addBlit", sx1, sy1, sx2, sy2, dx, dy, fx, fy);
    }
    void addBlitRotated(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float angle, float scale,
                        float alpha, bool fx, bool fy, float px, float py) override
    {
        note("addBlitRotated", sx1, sy1, sx2, sy2, dx, dy, angle, scale, alpha, fx, fy, px, py);
    }
    void addBlitScaled(float sx1, float sy1, float sx2, float sy2, float dx, float dy, float scale, float alpha,
                       float px, float py) override
    {
        note("addBlitScaled", sx1, sy1, sx2, sy2, dx, dy, scale, alpha, px, py);
    }
    void addQuad(float su1, float sv1, float su2, float sv2, float su3, float sv3, float su4, float sv4, float x1,
                 float y1, float x2, float y2, float x3, float y3, float x4, float y4) override
    {
        // The four source corners come first, then the four target corners, in the order of the
        // parameters.
        note("addQuad", su1, sv1, su2, sv2, su3, sv3, su4, sv4, x1, y1, x2, y2, x3, y3, x4, y4);
    }
    void addTexturedTriangle(float su1, float sv1, float su2, float sv2, float su3, float sv3, float x1, float y1,
                             float z1, float w1, float x2, float y2, float z2, float w2, float x3, float y3, float z3,
                             float w3) override
    {
        note("addTexturedTriangle", su1, sv1, su2, sv2, su3, sv3, x1, y1, z1, w1, x2, y2, z2, w2, x3, y3, z3, w3);
    }
    void addShadedTriangle(float su1, float sv1, float su2, float sv2, float su3, float sv3, float x1, float y1,
                           float z1, float w1, float i1, float x2, float y2, float z2, float w2, float i2, float x3,
                           float y3, float z3, float w3, float i3) override
    {
        note("addShadedTriangle", su1, sv1, su2, sv2, su3, sv3, x1, y1, z1, w1, i1, x2, y2, z2, w2, i2, x3, y3, z3, w3,
             i3);
    }
    void addColouredTriangle(float su1, float sv1, float su2, float sv2, float su3, float sv3, float x1, float y1,
                             float z1, float w1, float r1, float g1, float b1, float x2, float y2, float z2, float w2,
                             float r2, float g2, float b2, float x3, float y3, float z3, float w3, float r3, float g3,
                             float b3) override
    {
        note("addColouredTriangle", su1, sv1, su2, sv2, su3, sv3, x1, y1, z1, w1, r1, g1, b1, x2, y2, z2, w2, r2, g2,
             b2, x3, y3, z3, w3, r3, g3, b3);
    }
    void lockStatic() override { note("lockStatic"); }
    void setStaticVertex(int32_t index, float x, float y, float z, float nx, float ny, float nz, float u,
                         float v) override
    {
        note("setStaticVertex", index, x, y, z, nx, ny, nz, u, v);
    }
    void unlockStatic() override { note("unlockStatic"); }
    // A picture shows up only as "ptr" or "null", so the line cannot tell which picture was drawn.
    void drawStatic(int32_t first, int32_t count, KGraphic* p) override { note("drawStatic", first, count, p); }
    bool takeStaticLost() override
    {
        // Reading clears the flag: after a test sets it, the first call returns true and the next
        // one false.
        bool lost = staticLost;
        staticLost = false;
        return lost;
    }

private:
    // Passes the arguments on by reference with their types intact, since the log chooses the text
    // form by type: a bool true prints as 1, a non-null picture pointer as "ptr".
    template <class... Args>
    void note(const char* name, const Args&... args)
    {
        log.record(name, args...);
        if (sharedLog) sharedLog->record(name, args...);
    }
};

}  // namespace fakes
