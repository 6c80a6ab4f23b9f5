// The isometric depth sorter: placement against overlapping items, the tie-breaks, moving items that
// must come first, removal, the per-frame extraction of the visible part with its relations and
// on-screen signals, its two fatal checks, and a seeded run of insertions and removals of the sample
// game's footprints on a map, and a longer random run checked step by step against a plain reference
// of the same placement rules, also with items entered in batches.

#include "MapFixtures.h"

#include "game/items/NVariant.h"
#include "game/map/IsoSorter2.h"
#include "game/map/SortedItem.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

using namespace Sexy;
using namespace worldtest;

namespace {

const TRect<int> kWide(-1000, -1000, 3000, 3000);

yasper::ptr<ItemTiles> Parsed(const char* passMap)
{
    yasper::ptr<ItemTiles> tiles(new ItemTiles());
    tiles->Parse(passMap);
    return tiles;
}

void SetImagesRect(CoreItem& item, const TRect<int>& rect)
{
    if (!item.variant.IsValid()) item.variant = yasper::ptr<NVariant>(new NVariant());
    item.variant->imagesRect = rect;
}

// An item with the outline given point by point: point k at half-column left + k on row rows[k].
yasper::ptr<CoreItem> Shaped(FakeBoard& board, const char* name, int32_t left, const std::vector<int32_t>& rows,
                             const TRect<int>& images = kWide)
{
    yasper::ptr<CoreItem> item(MakeItem<DifferentItem>(board, 5, 5, Parsed("0;0;0;0"), "decor"));
    item->name = name;
    SetImagesRect(*item, images);
    item->sortOutline = yasper::ptr<AvArray<NCell>>(new AvArray<NCell>());
    for (size_t k = 0; k < rows.size(); ++k) item->sortOutline->push_back(NCell(rows[k], left + int32_t(k)));
    item->sortLeft = left;
    item->sortRight = left + static_cast<int32_t>(rows.size()) - 1;
    return item;
}

std::vector<int32_t> Flat(int32_t count, int32_t row)
{
    return std::vector<int32_t>(static_cast<size_t>(count), row);
}

std::string OrderOf(const SortedItemList& order)
{
    std::string text;
    for (const SortedItem* entry = order.first; entry; entry = entry->next)
        text += (text.empty() ? "" : " ") + std::string(entry->item->name.c_str());
    return text;
}

std::string NamesOf(const AvArray<SortedItem*>& entries)
{
    std::string text;
    for (const SortedItem* entry : entries) text += (text.empty() ? "" : " ") + std::string(entry->item->name.c_str());
    return text;
}

SortedItem* EntryOf(const IsoSorter2& sorter, const char* name)
{
    for (SortedItem* entry = sorter.order.first; entry; entry = entry->next)
        if (entry->item->name == name) return entry;
    return nullptr;
}

TEST(IsoSorter, ItemsGoAfterTheLastItemTheyInteractWithOrToTheEnd)
{
    FakeBoard board;
    board.Build(Rows(12, "2222222222"));
    // C is made first, so only its outline can put it after A.
    yasper::ptr<CoreItem> c(Shaped(board, "C", 0, Flat(5, 6)));
    yasper::ptr<CoreItem> a(Shaped(board, "A", 0, Flat(3, 4)));
    yasper::ptr<CoreItem> b(Shaped(board, "B", 20, Flat(3, 4)));
    yasper::ptr<CoreItem> d(Shaped(board, "D", 40, Flat(3, 4)));
    // Spans shared with A but bounds apart from everything.
    yasper::ptr<CoreItem> apart(Shaped(board, "E", 0, Flat(5, 0), TRect<int>(5000, 5000, 10, 10)));
    yasper::ptr<CoreItem> bare(MakeItem<DifferentItem>(board, 1, 1, Parsed("0;0;0;0"), "decor"));
    bare->name = "F";
    // As an item whose footprint never fitted the map: no outline points and its initial bounds.
    bare->sortOutline = yasper::ptr<AvArray<NCell>>(new AvArray<NCell>());
    bare->sortLeft = bare->sortRight = -1000;
    SetImagesRect(*bare, kWide);

    IsoSorter2 sorter;
    for (const yasper::ptr<CoreItem>& item : {a, b, c, d}) sorter.AddItem(item);
    EXPECT_EQ(OrderOf(sorter.order), "A C B D");
    EXPECT_EQ(NamesOf(EntryOf(sorter, "C")->behind), "A");
    EXPECT_TRUE(EntryOf(sorter, "A")->behind.empty());
    EXPECT_TRUE(EntryOf(sorter, "B")->behind.empty());

    SortedItem* apartEntry = sorter.AddItem(apart);
    SortedItem* bareEntry = sorter.AddItem(bare);
    EXPECT_EQ(OrderOf(sorter.order), "A C B D E F");
    EXPECT_TRUE(apartEntry->behind.empty());
    EXPECT_FALSE(bareEntry->hasOutline);  // never built: no outline, bounds -1000
    EXPECT_EQ(bareEntry->sortLeft, -1000);
    EXPECT_TRUE(bareEntry->behind.empty());
    EXPECT_EQ(NamesOf(EntryOf(sorter, "C")->behind), "A");

    int32_t number = 0;
    for (const SortedItem* entry = sorter.order.first; entry; entry = entry->next) EXPECT_EQ(entry->order, ++number);
    EXPECT_EQ(sorter.order.count, 6);
    EXPECT_EQ(sorter.all.size(), 6u);
    std::string spans;
    for (const SortedItem* entry : sorter.spans) spans += entry->item->name.c_str();
    EXPECT_EQ(spans, "FACEBD");  // ascending left bound, equal ones in order of entry
}

TEST(IsoSorter, NeighbouringSingleCellsCompareTheirEdgePointsThenRowThenPixelYThenAge)
{
    FakeBoard board;
    board.Build(Rows(12, "2222222222"));
    yasper::ptr<CoreItem> right(MakeItem<DifferentItem>(board, 4, 3, Parsed("0;0;0;0"), "flag"));
    yasper::ptr<CoreItem> left(MakeItem<DifferentItem>(board, 4, 2, Parsed("0;0;0;0"), "flag"));
    for (const yasper::ptr<CoreItem>& item : {left, right}) {
        SetImagesRect(*item, kWide);
        item->BuildSortOutline();
    }
    SortedItem l;
    SortedItem r;
    l.SetItem(left);
    r.SetItem(right);
    ASSERT_EQ(l.sortRight, r.sortLeft);  // one shared half-column
    EXPECT_TRUE(SortedItem::Overlaps(l, r));
    // Same rows and pixel y: the item made first is higher.
    EXPECT_FALSE(SortedItem::IsHigherThan(l, r));
    EXPECT_TRUE(SortedItem::IsHigherThan(r, l));
    left->y -= 1.0f;
    EXPECT_TRUE(SortedItem::IsHigherThan(l, r));
    EXPECT_FALSE(SortedItem::IsHigherThan(r, l));
    l.row = 5;  // the anchor row counts before the pixel y
    EXPECT_FALSE(SortedItem::IsHigherThan(l, r));
    EXPECT_TRUE(SortedItem::IsHigherThan(r, l));
    (*l.outline)[1].row = 3;  // the edge rows count before both: left's last point against right's first
    EXPECT_TRUE(SortedItem::IsHigherThan(l, r));
    EXPECT_FALSE(SortedItem::IsHigherThan(r, l));
}

TEST(IsoSorter, ManyColumnsCompareTheInnerSharedHalfColumns)
{
    FakeBoard board;
    board.Build(Rows(12, "2222222222"));
    struct Case {
        const char* what;
        int32_t aLeft;
        std::vector<int32_t> aRows;
        int32_t bLeft;
        std::vector<int32_t> bRows;
        bool aHigher;
        bool bHigher;
    };
    const Case cases[] = {
        {"first inner difference decides", 0, {9, 4, 4, 6, 9}, 2, {0, 4, 5, 0, 0}, false, true},
        {"smaller row is higher", 0, {9, 3, 3, 3, 9}, 1, {0, 5, 5, 5, 0}, true, false},
        {"equal rows go to the age", 0, {4, 4, 4, 4}, 1, {4, 4, 4, 4}, true, false},
        {"an inner point past an outline gives false both ways", 0, {4, 4, 4, 4, 4, 4}, 2, {4, 4}, false, false},
    };
    for (const Case& c : cases) {
        yasper::ptr<CoreItem> a(Shaped(board, "a", c.aLeft, c.aRows));
        yasper::ptr<CoreItem> b(Shaped(board, "b", c.bLeft, c.bRows));
        if (c.bRows.size() == 2) b->sortRight = 7;  // a span wider than the outline holds points for
        SortedItem ea;
        SortedItem eb;
        ea.SetItem(a);
        eb.SetItem(b);
        EXPECT_EQ(SortedItem::IsHigherThan(ea, eb), c.aHigher) << c.what;
        EXPECT_EQ(SortedItem::IsHigherThan(eb, ea), c.bHigher) << c.what;
    }
}

TEST(IsoSorter, AFootprintWithGapsSharingOneHalfColumnGoesToTheTieBreak)
{
    FakeBoard board;
    board.Build(Rows(12, "2222222222"));
    // One row of three busy tiles: five points over a span of seven half-columns.
    yasper::ptr<CoreItem> row(MakeItem<Building>(board, 4, 4, Parsed("-1;0;3;1;72")));
    yasper::ptr<CoreItem> flag(MakeItem<DifferentItem>(board, 4, 6, Parsed("0;0;0;0"), "flag"));
    for (const yasper::ptr<CoreItem>& item : {row, flag}) {
        SetImagesRect(*item, kWide);
        item->BuildSortOutline();
    }
    SortedItem r;
    SortedItem f;
    r.SetItem(row);
    f.SetItem(flag);
    ASSERT_EQ(r.outline->size(), 5u);
    ASSERT_EQ(r.sortRight, f.sortLeft);
    // Both directions would read the row's point 5; same anchor row and pixel y, so the older is higher.
    EXPECT_TRUE(SortedItem::IsHigherThan(r, f));
    EXPECT_FALSE(SortedItem::IsHigherThan(f, r));
    f.row = 3;
    EXPECT_FALSE(SortedItem::IsHigherThan(r, f));
    EXPECT_TRUE(SortedItem::IsHigherThan(f, r));
}

TEST(IsoSorter, AnItemBeforeAnEarlierOneTakesWhatMustPrecedeItAlong)
{
    FakeBoard board;
    board.Build(Rows(12, "2222222222"));
    yasper::ptr<CoreItem> x(Shaped(board, "X", 0, Flat(3, 5)));
    yasper::ptr<CoreItem> v(Shaped(board, "V", 20, Flat(3, 5)));
    yasper::ptr<CoreItem> w(Shaped(board, "W", 12, Flat(3, 0)));
    yasper::ptr<CoreItem> y(Shaped(board, "Y", 10, Flat(3, 1)));
    yasper::ptr<CoreItem> q(Shaped(board, "Q", 2, Flat(9, 3)));
    IsoSorter2 sorter;
    for (const yasper::ptr<CoreItem>& item : {x, v, w, y}) sorter.AddItem(item);
    ASSERT_EQ(OrderOf(sorter.order), "X V W Y");
    ASSERT_EQ(NamesOf(EntryOf(sorter, "Y")->behind), "W");
    // Q is higher than X (order 1) and lower than Y (order 4), which is behind W (order 3).
    sorter.AddItem(q);
    EXPECT_EQ(OrderOf(sorter.order), "W Y Q X V");
    EXPECT_EQ(NamesOf(EntryOf(sorter, "Q")->behind), "Y");
    EXPECT_EQ(NamesOf(EntryOf(sorter, "X")->behind), "Q");

    // Removal drops the entry from the later entries' relations; an item not in the sorter changes nothing.
    yasper::ptr<CoreItem> stranger(Shaped(board, "S", 0, Flat(3, 5)));
    sorter.RemoveItem(stranger);
    EXPECT_EQ(OrderOf(sorter.order), "W Y Q X V");
    EXPECT_EQ(sorter.all.size(), 5u);
    EXPECT_EQ(sorter.spans.size(), 5u);
    sorter.RemoveItem(y);
    EXPECT_EQ(OrderOf(sorter.order), "W Q X V");
    EXPECT_TRUE(EntryOf(sorter, "Q")->behind.empty());
    EXPECT_EQ(sorter.order.count, 4);
    EXPECT_EQ(sorter.all.size(), 4u);
    EXPECT_EQ(sorter.spans.size(), 4u);
    EXPECT_EQ(sorter.order.first->prev, nullptr);
    EXPECT_EQ(sorter.order.last->item->name, "V");

    sorter.Clear();
    EXPECT_EQ(sorter.order.first, nullptr);
    EXPECT_EQ(sorter.order.count, 0);
    EXPECT_TRUE(sorter.all.empty());
    EXPECT_TRUE(sorter.spans.empty());
}

TEST(IsoSorter, ExtractVisibleCopiesTheVisibleOrderWithItsRelationsAndSignalsTheScreenChanges)
{
    FakeBoard board;
    board.Build(Rows(12, "2222222222"));
    const auto at = [](const yasper::ptr<CoreItem>& item, float px, float py) {
        item->x = px;
        item->y = py;
    };
    yasper::ptr<CoreItem> a(Shaped(board, "A", 0, Flat(5, 2), TRect<int>(-20, -10, 40, 20)));
    yasper::ptr<CoreItem> b(Shaped(board, "B", 2, Flat(5, 1), TRect<int>(-15, -10, 30, 20)));
    yasper::ptr<CoreItem> c(Shaped(board, "C", 4, Flat(5, 5), TRect<int>(-20, -10, 50, 20)));
    yasper::ptr<CoreItem> tree(Shaped(board, "T", 100, Flat(3, 5), TRect<int>(-10, -10, 20, 20)));
    yasper::ptr<CoreItem> gone(Shaped(board, "D", 200, Flat(3, 5), TRect<int>(-10, -10, 20, 20)));
    at(a, 90, 50);   // 70..110: reaches into the view
    at(b, 120, 50);  // 105..135: meets A and C, not the view
    at(c, 80, 60);   // 60..110
    at(tree, 400, 400);
    at(gone, 500, 500);
    tree->kindFlags = 2;
    b->onScreen = true;
    tree->onScreen = true;
    IsoSorter2 sorter;
    for (const yasper::ptr<CoreItem>& item : {a, b, c, tree, gone}) sorter.AddItem(item);
    ASSERT_EQ(OrderOf(sorter.order), "B A C T D");
    ASSERT_EQ(NamesOf(EntryOf(sorter, "C")->behind), "A B");

    IsoSorter2 frame;
    sorter.ExtractVisible(&frame, 0, 0, 100, 100);
    EXPECT_EQ(OrderOf(frame.order), "A C");
    EXPECT_EQ(frame.order.first->order, 1);
    EXPECT_EQ(frame.order.last->order, 2);
    EXPECT_EQ(frame.all.size(), 2u);
    SortedItem* copyA = EntryOf(frame, "A");
    SortedItem* copyC = EntryOf(frame, "C");
    ASSERT_EQ(copyC->behind.size(), 1u);  // B is not in the frame
    EXPECT_EQ(copyC->behind[0], copyA);
    EXPECT_TRUE(copyA->behind.empty());
    ASSERT_EQ(frame.spans.size(), 2u);
    EXPECT_EQ(frame.spans.front(), copyA);
    EXPECT_EQ(frame.spans.back(), copyC);
    EXPECT_NE(copyA, EntryOf(sorter, "A"));
    EXPECT_EQ(OrderOf(sorter.order), "B A C T D");

    EXPECT_TRUE(a->onScreen);
    EXPECT_TRUE(a->signals.HasSignal("onscreen"));
    EXPECT_TRUE(c->signals.HasSignal("onscreen"));
    EXPECT_FALSE(b->onScreen);
    EXPECT_EQ(b->signals.GetTimeLeft("offscreen"), 3000);
    EXPECT_FALSE(tree->onScreen);  // trees never get the signal
    EXPECT_FALSE(tree->signals.HasSignal("offscreen"));
    EXPECT_FALSE(gone->signals.HasSignal("offscreen"));  // was not on screen

    // The frame's units go in with the same placement: U is higher than C and apart from A.
    yasper::ptr<CoreItem> unit(Shaped(board, "U", 6, Flat(5, 0), TRect<int>(-10, -10, 20, 20)));
    at(unit, 85, 60);
    frame.AddItem(unit);
    EXPECT_EQ(OrderOf(frame.order), "A U C");
}

TEST(IsoSorterDeathTest, OneSharedHalfColumnThatIsNotAnEndOfBothEndsTheProgram)
{
    FakeBoard board;
    board.Build(Rows(12, "2222222222"));
    yasper::ptr<CoreItem> narrow(Shaped(board, "n", 2, Flat(1, 4)));
    yasper::ptr<CoreItem> wide(Shaped(board, "w", 0, Flat(5, 4)));
    SortedItem a;
    SortedItem b;
    a.SetItem(narrow);
    b.SetItem(wide);
    EXPECT_DEATH(SortedItem::IsHigherThan(a, b), "IsHigherThan: wrong interaction!");
}

TEST(IsoSorterDeathTest, AnItemEnteredTwiceEndsTheProgram)
{
    FakeBoard board;
    board.Build(Rows(12, "2222222222"));
    yasper::ptr<CoreItem> item(Shaped(board, "a", 0, Flat(3, 4)));
    IsoSorter2 sorter;
    sorter.AddItem(item);
    EXPECT_DEATH(sorter.AddItem(item), "Not unique element in container!");
}

// ---- seeded insertions and removals ----

// Positions of the entries along the order; checks the links, numbers, count and spans on the way.
std::map<const SortedItem*, int32_t> CheckedPositions(const IsoSorter2& sorter)
{
    std::map<const SortedItem*, int32_t> position;
    const SortedItem* previous = nullptr;
    for (const SortedItem* entry = sorter.order.first; entry; entry = entry->next) {
        EXPECT_EQ(entry->prev, previous);
        if (previous) {
            EXPECT_LT(previous->order, entry->order);
        }
        position[entry] = static_cast<int32_t>(position.size());
        previous = entry;
    }
    EXPECT_EQ(sorter.order.last, previous);
    EXPECT_EQ(static_cast<size_t>(sorter.order.count), position.size());
    EXPECT_EQ(sorter.all.size(), position.size());
    EXPECT_EQ(sorter.spans.size(), position.size());
    int32_t left = -100000;
    for (const SortedItem* entry : sorter.spans) {
        EXPECT_LE(left, entry->sortLeft);
        left = entry->sortLeft;
    }
    return position;
}

// Whether the graph of "drawn before" edges has a cycle (Kahn's algorithm).
bool HasCycle(const std::vector<std::pair<const SortedItem*, const SortedItem*>>& edges)
{
    std::map<const SortedItem*, int32_t> incoming;
    std::multimap<const SortedItem*, const SortedItem*> out;
    for (const auto& edge : edges) {
        incoming[edge.first] += 0;
        ++incoming[edge.second];
        out.emplace(edge.first, edge.second);
    }
    std::vector<const SortedItem*> ready;
    for (const auto& node : incoming)
        if (node.second == 0) ready.push_back(node.first);
    size_t done = 0;
    while (!ready.empty()) {
        const SortedItem* node = ready.back();
        ready.pop_back();
        ++done;
        const auto range = out.equal_range(node);
        for (auto it = range.first; it != range.second; ++it)
            if (--incoming[it->second] == 0) ready.push_back(it->second);
    }
    return done != incoming.size();
}

TEST(IsoSorter, SeededInsertionsAndRemovalsKeepEveryRelation)
{
    // The sample game's footprints, and a row of three busy tiles with gaps in its outline.
    const char* const footprints[] = {"-1;-1;3;3;72;72;72", "-1;-1;2;2;71;71", "-1;0;3;1;32",
                                      "0;0;1;1;20",         "0;0;0;0",         "-1;0;3;1;72"};
    int32_t checkedLayouts = 0;
    int32_t checkedPairs = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        FakeBoard board;
        board.Build(Rows(40, std::string(24, '2')));
        std::vector<yasper::ptr<CoreItem>> outside;
        for (int32_t attempt = 0; attempt < 400 && outside.size() < 70; ++attempt) {
            yasper::ptr<ItemTiles> tiles = Parsed(footprints[rng() % 6]);
            const int32_t row = static_cast<int32_t>(rng() % 40);
            const int32_t col = static_cast<int32_t>(rng() % 24);
            if (!tiles->codes.empty() && !board.map->TilesFit(*tiles, row, col, false)) continue;
            yasper::ptr<CoreItem> item(MakeItem<DifferentItem>(board, row, col, tiles, "decor"));
            item->name = std::to_string(outside.size()).c_str();
            SetImagesRect(*item, TRect<int>(-40, -70, 80, 84));
            if (!tiles->codes.empty()) board.map->AddItem(item, false);
            item->BuildSortOutline();
            outside.push_back(item);
        }
        ASSERT_GE(outside.size(), 50u);

        IsoSorter2 sorter;
        std::map<const SortedItem*, int32_t> enteredAt;
        std::vector<yasper::ptr<CoreItem>> inside;
        bool cycleSeen = false;
        for (int32_t step = 0; step < 160; ++step) {
            const bool inserted = inside.empty() || (!outside.empty() && rng() % 3 != 0);
            if (!inserted) {
                const size_t k = rng() % inside.size();
                sorter.RemoveItem(inside[k]);
                outside.push_back(inside[k]);
                inside.erase(inside.begin() + static_cast<long>(k));
            } else {
                const size_t k = rng() % outside.size();
                enteredAt[sorter.AddItem(outside[k])] = step;
                inside.push_back(outside[k]);
                outside.erase(outside.begin() + static_cast<long>(k));
            }
            const std::map<const SortedItem*, int32_t> position = CheckedPositions(sorter);
            ASSERT_EQ(position.size(), inside.size());
            // An insertion numbers the whole order 1, 2, 3, ... again, also after a removal left a gap.
            if (inserted) {
                EXPECT_EQ(sorter.order.last->order, sorter.order.count);
            }
            // Every overlapping pair as its later entry's insertion decided it.
            std::vector<std::pair<const SortedItem*, const SortedItem*>> before;
            for (const auto& p : position) {
                for (const auto& o : position) {
                    const SortedItem* older = p.first;
                    const SortedItem* newer = o.first;
                    if (enteredAt.at(older) >= enteredAt.at(newer) || !SortedItem::Overlaps(*older, *newer)) continue;
                    if (SortedItem::IsHigherThan(*newer, *older))
                        before.emplace_back(newer, older);
                    else
                        before.emplace_back(older, newer);
                }
            }
            cycleSeen = cycleSeen || HasCycle(before);
            if (cycleSeen) continue;  // a cycle leaves no order that keeps every relation
            ++checkedLayouts;
            for (const auto& p : position)
                for (const SortedItem* ahead : p.first->behind) {
                    ASSERT_EQ(position.count(ahead), 1u);
                    EXPECT_LT(position.at(ahead), p.second);
                }
            for (const auto& edge : before) {
                EXPECT_LT(position.at(edge.first), position.at(edge.second))
                    << edge.first->item->name.c_str() << " before " << edge.second->item->name.c_str();
                ++checkedPairs;
            }
        }
    }
    // Most layouts are free of cycles, so the checks above are not vacuous.
    EXPECT_GT(checkedLayouts, 12 * 160 / 2);
    EXPECT_GT(checkedPairs, 5000);
}

