#include "app/DialogsView.h"

#include "app/TPDialog.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/ListItem.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/WidgetManager.h"
#include "game/draw/TipsWidget.h"
#include "ui/NText.h"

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

void AddControlLines(Widget& parent, const std::string& head, const std::string& owner, std::vector<std::string>& lines)
{
    for (Widget* child : parent.mChildren) {
        if (!child || !child->mVisible) continue;
        const std::string name = ControlName(*child, owner);
        if (auto* text = dynamic_cast<NText*>(child)) {
            if (!text->text.empty()) lines.push_back(head + "text " + name + " " + QuotedText(text->text));
        } else if (auto* button = dynamic_cast<ButtonWidget*>(child)) {
            if (!button->mLabel.empty()) lines.push_back(head + "button " + name + " " + QuotedText(button->mLabel));
        } else if (auto* edit = dynamic_cast<EditWidget*>(child)) {
            lines.push_back(head + "edit " + name + " " + QuotedText(edit->GetDisplayText()));
        } else if (auto* list = dynamic_cast<ListWidget*>(child)) {
            for (size_t row = 0; row < list->mRows.size(); ++row) {
                if (!list->mRows[row].IsValid()) continue;
                lines.push_back(head + "list " + name + " " + std::to_string(row) + " " +
                                QuotedText(list->mRows[row]->GetText()));
            }
        } else if (auto* tips = dynamic_cast<TipsWidget*>(child)) {
            const Tooltip& tip = tips->tooltip;
            if (tip.shown && !tip.disabled && !tip.text.empty()) lines.push_back(head + "tip " + QuotedText(tip.text));
        }
        AddControlLines(*child, head, name, lines);
    }
}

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
        AddControlLines(*dialog, "dialog " + name + " ", name, lines);
    }
    return lines;
}

}  // namespace Sexy
