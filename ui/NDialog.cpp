/*
 * Turns a named dialog description into a live dialog and keeps its controls in step with it.
 * LoadFromXml sizes the dialog, builds the controls, links lists to their scroll bars and records
 * the design heights the fit works from. The dialog's own controls are separate top-level widgets,
 * so joining and leaving the manager, visibility and moves are passed on to them here by hand.
 * Each draw of a visible dialog refits the layout first. Keys and mouse releases go out through
 * OnCommand, which does nothing here and is left to deriving dialogs.
 */
#include "ui/NDialog.h"

#include "engine/EngineLog.h"
#include "engine/KKeyIndex.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/WidgetManager.h"
#include "ui/NColumnPanel.h"
#include "ui/NList.h"
#include "ui/NSlider.h"
#include "ui/NText.h"
#include "ui/XmlDialogManager.h"

#include <algorithm>

namespace Sexy {

namespace {

Widget* DialogWidgetOf(const NControlPtr& control)
{
    return control ? dynamic_cast<Widget*>(control.get()) : nullptr;
}

// A button carries a hidden flag of its own beside the widget's two, so all three have to agree
// before it counts as shown.
bool Shown(const Widget& widget)
{
    const auto* button = dynamic_cast<const ButtonWidget*>(&widget);
    return widget.mVisible && widget.mShowable && !(button && button->mHidden);
}

// The height of what a fitted control holds: a text's lines, a list's rows; none when it shows nothing.
int32_t HeldHeight(Widget& widget)
{
    // A fitted control that is not shown holds nothing, so it gives up its whole design height and
    // what lies below closes the space.
    if (!Shown(widget)) return 0;
    if (auto* text = dynamic_cast<NText*>(&widget)) return text->text.empty() ? 0 : text->TextHeight();
    if (auto* list = dynamic_cast<NList*>(&widget)) return list->GetOptimalHeight();
    return widget.mHeight;
}

// How far down the dialog what the widget shows reaches (a panel's: its shown children's); 0 for nothing.
int32_t ShownBottom(const Widget& widget, const Widget& dialog, bool children)
{
    if (!Shown(widget) || widget.mWidth <= 0 || widget.mHeight <= 0) return 0;
    if (!children) return widget.mY - dialog.mY + widget.mHeight;
    int32_t bottom = 0;
    for (const Widget* child : widget.mChildren) bottom = std::max(bottom, ShownBottom(*child, dialog, false));
    return bottom;
}

}  // namespace

BlackWidget::BlackWidget(NDialog* owner) : owner(owner)
{
    IWidgetsHost* host = GetWidgetsHost();
    Resize(0, 0, host->GetAppWidth(), host->GetAppHeight());
    mClips = false;
}

BlackWidget::~BlackWidget()
{
    // Clears the dialog's pointer, so that the dialog's destructor does not delete this widget a
    // second time.
    if (owner) owner->blackWidget = nullptr;
}

void BlackWidget::Draw(Graphics* g)
{
    IWidgetsHost* host = GetWidgetsHost();
    g->SetColor(Color(0, 0, 0, 128));
    g->FillRect(TRect<int32_t>(0, 0, host->GetAppWidth(), host->GetAppHeight()));
}

NDialog::NDialog(const std::string& dialogId) : IDialog(std::string(), false), dialogName(dialogId)
{
    // Made for every dialog, but it joins the manager only where IsBuildingsMenu() holds.
    blackWidget = new BlackWidget(this);
}

NDialog::~NDialog()
{
    if (blackWidget) {
        // The link back is cut first, so the delete below does not write into the dialog being
        // destroyed. The widget also has to leave its parent before it is freed, or the parent
        // would keep a dangling pointer.
        blackWidget->owner = nullptr;
        if (blackWidget->mParent) blackWidget->mParent->RemoveWidget(blackWidget);
        delete blackWidget;
        blackWidget = nullptr;
    }
}

bool NDialog::LoadFromXml()
{
    // The old controls are dropped before any Resize below, since Resize shifts whatever
    // controlList holds.
    controlMap.clear();
    controlList.clear();
    XmlDialogManager* manager = GetXmlDialogManager();
    description = manager ? manager->GetDialog(dialogName) : yasper::ptr<XmlControl>();
    if (!description) {
        // Nothing to build from: the dialog stays empty rather than failing half-built.
        EngineLog("Dialog '%s' was not found", dialogName.c_str());
        mName = dialogName;
        Resize(0, 0, 0, 0);
        return false;
    }
    mName = description->GetId();
    const yasper::ptr<XmlStyle> style = description->GetStyle();
    if (const yasper::ptr<XmlAttribute> modal = style->GetAttribute("modal")) mIsModal = modal->GetBool();
    if (const yasper::ptr<XmlAttribute> mirror = style->GetAttribute("mirror")) mMirrorBackground = mirror->GetBool();
    if (const yasper::ptr<XmlAttribute> clip = style->GetAttribute("clip")) mClips = clip->GetBool();
    const std::string background = style->GetImage("bg");
    if (!background.empty()) mBackgroundImage = GetGlobalImage(background, true);
    const yasper::ptr<XmlAttribute> movable = style->GetAttribute("movable");
    // Unless the description says it is movable, the dialog itself is not hit by the mouse.
    mHitTestable = movable ? movable->GetBool() : false;
    mContentInsets = WidgetInsets{0, 0, 0, 0};
    const TRect<int32_t> rect = style->GetRect(nullptr, mBackgroundImage);
    Resize(rect.x, rect.y, rect.width, rect.height);
    // Built only after the Resize above: ApplyRect adds the dialog's position to each control, and
    // a Resize after that would shift them by the same distance again.
    CreateControls();
    PrepareFit();
    return true;
}

// Records each control's height as built, so it has to run after CreateControls and before the
// first fit changes a height. The entries hold plain pointers to widgets that controlList keeps
// alive.
void NDialog::PrepareFit()
{
    mFitPlaces.clear();
    const XmlStyle& style = *description->GetStyle();
    // Without the attribute the value is -1, and FitToContents then leaves the dialog's own height
    // alone.
    mFitBottom = style.GetAttributeInt("fit_bottom", -1);
    mFitCentred = style.GetRectAttributeString("y") == "center_screen";
    for (const NControlPtr& control : controlList) {
        Widget* widget = DialogWidgetOf(control);
        if (!widget) continue;
        FitPlace place;
        place.widget = widget;
        const yasper::ptr<XmlControl> own = control->GetXmlControl();
        place.fitted = own && own->GetStyle()->GetAttributeBool("fit", false);
        place.designHeight = widget->mHeight;
        mFitPlaces.push_back(place);
    }
}

// Shrinks fitted controls to what they hold, moves the controls below them up, then sizes the
// dialog to what is shown. Example: a text at y 150, designed 100 high, now needs 60 and gives up
// 40; a button at y 300 moves to 260. On the next draw its unfitted place is again 260 + 40 = 300,
// so nothing moves twice.
void NDialog::FitToContents()
{
    for (FitPlace& place : mFitPlaces) {
        if (!place.fitted) continue;
        Widget& widget = *place.widget;
        // The design height is the upper limit: longer contents do not make the control grow past
        // it.
        const int32_t height = std::min(HeldHeight(widget), place.designHeight);
        if (height != widget.mHeight) widget.Resize(widget.mX, widget.mY, widget.mWidth, height);
        place.givenUp = place.designHeight - height;
    }
    // A control moves up by what the fitted controls above it gave up; where each stands is worked from
    // where it would stand unfitted, so a control a script moved keeps that move.
    for (FitPlace& place : mFitPlaces) {
        // The sum of mY and shift is the unfitted place, and moving a control leaves that sum
        // unchanged. Controls already moved in this pass therefore still compare correctly,
        // whatever their order in the list.
        const int32_t top = place.widget->mY + place.shift;
        int32_t shift = 0;
        for (const FitPlace& above : mFitPlaces)
            if (above.fitted && &above != &place && above.widget->mY + above.shift + above.designHeight <= top)
                shift += above.givenUp;
        if (shift == place.shift) continue;
        Widget& widget = *place.widget;
        widget.Resize(widget.mX, widget.mY + place.shift - shift, widget.mWidth, widget.mHeight);
        place.shift = shift;
    }
    if (mFitBottom < 0) return;
    int32_t lowest = 0;
    for (const FitPlace& place : mFitPlaces)
        lowest = std::max(lowest, ShownBottom(*place.widget, *this, dynamic_cast<NColumnPanel*>(place.widget)));
    const int32_t height = lowest + mFitBottom;
    // With nothing shown the dialog keeps its height instead of collapsing to the bottom margin.
    if (lowest <= 0 || height == mHeight) return;
    // A dialog described as centred is centred again for the new height: 280 in an application 600
    // high gives y 160. The Resize then carries the controls along, so their places within the
    // dialog stay the same.
    const int32_t y = mFitCentred ? (GetWidgetsHost()->GetAppHeight() - height) / 2 : mY;
    Resize(mX, y, mWidth, height);
}

void NDialog::CreateControls()
{
    if (!description) return;
    for (const yasper::ptr<XmlControl>& child : description->GetChildren()) {
        NControlPtr control = CreateNControl(child, this);
        // Types the common factory does not know are offered to the deriving dialog; a child
        // neither can build is left out.
        if (!control) control = CreateCustomControl(child, this);
        if (!control) continue;
        // With a repeated id the map keeps the first control, so FindControl answers that one,
        // though the list holds both.
        controlMap.emplace(child->GetId(), control);
        controlList.push_back(control);
    }
    // Linked only once every control exists, because a list may name a scroll bar that comes after
    // it in the description.
    LinkScrollBars();
}

void NDialog::LinkScrollBars()
{
    for (const NControlPtr& control : controlList) {
        auto* list = dynamic_cast<NList*>(control.get());
        if (!list || list->scrollBarId.empty()) continue;
        // FindControl also searches inside containers, so the bar may sit in a column panel. An
        // unknown id and a control that is not a slider both end as null here.
        auto* bar = dynamic_cast<Slider*>(FindControl(list->scrollBarId).get());
        if (!bar) {
            EngineLog("Dialog '%s': the scroll bar '%s' of a list is not a slider of the dialog", dialogName.c_str(),
                      list->scrollBarId.c_str());
            continue;
        }
        list->SetScrollBar(bar);
    }
}

void NDialog::SliderVal(Slider* slider, double value)
{
    for (const NControlPtr& control : controlList) {
        auto* list = dynamic_cast<NList*>(control.get());
        // There is no early exit: several lists may share one bar, and each of them follows it.
        if (list && list->GetScrollBar() == slider) list->ScrollToBarValue(value);
    }
}

NControlPtr NDialog::CreateCustomControl(const yasper::ptr<XmlControl>&, Widget*)
{
    return NControlPtr();
}

void NDialog::OnCommand(NControl*, const std::string&, const std::string&) {}

// The dialog joins first because the black widget is then put behind it, and the controls are
// added last as widgets of the manager rather than as children of the dialog.
void NDialog::AddedToManager(WidgetManager* manager)
{
    IDialog::AddedToManager(manager);
    if (IsBuildingsMenu() && blackWidget) {
        manager->AddWidget(blackWidget);
        manager->PutBehind(blackWidget, this);
    }
    for (const NControlPtr& control : controlList) {
        if (Widget* widget = DialogWidgetOf(control)) manager->AddWidget(widget);
    }
}

void NDialog::RemovedFromManager(WidgetManager* manager)
{
    IDialog::RemovedFromManager(manager);
    // Only taken out of the manager, not deleted: the dialog still owns it and can add it again
    // later.
    if (IsBuildingsMenu() && blackWidget) manager->RemoveWidget(blackWidget);
    for (const NControlPtr& control : controlList) {
        if (Widget* widget = DialogWidgetOf(control)) manager->RemoveWidget(widget);
    }
}

void NDialog::OnGeneratorSignal(const std::string&, const std::string&) {}

void NDialog::Update()
{
    // Comes before the visibility test, so signal generators keep running while the dialog is
    // hidden.
    signals.Advance(10);
    if (!mVisible) return;
    Widget::Update();
    MarkDirty();
}

void NDialog::Draw(Graphics* g)
{
    if (!mVisible) return;
    // The drawing context stands where the dialog stood before the fit (the manager placed it so).
    const int32_t x = mX, y = mY;
    FitToContents();
    // The fit may have moved the dialog, so the context is shifted by the same amount: a move from
    // y 100 to 120 shifts it by 20. The opposite shift after drawing gives the caller its context
    // back unchanged.
    g->Translate(mX - x, mY - y);
    IDialog::Draw(g);
    g->Translate(x - mX, y - mY);
}

// Every control gets the dialog's visibility, so a control that was made invisible by itself is
// visible again once the dialog is shown.
void NDialog::SetVisible(bool visible)
{
    IDialog::SetVisible(visible);
    if (IsBuildingsMenu() && blackWidget) blackWidget->SetVisible(visible);
    for (const NControlPtr& control : controlList) {
        if (Widget* widget = DialogWidgetOf(control)) widget->SetVisible(visible);
    }
}

void NDialog::Resize(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The distance has to be taken before the base class overwrites mX and mY. Controls only move
    // by it; a new dialog size does not change theirs.
    const int32_t dx = x - mX, dy = y - mY;
    IDialog::Resize(x, y, width, height);
    for (const NControlPtr& control : controlList) {
        if (Widget* widget = DialogWidgetOf(control))
            widget->Resize(widget->mX + dx, widget->mY + dy, widget->mWidth, widget->mHeight);
    }
}

void NDialog::ListClicked(const std::string& listId, int32_t index, int32_t)
{
    // An id that is unknown or belongs to something other than a list is ignored.
    if (auto* list = dynamic_cast<NList*>(FindControl(listId).get())) list->SetSelect(index);
}

std::string NDialog::KeyName(int32_t key)
{
    switch (key) {
    case KKeyIndex::kLeft: return "left";
    case KKeyIndex::kUp: return "up";
    case KKeyIndex::kDown: return "down";
    case KKeyIndex::kRight: return "right";
    case KKeyIndex::kSpace: return "space";
    case KKeyIndex::kReturn: return "enter";
    case KKeyIndex::kF1: return "f1";
    case KKeyIndex::kBackspace: return "backspace";
    case KKeyIndex::kTab: return "tab";
    case KKeyIndex::kEscape: return "escape";
    case KKeyIndex::kEnd: return "end";
    case KKeyIndex::kHome: return "home";
    // Other keys share this one word, so OnCommand still hears about them but cannot tell them
    // apart.
    default: return "__another__";
    }
}

void NDialog::KeyDown(int32_t key)
{
    // The sender is null because the key comes from the dialog itself, not from one of its
    // controls.
    OnCommand(nullptr, "keycode", KeyName(key));
}

void NDialog::MouseDown(int32_t x, int32_t y, int32_t clickCount)
{
    // Presses with a count of 2 or -2 stop here and do not reach the base class.
    if (clickCount == 2 || clickCount == -2) return;
    IDialog::MouseDown(x, y, clickCount);
}

void NDialog::MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount)
{
    if (clickCount == 2 || clickCount == -2) return;
    IDialog::MouseDown(x, y, button, clickCount);
}

// A release comes through the three-argument form, which also runs the other two; only that form
// sends "mouse_up", so that one release gives one command.
void NDialog::MouseUp(int32_t x, int32_t y)
{
    IDialog::MouseMove(x, y);
}

void NDialog::MouseUp(int32_t x, int32_t y, int32_t clickCount)
{
    IDialog::MouseUp(x, y, clickCount);
    // Sent after the base class has handled the release, so the command's receiver finds that work
    // already done.
    OnCommand(nullptr, "mouse_up", "");
}

void NDialog::MouseUp(int32_t x, int32_t y, int32_t button, int32_t clickCount)
{
    IDialog::MouseUp(x, y, button, clickCount);
}

}  // namespace Sexy