// ---- against a plain reference ----

// The placement rules over plain arrays, worked out from scratch at every step: the spans are the entries
// stably sorted by left bound, and a new entry is compared with every other one.
class ReferenceSorter {
public:
    ReferenceSorter() = default;
    ReferenceSorter(const ReferenceSorter&) = delete;
    ReferenceSorter& operator=(const ReferenceSorter&) = delete;
    ~ReferenceSorter()
    {
        for (SortedItem* entry : mEntered) delete entry;
    }

    void Add(const yasper::ptr<CoreItem>& item)
    {
        SortedItem* entry = new SortedItem();
        entry->SetItem(item);
        std::vector<SortedItem*> precededByEntry;
        std::vector<SortedItem*> precedingEntry;
        for (SortedItem* other : Spans()) {
            if (!SortedItem::Overlaps(*other, *entry)) continue;
            (SortedItem::IsHigherThan(*entry, *other) ? precededByEntry : precedingEntry).push_back(other);
        }
        mEntered.push_back(entry);
        const auto byPosition = [this](SortedItem* a, SortedItem* b) { return Position(a) < Position(b); };
        if (!precededByEntry.empty()) {
            SortedItem* earliest = *std::min_element(precededByEntry.begin(), precededByEntry.end(), byPosition);
            // What must precede the entry and is drawn after `earliest` moves right before it, with what
            // that is behind, as far as it is also after `earliest`; the moved keep their order.
            const size_t at = Position(earliest);
            std::set<SortedItem*> moving;
            std::vector<SortedItem*> pending = precedingEntry;
            while (!pending.empty()) {
                SortedItem* next = pending.back();
                pending.pop_back();
                if (Position(next) <= at || !moving.insert(next).second) continue;
                pending.insert(pending.end(), next->behind.begin(), next->behind.end());
            }
            std::vector<SortedItem*> rebuilt;
            for (SortedItem* other : mOrder) {
                if (moving.count(other)) continue;
                if (other == earliest) {
                    for (SortedItem* moved : mOrder)
                        if (moving.count(moved)) rebuilt.push_back(moved);
                    rebuilt.push_back(entry);
                }
                rebuilt.push_back(other);
            }
            mOrder = rebuilt;
        } else if (!precedingEntry.empty()) {
            SortedItem* latest = *std::max_element(precedingEntry.begin(), precedingEntry.end(), byPosition);
            mOrder.insert(mOrder.begin() + static_cast<long>(Position(latest)) + 1, entry);
        } else {
            mOrder.push_back(entry);
        }
        for (SortedItem* other : precedingEntry) entry->behind.push_back(other);
        for (SortedItem* other : precededByEntry) other->behind.push_back(entry);
    }

