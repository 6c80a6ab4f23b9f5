// The list widget: chained lists keeping their rows in step (adding, sorting with padding, removing),
// indices that name no row, hover and clicks through the manager, page size, optimal sizes and a drawn
// frame through the recording render back end.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "WidgetsTestSupport.h"
#include "framework/widgets/ListListener.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/TextConversion.h"

using namespace Sexy;
using namespace widgets_test;

namespace {

class RecordingListListener : public ListListener {
public:
    std::vector<std::string> events;
    void ListClicked(const std::string& name, int32_t index, int32_t count) override
    {
        events.push_back(name + " clicked " + std::to_string(index) + " " + std::to_string(count));
    }
    void ListClosed(const std::string& name) override { events.push_back(name + " closed"); }
    void ListHiliteChanged(const std::string& name, int32_t from, int32_t to) override
    {
        events.push_back(name + " hover " + std::to_string(from) + ">" + std::to_string(to));
    }
};

std::string Texts(ListWidget& list)
{
    std::string texts;
    for (auto& row : list.mRows) {
        const std::u16string text = row->GetText();
        texts += (texts.empty() ? "" : " ") + std::string(text.begin(), text.end());
    }
    return texts;
}

ListWidget::Row MakeRow(const std::u16string& text)
{
    ListWidget::Row row(new ListItem("id"));
    row->mText = text;
    return row;
}

class ListWidgetTest : public FakeRenderTest {
protected:
    void SetUp() override
    {
        FakeRenderTest::SetUp();
        WriteBitmapFont("listfont");
        font = std::make_unique<SexyFont>(u"LIST", u"listfont/font.xml");
        first.mFont = second.mFont = font.get();
        first.mNextList = &second;
        second.mPrevList = &first;
    }
    void TearDown() override
    {
        manager.RemoveAllWidgets(false, true);
        first.RemoveAll();
        font.reset();
        FakeRenderTest::TearDown();
    }

