// The moveable items array (slots, pending items, the cull edge, removal during an update), the
// scrolling texture (its tiles and the reduced offset) and the night overlay (its states, its fill and
// its saved form).

#include "game/draw/MoveableItemsArray.h"
#include "game/draw/NightRect.h"
#include "game/draw/TextureFlow.h"

#include "DrawTestSupport.h"
#include "framework/widgets/Graphics.h"
#include "serialize/SerializeContainer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Sexy;

namespace {

// Records what is drawn and with which state.
class RecordingGraphics : public Graphics {
public:
    // Keeps its own running sum beside the real translation. Code that translates and then undoes
    // it brings the sum back to zero, which the tests check after drawing.
    void TranslateF(float dx, float dy) override
    {
        tx += dx;
        ty += dy;
        Graphics::TranslateF(dx, dy);
    }
    // Logs the number of triangles, the translation cut to whole pixels and the draw mode at the
    // moment of the call. These would be lost afterwards, since the mode and the translation are
    // put back.
    void DrawTrianglesTex(SexyImage* image, const SexyTriVertex (*)[3], int32_t count) override
    {
        calls.push_back("triangles " + std::to_string(count) + " at " + std::to_string(int(tx)) + "," +
                        std::to_string(int(ty)) + " mode " + std::to_string(mDrawMode));
        drawnImage = image;
    }
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        const Color& c = GetColor();
        calls.push_back("fill " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
                        std::to_string(height) + " mode " + std::to_string(mDrawMode) + " rgba " +
                        std::to_string(c.mRed) + "," + std::to_string(c.mGreen) + "," + std::to_string(c.mBlue) + "," +
                        std::to_string(c.mAlpha));
    }
    float tx = 0.0f, ty = 0.0f;
    std::vector<std::string> calls;
    SexyImage* drawnImage = nullptr;
};

// A moving item that logs its life into a shared list.
struct Probe : IMoveItem {
    // The log is held by reference and written to even in the destructor, so it must outlive every
    // probe.
    Probe(std::vector<std::string>& log, std::string name, int32_t id = -1) : log(log), name(std::move(name)), id(id) {}
    ~Probe() override { log.push_back("delete " + name); }
    int32_t GetID() override { return id; }
    void SetID(int32_t value) override { id = value; }
    void Draw(Graphics&) override { log.push_back("draw " + name); }
    // The two lines bracket the callback, so the log shows what happened while the item was
    // running. The name is read after the callback, which requires that the array does not delete
    // an item during its own update.
    void Update(int32_t dt) override
    {
        log.push_back("update " + name + " " + std::to_string(dt));
        if (onUpdate) onUpdate();
        log.push_back("updated " + name);
    }
    bool IsAlive() override { return alive; }
    void Start() override {}
    std::pair<float, float> GetPos() override { return {x, y}; }
    void SetPos(float px, float py) override
    {
        x = px;
        y = py;
    }
    std::vector<std::string>& log;
    std::string name;
    int32_t id;
    bool alive = true;
    float x = 0.0f, y = 0.0f;
    std::function<void()> onUpdate;
};

class ItemsArrayTest : public ::testing::Test {
protected:
    // The raw pointer belongs to the caller until it is added. From then on the array deletes it.
    Probe* Make(const std::string& name, int32_t id = -1) { return new Probe(log, name, id); }
    // Empties the log as it returns it, so each check sees only the lines since the previous one.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
    drawtest::FakeImageHost host;
    std::vector<std::string> log;
    // Declared after the log and therefore destroyed before it, because items still in the array
    // write their delete lines at that point.
    MoveableItemsArray items;
};

using Lines = std::vector<std::string>;

