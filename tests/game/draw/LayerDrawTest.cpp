// Drawing a layered drawer through the real drawing context over the recording render fakes: members in
// depth then uid order at the item's position scaled by the transform, "click_only" members never
// drawn, hidden drawers and fogged owners, the placement zones' colours, the colour passes of an image
// member (tint, alpha, shade, highlight, a modifier's hooks), the cel of each play mode, the sheared
// quad of tree mode, effect members (the "bonus" effect in map coordinates), the images' box, and the
// context left as it was.

#include "game/draw/LayeredDrawer.h"

#include "DrawTestSupport.h"
#include "fakes/render/FakeBatch.h"
#include "fakes/render/FakeGraphic.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/Transform.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "game/draw/ImageMember.h"
#include "game/draw/LayerModifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Sexy;
using widgets_test::CallNumbers;

namespace {

class FakeOwner : public IDrawerOwner {
public:
    TPoint<float> GetDrawerPosition() const override { return position; }
    bool IsFullyInFog() const override { return fullyInFog; }
    bool IsPartiallyInFog() const override { return false; }
    NMsgSystem* GetDrawerMessageQueue() override { return nullptr; }
    TPoint<float> position{100.0f, 50.0f};
    bool fullyInFog = false;
};

// One image draw as the picture saw it: its modulation colour, blend mode, and the centre and size of
// the quad it was drawn to.
struct Pass {
    std::vector<float> colour;
    int blend;
    float x, y, width, height;
};

// What the tests set on g before a draw, to check that the draw leaves it so.
struct ContextState {
    float transX, transY;
    Color colour;
    bool colorize;
    int32_t mode;
};

ContextState StateOf(Graphics& g)
{
    return {g.mTransX, g.mTransY, g.GetColor(), g.GetColorizeImages(), g.GetDrawMode()};
}

void ExpectState(Graphics& g, const ContextState& expected)
{
    EXPECT_EQ(g.mTransX, expected.transX);
    EXPECT_EQ(g.mTransY, expected.transY);
    EXPECT_EQ(g.GetColor(), expected.colour);
    EXPECT_EQ(g.GetColorizeImages(), expected.colorize);
    EXPECT_EQ(g.GetDrawMode(), expected.mode);
}

void ExpectColour(const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4f) << i;
}

// A modifier that shows a blink's hooks: green tint, highlight at least 0.4, twice the scale, and the
// member moved by (3, -2).
class BlinkLike : public LayerModifier {
public:
    bool ModifyColorize(bool) override { return true; }
    uint32_t ModifyColor(uint32_t) override { return 0xFF00FF00u; }
    float ModifyHighlight(float value) override { return std::max(value, 0.4f); }
    float ModifyScale(float value) override { return value * 2.0f; }
    TPoint<float> ModifyPosition(const TPoint<float>& current, const TPoint<float>&) override
    {
        return TPoint<float>(current.x + 3.0f, current.y - 2.0f);
    }
};

// A tree's sway: the shear only.
class ShearOnly : public LayerModifier {
public:
    float ModifyShear(float) override { return 4.0f; }
};

class LayerDrawTest : public widgets_test::FakeRenderTest {
protected:
    void TearDown() override
    {
        EndCurrentRenderTarget();
        widgets_test::FakeRenderTest::TearDown();
    }

    // A white picture of columns cels side by side, handed out under its identifier.
    SexyImage* Image(const std::string& id, int32_t width, int32_t height, int32_t columns = 1)
    {
        images.push_back(std::make_unique<SexyImage>());
        SexyImage* image = images.back().get();
        std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFFFFFFFFu);
        image->SetPixels(pixels.data(), width, height);
        image->SetColumns(columns);
        ImageAnimInfo info;
        info.mCelCount = columns;
        image->SetAnimInfo(info);
        image->EnsureFrames();
        image->GetPicture();
        mHost.AddImage(std::u16string(id.begin(), id.end()), image);
        return image;
    }

    // The draws of a picture since the last call.
    static std::vector<Pass> TakePasses(SexyImage* image)
    {
        std::vector<Pass> passes;
        std::vector<float> colour{1.0f, 1.0f, 1.0f, 1.0f};
        int blend = 1;
        for (const std::string& call : Fake(image)->log.calls) {
            const std::vector<float> n = CallNumbers(call);
            if (call.rfind("setModulationColor(", 0) == 0) colour = n;
            if (call.rfind("setBlendMode(", 0) == 0) blend = int(n[0]);
            if (call.rfind("drawMappedQuad(", 0) == 0)
                passes.push_back({colour, blend, (n[8] + n[12]) / 2, (n[9] + n[13]) / 2, n[10] - n[8], n[13] - n[11]});
        }
        Fake(image)->log.clear();
        return passes;
    }

    LayeredDrawer& Drawer(const char* xml)
    {
        const drawtest::Variant variant = drawtest::ReadVariant(xml);
        drawer = std::make_unique<LayeredDrawer>();
        drawer->Build(&variant.images, &variant.effects);
        drawer->SetOwner(&owner);
        return *drawer;
    }
    ImageMember& Member(const char* name)
    {
        return *static_cast<ImageMember*>((*drawer->FindByName(name))[0].GetRawPointer());
    }

    // Declared before the pictures: a picture writes to the log it is given until it is destroyed.
    fakes::FakeCallLog shared;
    std::vector<std::unique_ptr<SexyImage>> images;
    drawtest::FakeEffects effects;
    FakeOwner owner;
    std::unique_ptr<LayeredDrawer> drawer;
};

