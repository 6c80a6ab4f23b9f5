#include "app/DialogsView.h"

#include "app/ListRows.h"
#include "app/TPDialog.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/ListItem.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/WidgetManager.h"
#include "game/draw/TipsWidget.h"
#include "ui/NControl.h"
#include "ui/NDialog.h"
#include "ui/NText.h"

#include "core/HeldInt32.h"

#include <algorithm>
#include <set>

namespace Sexy {

namespace {

// The text in double quotes, its line breaks as the language strings write them.
std::string QuotedText(const std::u16string& text)
{
    std::string quoted = "\"";
    for (char c : WStringToString(text)) {
        if (c == '\n')
            quoted += "\\n";
        else if (c != '\r')
            quoted += c;
    }
    return quoted + "\"";
}

// Whether the tip box draws its tip: shown, neither disabled nor suppressed, not transparent, with a font and a
// text.
bool TipDrawn(const TipsWidget& tips)
{
    const Tooltip& tip = tips.tooltip;
    return tips.mVisible && tip.shown && !tip.disabled && !tip.suppressed && tip.alpha > 0 && tip.font &&
           !tip.text.empty();
}

// Where the tip's box stands inside the tip widget.
TRect<int32_t> TipFace(const TipsWidget& tips)
{
    return TRect<int32_t>(int32_t(tips.tooltip.x), int32_t(tips.tooltip.y), tips.tooltip.boxWidth,
                          tips.tooltip.boxHeight);
}

// Whether the player can see a text: "seen" when all of it lies on the screen, inside its dialog's box (a
// text of a box that lies beside it is not read as the box's), inside the clip of its own widget and of each
// widget around it, and under no box stacked above it; else the first of these it fails.
class Sight {
public:
    Sight(WidgetManager& widgets, Dialog& dialog)
        : mWidgets(widgets), mDialog(dialog), mScreen(0, 0, widgets.mWidth, widgets.mHeight)
    {}

    // The text's place inside the widget (in its own coordinates), in lines of that height; a tip is no text
    // of its box's face.
    std::string Of(Widget& widget, const TRect<int32_t>& inside, int32_t line, bool inBox = true) const
    {
        const TRect<int32_t> text = Moved(inside, widget.GetAbsPos());
        if (!Holds(mScreen, text)) return "off-screen";
        if (inBox && !Holds(AbsRect(mDialog), text)) return "outside";
        for (WidgetContainer* clip = &widget; clip && clip != &mWidgets; clip = clip->mParent) {
            if (clip->mClips && !Holds(AbsRect(*clip), text)) return "clipped";
        }
        return Covered(widget, text, line) ? "covered" : "seen";
    }

    // The dialog itself: seen while some of it lies on the screen and no box above hides all of it.
    std::string OfBox() const
    {
        const TRect<int32_t> box = AbsRect(mDialog);
        const TRect<int32_t> shown = IntersectRects(mScreen, box);
        if (shown.width <= 0 || shown.height <= 0) return "off-screen";
        for (const TRect<int32_t>& face : FacesAbove(mDialog)) {
            if (Holds(face, shown)) return "covered";
        }
        return "seen";
    }

private:
    static TRect<int32_t> Moved(const TRect<int32_t>& rect, const TPoint<int32_t>& by)
    {
        return TRect<int32_t>(HoldInt32(int64_t(rect.x) + by.x), HoldInt32(int64_t(rect.y) + by.y), rect.width,
                              rect.height);
    }

    static TRect<int32_t> AbsRect(WidgetContainer& widget)
    {
        const TPoint<int32_t> at = widget.GetAbsPos();
        return TRect<int32_t>(at.x, at.y, widget.mWidth, widget.mHeight);
    }

    static bool Holds(const TRect<int32_t>& box, const TRect<int32_t>& r)
    {
        return r.x >= box.x && r.y >= box.y && int64_t(r.x) + r.width <= int64_t(box.x) + box.width &&
               int64_t(r.y) + r.height <= int64_t(box.y) + box.height;
    }

    // The faces the manager draws over the widget's top-level widget, on the screen: visible dialogs with a
    // background picture of their own, other than the widget's own dialog, and the tips drawn there.
    std::vector<TRect<int32_t>> FacesAbove(WidgetContainer& widget) const
    {
        WidgetContainer* top = &widget;
        while (top->mParent && top->mParent != &mWidgets) top = top->mParent;
        std::vector<TRect<int32_t>> faces;
        bool above = false;
        for (Widget* child : mWidgets.mChildren) {
            if (child == top) {
                above = true;
                continue;
            }
            if (!above || !child->mVisible) continue;
            if (auto* box = dynamic_cast<Dialog*>(child); box && box != &mDialog && box->mBackgroundImage)
                faces.push_back(AbsRect(*box));
            if (auto* tips = dynamic_cast<TipsWidget*>(child); tips && TipDrawn(*tips))
                faces.push_back(Moved(TipFace(*tips), tips->GetAbsPos()));
        }
        return faces;
    }

    // A face hides some of the text when it lies over half a line of it, across and down (a glyph's worth):
    // the gap a line's height leaves below its letters may run under a face that hides none of them.
    bool Covered(WidgetContainer& widget, const TRect<int32_t>& text, int32_t line) const
    {
        const int32_t least = std::max(1, line / 2);
        for (const TRect<int32_t>& face : FacesAbove(widget)) {
            const TRect<int32_t> over = IntersectRects(face, text);
            if (over.width >= least && over.height >= least) return true;
        }
        return false;
    }

