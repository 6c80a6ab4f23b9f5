/*
 * Describes the interface as lines of text, and answers which screen areas the panels cover and
 * whether they have stopped sliding. DescribeHudView walks the sliding panels in name order; for
 * each, DescribePanel settles whether it can be seen, then gathers what the panel draws itself and
 * what its visible controls show into one line. The popup menu and the tutorial cloud follow with
 * lines of their own. Controls that change with the clock are left out.
 */
#include "game/hud/HudView.h"

#include "framework/widgets/SexyImage.h"
#include "framework/widgets/TextConversion.h"
#include "game/hud/CloudWidgets.h"
#include "game/hud/GeneralBar.h"
#include "game/hud/InventoryPanels.h"
#include "game/hud/MainWidget.h"
#include "game/hud/PopupMenu.h"
#include "game/hud/ResPanels.h"
#include "game/hud/TaskSlide.h"
#include "game/hud/UnitPanels.h"
#include "ui/NButton.h"
#include "ui/NImage.h"
#include "ui/NProgressBar.h"
#include "ui/NText.h"

#include <algorithm>

namespace Sexy {

namespace {

// A picture by the name of its file; "-" for none.
std::string ViewPictureName(const SexyImage* image)
{
    if (!image) return "-";
    const std::string path = WStringToString(image->GetFilePath());
    // Both separators count: "images\hud/bar.png" gives "bar.png", and a path with neither is
    // returned whole.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The fields of one panel's line, each " key=value".
class ViewFields {
public:
    void Add(const std::string& key, const std::string& value) { mText += " " + key + "=" + value; }
    void AddText(const std::string& key, const std::u16string& text)
    {
        // Empty text adds no field, unlike Add, which writes the key even for an empty value.
        if (!text.empty()) Add(key, "\"" + WStringToString(text) + "\"");
    }
    void AddFlag(const std::string& key, bool set)
    {
        if (set) mText += " " + key;
    }
    const std::string& Text() const { return mText; }

private:
    std::string mText;
};

// The panel's visible controls, depth first: texts, buttons and images. A progress bar fills with time,
// so neither it nor its label is part of the view; nor is the control left out.
void AddViewControls(Widget& parent, ViewFields& fields, const Widget* leftOut)
{
    for (Widget* child : parent.mChildren) {
        // A skipped control takes its whole subtree with it, so children of a hidden parent stay
        // out even if they are marked visible themselves.
        if (!child || !child->mVisible || child == leftOut || dynamic_cast<NProgressBar*>(child)) continue;
        // Separate tests rather than a chain: a control is reported under each type it matches,
        // and its children follow right after it.
        if (auto* text = dynamic_cast<NText*>(child)) fields.AddText("text", text->text);
        if (auto* button = dynamic_cast<NButton*>(child)) fields.Add("button", button->mName);
        if (dynamic_cast<NImage*>(child)) fields.Add("image", child->mName);
        AddViewControls(*child, fields, leftOut);
    }
}

const char* FoodPictureName(ResFoodSubSlide::Picture picture)
{
    switch (picture) {
    case ResFoodSubSlide::kFish: return "fish";
    case ResFoodSubSlide::kSack: return "sack";
    case ResFoodSubSlide::kSackAndFish: return "sack_and_fish";
    // Leaves the switch for the shared "-" below; with no default, a compiler that checks enum
    // switches can point out a new picture without a case.
    case ResFoodSubSlide::kNoPicture: break;
    }
    return "-";
}

// What the panel draws itself, beside its controls.
void AddOwnDrawing(SlideWidget& panel, ViewFields& fields)
{
    // The first match wins, so a class derived from another one tested here has to come before its
    // base. A panel of some other type adds nothing and is described by its controls alone.
    if (auto* gold = dynamic_cast<GoldBar*>(&panel)) {
        fields.AddText("text", gold->GetShownText());
    } else if (auto* res = dynamic_cast<ResSlide*>(&panel)) {
        fields.Add("picture", res->ShowsRawImage() ? "with_raw" : "normal");
        fields.AddText("text", res->GetText());
    } else if (auto* sub = dynamic_cast<ResSubSlide*>(&panel)) {
        fields.AddText("text", sub->GetText());
    } else if (auto* food = dynamic_cast<ResFoodSubSlide*>(&panel)) {
        fields.Add("picture", FoodPictureName(food->GetPicture()));
        if (food->HasSeenFlour()) fields.AddText("flour", food->GetFlourText());
        if (food->HasSeenFish()) fields.AddText("fish", food->GetFishText());
    } else if (auto* task = dynamic_cast<TaskSlide*>(&panel)) {
        if (!task->GetTemplateSpec().empty()) fields.Add("template", task->GetTemplateSpec());
        if (!task->GetTaskImageName().empty())
            fields.Add("picture", task->GetTaskImageName() + ":" + std::to_string(task->GetTaskImageCel()));
    } else if (auto* unit = dynamic_cast<UnitSlide*>(&panel)) {
        fields.Add("face", unit->GetAvatarId().empty()
                               ? "-"
                               : unit->GetAvatarId() + ":" + std::to_string(unit->GetAvatarCel()));
        fields.AddFlag("selected", unit->IsSelected());
    } else if (auto* bonus = dynamic_cast<BonusSlide*>(&panel)) {
        fields.Add("icon", std::to_string(bonus->GetIcon()));
    } else if (auto* rival = dynamic_cast<CompetitorSlide*>(&panel)) {
        fields.AddFlag("half", rival->IsHalf());
    } else if (auto* face = dynamic_cast<FaceBar*>(&panel)) {
        fields.Add("picture", face->GetImageName() + ":" + std::to_string(face->GetCel()));
    } else if (auto* clock = dynamic_cast<RealTimeBar*>(&panel)) {
        fields.AddFlag("gold", clock->IsGold());
    } else if (auto* dial = dynamic_cast<TimeBar*>(&panel)) {
        fields.AddFlag("night", dial->IsNight());
    } else if (auto* inventory = dynamic_cast<InventorySlide*>(&panel)) {
        fields.Add("mode", std::to_string(inventory->GetMode()));
        for (int32_t slot = 0; slot < InventorySlide::kSlots; ++slot) {
            // Empty slots are passed over but the rest keep their own index. Cel 0 of apple.png
            // with a count of 3 in slot 2 reads slot2=apple.png:0x3.
            if (!inventory->GetSlotImage(slot)) continue;
            fields.Add("slot" + std::to_string(slot), ViewPictureName(inventory->GetSlotImage(slot)) + ":" +
                                                          std::to_string(inventory->GetSlotCel(slot)) + "x" +
                                                          std::to_string(inventory->GetSlotCount(slot)));
        }
    } else if (auto* general = dynamic_cast<GeneralBar*>(&panel)) {
        fields.AddFlag("sick", general->IsSick());
        fields.AddFlag("shop_red", !general->IsBuildEnabled());
        fields.AddText("level", general->GetLevelText());
    }
}

// The controls whose text follows the clock, left out of the view.
const Widget* TimedControl(SlideWidget& panel)
{
    if (auto* rival = dynamic_cast<CompetitorSlide*>(&panel)) return rival->GetEnemyProgressText();
    return nullptr;
}

// The height of what the panel draws: the rival's panel folded to half its height still draws its whole
// picture, its lower half in view.
int32_t DrawnHeight(SlideWidget& panel)
{
    const int32_t height = panel.GetContentHeight();
    if (auto* rival = dynamic_cast<CompetitorSlide*>(&panel)) return rival->IsHalf() ? 2 * height : height;
    return height;
}

std::string DescribePanel(SlideWidget& panel, int32_t screenWidth, int32_t screenHeight)
{
    const int32_t width = panel.GetContentWidth();
    const int32_t height = DrawnHeight(panel);
    const int32_t left = panel.mX;
    const int32_t top = panel.mY;
    // Touching the edge is not enough: a panel 200 wide at x -200 ends at 0 and is off the screen,
    // while at -199 one column is on it.
    const bool onScreen = left < screenWidth && top < screenHeight && left + width > 0 && top + height > 0;
    const std::string head = "hud " + panel.mName;
    if (!panel.mVisible || !panel.IsPlaced() || width <= 0 || height <= 0 || !onScreen) return head + " unseen";
    // A panel that ends exactly at the screen edge is whole; one reaching past it by a pixel is
    // cut.
    const bool cut = left < 0 || top < 0 || left + width > screenWidth || top + height > screenHeight;
    ViewFields fields;
    AddOwnDrawing(panel, fields);
    AddViewControls(panel, fields, TimedControl(panel));
    return head + " seen " + std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(width) + "x" +
           std::to_string(height) + (cut ? " cut" : "") + ":" + fields.Text();
}

// The foreman's step cloud: whether it shows (fading in or wholly shown; one fading out is on its way off),
// its look, the item it speaks of and its text. Where it stands follows the view, which a load sets on the
// foreman, so it is left out.
std::string DescribeTutorialCloud(CloudWidget& cloud)
{
    const std::string head = "hud " + cloud.mName;
    if (!cloud.mVisible || !cloud.IsUp()) return head + " unseen";
    ViewFields fields;
    // Blue is asked first, so a cloud that is both blue and important reads as blue.
    fields.Add("look", cloud.IsBlue() ? "blue" : cloud.IsImportant() ? "important" : "normal");
    if (!cloud.targetUid.empty()) fields.Add("about", cloud.targetUid.c_str());
    fields.AddText("text", cloud.GetText());
    return head + " seen:" + fields.Text();
}

// An item's popup menu: where it stands, its item and its rows (their ids, in order).
std::string DescribePopupMenu(PopupMenu& menu)
{
    if (!menu.IsShown()) return "hud popup_menu unseen";
    std::string rows;
    // The comma goes before each id but the first, giving "a,b,c"; a menu without rows reads
    // "none" below.
    for (const AvString& id : menu.GetIds()) rows += (rows.empty() ? "" : ",") + std::string(id.c_str());
    ViewFields fields;
    if (menu.GetItem().IsValid()) fields.Add("item", menu.GetItem()->name.c_str());
    fields.Add("rows", rows.empty() ? "none" : rows);
    return "hud popup_menu seen " + std::to_string(menu.mX) + "," + std::to_string(menu.mY) + " " +
           std::to_string(menu.mWidth) + "x" + std::to_string(menu.mHeight) + ":" + fields.Text();
}

std::vector<SlideWidget*> ViewPanels(MainWidget& hud)
{
    std::vector<SlideWidget*> panels;
    // Takes direct children of the interface only; the cast drops a null child along with widgets
    // of other types.
    for (Widget* child : hud.mChildren)
        if (auto* panel = dynamic_cast<SlideWidget*>(child)) panels.push_back(panel);
    // Ordering by name keeps the result the same when the child order changes, as long as names
    // are unique: std::sort promises no order among equals.
    std::sort(panels.begin(), panels.end(),
              [](const SlideWidget* a, const SlideWidget* b) { return a->mName < b->mName; });
    return panels;
}

}  // namespace

std::vector<std::string> DescribeHudView(MainWidget& hud)
{
    std::vector<std::string> lines;
    for (SlideWidget* panel : ViewPanels(hud)) lines.push_back(DescribePanel(*panel, hud.mWidth, hud.mHeight));
    // Needs an interface that has both its popup menu and its tutorial cloud, as the two pointers
    // are followed directly.
    lines.push_back(DescribePopupMenu(*hud.GetPopupMenu()));
    lines.push_back(DescribeTutorialCloud(*hud.GetTutorialCloud()));
    return lines;
}

std::vector<TRect<int32_t>> PanelsInView(MainWidget& hud)
{
    std::vector<TRect<int32_t>> rects;
    for (SlideWidget* panel : ViewPanels(hud)) {
        TRect<int32_t> drawn(panel->mX, panel->mY, panel->GetContentWidth(), DrawnHeight(*panel));
        if (auto* rival = dynamic_cast<CompetitorSlide*>(panel); rival && rival->IsHalf()) {
            // Keeps the lower half: a folded panel at y 100 with content height 60 is drawn 120
            // high, so y becomes 160 and the height 60.
            drawn.y += drawn.height / 2;
            drawn.height /= 2;
        }
        const TRect<int32_t> screen(0, 0, hud.mWidth, hud.mHeight);
        // The same conditions as in DescribePanel, so hidden, unplaced, empty and off-screen
        // panels give no rectangle. The rectangles are not clipped to the screen.
        if (panel->mVisible && panel->IsPlaced() && drawn.width > 0 && drawn.height > 0 && drawn.Intersects(screen))
            rects.push_back(drawn);
    }
    return rects;
}

// Goes by the slide state alone, so a state other than the three named here counts as rest. The
// popup menu and the tutorial cloud's fading are not asked.
bool IsHudAtRest(MainWidget& hud)
{
    for (SlideWidget* panel : ViewPanels(hud)) {
        const AvString state = panel->GetState();
        if (state == "showing" || state == "hiding" || state == "hiding_force") return false;
    }
    return true;
}

}  // namespace Sexy
