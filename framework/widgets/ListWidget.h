#pragma once
// A vertical list of rows (ListItem: an optional image and a text) with hover and highlight, per-row
// colours, sorting and scrolling by rows. Lists can be chained side by side as the columns of one table:
// chained lists always hold the same number of rows (adding, removing and sorting act on the whole
// chain, filling the other columns with "-" rows) and share hover and highlight.
//
// Indices come from scripts: an index that names no row changes nothing, and GetItem gives an empty row
// for it.
//
// A list may have a scroll bar (a slider standing beside it): the bar's value 0 shows the first row, 1 the
// last page. The list keeps the bar's knob where its rows are, and the wheel over the list scrolls it; the
// position stays between the first row and the first row of the last page.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/widgets/ListItem.h"
#include "framework/widgets/ScrollListener.h"
#include "framework/widgets/Widget.h"
#include "platform/yasper.h"

namespace Sexy {

class ListListener;
class SexyFont;
class SexyImage;
class Slider;

class ListWidget : public Widget, public ScrollListener {
public:
    using Row = yasper::ptr<ListItem>;

    ListWidget(const std::string& name, SexyFont* font, ListListener* listener);
    ~ListWidget() override;

    virtual std::u16string GetSortText(int32_t index);
    virtual void Sort(bool descending);
    virtual Row GetItem(int32_t index);
    virtual int32_t AddLine(Row row, bool sorted);
    virtual void SetItem(int32_t index, Row row);
    virtual int32_t GetLineCount();
    virtual int32_t GetLineIdx(const std::u16string& text);
    virtual void SetColor(const std::u16string& text, const Color& color);
    using Widget::SetColor;
    virtual void SetLineColor(int32_t index, const Color& color);
    virtual void RemoveLine(int32_t index);
    virtual void RemoveAll();
    virtual int32_t GetOptimalWidth();
    virtual int32_t GetOptimalHeight();
    virtual void SetHilite(int32_t index);
    virtual void SetSelect(int32_t index);
    virtual void SetFont(SexyFont* font);

    // The row under the mouse, or an empty pointer when there is none.
    Row GetHighlightedRow();
    // The text of the selected row; empty without one.
    std::u16string GetSelectedText();

    // The slider that scrolls this list, or null; its knob moves to the list's position at once.
    void SetScrollBar(Slider* bar);
    Slider* GetScrollBar() const { return mScrollBar; }
    // Scrolls the whole chain so that the row comes first, held between 0 and the last page's first row.
    void ScrollToRow(double row);
    // Scrolls to the place the bar's value (0 .. 1) names, to the nearest row.
    void ScrollToBarValue(double value);
    // Scrolls as little as needed for the row to be wholly in view; an index that names no row does nothing.
    void ShowRow(int32_t index);
    // How many rows are wholly in view (at least 1), and the largest first row.
    int32_t GetFullRows();
    int32_t GetLastFirstRow();
    // Where the row of the index is drawn, in the list's own coordinates (the box of its texts); false for a
    // row the list does not draw: scrolled out of view, below what it shows, or no row.
    bool RowPlace(int32_t index, TRect<int32_t>* place);
    // What of the list its rows show through: inside the frame's border when it draws one.
    TRect<int32_t> RowsClip();

    void Draw(Graphics* g) override;
    void Resize(int32_t x, int32_t y, int32_t width, int32_t height) override;
    using Widget::Resize;
    void MouseMove(int32_t x, int32_t y) override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    using Widget::MouseDown;
    void MouseLeave() override;
    void MouseWheel(int32_t delta) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void ZOrderChanged() override;
    // Every list after this one in the chain first, then this one; a list with a scroll bar moves its knob.
    void ScrollPosition(int32_t id, double position) override;

    SexyFont* mFont = nullptr;
    int32_t mJustification = 0;
    std::vector<Row> mRows;
    std::vector<Color> mLineColors;
    double mScrollPos = 0.0;
    double mPageSize = 0.0;
    int32_t mHoverIndex = -1;
    int32_t mHiliteIndex = -1;
    int32_t mSelectIndex = -1;
    ListListener* mListener = nullptr;
    ListWidget* mPrevList = nullptr;
    ListWidget* mNextList = nullptr;
    bool mSortByNextFirst = false;
    bool mDrawOutline = true;
    int32_t mSortPadding = 0;
    int32_t mRowHeight = -1;
    bool mHighlightHover = false;
    bool drawFrame = true;
    bool mDrawBackground = true;
    bool mTranslucentBackground = false;
    int32_t mBackgroundAlpha = 20;
    SexyImage* mSelectImage = nullptr;
    int32_t mSelectImageFrame = 0;
    bool mUseSelectImage = false;
    int32_t mLeftMargin = 0;
    int32_t mTopMargin = 0;
    int32_t mRowSpacing = 0;
    int32_t mClipBorder = 4;
    int32_t mHoverSound = -1;
    // Every click counts as a single click for the dialog that owns the list.
    bool mSingleClickMode = false;

private:
    ListWidget* FirstOfChain();
    // Hovers the whole chain's row at the height (-1 below the rows); true when the hovered row changed.
    bool HoverRowAt(int32_t y);
    // After the rows changed: the position back inside the rows, the bar's knob where the rows are.
    void KeepScrollInRange();
    // The bar's knob where the rows are.
    void SyncScrollBar();
    Slider* mScrollBar = nullptr;
    // Where the pointer last moved over the list, while it is over it.
    int32_t mMouseY = 0;
    bool mMouseInside = false;
    int32_t EffectiveRowHeight();
    bool ValidIndex(int32_t index) const { return index >= 0 && index < int32_t(mRows.size()); }
    // The text colour of a row for the current hover and highlight.
    Color RowColor(int32_t index);
};

}  // namespace Sexy
