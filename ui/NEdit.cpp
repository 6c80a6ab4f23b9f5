#include "ui/NEdit.h"

#include "engine/KKeyIndex.h"
#include "framework/widgets/FontManager.h"
#include "framework/widgets/ImageManager.h"
#include "ui/IDialog.h"
#include "ui/XmlStyle.h"

namespace Sexy {

NEdit::NEdit(const yasper::ptr<XmlControl>& description, IDialog* parent)
    : EditWidget(std::string(), parent), NControl(description, parent)
{
    ApplyStyle(description->GetId(), *description->GetStyle());
}

NEdit::NEdit(const std::string& id, const yasper::ptr<XmlStyle>& style) : EditWidget(std::string(), nullptr)
{
    ApplyStyle(id, *style);
}

NEdit::~NEdit() = default;

// The keys the field has no use for are its dialog's: Return and Escape press the dialog's buttons, the
// arrows move through its list, while the field keeps the focus for typing.
void NEdit::KeyDown(int32_t key)
{
    EditWidget::KeyDown(key);
    if (key != KKeyIndex::kUp && key != KKeyIndex::kDown && key != KKeyIndex::kEscape && key != KKeyIndex::kReturn)
        return;
    if (Widget* dialog = parent ? parent->GetWidget() : nullptr) dialog->KeyDown(key);
}

void NEdit::ApplyStyle(const std::string& id, const XmlStyle& style)
{
    mDrawBackground = false;
    mDrawOutline = false;
    mMaxChars = 10;

    mName = id;
    const std::string image = style.GetImage("image");
    if (!image.empty()) sizeImage = GetGlobalImage(image, true);

    const std::string font = style.GetFontAttributeString("name");
    if (!font.empty()) SetFont(GetGlobalFont(font), nullptr);
    if (const yasper::ptr<XmlAttribute> color = style.GetFontAttribute("text_color")) SetColor(2, color->GetColor());
    if (const yasper::ptr<XmlAttribute> color = style.GetFontAttribute("text_color_hilight"))
        SetColor(4, color->GetColor());
    if (const yasper::ptr<XmlAttribute> color = style.GetFontAttribute("sel_color_hilight"))
        SetColor(3, color->GetColor());

    ApplyRect(this, style, sizeImage);
}

}  // namespace Sexy
