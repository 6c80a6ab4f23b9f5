/*
 * Builds a column of controls and stacks them inside the panel's rectangle. The constructor does
 * it in a fixed order: placement and alignment values first, then the children, then the layout,
 * which reads all of them. The panel owns the children through controlList, but on joining the
 * widget manager it hands their widgets to the dialog's widget, and takes them back out on
 * leaving.
 */
#include "ui/NColumnPanel.h"

#include "ui/IDialog.h"
#include "ui/XmlStyle.h"

namespace Sexy {

namespace {

Widget* WidgetOf(const NControlPtr& control)
{
    return control ? dynamic_cast<Widget*>(control.get()) : nullptr;
}

int32_t IntegerOf(const XmlStyle& style, const char* name)
{
    const yasper::ptr<XmlAttribute> attribute = style.GetAttribute(name);
    return attribute ? attribute->GetInt() : 0;
}

}  // namespace

NColumnPanel::NColumnPanel(const yasper::ptr<XmlControl>& description, IDialog* parent) : NControl(description, parent)
{
    mHitTestable = false;
    mName = description->GetId();
    const XmlStyle& style = *description->GetStyle();
    // The place within the dialog is kept: the stack goes there once the children are the dialog's own.
    const TRect<int32_t> rect = ApplyRect(this, style, nullptr);
    // This is the rectangle before the dialog's position is added, which suits children that will
    // be placed relative to the dialog.
    relX = rect.x;
    relY = rect.y;
    gap = IntegerOf(style, "gap");
    valign = IntegerOf(style, "valign");
    halign = IntegerOf(style, "halign");
    CreateChildren();
    LayOut();
}

NColumnPanel::~NColumnPanel() = default;

void NColumnPanel::CreateChildren()
{
    controlMap.clear();
    controlList.clear();
    for (const yasper::ptr<XmlControl>& child : description->GetChildren()) {
        NControlPtr control = CreateNControl(child, parent);
        // A child of an unknown type is skipped and leaves no gap in the stack.
        if (!control) continue;
        // With a repeated id the map keeps the first control, while the list holds both, so both
        // are stacked.
        controlMap.emplace(child->GetId(), control);
        controlList.push_back(control);
    }
}

void NColumnPanel::LayOut()
{
    // Worked in 64 bits: the sizes come from the data file.
    int64_t sum = 0;
    for (const NControlPtr& control : controlList) {
        if (Widget* child = WidgetOf(control)) sum += child->mHeight;
    }
    // The test for an empty list matters: size() is unsigned, and 0 - 1 would wrap to a huge
    // count.
    if (!controlList.empty()) sum += int64_t(controlList.size() - 1) * gap;
    int64_t top = 0;
    // Example: a panel 300 high with children of 40 and 60 and a gap of 10 has sum 110. Centred,
    // top is 95 and the children land at relY + 95 and relY + 145; at the bottom, top is 190.
    if (valign == 0) top = (mHeight - sum) / 2;
    if (valign == 1) top = mHeight - sum;
    for (const NControlPtr& control : controlList) {
        Widget* child = WidgetOf(control);
        if (!child) continue;
        if (halign == -1) child->mX = relX;
        if (halign == 0) child->mX = int32_t((int64_t(mWidth) - child->mWidth) / 2 + relX);
        if (halign == 1) child->mX = int32_t(int64_t(relX) + mWidth - child->mWidth);
        child->mY = int32_t(top + relY);
        top += int64_t(child->mHeight) + gap;
    }
}

template <class Op>
void NColumnPanel::WithDialogAndChildren(Op op)
{
    Widget* dialog = parent ? parent->GetWidget() : nullptr;
    if (!dialog) return;
    for (const NControlPtr& control : controlList) {
        if (Widget* child = WidgetOf(control)) op(dialog, child);
    }
}

void NColumnPanel::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    WithDialogAndChildren([](Widget* dialog, Widget* child) { dialog->AddWidget(child); });
}

void NColumnPanel::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    WithDialogAndChildren([](Widget* dialog, Widget* child) { dialog->RemoveWidget(child); });
}

void NColumnPanel::Resize(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Widget::Resize(x, y, width, height);
    for (const NControlPtr& control : controlList) {
        // LayOut writes mX and mY directly; this passes the unchanged rectangle through the
        // child's own Resize.
        if (Widget* child = WidgetOf(control)) child->Resize(child->mX, child->mY, child->mWidth, child->mHeight);
    }
}

}  // namespace Sexy
