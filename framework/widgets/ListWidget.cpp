/*
 * Shows a scrolling column of rows and lets several lists, linked through mPrevList and mNextList,
 * act as columns of one table. Changes to rows, line colours, highlight and scroll position walk
 * the chain, so one index means the same line in each column; the selection is set for a single
 * list. Row geometry comes from EffectiveRowHeight, the margins and mScrollPos, which drawing,
 * mouse tracking and scroll limits share. Scrolling runs through ScrollPosition, which also
 * updates the bars and finds the hovered row again. Mouse events set mHoverIndex, and clicks are
 * reported from it.
 */
#include "framework/widgets/ListWidget.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/HeldInt32.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/ListListener.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/Slider.h"
#include "framework/widgets/WidgetManager.h"

namespace Sexy {

namespace {

// A size less a margin on both sides. Program code may give a list any margin (a dialog file only those
// within its bounds), so the difference is worked in 64 bits and held at the 32-bit limits.
int32_t InsideMargins(int32_t size, int32_t margin)
{
    return HoldInt32(int64_t(size) - 2 * int64_t(margin));
}

}  // namespace

ListWidget::ListWidget(const std::string& name, SexyFont* font, ListListener* listener)
    : mFont(font), mListener(listener)
{
    mName = name;
    // The roles by index: 0 background, 1 outline, 2 a row's default, 3 the hovered row, 4 the
    // highlight band, 5 the highlighted row.
    static const int32_t kColors[][3] = {{255, 255, 255}, {255, 255, 255}, {0, 0, 0},
                                         {0, 192, 0},     {0, 0, 128},     {255, 255, 255}};
    SetColors(kColors, 6);
}

// A list leaves its chain when it dies, so its neighbours never follow a link to freed memory.
ListWidget::~ListWidget()
{
    ListWidget* previous = mPrevList;
    ListWidget* next = mNextList;
    // In a ring of two, both neighbours are the same list. It gets null links rather than links to
    // itself, and becomes a list on its own.
    if (previous && previous->mNextList == this) previous->mNextList = next == previous ? nullptr : next;
    if (next && next->mPrevList == this) next->mPrevList = previous == next ? nullptr : previous;
}

// In an open chain this is the head. In a ring it is the list after this one: from A in A, B, C
// the walk goes back to C, then B, and stops because B's previous is A. The chain loops end on a
// null link, or when the next list is the one returned here.
ListWidget* ListWidget::FirstOfChain()
{
    ListWidget* first = this;
    while (first->mPrevList && first->mPrevList != this) first = first->mPrevList;
    return first;
}

TRect<int32_t> ListWidget::RowsClip()
{
    if (!drawFrame) return TRect<int32_t>(0, 0, mWidth, mHeight);
    return TRect<int32_t>(mClipBorder, mClipBorder, InsideMargins(mWidth, mClipBorder),
                          InsideMargins(mHeight, mClipBorder));
}

// Gives a row's rectangle in list coordinates, or false when the row is outside the visible
// stretch. Draw stops at the first false, so the answer also ends its loop.
bool ListWidget::RowPlace(int32_t index, TRect<int32_t>* place)
{
    const int32_t count = int32_t(mRows.size());
    const int32_t first = std::max(0, int32_t(mScrollPos));
    // One row beyond the page is allowed, so that a row cut off by the lower edge is still drawn.
    const int32_t last = std::min(count - 1, first + int32_t(mPageSize) + 1);
    if (index < first || index > last || !mRows[size_t(index)].IsValid()) return false;
    const Row& row = mRows[size_t(index)];
    // Worked in 64 bits: the gap and the margin come from the dialog file, and the rows may be many.
    const int32_t y = HoldInt32(mTopMargin + (int64_t(EffectiveRowHeight()) + mRowSpacing) * (index - first));
    // A row that starts below what the list shows would be drawn wholly clipped away: it is not drawn.
    const TRect<int32_t> shown = RowsClip();
    if (y >= int64_t(shown.y) + shown.height) return false;
    int32_t x = mLeftMargin;
    // 1 centres the row and 2 sets it against the right margin; other values leave it at the left.
    if (mJustification == 1)
        x = (mWidth - row->GetWidth()) / 2;
    else if (mJustification == 2)
        x = HoldInt32(int64_t(mWidth) - mLeftMargin - row->GetWidth());
    *place = TRect<int32_t>(x, y, row->GetWidth(), row->GetHeight());
    return true;
}

// -1 means no height has been fixed yet. AddLine fixes it from the row it adds, so the font and
// the first row count only until then.
int32_t ListWidget::EffectiveRowHeight()
{
    if (mRowHeight != -1) return mRowHeight;
    if (mFont) return mFont->GetHeight();
    return mRows.empty() ? 0 : mRows.front()->GetHeight();
}

std::u16string ListWidget::GetSortText(int32_t index)
{
    std::u16string text = ValidIndex(index) ? mRows[size_t(index)]->GetText() : std::u16string();
    // Zeros in front make numbers compare by size: padded to 3, "7" becomes "007" and sorts before
    // "010", while unpadded "10" would come before "7".
    if (int32_t(text.size()) < mSortPadding) text.insert(0, size_t(mSortPadding) - text.size(), u'0');
    if (mNextList) {
        // The following columns add their texts for the same line, so they decide between rows
        // whose text here is equal, or lead when mSortByNextFirst is set.
        const std::u16string next = mNextList->GetSortText(index);
        text = mSortByNextFirst ? next + text : text + next;
    }
    return text;
}

// Sorts by keys made beforehand, then applies the one resulting order to the whole chain, so lines
// stay together across columns.
void ListWidget::Sort(bool descending)
{
    const int32_t count = int32_t(mRows.size());
    std::vector<std::pair<std::u16string, int32_t>> keys;
    // The second part remembers the old index, which is where the rows and colours are fetched
    // from below.
    for (int32_t i = 0; i < count; i++) keys.emplace_back(GetSortText(i), i);
    for (int32_t pass = 0; pass + 1 < count; pass++) {
        for (int32_t i = 0; i + 1 < count; i++) {
            const int32_t order = keys[size_t(i)].first.compare(keys[size_t(i + 1)].first);
            // Strict comparisons leave equal keys in the order they had, in both directions.
            if (descending ? order < 0 : order > 0) std::swap(keys[size_t(i)], keys[size_t(i + 1)]);
        }
    }
    for (ListWidget* list = FirstOfChain(); list; list = list->mNextList) {
        std::vector<Row> rows;
        std::vector<Color> colors;
        for (const auto& key : keys) {
            const size_t from = size_t(key.second);
            // A shorter column has no row for this line and is passed over; a line without its own
            // colour takes the default one.
            if (from >= list->mRows.size()) continue;
            rows.push_back(list->mRows[from]);
            colors.push_back(from < list->mLineColors.size() ? list->mLineColors[from] : list->GetColor(2));
        }
        list->mRows = std::move(rows);
        list->mLineColors = std::move(colors);
        list->MarkDirty();
        if (list->mNextList == FirstOfChain()) break;
    }
}

ListWidget::Row ListWidget::GetItem(int32_t index)
{
    // An index out of range gives a fresh empty row, so the caller can use the result without a
    // test, but changes to it do not reach the list.
    if (!ValidIndex(index)) return Row(new ListItem());
    return mRows[size_t(index)];
}

// Adds the row here and a placeholder at the same index in the linked lists, then returns that
// index. The row must not be null, as it is used at once.
int32_t ListWidget::AddLine(Row row, bool sorted)
{
    const Color& color = GetColor(2);
    int32_t look[12];
    for (int32_t i = 0; i < 3; i++) {
        look[i * 4] = color.mRed;
        look[i * 4 + 1] = color.mGreen;
        look[i * 4 + 2] = color.mBlue;
        look[i * 4 + 3] = color.mAlpha;
    }
    row->SetLook(mFont, look);
    // The latest row added sets the height for the whole list, which moves the places of the rows
    // and the scroll limits with it.
    mRowHeight = row->GetHeight();

    int32_t index = int32_t(mRows.size());
    if (sorted) {
        const std::u16string text = row->GetText();
        for (int32_t i = 0; i < int32_t(mRows.size()); i++) {
            // The row goes before the first greater text, so it follows its equals: "b" added to
            // a, b, c gets index 2. This expects the rows to be in ascending order already.
            if (mRows[size_t(i)]->GetText().compare(text) > 0) {
                index = i;
                break;
            }
        }
    }
    for (ListWidget* list = FirstOfChain(); list; list = list->mNextList) {
        Row added = row;
        if (list != this) {
            added = Row(new ListItem());
            // A dash holds the line in the other columns until SetItem puts a real row there;
            // without it, their indices would slip against this list.
            added->mText.assign(1, u'-');
            added->SetLook(mFont, look);
        }
        // The index is held to the column's own length, so a shorter column gets the row at its
        // end.
        const size_t at = std::min(size_t(index), list->mRows.size());
        list->mRows.insert(list->mRows.begin() + ptrdiff_t(at), added);
        const size_t colorAt = std::min(at, list->mLineColors.size());
        list->mLineColors.insert(list->mLineColors.begin() + ptrdiff_t(colorAt), list->GetColor(2));
        list->MarkDirty();
        if (list->mNextList == FirstOfChain()) break;
    }
    KeepScrollInRange();
    return index;
}

void ListWidget::SetItem(int32_t index, Row row)
{
    if (!ValidIndex(index)) return;
    // A row put in place of the selected one is the selected one: its look says what Select acts on.
    row->mSelected = index == mSelectIndex;

    mRows[size_t(index)] = row;
    MarkDirty();
}

int32_t ListWidget::GetLineCount()
{
    return int32_t(mRows.size());
}

// The first row with the text wins, and -1 is returned when there is none.
int32_t ListWidget::GetLineIdx(const std::u16string& text)
{
    for (int32_t i = 0; i < int32_t(mRows.size()); i++)
        if (mRows[size_t(i)]->GetText() == text) return i;
    return -1;
}

void ListWidget::SetColor(const std::u16string& text, const Color& color)
{
    // A text that is not found passes -1 on, which SetLineColor ignores.
    SetLineColor(GetLineIdx(text), color);
}

void ListWidget::SetLineColor(int32_t index, const Color& color)
{
    for (ListWidget* list = FirstOfChain(); list; list = list->mNextList) {
        if (index >= 0 && index < int32_t(list->mLineColors.size())) {
            list->mLineColors[size_t(index)] = color;
            list->MarkDirty();
        }
        if (list->mNextList == FirstOfChain()) break;
    }
}

void ListWidget::RemoveLine(int32_t index)
{
    if (!ValidIndex(index)) return;
    for (ListWidget* list = FirstOfChain(); list; list = list->mNextList) {
        if (index < int32_t(list->mRows.size())) list->mRows.erase(list->mRows.begin() + index);
        if (index < int32_t(list->mLineColors.size())) list->mLineColors.erase(list->mLineColors.begin() + index);
        list->MarkDirty();
        const int32_t count = int32_t(list->mRows.size());
        // An index moves only if it now lies past the end: with five rows and the highlight on 4,
        // one removal makes it 3. Removing the last remaining row turns 0 into -1, which means
        // none.
        if (list->mHiliteIndex >= count) list->mHiliteIndex--;
        if (list->mSelectIndex >= count) {
            // The selection moves up to the new last row, and that row shows it.
            list->mSelectIndex--;
            if (list->ValidIndex(list->mSelectIndex)) list->mRows[size_t(list->mSelectIndex)]->mSelected = true;
        }
        if (list->mNextList == FirstOfChain()) break;
    }
    KeepScrollInRange();
}

void ListWidget::RemoveAll()
{
    for (ListWidget* list = FirstOfChain(); list; list = list->mNextList) {
        list->mRows.clear();
        list->mLineColors.clear();
        // The hover is cleared without telling the listeners, unlike in MouseLeave.
        list->mHoverIndex = -1;
        list->mHiliteIndex = -1;
        list->MarkDirty();
        if (list->mNextList == FirstOfChain()) break;
    }
    KeepScrollInRange();
}

int32_t ListWidget::GetOptimalWidth()
{
    int32_t widest = 0;
    for (Row& row : mRows) widest = std::max(widest, row->GetWidth());
    return HoldInt32(widest + 2 * (8 - int64_t(mLeftMargin)));
}

int32_t ListWidget::GetOptimalHeight()
{
    if (mRows.empty()) return 8;
    // Resize takes the same 8 pixels off again: ten rows of 20 ask for 208, and 208 gives a page
    // of 10.
    return HoldInt32(int64_t(mRows.size()) * EffectiveRowHeight() + 8);
}

// The index is not checked, since one that matches no row simply highlights nothing; -1 clears the
// highlight.
void ListWidget::SetHilite(int32_t index)
{
    for (ListWidget* list = FirstOfChain(); list; list = list->mNextList) {
        list->mHiliteIndex = index;
        list->MarkDirty();
        if (list->mNextList == FirstOfChain()) break;
    }
}

void ListWidget::SetSelect(int32_t index)
{
    // The old row is unmarked first, so choosing the same row again still ends with it marked. An
    // invalid index leaves nothing selected.
    if (ValidIndex(mSelectIndex)) mRows[size_t(mSelectIndex)]->mSelected = false;
    if (ValidIndex(index)) {
        mRows[size_t(index)]->mSelected = true;
        mSelectIndex = index;
    } else {
        mSelectIndex = -1;
    }
}

void ListWidget::SetFont(SexyFont* font)
{
    mFont = font;
}

// This is the row under the mouse, from mHoverIndex, and not the one given to SetHilite. The
// result is an empty pointer when there is none.
ListWidget::Row ListWidget::GetHighlightedRow()
{
    if (!ValidIndex(mHoverIndex)) return Row();
    return mRows[size_t(mHoverIndex)];
}

std::u16string ListWidget::GetSelectedText()
{
    if (!ValidIndex(mSelectIndex)) return std::u16string();
    return mRows[size_t(mSelectIndex)]->GetText();
}

void ListWidget::Resize(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Widget::Resize(x, y, width, height);
    const int32_t rowHeight = EffectiveRowHeight();
    // The integer division keeps whole rows: a height of 108 with rows of 20 gives 5. A list too
    // low for that, or one with no row height yet, counts as one row.
    mPageSize = (rowHeight != 0 && rowHeight + 8 < mHeight) ? double((mHeight - 8) / rowHeight) : 1.0;
    KeepScrollInRange();
}

void ListWidget::SetScrollBar(Slider* bar)
{
    mScrollBar = bar;
    KeepScrollInRange();
}

int32_t ListWidget::GetFullRows()
{
    const int64_t step = int64_t(EffectiveRowHeight()) + mRowSpacing;
    if (step <= 0) return 1;
    // Rows start at the top margin and are cut at the clip border below.
    const int64_t room = int64_t(mHeight) - mTopMargin - mClipBorder - EffectiveRowHeight();
    // The last row needs its height but no gap after it, hence the + 1. Height 108, margin and
    // border of 4, rows of 20 and no gap leave room 80, so 80 / 20 + 1 = 5 rows fit.
    return room < 0 ? 1 : HoldInt32(std::max<int64_t>(1, room / step + 1));
}

int32_t ListWidget::GetLastFirstRow()
{
    // The furthest useful scroll position: 12 rows with 5 fitting give 7, and a list that fits
    // whole gives 0.
    return std::max(0, int32_t(mRows.size()) - GetFullRows());
}

void ListWidget::ScrollToRow(double row)
{
    const int32_t last = GetLastFirstRow();
    // Positions are whole rows between 0 and the last one; the comparison sends a NaN to 0 too.
    const double held = row > 0.0 ? std::min(std::floor(row), double(last)) : 0.0;
    // ScrollPosition walks forward from the list it is called on, so it starts at the head to
    // reach the columns before this one.
    FirstOfChain()->ScrollPosition(0, held);
}

void ListWidget::ScrollToBarValue(double value)
{
    // The half rounds to the nearest row: with 7 as the last position, a bar at 0.5 gives 4.
    ScrollToRow(std::floor(std::clamp(value, 0.0, 1.0) * GetLastFirstRow() + 0.5));
}

// Scrolls as little as needed. With row 2 on top and 5 rows fitting, row 9 scrolls to 9 - 5 + 1 =
// 5 and becomes the lowest full row, while rows 2 to 6 cause no move.
void ListWidget::ShowRow(int32_t index)
{
    if (!ValidIndex(index)) return;
    const int32_t first = int32_t(mScrollPos);
    if (index < first) {
        ScrollToRow(index);
    } else if (index >= first + GetFullRows()) {
        ScrollToRow(index - GetFullRows() + 1);
    }
}

// To be called after a change of rows or size. Even an unchanged position needs the bar set again,
// because the bar shows it as a share of a range that may have changed.
void ListWidget::KeepScrollInRange()
{
    const double held = std::clamp(mScrollPos, 0.0, double(GetLastFirstRow()));
    if (held != mScrollPos)
        FirstOfChain()->ScrollPosition(0, held);
    else
        SyncScrollBar();
}

void ListWidget::SyncScrollBar()
{
    if (!mScrollBar) return;
    const int32_t last = GetLastFirstRow();
    // With nothing to scroll, the bar rests at 0, which also avoids dividing by zero.
    mScrollBar->SetValue(last > 0 ? mScrollPos / last : 0.0);
}

void ListWidget::MouseMove(int32_t, int32_t y)
{
    // Kept for ScrollPosition, which must find the hovered row again when the rows move under a
    // still mouse.
    mMouseY = y;
    mMouseInside = true;
    // HoverRowAt stands first in the condition because it must run whether or not there is a
    // sound. The sound goes with a change of row, and the ids -1 and 0 mean silence.
    if (HoverRowAt(y) && mHoverSound != -1 && mHoverSound != 0)
        (mManager ? mManager->GetApplication() : GetWidgetsHost())->PlaySample(mHoverSound, false, 0);
}

// Finds the row at a height, gives it to the whole chain as the hovered one and returns whether it
// changed for this list.
bool ListWidget::HoverRowAt(int32_t y)
{
    const int32_t step = EffectiveRowHeight() + mRowSpacing;
    int32_t row = -1;
    if (step > 0) {
        // Only a row the list holds is converted back to an integer.
        const double at = double((int64_t(y) - mTopMargin) / step) + mScrollPos;
        if (at > -1.0 && at < double(mRows.size())) row = int32_t(at);
    }
    if (row < 0 || row >= int32_t(mRows.size())) row = -1;
    if (row == mHoverIndex) return false;
    for (ListWidget* list = FirstOfChain(); list; list = list->mNextList) {
        const int32_t old = list->mHoverIndex;
        list->mHoverIndex = row;
        // Each column reports under its own name and with its own former row, and only if that row
        // differs.
        if (old != row && list->mListener) list->mListener->ListHiliteChanged(list->mName, old, row);
        list->MarkDirty();
        if (list->mNextList == FirstOfChain()) break;
    }
    return true;
}

void ListWidget::MouseLeave()
{
    mMouseInside = false;
    for (ListWidget* list = FirstOfChain(); list; list = list->mNextList) {
        const int32_t old = list->mHoverIndex;
        list->mHoverIndex = -1;
        if (old != -1 && list->mListener) list->mListener->ListHiliteChanged(list->mName, old, -1);
        list->MarkDirty();
        if (list->mNextList == FirstOfChain()) break;
    }
}

void ListWidget::MouseDown(int32_t, int32_t, int32_t button, int32_t clickCount)
{
    // The click goes to the hovered row, not to the position passed in, so a MouseMove must have
    // set mHoverIndex first.
    if (button == 0 && mHoverIndex != -1 && mListener) mListener->ListClicked(mName, mHoverIndex, clickCount);
}

// A step of the wheel away from the player (positive) goes one row back up.
void ListWidget::MouseWheel(int32_t delta)
{
    ScrollToRow(mScrollPos - delta);
}

void ListWidget::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    if (mListener) mListener->ListClosed(mName);
}

