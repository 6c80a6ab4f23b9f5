#pragma once
// The map popup menu: a small panel beside a map item listing the actions its script offers (upgrade,
// repair, remove, ...). The menu holds no rules: the item's script names the actions, writes their two
// text lines, says whether each is available (asked again on every frame a row is drawn) and handles the
// click. The menu lays the rows out, draws the header band, plays the hover sound and hands clicks back.
//
// A mouse proxy lies over the list, so the menu hears the list's mouse traffic: moving over it cancels the
// interface's "hide_popup_menu" signal, leaving restarts it with 3 s (the interface script decides what
// to do when it runs out). The proxy also drops the second press of a double click.

#include "core/AvArray.h"
#include "core/AvString.h"
#include "framework/widgets/ListItem.h"
#include "framework/widgets/Widget.h"
#include "game/draw/MouseProxyWidget.h"
#include "game/items/CoreItem.h"
#include "platform/yasper.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sexy {

class ListListener;
class NList;
class NSignalsSystem;
class NVmItem;
class SexyFont;
class SexyImage;

// One action row: its icon from the building-button strip, its background by availability and its two
// lines, all asked from the item's script while drawing.
class PopupListItem : public ListItem {
public:
    // Each row overlaps the one before it by 10 (the list style's gap), so a row shows kHeight - 10
    // pixels: room for two lines of the menu font one above the other, accented capitals included.
    static constexpr int32_t kHeight = 62;
    static constexpr int32_t kOverlap = 10;
    // The icon (a cel of the building-button strip, kIconSize square) stands kIconLeft into the row; the
    // lines begin a gap to the right of it, so no letter touches the icon's rim.
    static constexpr int32_t kIconLeft = 16;
    static constexpr int32_t kIconSize = 38;
    static constexpr int32_t kIconGap = 8;
    static constexpr int32_t kTextLeft = kIconLeft + kIconSize + kIconGap;
    // The least room the lines leave between themselves and the icon, and the row's right edge.
    static constexpr int32_t kTextMargin = 6;

    explicit PopupListItem(const std::string& id);
    ~PopupListItem() override;

    // The first cel of the action's icon: "upgrade" 0, "info" 3, "repair" 6, "area" 9, "remove" and "cancel"
    // 12 (giving up a building under way takes it away as a removal does), "restore_eff" 15, else 0.
    static int32_t GetIconBase(const std::string& id);

    void SetScriptObject(const yasper::ptr<NVmItem>& script) { mScript = script; }
    void SetTextWidth(int32_t width) { mTextWidth = width; }

    // Draws on the second pass only (over the list's own highlight).
    void Draw(Graphics* g, int32_t x, int32_t y, bool underMouse, bool secondPass) override;
    int32_t GetWidth() override { return mTextWidth + kTextLeft; }
    int32_t GetHeight() override { return kHeight; }

    int32_t GetIconBase() const { return mIconBase; }

private:
    yasper::ptr<NVmItem> mScript;
    int32_t mTextWidth = 1;
    int32_t mIconBase = 0;
    SexyFont* mFirstFont = nullptr;
    SexyFont* mSecondFont = nullptr;
    SexyImage* mNormalBackground = nullptr;
    SexyImage* mOverBackground = nullptr;
    SexyImage* mBlockedBackground = nullptr;
    SexyImage* mGrayBackground = nullptr;
    SexyImage* mIcons = nullptr;
};

class PopupMenu : public Widget {
public:
    // The header band is at least this high, and as high as the header font's line and 2 pixels above
    // and below it.
    static constexpr int32_t kHeaderHeight = 22;
    static constexpr int32_t kHideDelayMs = 3000;

    // The list reports its clicks to the listener (the interface).
    explicit PopupMenu(ListListener* listener);
    ~PopupMenu() override;
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // Fills the menu from the item's script, sizes it and places it beside the point (the item's script
    // may move it), then shows it. An item without a script shows the menu as it stood. With a row limit,
    // only the first rows the script offers are shown (an open menu renewed in place shows no row where
    // another stood).
    void Show(const yasper::ptr<CoreItem>& item, float x, float y, size_t rowLimit = SIZE_MAX);
    // Hides the menu; rows, item and the hide timer stay.
    void Hide();
    // Whether the rows the item's script offers now are no longer those it offered when the menu was last
    // shown: the building finished, or its repair began, since. False while hidden or without a script.
    bool RowsOutOfDate() const;
    // The rows the item's script offers now (none without an item or a script).
    AvArray<AvString> OfferedIds() const;
    // The point the menu was last shown beside.
    TPoint<float> GetShowPoint() const { return TPoint<float>(mShowX, mShowY); }
    // The action of the row goes to the item's script ("On_menu_item_click"); the menu stays open.
    void ItemClicked(int32_t row);
    // Over: cancels the interface's "hide_popup_menu"; not over: restarts it with 3 s.
    void SetMouseOver(bool over);
    // The interface's signals, which carry "hide_popup_menu".
    void SetSignals(NSignalsSystem* signals) { mSignals = signals; }

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Update() override;
    void Draw(Graphics* g) override;
    void MouseLeave() override { SetMouseOver(false); }
    void MouseMove(int32_t, int32_t) override { SetMouseOver(true); }

    bool IsShown() const { return mShown; }
    const yasper::ptr<CoreItem>& GetItem() const { return mItem; }
    const std::u16string& GetHeaderText() const { return mHeaderText; }
    const AvArray<AvString>& GetIds() const { return mIds; }
    const std::vector<yasper::ptr<PopupListItem>>& GetRows() const { return mRows; }
    NList* GetList() const { return mList; }
    MouseProxyWidget* GetProxy() const { return mProxy; }
    // The last row given to ItemClicked (-1 before any).
    int32_t GetLastClickedRow() const { return mLastClickedRow; }

    // The header band's height (kHeaderHeight, or the header font's line and its margins when taller).
    int32_t GetHeaderHeight() const;

private:
    // The widest of the texts in the header font (0 for none).
    int32_t GetTextsWidth(const std::vector<std::u16string>& texts) const;

    std::u16string mHeaderText;
    SexyImage* mHeaderImage = nullptr;
    SexyFont* mFont = nullptr;
    bool mShown = false;
    yasper::ptr<CoreItem> mItem;
    NList* mList = nullptr;
    MouseProxyWidget* mProxy = nullptr;
    yasper::ptr<ListItem> mHoveredRow;
    // The rows shown, and all the rows the script offered when the menu was last shown.
    AvArray<AvString> mIds;
    AvArray<AvString> mOffered;
    std::vector<yasper::ptr<PopupListItem>> mRows;
    float mShowX = 0.0f;
    float mShowY = 0.0f;
    int32_t mLastClickedRow = -1;
    NSignalsSystem* mSignals = nullptr;
};

}  // namespace Sexy
