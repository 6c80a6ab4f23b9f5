#pragma once
// Plain panels of the in-level interface: a sliding panel and a fading one whose content is the widget's
// own rectangle, and the map popup menu. The interface uses them for the panels that carry no content of their own yet; the
// scripts place, slide, show and hide them like any other panel.

#include "core/AvDictionary.h"
#include "core/AvString.h"
#include "game/hud/FadeWidget.h"
#include "game/hud/SlideWidget.h"
#include "game/items/CoreItem.h"

#include <string>

namespace Sexy {

class HudSlidePanel : public SlideWidget {
public:
    explicit HudSlidePanel(const std::string& name) : SlideWidget(name) {}
    int32_t GetContentWidth() override { return mWidth; }
    int32_t GetContentHeight() override { return mHeight; }
    // What the scripts last gave the panel, by name ("uid", "template", "text", ...).
    AvString GetInfo(const AvString& key) const
    {
        const auto found = info.find(key);
        return found == info.end() ? AvString() : found->second;
    }

    AvDictionary<AvString, AvString> info;
};

class HudFadePanel : public FadeWidget {
public:
    explicit HudFadePanel(const std::string& name) : FadeWidget(name) {}
    int32_t GetContentWidth() override { return mWidth; }
    int32_t GetContentHeight() override { return mHeight; }
};

// The map popup menu: shown for one map item at a screen point until hidden.
class PopupMenu : public Widget {
public:
    PopupMenu() { mVisible = false; }
    void Show(const yasper::ptr<CoreItem>& item, float x, float y)
    {
        mItem = item;
        Move(static_cast<int32_t>(x), static_cast<int32_t>(y));
        mShown = true;
        SetVisible(true);
    }
    void Hide()
    {
        mItem = yasper::ptr<CoreItem>();
        mShown = false;
        SetVisible(false);
    }
    // A row of the menu's list was clicked: the menu closes.
    void ItemClicked(int32_t row)
    {
        mLastClickedRow = row;
        Hide();
    }
    bool IsShown() const { return mShown; }
    const yasper::ptr<CoreItem>& GetItem() const { return mItem; }
    int32_t GetLastClickedRow() const { return mLastClickedRow; }

private:
    yasper::ptr<CoreItem> mItem;
    bool mShown = false;
    int32_t mLastClickedRow = -1;
};

}  // namespace Sexy
