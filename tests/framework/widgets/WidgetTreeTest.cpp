// The widget tree: stacking order and reordering, removal and reordering while a pass visits the
// children, dirty marking over overlapping and see-through siblings, the draw pass, and the widget's own
// state rules (visibility, resizing, click mapping, colours, the saved record).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "WidgetTestSupport.h"
#include "serialize/SerializeContainer.h"

using namespace Sexy;
using namespace widgets_test;

namespace {

// Keeps the widgets made by a test alive in one list, apart from the tree that refers to them.
// TearDown empties the manager first, so it holds no children when the list is destroyed.
class WidgetTreeTest : public ::testing::Test {
protected:
    void SetUp() override { manager.SetArea(TRect<int32_t>(0, 0, 100, 100), TRect<int32_t>(0, 0, 100, 100)); }
    void TearDown() override { manager.RemoveAllWidgets(false, true); }

    // Creates a widget without adding it to any container. The returned pointer stays valid when
    // the list grows, because the list holds pointers and not the widgets themselves.
    RecordingWidget* Make(const std::string& name, int32_t x = 0, int32_t y = 0, int32_t width = 0, int32_t height = 0)
    {
        widgets.push_back(std::make_unique<RecordingWidget>(&log, name, x, y, width, height));
        return widgets.back().get();
    }
    // Reaches only the manager and widgets created through Make; widgets declared inside a test
    // keep their dirty flag.
    void CleanAll()
    {
        manager.mDirty = false;
        for (auto& widget : widgets) widget->mDirty = false;
    }
    // The names come in order of creation, not of stacking or marking, so expected strings must
    // follow the order of the Make calls.
    std::string DirtyNames()
    {
        std::string names;
        for (auto& widget : widgets)
            if (widget->mDirty) names += (names.empty() ? "" : " ") + widget->mName;
        return names;
    }
    size_t Count(const std::string& entry) { return size_t(std::count(log.begin(), log.end(), entry)); }

