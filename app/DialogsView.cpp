#include "app/DialogsView.h"

#include "app/ListRows.h"
#include "app/TPDialog.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/ListItem.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/WidgetManager.h"
#include "game/draw/TipsWidget.h"
#include "ui/NControl.h"
#include "ui/NDialog.h"
#include "ui/NText.h"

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

// A control without a name of its own (a progress bar's label) goes by the name of the control it belongs to.
std::string ControlName(const Widget& control, const std::string& owner)
{
    return control.mName.empty() ? owner : control.mName;
}

// The line of what the control shows, when it shows a text.
void AddControlLine(Widget& control, const std::string& head, const std::string& name, std::vector<std::string>& lines)
{
    if (auto* text = dynamic_cast<NText*>(&control)) {
        if (!text->text.empty()) lines.push_back(head + "text " + name + " " + QuotedText(text->text));
    } else if (auto* button = dynamic_cast<ButtonWidget*>(&control)) {
        if (!button->mLabel.empty()) lines.push_back(head + "button " + name + " " + QuotedText(button->mLabel));
    } else if (auto* edit = dynamic_cast<EditWidget*>(&control)) {
        lines.push_back(head + "edit " + name + " " + QuotedText(edit->GetDisplayText()));
    } else if (auto* list = dynamic_cast<ListWidget*>(&control)) {
        for (size_t row = 0; row < list->mRows.size(); ++row) {
            if (!list->mRows[row].IsValid()) continue;
            std::u16string shown = list->mRows[row]->GetText();
            // A level's row draws its title over its second line (won, opened by which level, its time).
            if (auto* level = dynamic_cast<ListLevelItem*>(list->mRows[row].get()))
                shown = level->GetText2() + u"\n" + level->mSecond;
            lines.push_back(head + "list " + name + " " + std::to_string(row) + " " + QuotedText(shown));
        }
    }
}

// The dialog's controls stand in the widget tree beside it, not in it: they are read through the dialog's
// own list of controls, each with the widgets inside it (a progress bar's label), once.
class ControlWalk {
public:
    ControlWalk(const std::string& head, std::vector<std::string>& lines) : mHead(head), mLines(lines) {}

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
        AddControlLine(widget, mHead, name, mLines);
        for (Widget* child : widget.mChildren) {
            if (child && child->mVisible) Widgets(*child, ControlName(*child, name));
        }
    }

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
        lines.push_back("dialog " + name + " seen " + std::to_string(dialog->mX) + "," + std::to_string(dialog->mY) +
                        " " + std::to_string(dialog->mWidth) + "x" + std::to_string(dialog->mHeight) +
                        (dialog->IsModal() ? " modal" : ""));
        const std::string head = "dialog " + name + " ";
        if (auto* described = dynamic_cast<NDialog*>(dialog)) ControlWalk(head, lines).Controls(*described, name);
        if (auto* script = dynamic_cast<TPDialog*>(dialog)) {
            const TipsWidget* tips = script->GetTips();
            if (tips && tips->mVisible && tips->tooltip.shown && !tips->tooltip.disabled && !tips->tooltip.text.empty())
                lines.push_back(head + "tip " + QuotedText(tips->tooltip.text));
        }
    }
    return lines;
}

}  // namespace Sexy