    // Takes the item's entry out of the order, the entries and every relation.
    void Remove(const yasper::ptr<CoreItem>& item)
    {
        const auto holds = [&item](const SortedItem* entry) { return entry->item.get() == item.get(); };
        const auto found = std::find_if(mOrder.begin(), mOrder.end(), holds);
        if (found == mOrder.end()) return;
        SortedItem* entry = *found;
        mOrder.erase(found);
        for (SortedItem* other : mOrder) {
            const auto it = std::find(other->behind.begin(), other->behind.end(), entry);
            if (it != other->behind.end()) other->behind.erase(it);
        }
        mEntered.erase(std::find(mEntered.begin(), mEntered.end(), entry));
        delete entry;
    }

    std::vector<SortedItem*> Spans() const
    {
        std::vector<SortedItem*> spans = mEntered;
        std::stable_sort(spans.begin(), spans.end(),
                         [](const SortedItem* a, const SortedItem* b) { return a->sortLeft < b->sortLeft; });
        return spans;
    }

    const std::vector<SortedItem*>& Order() const { return mOrder; }

private:
    size_t Position(const SortedItem* entry) const
    {
        return static_cast<size_t>(std::find(mOrder.begin(), mOrder.end(), entry) - mOrder.begin());
    }

    std::vector<SortedItem*> mEntered;
    std::vector<SortedItem*> mOrder;
};