TEST_F(ItemsArrayTest, PendingItemsJoinOnTheNextUpdateAndFreedSlotsAreReused)
{
    Probe* a = Make("a");
    items.Add(a);
    // The array has no slots yet, so the item waits. It joins at the start of the update and is
    // updated in the same pass.
    EXPECT_EQ(items.GetPendingCount(), 1);
    items.Update(10);
    EXPECT_EQ(Take(), (Lines{"update a 10", "updated a"}));

    // Added during an update with no free slot: waits for the next update.
    a->onUpdate = [&] { items.Add(Make("b")); };
    items.Update(10);
    // Without this reset every later update of a would add another b.
    a->onUpdate = nullptr;
    EXPECT_EQ(Take(), (Lines{"update a 10", "updated a"}));
    items.Update(10);
    EXPECT_EQ(Take(), (Lines{"update a 10", "updated a", "update b 10", "updated b"}));

    // A finished item is deleted on the next update; the next added item takes its slot at once.
    a->alive = false;
    items.Update(10);
    // The dead item gets no update of its own. Its slot stays in place as an empty one, which
    // keeps b at index 1 and the slot count at 2.
    EXPECT_EQ(Take(), (Lines{"delete a", "update b 10", "updated b"}));
    Probe* c = Make("c");
    items.Add(c);
    EXPECT_EQ(items.GetPendingCount(), 0);
    EXPECT_EQ(items.GetSlot(0), c);
    EXPECT_EQ(items.GetSlotCount(), 2);

    // A free slot ahead of the loop's position is updated in the running pass.
    Probe* b = static_cast<Probe*>(items.GetSlot(1));
    c->alive = false;
    items.Update(10);  // deletes c, frees slot 0
    Take();
    items.Add(Make("d"));  // takes slot 0
    static_cast<Probe*>(items.GetSlot(0))->alive = false;
    items.Update(10);  // d is deleted, slot 0 is free again
    Take();
    // b sits in slot 1 and fills slot 0, which the loop has already passed. So e is stored at once
    // but gets no update in this pass.
    b->onUpdate = [&] { items.Add(Make("e")); };
    items.Update(10);
    b->onUpdate = nullptr;
    EXPECT_EQ(Take(), (Lines{"update b 10", "updated b"}));  // slot 0 lies behind the loop
    EXPECT_EQ(static_cast<Probe*>(items.GetSlot(0))->name, "e");
}

TEST_F(ItemsArrayTest, RemoveByIdAndClear)
{
    items.Add(Make("neg"));
    items.Add(Make("one", 1));
    items.Add(Make("two", 1));
    items.Update(0);
    Take();
    // -1 means no id. The call must not delete 'neg', although that item carries exactly this
    // value.
    items.RemoveById(-1);
    EXPECT_TRUE(Take().empty());
    // Two items have id 1, and only the one in the lower slot is removed.
    items.RemoveById(1);
    EXPECT_EQ(Take(), (Lines{"delete one"}));
    items.RemoveById(7);
    EXPECT_TRUE(Take().empty());

    std::vector<IMoveItem*> collected;
    items.Add(Make("pending"));  // takes the freed slot 1
    items.Add(Make("waiting"));  // no free slot: pending
    items.CollectLive(collected);
    // The slots come first, in order (neg, pending, two), then the waiting item, which is why it
    // is found at index 3.
    ASSERT_EQ(collected.size(), 4u);
    EXPECT_EQ(static_cast<Probe*>(collected[3])->name, "waiting");
    items.Clear();
    // Four delete lines: Clear also deletes the item that had not yet joined.
    EXPECT_EQ(Take().size(), 4u);
    EXPECT_EQ(items.GetSlotCount(), 0);
}

TEST_F(ItemsArrayTest, AnItemRemovedDuringItsOwnUpdateIsDeletedAfterIt)
{
    Probe* a = Make("a", 5);
    Probe* b = Make("b", 6);
    items.Add(a);
    items.Add(b);
    items.Update(0);
    Take();
    // The item removes itself while its own callback is running. Deleting it at once would destroy
    // the function being executed, so deletion waits until Update returns, yet happens before b is
    // updated.
    a->onUpdate = [&] { items.RemoveById(5); };
    items.Update(10);
    EXPECT_EQ(Take(), (Lines{"update a 10", "updated a", "delete a", "update b 10", "updated b"}));
    EXPECT_EQ(items.GetSlot(0), nullptr);

    // Clearing from inside an update: the others go at once, the running one after its update.
    b->onUpdate = [&] { items.Clear(); };
    // Takes slot 0, freed by a, so c is updated before b clears the array.
    items.Add(Make("c"));
    items.Update(10);
    EXPECT_EQ(Take(), (Lines{"update c 10", "updated c", "update b 10", "delete c", "updated b", "delete b"}));
    EXPECT_EQ(items.GetSlotCount(), 0);
}

