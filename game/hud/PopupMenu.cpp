/*
 * Opens a small menu for a map item and lets the item's script object decide everything in it:
 * which rows there are, their texts, their state and what a click does. Show asks the script for
 * the row ids, measures the texts, builds one list row per id and places the whole; after that
 * each row asks the script again whenever it is drawn. A click comes back as a row number, which
 * ItemClicked turns into an id for the script. The list and the mouse proxy over it belong to the
 * menu, but are its children only while it has a widget manager. Closing on mouse leave goes
 * through a delayed signal, which the pointer's return cancels.
 */
#include "game/hud/PopupMenu.h"

#include "engine/EngineLog.h"
#include "framework/widgets/FontManager.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/TextConversion.h"
#include "game/hud/HudStyles.h"
#include "game/items/CoreItem.h"
#include "game/level/ILevelApp.h"
#include "game/level/LevelBoard.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/RichText.h"
#include "script/lib/NPlayer.h"
#include "script/services/NSignalsSystem.h"
#include "ui/NList.h"

#include <algorithm>

namespace Sexy {

namespace {

const Color kWhite(255, 255, 255, 255);

// A rich text the script returned, as a wide string.
std::u16string ScriptText(NVmItem& script, const tinypy::tp_obj& value)
{
    return CreateStrFromTP(script.GetTP(), value);
}

// Guards each use of the script: an item may have no script object, or one that is not initialized
// yet, and neither may be called.
bool IsReady(const yasper::ptr<NVmItem>& script)
{
    return script.IsValid() && script->IsInitialized();
}

}  // namespace

// ---- PopupListItem ------------------------------------------------------------------------------------

PopupListItem::PopupListItem(const std::string& id)
    : ListItem(id),
      mIconBase(GetIconBase(id)),
      mFirstFont(GetGlobalFont("FONT_16")),
      mSecondFont(GetGlobalFont("FONT_16")),
      mNormalBackground(GetGlobalImage("IMG_I_POPUP_NORMAL_BG", false)),
      mOverBackground(GetGlobalImage("IMG_I_POPUP_OVER_BG", false)),
      mBlockedBackground(GetGlobalImage("IMG_I_POPUP_BLOCKED_BG", false)),
      mGrayBackground(GetGlobalImage("IMG_I_POPUP_GRAY_BG", false)),
      mIcons(GetGlobalImage("IMG_I_BUILDING_BTN", false))
{}

PopupListItem::~PopupListItem() = default;

// Each action owns three neighbouring cels, and this is the first of them: the base is the normal
// picture, base + 1 the one under the mouse, base + 2 the one for a blocked or grey row. A new
// action therefore needs a base that is a multiple of 3.
int32_t PopupListItem::GetIconBase(const std::string& id)
{
    // A row's picture says what it does: the building's About its question mark and its area its reach,
    // not the upgrade's arrow, which would promise a growth the row does not give.
    if (id == "info") return 3;
    if (id == "repair") return 6;
    if (id == "area") return 9;
    if (id == "remove" || id == "cancel") return 12;
    if (id == "restore_eff") return 15;
    return 0;  // "upgrade" and every other action
}

// State and texts are fetched anew on each draw, so a row can turn from blocked to open, or change
// its price, while the menu stands. The row's width does not follow: it stays as Show measured it.
void PopupListItem::Draw(Graphics* g, int32_t x, int32_t y, bool underMouse, bool secondPass)
{
    // The row is drawn whole in the second pass; the first leaves it empty.
    if (!secondPass || !IsReady(mScript)) return;
    NVmItem& script = *mScript;
    // Starts as open, so a row counts as available unless the script says otherwise.
    int32_t green = 1;
    script.Call("Is_menu_item_green", "s>i", mId, &green);
    tinypy::tp_obj first = tinypy::tp_None;
    tinypy::tp_obj second = tinypy::tp_None;
    script.Call("Get_menu_item_text", "sb>t", mId, underMouse, &first);
    script.Call("Get_menu_item_res_text", "sb>t", mId, underMouse, &second);
    const std::u16string firstLine = ScriptText(script, first);
    const std::u16string secondLine = ScriptText(script, second);

    g->SetLinearFilter(true);
    g->SetColorCodes(true);
    SexyImage* background = nullptr;
    int32_t icon = -1;
    // 1 is open, 0 blocked, 2 grey; only an open row reacts to the mouse. For "repair" (base 6)
    // that gives cel 6, or 7 under the mouse, and cel 8 when blocked or grey. Another value leaves
    // the row without background and icon, yet its texts are still written.
    switch (green) {
    case 1:
        background = underMouse ? mOverBackground : mNormalBackground;
        icon = mIconBase + (underMouse ? 1 : 0);
        break;
    case 0:
        background = mBlockedBackground;
        icon = mIconBase + 2;
        break;
    case 2:
        background = mGrayBackground;
        icon = mIconBase + 2;
        break;
    default: break;
    }
    if (background) g->DrawImageCel(background, TRect<int32_t>(x, y, GetWidth(), kHeight), 0, 0);
    // The icon's cel counts along the strip's rows: a strip may lay its eighteen cels out in several rows.
    if (icon >= 0 && mIcons) {
        // With six columns, cel 8 is column 2 of row 1. The lower limit of 1 keeps the division
        // below from dividing by zero.
        const int32_t columns = std::max(1, mIcons->GetColumns());
        g->DrawImageCel(mIcons, x + kIconLeft, y + (kHeight - kOverlap - kIconSize) / 2, icon % columns,
                        icon / columns);
    }

    // The lines stand in the part of the row the next one leaves showing, two one above the other, a
    // single one centred on the icon.
    const int32_t shown = kHeight - kOverlap;
    const int32_t firstHeight = mFirstFont ? mFirstFont->GetHeight() : 0;
    const int32_t secondHeight = mSecondFont ? mSecondFont->GetHeight() : 0;
    // If 40 pixels show and both fonts are 16 high, a single line starts 12 below the row's top;
    // two lines start at 4 and 20.
    const bool oneLine = secondLine.empty();
    const int32_t firstY = y + (oneLine ? (shown - firstHeight) / 2 : (shown - firstHeight - secondHeight) / 2);
    // The lines keep clear of the icon and of the row's right edge: the text-box check holds them to
    // that part of the row.
    const TRect<int32_t> rowBox = g->mTextBox;
    const TRect<int32_t> rowShown = g->mTextShown;
    const char* rowPart = g->mTextBoxPart;
    const int32_t textLeft = x + kIconLeft + kIconSize + kTextMargin;
    g->SetTextBoxPart(TRect<int32_t>(textLeft, y, x + GetWidth() - kTextMargin - textLeft, kHeight), "row text");
    g->SetColor(kWhite);
    g->SetFont(mFirstFont);
    g->WriteString(firstLine, x + kTextLeft, firstY, -1, -1, true, 0, -1, -1);
    g->SetColor(kWhite);
    g->SetFont(mSecondFont);
    g->WriteString(secondLine, x + kTextLeft, firstY + firstHeight, -1, -1, true, 0, -1, -1);
    // The text box belongs to the graphics object the caller passed in, so it is put back;
    // otherwise text written after this row would be held to this row's area.
    g->mTextBox = rowBox;
    g->mTextShown = rowShown;
    g->mTextBoxPart = rowPart;
    g->SetColorCodes(false);
}

// ---- PopupMenu ----------------------------------------------------------------------------------------

PopupMenu::PopupMenu(ListListener* listener)
    : mHeaderImage(GetGlobalImage("IMG_I_POPUP_HEADER_BG", false)), mFont(GetGlobalFont("FONT_16B"))
{
    mVisible = false;
    mList = new NList("idPopupList", GetHudStyle("PopupListStyle"), listener);
    mList->mClips = false;
    mList->drawFrame = false;
    mList->SetVisible(false);
    mList->Move(0, GetHeaderHeight());
    // The proxy keeps plain pointers to the list and the menu and must cover the same rectangle as
    // the list, so Show resizes the two together.
    mProxy = new MouseProxyWidget();
    mProxy->target = mList;
    mProxy->owner = this;
    mProxy->SetVisible(false);
    mProxy->Move(0, GetHeaderHeight());
}

// Both are detached before they are deleted, so the menu's child list keeps no dead pointers. The
// proxy goes first because it points at the list.
PopupMenu::~PopupMenu()
{
    RemoveWidget(mProxy);
    RemoveWidget(mList);
    delete mProxy;
    delete mList;
}

void PopupMenu::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    AddWidget(mList);
    AddWidget(mProxy);
}