    WidgetHostStub stub;
    WidgetManager manager{&stub};
    std::unique_ptr<SexyFont> font;
    RecordingListListener listener;
    ListWidget first{"names", nullptr, &listener};
    ListWidget second{"scores", nullptr, &listener};
};

TEST_F(ListWidgetTest, ChainedListsAddSortAndRemoveTogether)
{
    EXPECT_EQ(first.GetOptimalHeight(), 8);
    first.mSortPadding = 3;
    for (const char16_t* text : {u"7", u"100", u"12"}) first.AddLine(MakeRow(text), false);
    EXPECT_EQ(Texts(second), "- - -");
    second.SetItem(0, MakeRow(u"b"));
    second.SetItem(1, MakeRow(u"c"));
    second.SetItem(2, MakeRow(u"a"));
    first.SetLineColor(1, Color(1, 2, 3));
    first.Sort(false);  // "007b", "100c", "012a" sort as 007, 012, 100
    EXPECT_EQ(Texts(first), "7 12 100");
    EXPECT_EQ(Texts(second), "b a c");
    EXPECT_EQ(first.mLineColors[2], Color(1, 2, 3));
    EXPECT_EQ(second.mLineColors[2], Color(1, 2, 3));
    first.Sort(true);
    EXPECT_EQ(Texts(first), "100 12 7");
    first.mSortByNextFirst = true;
    first.Sort(false);  // by the second column first
    EXPECT_EQ(Texts(second), "a b c");

    EXPECT_EQ(first.AddLine(MakeRow(u"11"), true), 0);  // before the first greater text, "12"
    EXPECT_EQ(Texts(first), "11 12 7 100");
    EXPECT_EQ(Texts(second), "- a b c");

    first.SetHilite(3);
    first.SetSelect(3);
    first.RemoveLine(-1);
    first.RemoveLine(4);  // names no row
    EXPECT_EQ(first.GetLineCount(), 4);
    first.RemoveLine(3);
    EXPECT_EQ(Texts(second), "- a b");
    EXPECT_EQ(first.mHiliteIndex, 2);
    EXPECT_EQ(second.mHiliteIndex, 2);
    EXPECT_EQ(first.mSelectIndex, 2);
    EXPECT_EQ(first.GetSelectedText(), u"7");
    EXPECT_EQ(first.GetLineIdx(u"7"), 2);
    EXPECT_EQ(first.GetLineIdx(u"none"), -1);

    // Indices from scripts that name no row.
    EXPECT_EQ(first.GetItem(9)->GetText(), u"");
    first.SetItem(-3, MakeRow(u"x"));
    first.SetColor(u"none", Color(9, 9, 9));
    EXPECT_EQ(Texts(first), "11 12 7");
    first.SetSelect(7);
    EXPECT_EQ(first.mSelectIndex, -1);
    EXPECT_EQ(first.GetSelectedText(), u"");
    EXPECT_FALSE(first.mRows[2]->mSelected);

    first.RemoveAll();
    EXPECT_EQ(second.GetLineCount(), 0);
    EXPECT_EQ(first.mHiliteIndex, -1);
}

TEST_F(ListWidgetTest, HoverClicksAndClosingThroughTheManager)
{
    first.Resize(0, 0, 100, 58);  // rows are 10 high
    second.Resize(100, 0, 100, 58);
    manager.AddWidget(&first);
    manager.AddWidget(&second);
    first.mHoverSound = 4;
    for (const char16_t* text : {u"a", u"b", u"c"}) first.AddLine(MakeRow(text), false);
    first.Resize(0, 0, 100, 60);
    EXPECT_EQ(first.mPageSize, 5.0);
    EXPECT_EQ(first.GetOptimalHeight(), 3 * 10 + 8);
    listener.events.clear();

    manager.MouseMoveEvent(5, 15);
    manager.MouseDown(5, 15, 1);
    manager.MouseUp(5, 15, 1);
    manager.MouseDown(5, 15, -1);  // right clicks report nothing
    manager.MouseUp(5, 15, -1);
    manager.MouseMoveEvent(5, 45);    // below the last row
    manager.MouseMoveEvent(150, 25);  // the second column hovers the whole chain
    manager.MouseMoveEvent(500, 500);
    EXPECT_EQ(LogSince(listener.events),
              "names hover -1>1; scores hover -1>1; names clicked 1 1; names hover 1>-1; scores hover 1>-1; "
              "names hover -1>2; scores hover -1>2; names hover 2>-1; scores hover 2>-1");
    EXPECT_EQ(stub.samples, (std::vector<int32_t>{4, 4}));
    EXPECT_EQ(first.GetHighlightedRow().get(), nullptr);

    listener.events.clear();
    manager.RemoveWidget(&second);
    EXPECT_EQ(LogSince(listener.events), "scores closed");
}

// Scrolling moves the whole chain, from whichever column, and keeps the first row between 0 and the first
// row of the last page; a row asked to be shown scrolls as little as needed; the rows under the mouse are
// the scrolled ones. A chain closed into a ring scrolls each list once.
TEST_F(ListWidgetTest, ScrollingMovesTheWholeChainWithinItsRows)
{
    first.Resize(0, 0, 100, 58);  // rows 10 high, 4 of clip border: five whole rows
    second.Resize(100, 0, 100, 58);
    manager.AddWidget(&first);
    for (const char16_t* text : {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"})
        first.AddLine(MakeRow(text), false);
    EXPECT_EQ(first.GetLastFirstRow(), 5);
    second.ScrollToRow(3.7);
    EXPECT_EQ(first.mScrollPos, 3.0);
    EXPECT_EQ(second.mScrollPos, 3.0);
    const std::vector<std::pair<int32_t, double>> shown = {{9, 5.0}, {2, 2.0},  {6, 2.0},
                                                           {7, 3.0}, {-1, 3.0}, {10, 3.0}};
    for (const auto& [row, firstRow] : shown) {
        first.ShowRow(row);
        EXPECT_EQ(first.mScrollPos, firstRow) << row;
        EXPECT_EQ(second.mScrollPos, firstRow) << row;
    }
    first.ScrollToRow(-4);
    EXPECT_EQ(first.mScrollPos, 0.0);
    first.ScrollToBarValue(0.5);  // 2.5 rounds to 3
    EXPECT_EQ(second.mScrollPos, 3.0);
    listener.events.clear();
    manager.MouseMoveEvent(5, 15);
    manager.MouseDown(5, 15, 1);
    manager.MouseUp(5, 15, 1);
    EXPECT_EQ(LogSince(listener.events), "names hover -1>4; scores hover -1>4; names clicked 4 1");

    second.mNextList = &first;
    first.mPrevList = &second;
    first.ScrollToRow(1);
    EXPECT_EQ(first.mScrollPos, 1.0);
    EXPECT_EQ(second.mScrollPos, 1.0);
    second.mNextList = nullptr;
    first.mPrevList = nullptr;
}

// Rows that move under a resting pointer (a wheel step, the scroll bar) change the hovered row to the one now
// under it; away from the list nothing is hovered. The selected row shows it when another takes its place
// or when it moves up as the last row goes: what Select acts on is the row that looks chosen.
TEST_F(ListWidgetTest, TheHoverAndTheSelectionFollowTheRowsUnderThem)
{
    first.Resize(0, 0, 100, 58);  // rows 10 high: five whole rows
    second.Resize(100, 0, 100, 58);
    manager.AddWidget(&first);
    for (const char16_t* text : {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"})
        first.AddLine(MakeRow(text), false);
    manager.MouseMoveEvent(5, 15);
    listener.events.clear();
    const struct {
        int32_t wheel;
        int32_t hovered;
    } steps[] = {{-2, 3}, {-9, 6}, {1, 5}, {4, 1}};
    for (const auto& step : steps) {
        first.MouseWheel(step.wheel);
        EXPECT_EQ(first.mHoverIndex, step.hovered) << "after the wheel's " << step.wheel;
        EXPECT_EQ(second.mHoverIndex, step.hovered) << "after the wheel's " << step.wheel;
    }
    EXPECT_EQ(LogSince(listener.events),
              "names hover 1>3; scores hover 1>3; names hover 3>6; scores hover 3>6; names hover 6>5; "
              "scores hover 6>5; names hover 5>1; scores hover 5>1");
    manager.MouseMoveEvent(500, 500);
    first.ScrollToRow(4);
    EXPECT_EQ(first.mHoverIndex, -1);

    const struct {
        const char* change;
        std::function<void()> apply;
        int32_t selected;
        const char* text;
    } changes[] = {
        {"the last row chosen", [&] { first.SetSelect(9); }, 9, "j"},
        {"the chosen last row removed", [&] { first.RemoveLine(9); }, 8, "i"},
        {"a row put in the chosen one's place", [&] { first.SetItem(8, MakeRow(u"x")); }, 8, "x"},
        {"a row put in another's place", [&] { first.SetItem(7, MakeRow(u"y")); }, 8, "x"},
    };
    for (const auto& change : changes) {
        change.apply();
        EXPECT_EQ(first.mSelectIndex, change.selected) << change.change;
        EXPECT_EQ(first.GetSelectedText(), StringToWString(change.text)) << change.change;
        for (int32_t i = 0; i < first.GetLineCount(); i++)
            EXPECT_EQ(first.mRows[size_t(i)]->mSelected, i == change.selected) << change.change << ", row " << i;
    }
}

TEST_F(ListWidgetTest, DrawsThroughTheBackEndAndMeasuresItsOptimalWidth)
{
    first.mNextList = nullptr;
    second.mPrevList = nullptr;
    for (const char16_t* text : {u"a", u"b"}) first.AddLine(MakeRow(text), false);
    first.Resize(0, 0, 100, 60);
    first.mHiliteIndex = 1;
    Graphics g;
    first.Draw(&g);  // draws through the recording back end without faults
    EXPECT_EQ(first.GetOptimalWidth(), 6 + 16);
}

// Program code may give a list any margin and row gap: its rows are laid out and hit in 64 bits, held at
// the 32-bit limits rather than wrapped.
TEST_F(ListWidgetTest, RowsAtAnyMarginAndGapAreLaidOutWithoutWrapping)
{
    first.mNextList = nullptr;
    second.mPrevList = nullptr;
    for (const char16_t* text : {u"a", u"b", u"c"}) first.AddLine(MakeRow(text), false);
    first.Resize(0, 0, 100, 60);
    first.mRowSpacing = INT32_MAX / 2;
    first.mTopMargin = INT32_MIN;
    first.mHiliteIndex = 2;
    Graphics g;
    first.Draw(&g);
    // (5 - INT32_MIN) / (10 + INT32_MAX / 2) is 1.99...: the second row.
    first.MouseMove(0, 5);
    EXPECT_EQ(first.mHoverIndex, 1);
    first.mTopMargin = INT32_MAX;
    first.MouseMove(0, -5);
    EXPECT_EQ(first.mHoverIndex, -1);
    EXPECT_EQ(first.GetOptimalHeight(), 3 * 10 + 8);
}

}  // namespace

// A list deleted out of a chain leaves it: its neighbours link to each other and the survivors keep working.
TEST(ListWidgetChain, ADeletedListLeavesItsChain)
{
    ListWidget first{"a", nullptr, nullptr};
    ListWidget last{"c", nullptr, nullptr};
    auto* middle = new ListWidget{"b", nullptr, nullptr};
    first.mNextList = middle;
    middle->mPrevList = &first;
    middle->mNextList = &last;
    last.mPrevList = middle;
    delete middle;
    EXPECT_EQ(first.mNextList, &last);
    EXPECT_EQ(last.mPrevList, &first);

    // A two-list ring closes on the survivor without pointing it at itself.
    auto* other = new ListWidget{"d", nullptr, nullptr};
    first.mNextList = first.mPrevList = other;
    other->mNextList = other->mPrevList = &first;
    delete other;
    EXPECT_EQ(first.mNextList, nullptr);
    EXPECT_EQ(first.mPrevList, nullptr);
}

TEST(ListItemOperations, TheSecondTextClickTestAndClickValuesOfAPlainRowAndAKind)
{
    // A kind that shows another text, refuses clicks and adds a value to the click's dictionary.
    class Offer : public ListItem {
    public:
        Offer() : ListItem("mill") { mText = u"Mill"; }
        std::u16string GetText() override { return std::u16string(); }
        bool IsSelectable() override { return false; }
        void AddValues(AvDictionary<AvString, VariantType>& values) override
        {
            values["is_res_enough"] = VariantType(int32_t(1));
        }
    };
    ListItem plain("row");
    plain.mText = u"Row";
    Offer offer;
    EXPECT_EQ(plain.GetText2(), u"Row");
    EXPECT_EQ(offer.GetText2(), u"Mill") << "the row's own text, whatever the kind's GetText";
    EXPECT_TRUE(plain.IsSelectable2());
    EXPECT_FALSE(offer.IsSelectable2()) << "the same answer as the kind's clickable test";

    AvDictionary<AvString, VariantType> values;
    values["selected_index"] = VariantType(int32_t(2));
    plain.AddValues(values);
    EXPECT_EQ(values.size(), 1u);
    offer.AddValues(values);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values["is_res_enough"].scalar.intValue, 1);
}