// An entry as its item and the items of the entries it is behind, for comparing two sorters' entries.
std::vector<const CoreItem*> ItemAndBehind(const SortedItem& entry)
{
    std::vector<const CoreItem*> items = {entry.item.get()};
    for (const SortedItem* ahead : entry.behind) items.push_back(ahead->item.get());
    return items;
}

// Items with outlines at random: spans of 2 to 9 half-columns starting below `columns`, a few of `widest`
// (the widest decides how far a search reaches back), a few items without an outline; bounds rectangles
// scattered over 200 x `height` pixels. Rows at random: some layouts hold cycles.
std::vector<yasper::ptr<CoreItem>> RandomItems(FakeBoard& board, std::mt19937& rng, int32_t count, int32_t widest,
                                               int32_t columns, int32_t height)
{
    const auto below = [&rng](int32_t limit) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(limit)); };
    std::vector<yasper::ptr<CoreItem>> items;
    for (int32_t n = 0; n < count; ++n) {
        const int32_t kind = below(20);
        const int32_t points = kind == 0 ? 0 : kind == 1 ? widest : 2 + below(8);
        std::vector<int32_t> rows;
        for (int32_t k = 0; k < points; ++k) rows.push_back(below(6));
        yasper::ptr<CoreItem> item(
            Shaped(board, std::to_string(n).c_str(), below(columns), rows, TRect<int>(-40, -70, 80, 84)));
        item->x = static_cast<float>(below(200));
        item->y = static_cast<float>(below(height));
        items.push_back(item);
    }
    return items;
}