TEST_F(LayerDrawTest, ALayerDrawsInDepthThenUidOrderAtThePositionScaledByTheTransform)
{
    SexyImage* body = Image("IMG_8", 8, 8);
    SexyImage* roof = Image("IMG_4", 4, 4);
    SexyImage* under = Image("IMG_12", 12, 12);
    SexyImage* clickOnly = Image("IMG_16", 16, 16);
    SexyImage* shadow = Image("IMG_20", 20, 20);
    for (SexyImage* image : {body, roof, under, clickOnly, shadow}) Fake(image)->sharedLog = &shared;
    Drawer(R"(<v>
      <img uid='b' name='body' image='IMG_8' pos='2;4'/>
      <img uid='a' name='roof' image='IMG_4' pos='-2;0'/>
      <img uid='c' name='under' image='IMG_12' z='-1'/>
      <img uid='d' name='click_only' image='IMG_16' z='-5'/>
      <img uid='e' name='shadow' image='IMG_20' layer='bottom'/>
    </v>)");

    const struct {
        float sx, sy;
    } cases[] = {{1.0f, 1.0f}, {2.0f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sx);
        Graphics g;
        g.TranslateF(5.0f, 6.0f);
        g.SetColor(Color(10, 20, 30, 40));
        g.SetDrawMode(kDrawModeAdditive);
        const ContextState before = StateOf(g);
        Transform t;
        if (c.sx != 1.0f) t.Scale(c.sx, c.sy);
        shared.clear();
        drawer->DrawLayer(&g, TPoint<float>(10.0f, 20.0f), &t, kLayerNormal);

        // The two members of equal depth in uid order, after the deeper one; widths tell them apart.
        std::vector<float> widths;
        for (const std::string& call : shared.calls)
            if (call.rfind("drawMappedQuad(", 0) == 0) widths.push_back(CallNumbers(call)[2]);
        EXPECT_EQ(widths, (std::vector<float>{12, 4, 8}));
        // Item position, origin and member offset all in the transform's scale, from g's translation.
        const struct {
            SexyImage* image;
            float x, y, side;
        } expected[] = {{under, 110, 70, 12}, {roof, 108, 70, 4}, {body, 112, 74, 8}};
        for (const auto& e : expected) {
            const std::vector<Pass> passes = TakePasses(e.image);
            ASSERT_EQ(passes.size(), 1u);
            EXPECT_FLOAT_EQ(passes[0].x, 5 + e.x * c.sx);
            EXPECT_FLOAT_EQ(passes[0].y, 6 + e.y * c.sy);
            EXPECT_FLOAT_EQ(passes[0].width, e.side * c.sx);
            EXPECT_FLOAT_EQ(passes[0].height, e.side * c.sy);
        }
        EXPECT_TRUE(TakePasses(clickOnly).empty());
        EXPECT_TRUE(TakePasses(shadow).empty());
        ExpectState(g, before);
    }
}

