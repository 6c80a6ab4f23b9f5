/*
 * Dresses the framework's check box from a style: images, then colour, then placement. Both
 * constructors start the base class with null images and an empty label and leave the rest to
 * ApplyStyle. Only the description form has a dialog as listener and parent.
 */
#include "ui/NCheckbox.h"

#include "framework/widgets/ImageManager.h"
#include "framework/widgets/SexyImage.h"
#include "ui/IDialog.h"
#include "ui/XmlStyle.h"

namespace Sexy {

NCheckbox::NCheckbox(const yasper::ptr<XmlControl>& description, IDialog* parent)
    : Checkbox(nullptr, nullptr, std::string(), parent), NControl(description, parent)
{
    ApplyStyle(description->GetId(), *description->GetStyle());
}

NCheckbox::NCheckbox(const std::string& id, const yasper::ptr<XmlStyle>& style)
    : Checkbox(nullptr, nullptr, std::string(), nullptr)
{
    ApplyStyle(id, *style);
}

NCheckbox::~NCheckbox() = default;

void NCheckbox::ApplyStyle(const std::string& id, const XmlStyle& style)
{
    mName = id;
    SexyImage* mainImage = nullptr;
    const std::string multi = style.GetImage("multi_image");
    if (!multi.empty()) {
        SexyImage* image = GetGlobalImage(multi, true);
        mCheckedImage = mUncheckedImage = image;
        mCheckedCel = 0;
        // The unchecked state starts halfway down the rows: 4 rows give cel 2. An image of one row
        // gives 0, so both states then show the same cel.
        mUncheckedCel = image ? image->GetRows() / 2 : 0;
        if (image) {
            mCheckedRect = TRect<int32_t>(0, 0, image->GetCelWidth(), image->GetCelHeight());
            // Both states share one cel-sized rectangle; the cel numbers alone tell them apart.
            mUncheckedRect = mCheckedRect;
        }
        mainImage = image;
    } else {
        const std::string checked = style.GetImage("checked"), unchecked = style.GetImage("unchecked");
        if (!checked.empty()) mCheckedImage = GetGlobalImage(checked, true);
        if (!unchecked.empty()) mUncheckedImage = GetGlobalImage(unchecked, true);
        mainImage = mCheckedImage;
    }
    if (const yasper::ptr<XmlAttribute> color = style.GetFontAttribute("header_color")) SetColor(0, color->GetColor());
    // Both attributes write colour 0, so lines_color wins when a style gives both.
    if (const yasper::ptr<XmlAttribute> color = style.GetFontAttribute("lines_color")) SetColor(0, color->GetColor());
    ApplyRect(this, style, mainImage);
}

}  // namespace Sexy
