#include "ui/NControl.h"

#include "core/HeldInt32.h"
#include "framework/widgets/Widget.h"
#include "ui/IDialog.h"
#include "ui/XmlStyle.h"

namespace Sexy {

NControl::NControl(const yasper::ptr<XmlControl>& description, IDialog* parent)
    : parent(parent), description(description)
{}

NControl::~NControl()
{
    // The controls go first, in creation order, then the map's shares, then the description.
    for (NControlPtr& control : controlList) control.release();
    controlList.clear();
    controlMap.clear();
    description.release();
}

NControlPtr NControl::FindControl(const std::string& id) const
{
    auto found = controlMap.find(id);
    if (found != controlMap.end()) return found->second;
    for (const NControlPtr& control : controlList) {
        if (!control) continue;
        NControlPtr inner = control->FindControl(id);
        if (inner) return inner;
    }
    return NControlPtr();
}

TRect<int32_t> NControl::ApplyRect(Widget* widget, const XmlStyle& style, SexyImage* mainImage) const
{
    Widget* parentWidget = parent ? parent->GetWidget() : nullptr;
    TRect<int32_t> rect;
    int64_t x = 0, y = 0;
    if (parentWidget) {
        const TRect<int32_t> parentRect(parentWidget->mX, parentWidget->mY, parentWidget->mWidth,
                                        parentWidget->mHeight);
        rect = style.GetRect(&parentRect, mainImage);
        x = parentWidget->mX;
        y = parentWidget->mY;
    } else {
        rect = style.GetRect(nullptr, mainImage);
    }
    // Both positions come from the data file: their sum is held at the 32-bit limits.
    widget->Resize(HoldInt32(x + rect.x), HoldInt32(y + rect.y), rect.width, rect.height);
    return rect;
}

const XmlStyle& NControl::StyleOf(const yasper::ptr<XmlControl>& description, const yasper::ptr<XmlStyle>& given)
{
    // A description is its own style.
    if (description) return *description;
    return *given;
}

}  // namespace Sexy