// Expects the sorter's order, with each entry's relations, and its spans to be the reference's; returns the
// relations the reference's order carries.
int32_t ExpectSameAsReference(const IsoSorter2& sorter, const ReferenceSorter& reference)
{
    int32_t relations = 0;
    std::vector<std::vector<const CoreItem*>> got;
    for (const SortedItem* entry = sorter.order.first; entry; entry = entry->next) got.push_back(ItemAndBehind(*entry));
    std::vector<std::vector<const CoreItem*>> expected;
    for (const SortedItem* entry : reference.Order()) {
        expected.push_back(ItemAndBehind(*entry));
        relations += static_cast<int32_t>(entry->behind.size());
    }
    EXPECT_EQ(got, expected);
    std::vector<const CoreItem*> spans;
    for (const SortedItem* entry : sorter.spans) spans.push_back(entry->item.get());
    std::vector<const CoreItem*> expectedSpans;
    for (const SortedItem* entry : reference.Spans()) expectedSpans.push_back(entry->item.get());
    EXPECT_EQ(spans, expectedSpans);
    return relations;
}

// The sorter and the reference over random items (RandomItems), entered and taken out in a seeded random
// order: the items outside both, and those inside.
struct RandomSorting {
    RandomSorting(uint32_t seed, int32_t count, int32_t widest, int32_t columns, int32_t height) : rng(seed)
    {
        board.Build(Rows(12, "2222222222"));
        outside = RandomItems(board, rng, count, widest, columns, height);
    }
    int32_t Below(int32_t limit) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(limit)); }
    // An item of those outside, at random, now counted inside (the caller enters it in the sorters).
    yasper::ptr<CoreItem> TakeOutside()
    {
        const size_t k = static_cast<size_t>(Below(static_cast<int32_t>(outside.size())));
        const yasper::ptr<CoreItem> item = outside[k];
        inside.push_back(item);
        outside.erase(outside.begin() + static_cast<long>(k));
        return item;
    }
    // Takes an item inside, at random, out of both sorters and back among the items outside.
    void RemoveOne()
    {
        const size_t k = static_cast<size_t>(Below(static_cast<int32_t>(inside.size())));
        sorter.RemoveItem(inside[k]);
        reference.Remove(inside[k]);
        outside.push_back(inside[k]);
        inside.erase(inside.begin() + static_cast<long>(k));
    }

    FakeBoard board;
    std::mt19937 rng;
    std::vector<yasper::ptr<CoreItem>> outside;
    std::vector<yasper::ptr<CoreItem>> inside;
    IsoSorter2 sorter;
    ReferenceSorter reference;
};