// With the view at (500, 400) and a screen of 1024 x 768, x runs from 500 - 100 = 400 up to 500 +
// 1024 + 100 = 1624, and y from 300 up to 1268. The lower limits are included, the upper ones are
// not.
TEST_F(ItemsArrayTest, DrawVisibleCullsToTheViewGrownByOneHundred)
{
    struct Case {
        float x, y;
        bool drawn;
    } cases[] = {{500, 400, true},  {400, 300, true},   {399, 300, false}, {400, 299, false},
                 {1623, 500, true}, {1624, 500, false}, {600, 1267, true}, {600, 1268, false}};
    for (const Case& c : cases) {
        Probe* p = Make("p");
        p->x = c.x;
        p->y = c.y;
        items.Add(p);
    }
    Probe* hidden = Make("dead");
    hidden->x = 600;
    hidden->y = 600;
    // It lies well inside the view, so only its being dead keeps it from being drawn.
    hidden->alive = false;
    items.Add(hidden);
    // A step of 0 ms lets the waiting items join without moving time on.
    items.Update(0);
    Take();

    RecordingGraphics g;
    items.DrawVisible(g, 500.0f, 400.0f);
    Lines expected;
    for (const Case& c : cases)
        if (c.drawn) expected.push_back("draw p");
    EXPECT_EQ(Take(), expected);
    EXPECT_EQ(g.tx, 0.0f);
    EXPECT_EQ(g.ty, 0.0f);
}

class TextureFlowTest : public ::testing::Test {
protected:
    drawtest::FakeImageHost host;
    TextureFlow flow;
};

TEST_F(TextureFlowTest, TilesCoverTheScreenWithAOneTileMargin)
{
    flow.SetImage(host.AddImage("CLOUDS", 256, 256));
    flow.SetTileSize(256.0f, 256.0f);
    flow.BuildVertices();
    const std::vector<SexyTriVertex>& v = flow.GetVertices();
    // Six columns from -256 to 1280 and five rows from -256 to 1024 make 30 tiles, each of two
    // triangles with six vertices: 180.
    ASSERT_EQ(v.size(), 180u);
    EXPECT_EQ(v[0].x, -256.0f);
    EXPECT_EQ(v[0].y, -256.0f);
    EXPECT_EQ(v.back().x, 1024.0f);  // last tile's bottom-left corner
    EXPECT_EQ(v.back().y, 1024.0f);
    // Within each tile's six vertices, numbers 2 and 4 get the corner colour and the other four
    // the top colour.
    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_EQ(v[i].color, (i % 6 == 2 || i % 6 == 4) ? TextureFlow::kCornerColor : TextureFlow::kTopColor) << i;
}

TEST_F(TextureFlowTest, OffsetIsReducedIntoOneTile)
{
    flow.SetImage(host.AddImage("CLOUDS", 256, 128));
    flow.SetTileSize(256.0f, 128.0f);
    struct Case {
        float offset, x, y, dx, dy;
    } cases[] = {
        {300, 0, 0, 212, 0}, {0, 256, 0, 0, 0}, {0, 600, 300, 88, 44}, {-10, 0, -1, 10, 127}, {1e7f, 0, 0, 128, 0}};
    // The shift is the position minus the offset, brought into the range from 0 up to one tile. An
    // offset of 300 gives -300 + 512 = 212, and y = -1 gives -1 + 128 = 127. The offset acts on x
    // only.
    for (const Case& c : cases) {
        flow.SetOffset(c.offset);
        float dx, dy;
        flow.GetShift(c.x, c.y, dx, dy);
        EXPECT_FLOAT_EQ(dx, c.dx) << c.offset;
        EXPECT_FLOAT_EQ(dy, c.dy) << c.offset;
    }

    flow.BuildVertices();
    flow.SetOffset(300.0f);
    RecordingGraphics g;
    flow.Draw(&g, 0.0f, 0.0f);
    ASSERT_EQ(g.calls.size(), 1u);
    // The drawing is moved by minus the shift, so 212 shows as -212. Afterwards the translation is
    // undone and the draw mode is 1.
    EXPECT_EQ(g.calls[0], "triangles " + std::to_string(flow.GetVertices().size() / 3) + " at -212,0 mode 3");
    EXPECT_EQ(g.tx, 0.0f);
    EXPECT_EQ(g.GetDrawMode(), 1);

    flow.SetOffset(0.0f);
    flow.Advance(100);  // 50 pixels per second
    EXPECT_FLOAT_EQ(flow.GetOffset(), 5.0f);
}

TEST_F(TextureFlowTest, NoImageOrAnEmptyTileDrawsNothing)
{
    RecordingGraphics g;
    flow.BuildVertices();
    EXPECT_TRUE(flow.GetVertices().empty());
    flow.Draw(&g, 100.0f, 100.0f);

    flow.SetImage(host.AddImage("CLOUDS", 256, 256));  // tile size still 0
    flow.BuildVertices();
    EXPECT_TRUE(flow.GetVertices().empty());
    // With a tile size of zero there is nothing to reduce the offset by, so Draw has to leave
    // before it works out a shift.
    flow.SetOffset(1e9f);
    flow.Draw(&g, 100.0f, 100.0f);
    EXPECT_TRUE(g.calls.empty());
    EXPECT_EQ(g.tx, 0.0f);
}