TEST_F(LayerDrawTest, HiddenFrozenAndFoggedDrawersAndTheWholePicture)
{
    SexyImage* body = Image("IMG_8", 8, 8);
    SexyImage* holo = Image("IMG_4", 4, 4);
    SexyImage* clickOnly = Image("IMG_16", 16, 16);
    const char* const variant = R"(<v>
      <img uid='a' name='body' image='IMG_8'/>
      <img uid='b' name='holo' image='IMG_4' visible='0'/>
      <img uid='c' name='click_only' image='IMG_16' layer='earth'/>
    </v>)";
    const struct {
        const char* name;
        bool hidden, fogged, frozen;
        size_t layer, all, zones;
    } cases[] = {
        {"shown", false, false, false, 1, 1, 1},
        {"hidden", true, false, false, 0, 1, 0},
        {"owner fully in fog", false, true, false, 0, 1, 0},
        {"frozen", false, false, true, 0, 0, 0},
    };
    owner.position = TPoint<float>(100.75f, 50.5f);
    Transform t;
    t.Scale(2.0f, 2.0f);
    const TPoint<float> origin(10.0f, 20.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawer(variant);
        drawer->SetHidden(c.hidden);
        drawer->SetFrozen(c.frozen);
        owner.fullyInFog = c.fogged;
        Graphics g;
        g.TranslateF(5.0f, 6.0f);
        const ContextState before = StateOf(g);

        drawer->DrawLayer(&g, origin, &t, kLayerNormal);
        const std::vector<Pass> layer = TakePasses(body);
        ASSERT_EQ(layer.size(), c.layer);
        if (!layer.empty()) {
            EXPECT_FLOAT_EQ(layer[0].x, 5 + (100.75f + 10) * 2);
            EXPECT_FLOAT_EQ(layer[0].y, 6 + (50.5f + 20) * 2);
        }
        ExpectState(g, before);

        // The whole picture: the owner's position truncated, neither it nor the origin scaled.
        drawer->DrawAll(&g, origin, &t);
        const std::vector<Pass> all = TakePasses(body);
        ASSERT_EQ(all.size(), c.all);
        if (!all.empty()) {
            EXPECT_FLOAT_EQ(all[0].x, 5 + 100 + 10);
            EXPECT_FLOAT_EQ(all[0].y, 6 + 50 + 20);
            EXPECT_FLOAT_EQ(all[0].width, 16);
        }
        EXPECT_TRUE(TakePasses(holo).empty());
        ExpectState(g, before);

        // Zones: the owner's position scaled, the origin not.
        drawer->DrawZones(&g, origin, &t, kLayerNormal, 1);
        const std::vector<Pass> zones = TakePasses(holo);
        ASSERT_EQ(zones.size(), c.zones);
        if (!zones.empty()) {
            EXPECT_FLOAT_EQ(zones[0].x, 5 + 100.75f * 2 + 10);
            EXPECT_FLOAT_EQ(zones[0].y, 6 + 50.5f * 2 + 20);
        }
        EXPECT_TRUE(TakePasses(body).empty());
        EXPECT_TRUE(TakePasses(clickOnly).empty());
        ExpectState(g, before);
    }
}

TEST_F(LayerDrawTest, ZonesAreTintedByTheirStateAndLeftHidden)
{
    SexyImage* holo = Image("IMG_4", 4, 4);
    SexyImage* arrow = Image("IMG_8", 8, 8);
    SexyImage* body = Image("IMG_12", 12, 12);
    const struct {
        int32_t state;
        std::vector<float> holo;
        bool arrowDrawn;
    } cases[] = {
        {0, {1.0f, 68 / 255.0f, 68 / 255.0f, 123 / 255.0f}, false},
        {1, {68 / 255.0f, 1.0f, 68 / 255.0f, 123 / 255.0f}, true},
        {2, {0.0f, 212 / 255.0f, 1.0f, 123 / 255.0f}, false},
        // A standing building's work area: green, without the tutorial's arrow over it.
        {3, {68 / 255.0f, 1.0f, 68 / 255.0f, 123 / 255.0f}, false},
        {5, {10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f}, false},  // no colour of its own: g's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        Drawer(R"(<v>
          <img uid='a' name='holo' image='IMG_4' visible='0'/>
          <img uid='b' name='arrow' image='IMG_8' visible='0' sequence='2'/>
          <img uid='c' name='body' image='IMG_12'/>
        </v>)");
        Graphics g;
        g.SetColor(Color(10, 20, 30));
        const ContextState before = StateOf(g);
        drawer->DrawZones(&g, TPoint<float>(0.0f, 0.0f), nullptr, kLayerNormal, c.state);

        const std::vector<Pass> holoPasses = TakePasses(holo);
        ASSERT_EQ(holoPasses.size(), 1u);
        ExpectColour(holoPasses[0].colour, c.holo);
        const std::vector<Pass> arrowPasses = TakePasses(arrow);
        ASSERT_EQ(arrowPasses.size(), c.arrowDrawn ? 1u : 0u);
        if (c.arrowDrawn) ExpectColour(arrowPasses[0].colour, {1.0f, 1.0f, 1.0f, 1.0f});
        EXPECT_EQ(Member("arrow").GetSequence(), c.arrowDrawn ? 0 : 2);
        EXPECT_TRUE(TakePasses(body).empty());
        EXPECT_FALSE(Member("holo").IsVisible());
        EXPECT_FALSE(Member("arrow").IsVisible());
        ExpectState(g, before);
    }
}