TEST(IsoSorter, MatchesAPlainReferenceOverRandomInsertionsAndRemovals)
{
    // Spans over 240 half-columns, a few of 40; bounds rectangles scattered so that about half the pairs
    // whose spans meet also overlap on screen.
    RandomSorting run(4242, 300, 40, 240, 1000);
    int32_t relations = 0;
    for (int32_t step = 0; step < 1200; ++step) {
        SCOPED_TRACE(step);
        if (!run.outside.empty() && (run.inside.empty() || run.Below(3) != 0)) {
            const yasper::ptr<CoreItem> item = run.TakeOutside();
            run.sorter.AddItem(item);
            run.reference.Add(item);
        } else {
            run.RemoveOne();
        }
        relations += ExpectSameAsReference(run.sorter, run.reference);
        ASSERT_FALSE(::testing::Test::HasFailure());
    }
    EXPECT_GT(run.inside.size(), 150u);
    EXPECT_GT(relations, 100000);  // the orders compared carry many relations
}

// Batches (AddItems) between single insertions and removals give the order, relations and spans of the
// same items entered one by one; an item whose pictures moved between batches is compared where it is now,
// not where an earlier batch found it.
TEST(IsoSorter, BatchesMatchOneByOneInsertionsAndReadMovedBoundsAfresh)
{
    RandomSorting run(77, 200, 30, 160, 600);
    int32_t batches = 0;
    int32_t moved = 0;
    for (int32_t step = 0; step < 120 && !run.outside.empty(); ++step) {
        SCOPED_TRACE(step);
        const int32_t action = run.Below(4);
        if (action == 0 && !run.inside.empty()) {
            run.RemoveOne();
        } else if (action == 1 && !run.inside.empty()) {
            // Pictures that change without the entry being made again (the sorter reads bounds live).
            CoreItem& item = *run.inside[static_cast<size_t>(run.Below(static_cast<int32_t>(run.inside.size())))];
            item.y = static_cast<float>(run.Below(600));
            SetImagesRect(item, TRect<int>(-40 - run.Below(40), -70, 80 + run.Below(80), 84));
            ++moved;
        } else {
            AvArray<yasper::ptr<CoreItem>> batch;
            const int32_t size = action == 2 ? 1 : 1 + run.Below(12);
            for (int32_t n = 0; n < size && !run.outside.empty(); ++n) batch.push_back(run.TakeOutside());
            if (size == 1)
                run.sorter.AddItem(batch.front());
            else
                run.sorter.AddItems(batch);
            batches += size == 1 ? 0 : 1;
            for (const yasper::ptr<CoreItem>& item : batch) run.reference.Add(item);
        }
        ExpectSameAsReference(run.sorter, run.reference);
        ASSERT_FALSE(::testing::Test::HasFailure());
        const std::map<const SortedItem*, int32_t> position = CheckedPositions(run.sorter);
        EXPECT_EQ(position.size(), run.inside.size());
    }
    EXPECT_GT(batches, 20);
    EXPECT_GT(moved, 20);
    EXPECT_GT(run.inside.size(), 100u);
}