class NightTest : public ::testing::Test {
protected:
    // The fields are filled in before StartFade, after which the level already stands at the full
    // night target.
    NightTest()
    {
        night.dayStartTime = 1000;
        night.nightTarget = 128.0f;
        night.StartFade();
    }
    // Advances in steps of 10 ms, so a time that is not a multiple of 10 is rounded up to the next
    // step.
    void Run(int ms)
    {
        for (int t = 0; t < ms; t += 10) night.Update(10);
    }
    drawtest::FakeImageHost host;
    NightRect night;
};

TEST_F(NightTest, FullNightThenDayThenNightFalls)
{
    EXPECT_EQ(night.nightLevel, 128.0f);
    Run(1000);
    EXPECT_EQ(night.nightLevel, 128.0f);  // elapsed must pass the day start strictly
    Run(10);
    EXPECT_EQ(night.nightLevel, 0.0f);
    // The start time is used up by the change to day, so the day does not begin a second time
    // after night falls again.
    EXPECT_EQ(night.dayStartTime, -1);

    night.StartNightFall();
    EXPECT_TRUE(night.falling);
    // Half of the 2500 ms fall brings the level to about half of 128. The tolerance allows for the
    // fall being made of small steps.
    Run(1250);
    EXPECT_NEAR(night.nightLevel, 64.0f, 0.5f);
    Run(1250);
    EXPECT_EQ(night.nightLevel, 128.0f);
}

TEST_F(NightTest, NoDayStartTimeAndDisabled)
{
    // Both 0 and -1 mean that no day is due, so the level stays at full night after a second of
    // updates.
    for (int start : {0, -1}) {
        NightRect n;
        n.dayStartTime = start;
        n.StartFade();
        for (int i = 0; i < 100; ++i) n.Update(10);
        EXPECT_EQ(n.nightLevel, 128.0f) << start;
    }
    night.disabled = true;
    Run(2000);
    // While disabled, time does not run, a night fall cannot be started and nothing is drawn.
    EXPECT_EQ(night.elapsed, 0);
    night.StartNightFall();
    EXPECT_FALSE(night.falling);
    RecordingGraphics g;
    night.Draw(&g);
    EXPECT_TRUE(g.calls.empty());
}

TEST_F(NightTest, DrawDarkensInTheNormalModeWithHalfTheLevel)
{
    RecordingGraphics g;
    // Starts from another mode, so the check shows that the overlay chooses mode 1 itself and
    // leaves it set. The level of 128 gives an alpha of 128 / 2 = 64.
    g.SetDrawMode(0);
    night.Draw(&g);
    ASSERT_EQ(g.calls.size(), 1u);
    EXPECT_EQ(g.calls[0], "fill 0,0,1024,768 mode 1 rgba 0,26,44,64");
    EXPECT_EQ(g.GetDrawMode(), 1);
    EXPECT_EQ(g.GetColor().mAlpha, 255);

    // A night target beyond full opacity is held at 255.
    night.nightLevel = 1000.0f;
    // Half of 1000 would be 500, which does not fit an alpha of 0 to 255.
    EXPECT_EQ(night.GetAlpha(), 255);
    night.nightLevel = 0.0f;
    g.calls.clear();
    night.Draw(&g);
    EXPECT_TRUE(g.calls.empty());
    night.nightLevel = 100.0f;
    night.hidden = true;
    night.Draw(&g);
    EXPECT_TRUE(g.calls.empty());
}

TEST_F(NightTest, AFallInProgressIsSavedAsFullNight)
{
    Run(1010);
    night.StartNightFall();
    // 1000 of the 2500 ms, so the level is still on its way when the state is saved.
    Run(1000);
    ASSERT_LT(night.nightLevel, 128.0f);
    SerializeContainer c;
    night.Serialize(&c);
    // The same container is switched from writing to reading, so the second Serialize call reads
    // what the first one wrote.
    c.SetWriting(false);
    c.SetReading(true);
    NightRect loaded;
    loaded.Serialize(&c);
    EXPECT_EQ(loaded.nightLevel, 128.0f);
    EXPECT_EQ(loaded.elapsed, 2010);
    EXPECT_EQ(loaded.dayStartTime, -1);
    EXPECT_TRUE(loaded.falling);
    // 3000 ms is longer than a whole fall. The falling flag is loaded, but no tween comes with it,
    // so the level must not move.
    for (int i = 0; i < 300; ++i) loaded.Update(10);
    EXPECT_EQ(loaded.nightLevel, 128.0f);
    EXPECT_EQ(loaded.GetTweener().getTweenCount(), 0);
}

}  // namespace