void ListWidget::ZOrderChanged()
{
    if (mNextList && mManager) mManager->PutInFront(mNextList, this);
}

// Moves this list and those after it; callers start from the chain's head to move them all. The
// position is taken as it is, so it must already be in range.
void ListWidget::ScrollPosition(int32_t, double position)
{
    // A chain closed into a ring ends where it began.
    std::vector<ListWidget*> chain{this};
    for (ListWidget* next = mNextList; next && next != this; next = next->mNextList) chain.push_back(next);
    // Positions are set throughout before the hover is looked up below, since HoverRowAt reads
    // mScrollPos.
    for (auto list = chain.rbegin(); list != chain.rend(); ++list) {
        (*list)->mScrollPos = position;
        (*list)->MarkDirty();
        (*list)->SyncScrollBar();
    }
    // The rows moved under a pointer that stayed (a wheel step, the bar): the hovered row is the one now
    // under it, not the one that was.
    for (ListWidget* list : chain)
        if (list->mMouseInside) {
            // One call is enough, because HoverRowAt passes the row on to the whole chain.
            list->HoverRowAt(list->mMouseY);
            break;
        }
}

// Hover wins over highlight, and highlight over the line's own colour; a row that cannot be
// selected keeps its line colour. The index must be valid, as it is not checked here.
Color ListWidget::RowColor(int32_t index)
{
    const bool selectable = mRows[size_t(index)]->IsSelectable();
    if (index == mHoverIndex && selectable) return GetColor(3);
    // SetColors may have been given fewer than six colours, in which case the highlighted row
    // keeps its line colour.
    if (index == mHiliteIndex && mColors.size() > 5 && selectable) return GetColor(5);
    return size_t(index) < mLineColors.size() ? mLineColors[size_t(index)] : GetColor(2);
}