    std::vector<std::string> log;
    WidgetHostStub host;
    WidgetManager manager{&host};
    std::vector<std::unique_ptr<RecordingWidget>> widgets;
};

TEST_F(WidgetTreeTest, ChildrenStayOrderedByLayerThroughEveryReordering)
{
    using Widgets = std::vector<RecordingWidget*>;
    // The expected order reads from back to front, with higher layers further right. Moves stay
    // inside the widget's own layer: with layers 0 5 5 9, sending c to the back passes b but stops
    // at a, which gives "a c b d". A null op checks the insertion alone.
    struct Case {
        const char* what;
        std::vector<int32_t> layers;  // of widgets a, b, c, ... added in that order
        std::function<void(WidgetContainer&, Widgets&)> op;
        const char* order;
    };
    RecordingWidget outsider(&log, "x");
    const std::vector<Case> cases = {
        {"equal layers keep the order of adding", {0, 0, 0}, nullptr, "a b c"},
        {"a higher layer is inserted in front", {5, 0, 0}, nullptr, "b c a"},
        {"BringToFront stays behind a higher layer",
         {0, 5, 0},
         [](WidgetContainer& c, Widgets& w) { c.BringToFront(w[0]); },
         "c a b"},
        {"BringToBack among 0 5 5 9 lands after the 0",
         {0, 5, 5, 9},
         [](WidgetContainer& c, Widgets& w) { c.BringToBack(w[2]); },
         "a c b d"},
        {"PutBehind a sibling of the same layer",
         {0, 0, 0},
         [](WidgetContainer& c, Widgets& w) { c.PutBehind(w[2], w[0]); },
         "c a b"},
        {"PutInFront of a sibling of the same layer",
         {0, 0, 0},
         [](WidgetContainer& c, Widgets& w) { c.PutInFront(w[0], w[1]); },
         "b a c"},
        {"PutBehind a higher layer stays in its own layer",
         {0, 5, 5},
         [](WidgetContainer& c, Widgets& w) { c.PutBehind(w[0], w[2]); },
         "a b c"},
        {"PutInFront of a higher layer stays in its own layer",
         {0, 0, 5},
         [](WidgetContainer& c, Widgets& w) { c.PutInFront(w[0], w[2]); },
         "b a c"},
        {"a reference that is no child starts at the end",
         {0, 0, 0},
         [&](WidgetContainer& c, Widgets& w) { c.PutBehind(w[0], &outsider); },
         "b c a"},
        {"reordering a widget that is no child does nothing",
         {0, 0, 0},
         [&](WidgetContainer& c, Widgets&) { c.BringToBack(&outsider); },
         "a b c"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        RecordingWidget panel(&log, "panel");
        Widgets children;
        std::vector<std::unique_ptr<RecordingWidget>> owned;
        for (size_t i = 0; i < test.layers.size(); i++) {
            owned.push_back(std::make_unique<RecordingWidget>(&log, std::string(1, char('a' + i))));
            // The layer must be set before AddWidget, which uses it to choose the position; in the
            // 5 0 0 case the first widget added ends up last.
            owned.back()->mZOrder = test.layers[i];
            children.push_back(owned.back().get());
            panel.AddWidget(owned.back().get());
        }
        // Entries written while adding are dropped, so the size check below counts only what the
        // operation itself causes.
        log.clear();
        if (test.op) test.op(panel, children);
        EXPECT_EQ(ChildNames(panel), test.order);
        EXPECT_LE(log.size(), 1u);  // at most the moved child hears ZOrderChanged
        // The children are destroyed before the panel, because they were declared after it.
        // Detaching them first keeps the panel from holding pointers to dead widgets.
        panel.RemoveAllWidgets(false, false);
    }
}

TEST_F(WidgetTreeTest, ChildrenRemovedOrMovedDuringTheUpdatePassAreVisitedOnce)
{
    // The action runs in the middle of the pass, while b is being visited. Removing c must keep it
    // from being updated at all, removing a must not make the pass skip c, and moving b to the
    // front must not get it updated a second time although it now lies ahead.
    struct Case {
        const char* what;
        std::function<void(WidgetContainer&, RecordingWidget**)> inUpdateOfB;
        const char* updates;
        const char* children;
    };
    const std::vector<Case> cases = {
        {"b removes itself", [](WidgetContainer& p, RecordingWidget** w) { p.RemoveWidget(w[1]); },
         "a:update; b:update; c:update", "a c"},
        {"b removes the next child", [](WidgetContainer& p, RecordingWidget** w) { p.RemoveWidget(w[2]); },
         "a:update; b:update", "a b"},
        {"b removes the previous child", [](WidgetContainer& p, RecordingWidget** w) { p.RemoveWidget(w[0]); },
         "a:update; b:update; c:update", "b c"},
        {"b brings itself to the front", [](WidgetContainer& p, RecordingWidget** w) { p.BringToFront(w[1]); },
         "a:update; b:update; c:update", "a c b"},
        {"b sends itself to the back", [](WidgetContainer& p, RecordingWidget** w) { p.BringToBack(w[1]); },
         "a:update; b:update; c:update", "b a c"},
        {"b brings a to the front", [](WidgetContainer& p, RecordingWidget** w) { p.BringToFront(w[0]); },
         "a:update; b:update; c:update", "b c a"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Once at the top level and once inside a panel.
        for (bool nested : {false, true}) {
            RecordingWidget panel(&log, "panel", 0, 0, 100, 100);
            // The manager is itself a container, so the same action works on either. The cast
            // gives both branches a common type; a RecordingWidget and a WidgetManager have none
            // of their own.
            WidgetContainer& parent = nested ? static_cast<WidgetContainer&>(panel) : manager;
            if (nested) manager.AddWidget(&panel);
            RecordingWidget a(&log, "a"), b(&log, "b"), c(&log, "c");
            RecordingWidget* w[] = {&a, &b, &c};
            for (RecordingWidget* widget : w) parent.AddWidget(widget);
            b.onUpdate = [&] { test.inUpdateOfB(parent, w); };
            log.clear();
            manager.UpdateFrame();
            std::vector<std::string> updates;
            // The panel's own update entry exists only in the nested round. Filtering it out lets
            // both rounds share one expected string.
            for (const std::string& entry : log)
                if (entry != "panel:update" && entry.find(":update") != std::string::npos) updates.push_back(entry);
            EXPECT_EQ(LogSince(updates), test.updates);
            EXPECT_EQ(ChildNames(parent), test.children);
            // The action holds references to locals of this round, so it is cleared before the
            // tree is taken apart. The manager and the panel must then both be emptied, since the
            // widgets go out of scope here.
            b.onUpdate = nullptr;
            manager.RemoveAllWidgets(false, true);
            panel.RemoveAllWidgets(false, false);
        }
    }
}

TEST_F(WidgetTreeTest, DirtyMarkingReachesOverlappingAndUncoveredSiblings)
{
    // back covers cover, mid and front; mid and front overlap; far overlaps nobody.
    RecordingWidget* back = Make("back", 0, 0, 60, 60);
    RecordingWidget* cover = Make("cover", 5, 5, 50, 50);
    RecordingWidget* mid = Make("mid", 10, 10, 30, 30);
    RecordingWidget* front = Make("front", 20, 20, 30, 30);
    RecordingWidget* edge = Make("edge", 40, 10, 10, 10);  // shares only mid's right edge; not in the tree
    RecordingWidget* far = Make("far", 80, 80, 10, 10);
    RecordingWidget* inner = Make("inner", 1, 1, 5, 5);
    for (RecordingWidget* w : {back, cover, mid, front, far}) manager.AddWidget(w);
    mid->AddWidget(inner);

    // Marking always reaches overlapping siblings in front, since they must be painted again on
    // top. Siblings behind are needed only for a full marking or when the widget is see-through.
    // That walk ends at an opaque widget covering the area, so back stays clean until cover
    // becomes translucent.
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::function<void()> mark;
        const char* dirty;
    };
    const std::vector<Case> cases = {
        {"marking dirty reaches overlapping siblings in front", nullptr, [&] { mid->MarkDirty(); }, "mid front"},
        {"the front-most widget marks only itself", nullptr, [&] { front->MarkDirty(); }, "front"},
        {"a child marks its top-level ancestor", nullptr, [&] { inner->MarkDirty(); }, "mid front inner"},
        {"marking full stops behind at the first opaque cover", nullptr, [&] { mid->MarkDirtyFull(); },
         "cover mid front"},
        {"a see-through widget repaints what lies behind it", [&] { mid->mSeeThrough = true; },
         [&] { mid->MarkDirty(); }, "cover mid front"},
        {"a translucent cover does not stop the walk", [&] { cover->mTranslucent = true; },
         [&] { mid->MarkDirtyFull(); }, "back cover mid front"},
        {"hidden siblings are skipped", [&] { front->mVisible = false; }, [&] { mid->MarkDirty(); }, "mid"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        mid->mSeeThrough = false;
        cover->mTranslucent = false;
        front->mVisible = true;
        // The setup runs before the flags are cleaned, so only the call under test can leave
        // anything dirty.
        if (test.setUp) test.setUp();
        CleanAll();
        test.mark();
        EXPECT_EQ(DirtyNames(), test.dirty);
        EXPECT_TRUE(manager.mDirty);
    }
    // Mid ends at x = 10 + 30 = 40, exactly where edge begins. Right edges are exclusive, so
    // touching is not overlapping.
    EXPECT_FALSE(mid->Intersects(edge));
}

TEST_F(WidgetTreeTest, DrawScreenDrawsDirtyTopLevelWidgetsParentsBeforeChildrenAndDarkens)
{
    RecordingWidget* a = Make("a", 0, 0, 50, 50);
    RecordingWidget* b = Make("b", 60, 60, 20, 20);
    RecordingWidget* child1 = Make("a1", 0, 0, 5, 5);
    RecordingWidget* child2 = Make("a2", 0, 0, 5, 5);
    RecordingWidget* hidden = Make("a3", 0, 0, 5, 5);
    manager.AddWidget(a);
    manager.AddWidget(b);
    a->AddWidget(child1);
    a->AddWidget(child2);
    a->AddWidget(hidden);
    hidden->mVisible = false;

    RecordingGraphics g;
    log.clear();
    // The widgets are already dirty here without any MarkDirty call. The result tells whether
    // anything was drawn, and the hidden child is left out.
    EXPECT_TRUE(manager.DrawScreen(&g));
    EXPECT_EQ(LogSince(log), "a:draw; a1:draw; a2:draw; b:draw");
    EXPECT_TRUE(g.fills.empty());

    log.clear();
    EXPECT_FALSE(manager.DrawScreen(&g));  // nothing dirty
    EXPECT_TRUE(log.empty());

    // Only b is drawn again, because it spans 60 to 80 and does not overlap a.
    b->MarkDirty();
    manager.mDimAlpha = 0.5f;  // truncates to 0: no darkening
    EXPECT_TRUE(manager.DrawScreen(&g));
    EXPECT_EQ(LogSince(log), "b:draw");
    EXPECT_TRUE(g.fills.empty());

    // At full strength the fill covers the manager's whole area once, regardless of how many
    // widgets were drawn.
    manager.mDimAlpha = 255.0f;
    manager.MarkAllDirty();
    log.clear();
    EXPECT_TRUE(manager.DrawScreen(&g));
    EXPECT_EQ(LogSince(log), "a:draw; a1:draw; a2:draw; b:draw");
    EXPECT_EQ(g.fills, std::vector<std::string>{"0,0,100,100 alpha 255"});
}

// The backdrop under the top modal widget: one fill of the whole screen, drawn after every widget beneath
// it and before it, none while the modal widget is not drawn or no backdrop is asked for.
TEST_F(WidgetTreeTest, ModalBackdropDarkensEverythingBeneathTheTopModalWidgetOnce)
{
    // Its fills go into the widgets' own draw log, so their order shows.
    class FillLogGraphics : public Sexy::Graphics {
    public:
        // Takes the log that the widgets write to; separate lists could not show whether a fill
        // came before or after a widget.
        explicit FillLogGraphics(std::vector<std::string>* log) : mLog(log) {}
        void FillRect(int32_t x, int32_t y, int32_t width, int32_t height) override
        {
            mLog->push_back("fill " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
                            std::to_string(height) + " alpha " + std::to_string(GetColor().mAlpha));
        }

    private:
        std::vector<std::string>* mLog;
    };
    RecordingWidget* below = Make("below", 0, 0, 50, 50);
    RecordingWidget* lower = Make("lower", 0, 0, 60, 60);
    RecordingWidget* top = Make("top", 10, 10, 20, 20);
    manager.AddWidget(below);
    manager.AddWidget(lower);
    manager.AddWidget(top);
    manager.AddBaseModal(lower, manager.mDefaultModalModifier);
    manager.AddBaseModal(top, manager.mDefaultModalModifier);
    FillLogGraphics g(&log);
    // The alpha is limited to 255, so 300 is drawn as 255, and 0 draws no fill. There are two
    // modal widgets, but only the top one gets a backdrop: the fill comes after lower. Hiding top
    // removes the fill along with it.
    const struct {
        int32_t alpha;
        bool topVisible;
        const char* drawn;
    } cases[] = {
        {0, true, "below:draw; lower:draw; top:draw"},
        {128, true, "below:draw; lower:draw; fill 0,0,100,100 alpha 128; top:draw"},
        {300, true, "below:draw; lower:draw; fill 0,0,100,100 alpha 255; top:draw"},
        {128, false, "below:draw; lower:draw"},
    };
    for (const auto& test : cases) {
        manager.mModalBackdropAlpha = test.alpha;
        top->mVisible = test.topVisible;
        // Each round needs everything dirty again, since drawing leaves the widgets clean and the
        // next DrawScreen would skip them.
        manager.MarkAllDirty();
        log.clear();
        manager.DrawScreen(&g);
        EXPECT_EQ(LogSince(log), test.drawn) << test.alpha << " " << test.topVisible;
    }
}

TEST_F(WidgetTreeTest, PassFlagsAndModifiersDecideWhatUpdatesAndDraws)
{
    RecordingWidget* a = Make("a", 0, 0, 10, 10);
    RecordingWidget* modal = Make("modal", 0, 0, 10, 10);
    RecordingWidget* top = Make("top", 0, 0, 10, 10);
    RecordingWidget* animated = Make("anim", 0, 0, 10, 10);
    for (RecordingWidget* w : {a, modal, top}) manager.AddWidget(w);
    a->AddWidget(animated);
    // The first value of a modifier lists the flags to add and the second those to remove. This
    // one asks for marking dirty on every pass.
    animated->mFlagModifier = FlagModifier{kWidgetFlagMarkDirty, 0};
    // Behind the modal widget nothing updates or draws.
    manager.AddBaseModal(modal, FlagModifier{0, kWidgetFlagUpdate | kWidgetFlagDraw});
    // Starting clean proves that the dirty flag checked on a below comes from the update pass. Its
    // child does the marking, and that spreads to the parent.
    CleanAll();
    log.clear();
    manager.UpdateFrame();
    manager.UpdateFrameF(1.0f);
    EXPECT_EQ(LogSince(log), "modal:update; top:update; modal:updatef; top:updatef");
    EXPECT_TRUE(a->mDirty);  // the mark-dirty bit still applies behind the modal widget
    RecordingGraphics g;
    manager.MarkAllDirty();
    log.clear();
    manager.DrawScreen(&g);
    EXPECT_EQ(LogSince(log), "modal:draw; top:draw");
    // Without the modal widget its modifier no longer applies, so a and its child update again,
    // the child right after its parent.
    manager.RemoveBaseModal(modal);
    log.clear();
    manager.UpdateFrame();
    EXPECT_EQ(LogSince(log), "a:update; anim:update; modal:update; top:update");
}

TEST_F(WidgetTreeTest, VisibilityResizingAndClickMapping)
{
    RecordingWidget* w = Make("w", 5, 5, 10, 10);
    manager.AddWidget(w);

    // A widget that is not showable cannot be made visible: SetVisible(true) has no effect until
    // SetShowable(true), which also shows the widget again.
    w->SetShowable(false);
    EXPECT_FALSE(w->mVisible);
    w->SetVisible(true);
    EXPECT_FALSE(w->mVisible);
    w->SetShowable(true);
    EXPECT_TRUE(w->mVisible);

    CleanAll();
    // Resizing to the same rectangle changes nothing and must not cause a repaint.
    w->Resize(5, 5, 10, 10);
    EXPECT_FALSE(w->mDirty);
    EXPECT_FALSE(manager.mDirty);
    // A size of -1 keeps the current value, so only the position changes and the widget stays 10
    // by 10.
    w->Resize(10, 20, -1, -1);
    EXPECT_EQ(w->GetRect(), TRect<int32_t>(10, 20, 10, 10));
    EXPECT_TRUE(w->mDirty);

    struct Click {
        int32_t count;
        const char* down;
        const char* up;
    };
    for (const Click& c :
         {Click{1, "w:down 1,2 b0 c1", "w:up 1,2 b0 c1"}, Click{2, "w:down 1,2 b0 c2", "w:up 1,2 b0 c2"},
          Click{-1, "w:down 1,2 b1 c1", "w:up 1,2 b1 c1"}, Click{-2, "w:down 1,2 b1 c2", "w:up 1,2 b1 c2"},
          Click{3, "w:down 1,2 b2 c1", "w:up 1,2 b2 c1"}}) {
        SCOPED_TRACE(c.count);
        log.clear();
        // Called on the widget itself and not through the manager, so the position 1,2 arrives
        // unchanged. The signed count is split into button and clicks by the overload that takes
        // three arguments.
        w->MouseDown(1, 2, c.count);
        w->MouseUp(1, 2, c.count);
        EXPECT_EQ(LogSince(log), std::string(c.down) + "; " + c.up);
    }
}

TEST_F(WidgetTreeTest, ColoursLookupsAndTheSavedRecord)
{
    RecordingWidget* w = Make("w");
    // Setting index 5 in an empty list grows it to six entries, and the gap is filled with opaque
    // black. Reading past the end does not grow it: the result is the given fallback, or opaque
    // black without one.
    w->SetColor(5, Color(1, 2, 3, 4));
    ASSERT_EQ(w->mColors.size(), 6u);
    EXPECT_EQ(w->mColors[0], Color(0, 0, 0, 255));
    EXPECT_EQ(w->GetColor(5), Color(1, 2, 3, 4));
    EXPECT_EQ(w->GetColor(7), Color(0, 0, 0, 255));
    EXPECT_EQ(w->GetColor(7, Color(9, 9, 9)), Color(9, 9, 9));
    const int32_t rgb[][3] = {{10, 20, 30}};
    // The new table replaces the old one entirely, so the six entries shrink to one. The triples
    // carry no alpha and become opaque.
    w->SetColors(rgb, 1);
    ASSERT_EQ(w->mColors.size(), 1u);
    EXPECT_EQ(w->GetColor(0), Color(10, 20, 30, 255));

    // Tree lookups: pre-order, each child before its own children.
    RecordingWidget* p = Make("p");
    RecordingWidget* q = Make("q");
    RecordingWidget* deep = Make("same");
    RecordingWidget* later = Make("same");
    manager.AddWidget(p);
    manager.AddWidget(q);
    p->AddWidget(deep);
    q->AddWidget(later);
    // The visiting order is p, deep, q, later, so the deep search finds the first of the two equal
    // names. Without the deep search only direct children are compared, and none of them has that
    // name.
    EXPECT_EQ(manager.FindWidget("same", true), deep);
    EXPECT_EQ(manager.FindWidget("same", false), nullptr);
    // Below means earlier or equal in that visiting order, not being a descendant: p is below
    // later although later belongs to q. A widget compares as below itself only when it is in the
    // tree, so w, which was never added, gives false.
    EXPECT_TRUE(manager.IsBelow(p, later));
    EXPECT_FALSE(manager.IsBelow(later, deep));
    EXPECT_TRUE(manager.IsBelow(q, q));
    EXPECT_FALSE(manager.IsBelow(w, w));
    EXPECT_EQ(later->GetAbsPos().x, 0);

    RecordingWidget saved(&log, "saved", 7, 8, 30, 40);
    saved.mDisabled = true;
    saved.mShowable = false;
    SerializeContainer container;
    saved.Serialize(&container);
    // The same Serialize method writes or reads depending on the container's mode, so the mode
    // must be switched between the two calls.
    container.SetWriting(false);
    container.SetReading(true);
    RecordingWidget loaded(&log, "loaded");
    loaded.Serialize(&container);
    EXPECT_EQ(loaded.GetRect(), TRect<int32_t>(7, 8, 30, 40));
    EXPECT_TRUE(loaded.mDisabled);
    EXPECT_FALSE(loaded.mShowable);
    // The flags stay independent in the record. The field mShowable was set directly on the saved
    // widget, without SetShowable, which would have hidden it, so loading gives a widget that is
    // visible but not showable.
    EXPECT_TRUE(loaded.mVisible);
    EXPECT_TRUE(loaded.mDirty);  // applied through Move
}

}  // namespace