    WidgetManager& mWidgets;
    Dialog& mDialog;
    TRect<int32_t> mScreen;
};

// A control without a name of its own (a progress bar's label) goes by the name of the control it belongs to.
std::string ControlName(const Widget& control, const std::string& owner)
{
    return control.mName.empty() ? owner : control.mName;
}

TRect<int32_t> OwnRect(const Widget& widget)
{
    return TRect<int32_t>(0, 0, widget.mWidth, widget.mHeight);
}

// The height of a line of the font, or of the whole text without one.
int32_t LineHeight(SexyFont* font, const TRect<int32_t>& text)
{
    return font ? font->GetHeight() : text.height;
}

// The line of what the control shows, when it shows a text, with whether the player sees it (Sight). A text
// drawn fully transparent is "faded"; a list's row it does not draw (scrolled out of view) "clipped".
void AddControlLine(Widget& control, const Sight& sight, const std::string& head, const std::string& name,
                    std::vector<std::string>& lines)
{
    if (auto* text = dynamic_cast<NText*>(&control)) {
        if (text->text.empty()) return;
        const TRect<int32_t> extent = text->TextRect();
        const std::string seen =
            !text->inheritAlpha && text->alpha == 0 ? "faded" : sight.Of(*text, extent, LineHeight(text->font, extent));
        lines.push_back(head + "text " + name + " " + seen + " " + QuotedText(text->text));
    } else if (auto* button = dynamic_cast<ButtonWidget*>(&control)) {
        if (!button->mLabel.empty())
            lines.push_back(head + "button " + name + " " +
                            sight.Of(*button, OwnRect(*button), LineHeight(button->mFont, OwnRect(*button))) + " " +
                            QuotedText(button->mLabel));
    } else if (auto* edit = dynamic_cast<EditWidget*>(&control)) {
        lines.push_back(head + "edit " + name + " " +
                        sight.Of(*edit, OwnRect(*edit), LineHeight(edit->mFont, OwnRect(*edit))) + " " +
                        QuotedText(edit->GetDisplayText()));
    } else if (auto* list = dynamic_cast<ListWidget*>(&control)) {
        for (size_t row = 0; row < list->mRows.size(); ++row) {
            if (!list->mRows[row].IsValid()) continue;
            std::u16string shown = list->mRows[row]->GetText();
            // A level's row draws its title over its second line (won, opened by which level, its time).
            if (auto* level = dynamic_cast<ListLevelItem*>(list->mRows[row].get()))
                shown = level->GetText2() + u"\n" + level->mSecond;
            // A row lies inside the list's frame as well as inside the list and its surroundings.
            TRect<int32_t> place;
            std::string seen = "clipped";
            if (list->RowPlace(int32_t(row), &place)) {
                const TRect<int32_t> rows = list->RowsClip();
                const TRect<int32_t> inside = IntersectRects(rows, place);
                seen = inside == place ? sight.Of(*list, place, place.height) : "clipped";
            }
            lines.push_back(head + "list " + name + " " + std::to_string(row) + " " + seen + " " + QuotedText(shown));
        }
    }
}

// The dialog's controls stand in the widget tree beside it, not in it: they are read through the dialog's
// own list of controls, each with the widgets inside it (a progress bar's label), once.
class ControlWalk {
public:
    ControlWalk(const Sight& sight, const std::string& head, std::vector<std::string>& lines)
        : mSight(sight), mHead(head), mLines(lines)
    {}

    void Controls(const NControl& parent, const std::string& owner)
    {
        for (const NControlPtr& control : parent.controlList) {
            auto* widget = control ? dynamic_cast<Widget*>(control.get()) : nullptr;
            if (!widget || !widget->mVisible) continue;
            const std::string name = ControlName(*widget, owner);
            Widgets(*widget, name);
            Controls(*control, name);
        }
    }

private:
    void Widgets(Widget& widget, const std::string& name)
    {
        if (!mSeen.insert(&widget).second) return;
        AddControlLine(widget, mSight, mHead, name, mLines);
        for (Widget* child : widget.mChildren) {
            if (child && child->mVisible) Widgets(*child, ControlName(*child, name));
        }
    }

    const Sight& mSight;
    std::string mHead;
    std::vector<std::string>& mLines;
    std::set<const Widget*> mSeen;
};

std::string DialogName(Dialog& dialog)
{
    if (auto* script = dynamic_cast<TPDialog*>(&dialog)) {
        if (!script->registryName.empty()) return script->registryName;
    }
    return dialog.mName;
}

}  // namespace

std::vector<std::string> DescribeDialogsView(WidgetManager& widgets)
{
    std::vector<std::string> lines;
    for (Widget* child : widgets.mChildren) {
        auto* dialog = dynamic_cast<Dialog*>(child);
        if (!dialog || !dialog->mVisible) continue;
        const std::string name = DialogName(*dialog);
        const Sight sight(widgets, *dialog);
        lines.push_back("dialog " + name + " " + sight.OfBox() + " " + std::to_string(dialog->mX) + "," +
                        std::to_string(dialog->mY) + " " + std::to_string(dialog->mWidth) + "x" +
                        std::to_string(dialog->mHeight) + (dialog->IsModal() ? " modal" : ""));
        const std::string head = "dialog " + name + " ";
        if (auto* described = dynamic_cast<NDialog*>(dialog))
            ControlWalk(sight, head, lines).Controls(*described, name);
        if (auto* script = dynamic_cast<TPDialog*>(dialog)) {
            // The tip as the box draws it; it stands where the pointer put it, inside the box or beside it.
            TipsWidget* tips = script->GetTips();
            if (tips && TipDrawn(*tips))
                lines.push_back(head + "tip " + sight.Of(*tips, TipFace(*tips), TipFace(*tips).height, false) + " " +
                                QuotedText(tips->tooltip.text));
        }
    }
    return lines;
}

}  // namespace Sexy