TEST_F(LayerDrawTest, AnImageIsTintedFadedShadedAndHighlightedInPasses)
{
    SexyImage* image = Image("IMG_8", 8, 8);
    BlinkLike blink;
    const float grey = 192 / 255.0f;
    struct Expected {
        std::vector<float> colour;
        int blend;
    };
    const struct {
        const char* name;
        std::function<void(ImageMember&)> setUp;
        std::vector<Expected> passes;
    } cases[] = {
        {"plain", [](ImageMember&) {}, {{{1, 1, 1, 1}, 1}}},
        {"shaded white", [](ImageMember& m) { m.SetShaded(true); }, {{{grey, grey, grey, 1}, 1}}},
        {"shaded and tinted: the tint only",
         [](ImageMember& m) {
             m.SetShaded(true);
             m.SetColorized(0xFF804020u, false);
         },
         {{{128 / 255.0f, 64 / 255.0f, 32 / 255.0f, 1}, 1}}},
        {"a tint without alpha byte is opaque",
         [](ImageMember& m) { m.SetColorized(0x00FF0000u, false); },
         {{{1, 0, 0, 1}, 1}}},
        {"faded", [](ImageMember& m) { m.SetAlpha(0.5f); }, {{{1, 1, 1, 127 / 255.0f}, 1}}},
        {"highlighted: a second additive pass",
         [](ImageMember& m) { m.SetHighlighted(true); },
         {{{1, 1, 1, 1}, 1}, {{1, 1, 1, 51 / 255.0f}, 0}}},
        {"faded and highlighted",
         [](ImageMember& m) {
             m.SetAlpha(0.5f);
             m.SetHighlighted(true);
         },
         {{{1, 1, 1, 127 / 255.0f}, 1}, {{1, 1, 1, 25 / 255.0f}, 0}}},
        {"shaded and highlighted: the highlight in the member's colour",
         [](ImageMember& m) {
             m.SetShaded(true);
             m.SetHighlighted(true);
         },
         {{{grey, grey, grey, 1}, 1}, {{1, 1, 1, 51 / 255.0f}, 0}}},
        {"a modifier's colour and highlight",
         [&](ImageMember& m) { m.AttachModifier(&blink); },
         {{{0, 1, 0, 1}, 1}, {{0, 1, 0, 102 / 255.0f}, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drawer("<v><img uid='a' name='body' image='IMG_8' pos='2;4'/></v>");
        c.setUp(Member("body"));
        Graphics g;
        const ContextState before = StateOf(g);
        drawer->DrawLayer(&g, TPoint<float>(0.0f, 0.0f), nullptr, kLayerNormal);
        const std::vector<Pass> passes = TakePasses(image);
        ASSERT_EQ(passes.size(), c.passes.size());
        const bool modified = Member("body").GetModifiers().Count() > 0;
        for (size_t i = 0; i < passes.size(); ++i) {
            ExpectColour(passes[i].colour, c.passes[i].colour);
            EXPECT_EQ(passes[i].blend, c.passes[i].blend);
            // The modifier doubles the scale and moves the member; the member's own values stay.
            EXPECT_FLOAT_EQ(passes[i].x, modified ? 105 : 102);
            EXPECT_FLOAT_EQ(passes[i].y, modified ? 52 : 54);
            EXPECT_FLOAT_EQ(passes[i].width, modified ? 16 : 8);
        }
        EXPECT_EQ(Member("body").GetScale(), 1.0f);
        ExpectState(g, before);
    }
}

TEST_F(LayerDrawTest, TheCelShownFollowsThePlayMode)
{
    SexyImage* image = Image("IMG_ANIM", 32, 8, 4);  // four cels of 8 x 8, 100 ms each
    ImageAnimInfo info = image->GetAnimInfo();
    info.mType = kAnimLoop;
    info.mFrameDelay = 100;
    image->SetAnimInfo(info);
    const struct {
        const char* attributes;
        std::vector<float> celX;  // the picture x of each cel drawn
    } cases[] = {
        {"frame='3'", {24}},
        {"animated='1'", {16}},
        {"is_rnd_first='1' min_time='500' max_time='500'", {0}},  // waiting: the first cel
        {"is_random='1' min_time='500' max_time='500'", {}},      // waiting: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        const std::string xml = std::string("<v><img uid='a' name='a' image='IMG_ANIM' ") + c.attributes + "/></v>";
        Drawer(xml.c_str());
        Member("a").SetTime(250);
        Graphics g;
        drawer->DrawLayer(&g, TPoint<float>(0.0f, 0.0f), nullptr, kLayerNormal);
        std::vector<float> celX;
        for (const std::string& call : Fake(image)->log.calls)
            if (call.rfind("drawMappedQuad(", 0) == 0) celX.push_back(CallNumbers(call)[0]);
        Fake(image)->log.clear();
        EXPECT_EQ(celX, c.celX);
    }
}

TEST_F(LayerDrawTest, ARandomImageIsDrawnCelByCelWhileItsRunLasts)
{
    // A rustle of four cels, 100 ms each, played once per run; and a still picture, which lasts 1 ms: its
    // run starts and ends inside the update that starts it.
    SexyImage* rustle = Image("IMG_RUSTLE", 32, 8, 4);
    ImageAnimInfo info = rustle->GetAnimInfo();
    info.mType = kAnimOnce;
    info.mFrameDelay = 100;
    rustle->SetAnimInfo(info);
    SexyImage* still = Image("IMG_STILL", 8, 8);
    const struct {
        const char* id;
        SexyImage* image;
        std::string expected;  // "update: cel x" of each cel change while drawn, then the last update drawn
    } cases[] = {
        // The wait of 500 ms ends in update 50, whose 10 ms are the run's first; the run's 400 ms end in
        // update 89, and the next wait lasts past update 120.
        {"IMG_RUSTLE", rustle, "50:0 59:8 69:16 79:24 last 88"},
        {"IMG_STILL", still, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string xml = std::string("<v><img uid='a' name='rustle' image='") + c.id +
                                "' animated='1' is_random='1' min_time='500' max_time='500'/></v>";
        Drawer(xml.c_str());
        std::string drawn;
        float shownX = -1.0f;
        int32_t last = 0;
        for (int32_t update = 1; update <= 120; ++update) {
            drawer->Update(10);
            Graphics g;
            drawer->DrawLayer(&g, TPoint<float>(0.0f, 0.0f), nullptr, kLayerNormal);
            for (const std::string& call : Fake(c.image)->log.calls) {
                if (call.rfind("drawMappedQuad(", 0) != 0) continue;
                const float celX = CallNumbers(call)[0];
                if (celX != shownX)
                    drawn += (drawn.empty() ? "" : " ") + std::to_string(update) + ":" + std::to_string(int(celX));
                shownX = celX;
                last = update;
            }
            Fake(c.image)->log.clear();
        }
        if (last != 0) drawn += " last " + std::to_string(last);
        EXPECT_EQ(drawn, c.expected);
    }
}

TEST_F(LayerDrawTest, ATreeIsDrawnAsAQuadShearedAboutItsPivotLine)
{
    SexyImage* tree = Image("IMG_TREE", 40, 40, 2);  // two cels of 20 x 40
    ShearOnly shear;
    const struct {
        float scale;
    } cases[] = {{1.0f}, {2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        Drawer("<v><img uid='a' name='tree' image='IMG_TREE' frame='1'/></v>");
        ImageMember& member = Member("tree");
        member.SetTreeMode(30.0f);
        EXPECT_TRUE(member.IsTreeMode());
        Graphics g;
        g.TranslateF(5.0f, 6.0f);
        Transform t;
        if (c.scale != 1.0f) t.Scale(c.scale, c.scale);
        member.AttachModifier(&shear);
        drawer->DrawLayer(&g, TPoint<float>(0.0f, 0.0f), &t, kLayerNormal);

        auto* batch = static_cast<fakes::FakeBatch*>(g.GetBatch());
        std::vector<std::vector<float>> triangles;
        for (const std::string& call : batch->log.calls)
            if (call.rfind("addColouredTriangle(", 0) == 0) triangles.push_back(CallNumbers(call));
        ASSERT_EQ(triangles.size(), 2u);
        EXPECT_TRUE(TakePasses(tree).empty());  // no plain quad

        const float s = c.scale, x = 5 + 100 * s, y = 6 + 50 * s;
        const float halfWidth = 10 * s, halfHeight = 20 * s, top = 4 * s;
        const float bottom = -top * (40 * s - 30 * s) / (30 * s);
        // Corners (x, y) and texture points (the second cel: picture x 20 to 40) of each triangle.
        const std::vector<float> topLeft{x - halfWidth + top, y - halfHeight, 20, 0};
        const std::vector<float> topRight{x + halfWidth + top, y - halfHeight, 40, 0};
        const std::vector<float> bottomLeft{x - halfWidth + bottom, y + halfHeight, 20, 40};
        const std::vector<float> bottomRight{x + halfWidth + bottom, y + halfHeight, 40, 40};
        const std::vector<std::vector<float>> expected[] = {{topLeft, topRight, bottomLeft},
                                                            {bottomLeft, bottomRight, topRight}};
        for (size_t i = 0; i < 2; ++i)
            for (size_t corner = 0; corner < 3; ++corner) {
                SCOPED_TRACE(i * 3 + corner);
                const std::vector<float>& t3 = triangles[i];
                const std::vector<float>& e = expected[i][corner];
                EXPECT_NEAR(t3[6 + corner * 7], e[0], 1e-3f);
                EXPECT_NEAR(t3[7 + corner * 7], e[1], 1e-3f);
                EXPECT_NEAR(t3[corner * 2], e[2], 1e-3f);
                EXPECT_NEAR(t3[corner * 2 + 1], e[3], 1e-3f);
                EXPECT_EQ(t3[10 + corner * 7], 1.0f);  // white corners
            }
        // The line 30 pixels (in the transform's scale) below the top stays in place.
        const float leftAtPivot = topLeft[0] + (bottomLeft[0] - topLeft[0]) * (30 * s) / (40 * s);
        EXPECT_NEAR(leftAtPivot, x - halfWidth, 1e-3f);
    }
}

TEST_F(LayerDrawTest, EffectsDrawAtTheirPlaceAndABonusInMapCoordinates)
{
    Drawer(R"(<v>
      <eff uid='a' name='fire' eff_name='fire' pos='3;4'/>
      <eff uid='b' name='bonus' eff_name='coins' pos='-2;6'/>
    </v>)");
    Transform t;
    t.Scale(2.0f, 2.0f);
    Graphics g;
    g.TranslateF(5.0f, 6.0f);
    const ContextState before = StateOf(g);
    effects.log.calls.clear();
    drawer->DrawLayer(&g, TPoint<float>(10.0f, 20.0f), &t, kLayerNormal);
    // The item (100, 50) and the origin (10, 20) at scale 2: (220, 140). The fire is translated there
    // plus its offset at scale 2; the bonus effect is placed at the scaled item position plus its own
    // offset and drawn translated by the origin only.
    EXPECT_EQ(effects.log.calls, (std::vector<std::string>{"draw:231,154,255,0", "pos:198,106", "draw:25,46,255,0"}));
    ExpectState(g, before);

    // A faded effect draws with the alpha on g, then g is as it was.
    (*drawer->FindByName("fire"))[0]->SetAlpha(0.5f);
    (*drawer->FindByName("bonus"))[0]->SetVisible(false);
    effects.log.calls.clear();
    drawer->DrawLayer(&g, TPoint<float>(10.0f, 20.0f), &t, kLayerNormal);
    EXPECT_EQ(effects.log.calls, (std::vector<std::string>{"draw:231,154,127,1"}));
    ExpectState(g, before);
}

TEST_F(LayerDrawTest, TheImagesBoxAlwaysHoldsTheOrigin)
{
    Image("IMG_8", 8, 8);
    Image("IMG_12", 24, 12, 2);  // cels of 12 x 12
    const struct {
        const char* xml;
        TRect<int> box;
    } cases[] = {
        {"<v><img uid='a' name='a' image='IMG_8' pos='20;30'/></v>", {0, 0, 24, 34}},
        {"<v><img uid='a' name='a' image='IMG_8' pos='20;30'/><img uid='b' name='b' image='IMG_12' pos='-10;-2' "
         "layer='earth'/></v>",
         {-16, -8, 40, 42}},
        {"<v><img uid='a' name='a' image='IMG_8' pos='20;30' visible='0'/></v>", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        Drawer(c.xml);
        EXPECT_EQ(drawer->GetImagesRect(true), c.box);
        EXPECT_EQ(drawer->GetImagesRect(false), c.box);
    }
}

}  // namespace