// A batch whose insertions crowd into one place of the order (the front, the end, both ends, the middle)
// until the room between neighbouring numbers runs out, with an item too wide for the batch's area index
// before it and one within it: the order, relations and spans are those of the same items entered one by
// one, and the batch leaves the order numbered 1, 2, 3, ...
TEST(IsoSorter, ABatchCrowdingOnePlaceMatchesOneByOneInsertions)
{
    struct Case {
        const char* name;
        int32_t (*row)(int32_t n);  // the outline row of the n-th item of the batch (smaller: drawn earlier)
    };
    const Case cases[] = {
        {"each before all", [](int32_t n) { return 500 - n; }},
        {"each after all", [](int32_t n) { return 100 + n; }},
        {"both ends in turn", [](int32_t n) { return n % 2 ? 300 + n : 300 - n; }},
        {"the middle", [](int32_t n) { return n % 2 ? 500 - n / 2 : 100 + n / 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBoard board;
        board.Build(Rows(12, "2222222222"));
        IsoSorter2 sorter;
        ReferenceSorter reference;
        // Entries before the batch: one drawn before all of it, one after, and a wide one in the middle.
        for (const int32_t row : {0, 1000, 400}) {
            yasper::ptr<CoreItem> item(
                Shaped(board, ("before" + std::to_string(row)).c_str(), -100, Flat(row == 400 ? 300 : 105, row)));
            sorter.AddItem(item);
            reference.Add(item);
        }
        AvArray<yasper::ptr<CoreItem>> batch;
        for (int32_t n = 0; n < 90; ++n)
            batch.push_back(n == 45 ? Shaped(board, "wide", -150, Flat(400, 350))
                                    : Shaped(board, std::to_string(n).c_str(), n % 2, Flat(5, c.row(n))));
        sorter.AddItems(batch);
        for (const yasper::ptr<CoreItem>& item : batch) reference.Add(item);
        ExpectSameAsReference(sorter, reference);
        CheckedPositions(sorter);
        int32_t number = 0;
        for (const SortedItem* entry = sorter.order.first; entry; entry = entry->next)
            EXPECT_EQ(entry->order, ++number);
        EXPECT_EQ(number, 93);
    }
}

}  // namespace