// Detaches the two without deleting them, so the menu can be added to a manager again with the
// same list and proxy.
void PopupMenu::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    RemoveWidget(mList);
    RemoveWidget(mProxy);
}

// The band grows with a tall font: one 30 high needs at least 34. The list's offset, the menu's
// height and the header's drawing all take the value from here and must agree.
int32_t PopupMenu::GetHeaderHeight() const
{
    return mFont ? std::max(kHeaderHeight, mFont->GetHeight() + 4) : kHeaderHeight;
}

// Gives 0 without a font or without texts.
int32_t PopupMenu::GetTextsWidth(const std::vector<std::u16string>& texts) const
{
    int32_t widest = 0;
    if (!mFont) return widest;
    for (const std::u16string& text : texts) widest = std::max(widest, mFont->StringWidth(text));
    return widest;
}

// Can be called again while the menu is open: the rows are rebuilt from nothing. The item has to
// be stored before the ids are asked for, since OfferedIds reads it from the member.
void PopupMenu::Show(const yasper::ptr<CoreItem>& item, float x, float y, size_t rowLimit)
{
    // Cancels a hide still pending from an earlier mouse leave, which would otherwise close the
    // menu just opened.
    SetMouseOver(true);
    mShown = true;
    SetVisible(true);
    mItem = item;
    mIds.clear();
    mOffered.clear();
    const yasper::ptr<NVmItem> script = item.IsValid() ? item->GetVmItem() : yasper::ptr<NVmItem>();
    if (!IsReady(script)) return;

    // The full offer is kept beside the rows shown, which rowLimit may cut short. RowsOutOfDate
    // compares with the full offer.
    mOffered = OfferedIds();
    for (size_t i = 0; i < mOffered.size() && i < rowLimit; ++i) mIds.push_back(mOffered[i]);
    tinypy::tp_obj header = tinypy::tp_None;
    script->Call("Get_menu_item_header_text", ">t", &header);
    mHeaderText = ScriptText(*script, header);

    // The widest of these texts sets the width of all rows. The second line is measured both with
    // and without the mouse over it, so the menu need not change its width as the pointer moves.
    std::vector<std::u16string> measured{mHeaderText};
    for (const AvString& id : mIds) {
        tinypy::tp_obj text = tinypy::tp_None;
        script->Call("Get_menu_item_text", "sbb>t", id, false, true, &text);
        measured.push_back(ScriptText(*script, text));
        for (const bool variant : {false, true}) {
            text = tinypy::tp_None;
            script->Call("Get_menu_item_res_text", "sb>t", id, variant, &text);
            measured.push_back(ScriptText(*script, text));
        }
    }
    const int32_t textWidth = GetTextsWidth(measured) + 10;

    mRows.clear();
    mList->RemoveAll();
    int32_t rowWidth = 1;
    int32_t rowHeight = 1;
    for (const AvString& id : mIds) {
        yasper::ptr<PopupListItem> row(new PopupListItem(id.c_str()));
        row->SetScriptObject(script);
        row->SetTextWidth(textWidth);
        mRows.push_back(row);
        mList->AddLine(yasper::ptr<ListItem>(row), false);
        rowWidth = row->GetWidth();
        rowHeight = row->GetHeight();
    }

    const int32_t count = static_cast<int32_t>(mRows.size());
    // Neighbouring rows overlap, so each adds its height less the overlap, and the last one shows
    // whole. Three rows 40 high with an overlap of 5 take 3 * 35 + 5 = 110.
    const int32_t listHeight = count * (rowHeight - PopupListItem::kOverlap) + PopupListItem::kOverlap;
    const int32_t band = GetHeaderHeight();
    Resize(mX, mY, rowWidth, listHeight + band);
    mList->Resize(0, band, rowWidth, listHeight);
    mProxy->Resize(0, band, rowWidth, listHeight);

    // What each row offers as it opens: the played runs read from it that a row is refused only with its
    // reason, and that a row which costs something shows its price.
    for (const AvString& id : mIds) {
        int32_t green = 1;
        script->Call("Is_menu_item_green", "s>i", id, &green);
        tinypy::tp_obj second = tinypy::tp_None;
        script->Call("Get_menu_item_res_text", "sb>t", id, false, &second);
        EngineDebugLog("Popup menu row: %s %s: %s", id.c_str(),
                       green == 1   ? "open"
                       : green == 0 ? "blocked"
                                    : "grey",
                       WStringToString(ScriptText(*script, second)).c_str());
    }

    // The point asked for is kept as given, apart from where the menu ends up after the board's
    // adjustment.
    mShowX = x;
    mShowY = y;
    // Puts the menu's bottom half a row and 5 pixels below the point, so the menu rises above it.
    // With a height of 150 and rows of 40 the top is at y - 125 and the bottom at y + 25. The
    // board may then change the rectangle, of which only the position is used.
    TRect<int32_t> placed(static_cast<int32_t>(x - 36.0f),
                          static_cast<int32_t>(y - static_cast<float>(mHeight - rowHeight / 2 - 5)), mWidth, mHeight);
    ILevelApp* app = ILevelApp::Get();
    if (LevelBoard* board = app ? app->GetLevelBoard() : nullptr) board->GetPopupPosition(item, &placed);
    Move(placed.x, placed.y);
    mList->SetVisible(true);
    mProxy->SetVisible(true);
}