void ListWidget::Draw(Graphics* g)
{
    if (mDrawBackground) {
        Color background = GetColor(0);
        if (mTranslucentBackground) background.mAlpha = mBackgroundAlpha;
        g->SetColor(background);
        g->FillRect(0, 0, mWidth, mHeight);
    }
    // The copies take the clipping, so g stays unclipped for the outline drawn at the end.
    Graphics rowGraphics(*g);
    Graphics hiliteGraphics(*g);
    if (drawFrame) {
        rowGraphics.ClipRect(RowsClip());
        // The band under the mouse keeps inside the list's border as the rows do (a band wider than the
        // list ran over its right edge), so that the hovered and the selected row's bands end together.
        hiliteGraphics.ClipRect(RowsClip());
    }
    rowGraphics.SetFont(mFont);

    const int32_t first = std::max(0, int32_t(mScrollPos));
    const int32_t rowHeight = EffectiveRowHeight();
    TRect<int32_t> place;
    // The loop needs no upper bound of its own, because RowPlace refuses the first row past the
    // page, the list or the visible area.
    for (int32_t i = first; RowPlace(i, &place); i++) {
        Row row = mRows[size_t(i)];
        const int32_t x = place.x;
        const int32_t y = place.y;
        // Saved and restored around each row, so one row's text box and font do not carry over to
        // the next.
        rowGraphics.PushState();
        // A row's texts keep inside the row, which keeps inside the list.
        rowGraphics.SetTextBoxPart(place, "row");
        rowGraphics.SetColor(RowColor(i));
        // First pass, under the highlight; a row that ignores the last flag, as the plain ListItem
        // does, draws the same thing twice.
        row->Draw(&rowGraphics, x, y, i == mHoverIndex, false);
        const bool highlighted = i == mHiliteIndex || (i == mHoverIndex && mHighlightHover);
        if (highlighted && row->IsSelectable()) {
            if (mUseSelectImage) {
                hiliteGraphics.DrawImageFrame(mSelectImage, mLeftMargin, y, mSelectImageFrame);
            } else {
                hiliteGraphics.SetColor(GetColor(4));
                // The band is as wide as the list less both margins, whatever the row's own width.
                hiliteGraphics.FillRect(mLeftMargin, y, InsideMargins(mWidth, mLeftMargin), rowHeight);
            }
        }
        // The second pass lies over the highlight.
        rowGraphics.SetColor(RowColor(i));
        row->Draw(&rowGraphics, x, y, i == mHoverIndex, true);
        rowGraphics.PopState();
    }
    if (mDrawOutline) {
        g->SetColor(GetColor(1));
        g->DrawRect(0, 0, HoldInt32(int64_t(InsideMargins(mWidth, mLeftMargin)) - 1),
                    HoldInt32(int64_t(InsideMargins(mHeight, mTopMargin)) - 1));
    }
}

}  // namespace Sexy