// The item, ids and rows stay until the next Show; mShown is what stops drawing, the hover sound
// and the check for changed rows.
void PopupMenu::Hide()
{
    mShown = false;
    mHeaderText.clear();
    SetVisible(false);
    mList->SetVisible(false);
    mProxy->SetVisible(false);
}

// Asks the script afresh at each call; the result is empty when the item is gone or its script is
// not ready.
AvArray<AvString> PopupMenu::OfferedIds() const
{
    AvArray<AvString> ids;
    const yasper::ptr<NVmItem> script = mItem.IsValid() ? mItem->GetVmItem() : yasper::ptr<NVmItem>();
    if (IsReady(script)) script->Call("_Get_menu_items_id_int", ">S", &ids);
    return ids;
}

// A changed order counts as well as a changed number. The rows shown are not what is compared:
// with five offered and a limit of three, an unchanged offer of five is still up to date.
bool PopupMenu::RowsOutOfDate() const
{
    if (!mShown || !mItem.IsValid() || !IsReady(mItem->GetVmItem())) return false;
    const AvArray<AvString> ids = OfferedIds();
    if (ids.size() != mOffered.size()) return true;
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] != mOffered[i]) return true;
    return false;
}

// Rows were added in the order of mIds, so the row number is also the index there. The number is
// recorded even when it is out of range or the item is gone, in which case the script hears
// nothing.
void PopupMenu::ItemClicked(int32_t row)
{
    mLastClickedRow = row;
    if (row < 0 || row >= static_cast<int32_t>(mIds.size()) || !mItem.IsValid()) return;
    const yasper::ptr<NVmItem> script = mItem->GetVmItem();
    if (IsReady(script)) script->Call("On_menu_item_click", "s>", mIds[static_cast<size_t>(row)]);
}

// Each leave starts the delay over, and a return within it keeps the menu open. Without a signals
// system nothing happens.
void PopupMenu::SetMouseOver(bool over)
{
    if (!mSignals) return;
    if (over)
        mSignals->RemoveSignal("hide_popup_menu");
    else
        mSignals->RestartSignal("hide_popup_menu", kHideDelayMs);
}

void PopupMenu::Update()
{
    Widget::Update();
    if (!mShown) return;
    const yasper::ptr<ListItem> current = mList->GetHighlightedRow();
    if (current.IsValid() && current.get() != mHoveredRow.get())
        if (NPlayer* player = NPlayer::Instance()) player->PlaySound("SND_BTN_OVER_PAPER");
    // Stored even when no row is highlighted, so going from a row to none and back plays the sound
    // again, while resting on a row plays it once.
    mHoveredRow = current;
}

// Draws only the header band; the rows are drawn by the list. Without a font, a header text or the
// band's picture, nothing is drawn here.
void PopupMenu::Draw(Graphics* g)
{
    if (!mShown) return;
    g->SetColor(kWhite);
    if (!mFont || mHeaderText.empty() || !mHeaderImage) return;
    const int32_t header = GetHeaderHeight();
    g->SetColorizeImages(true);
    g->DrawImageCel(mHeaderImage, TRect<int32_t>(0, 0, mWidth, header), 0, 0);
    g->SetColorizeImages(false);
    g->SetFont(mFont);
    g->SetColorCodes(true);
    // The title keeps to its band, centred both ways; the menu is wider than it by the rows' margins.
    g->SetTextBoxPart(TRect<int32_t>(0, 0, mWidth, header), "header");
    // The start can lie above the band: with a band of 30, a font 20 high, an ascent of 16 and a
    // padding of 2 it is 5 + 2 - 16 = -9.
    const int32_t firstLine = (header - mFont->GetHeight()) / 2 + mFont->GetAscentPadding() - mFont->GetAscent();
    g->WriteWordWrapped(TRect<int32_t>(7, firstLine, mWidth - 14, header), mHeaderText, mFont->GetLineSpacing(), 0,
                        true);
    g->SetColorCodes(false);
}

}  // namespace Sexy
