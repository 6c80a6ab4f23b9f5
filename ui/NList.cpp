/*
 * Turns a style of the dialog description into settings of the framework list, which itself keeps
 * the rows and draws them. Both constructors end in ApplyStyle, which writes the inherited fields
 * directly, so a list is fully dressed before anyone adds a row or draws it. The scroll bar's id
 * is only stored here.
 */
#include "ui/NList.h"

#include "framework/widgets/FontManager.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/SexyImage.h"
#include "ui/IDialog.h"
#include "ui/XmlStyle.h"
#include "ui/XmlValues.h"

namespace Sexy {

// The dialog doubles as the list's listener. The description must be there and hold a style, as
// both are dereferenced unchecked.
NList::NList(const yasper::ptr<XmlControl>& description, IDialog* parent)
    : ListWidget(std::string(), nullptr, parent), NControl(description, parent)
{
    ApplyStyle(description->GetId(), *description->GetStyle());
}

NList::NList(const std::string& id, const yasper::ptr<XmlStyle>& style, ListListener* listener)
    : ListWidget(std::string(), nullptr, listener)
{
    ApplyStyle(id, *style);
}

NList::~NList() = default;

void NList::Draw(Graphics* g)
{
    if (backgroundImage) g->DrawImage(backgroundImage, 0, 0);
    ListWidget::Draw(g);
}

void NList::LanguageReloaded()
{
    // An entry of mRows may be null and is passed over.
    for (const Row& row : mRows) {
        if (row) row->LanguageReloaded();
    }
}

void NList::ApplyStyle(const std::string& id, const XmlStyle& style)
{
    // The framework list outlines itself and may carry a selection image; a described list does
    // neither unless its style says so.
    mDrawOutline = false;
    mSelectImage = nullptr;
    mSelectImageFrame = 0;
    mUseSelectImage = false;

    backgroundImage = nullptr;
    mName = id;

    // An absent attribute counts as 0, so a style without margins or gap sets them to 0, while an
    // absent default_margin leaves mClipBorder as the framework list had it.
    const auto integer = [&style](const char* name) {
        const yasper::ptr<XmlAttribute> attribute = style.GetAttribute(name);
        return attribute ? attribute->GetInt() : 0;
    };
    if (const yasper::ptr<XmlAttribute> margin = style.GetAttribute("default_margin")) mClipBorder = margin->GetInt();
    mLeftMargin = integer("margin_x");
    mTopMargin = integer("margin_y");
    mRowSpacing = integer("gap");
    scrollBarId = style.GetAttributeString("scrollbar");
    const yasper::ptr<XmlAttribute> singleClick = style.GetAttribute("single_click_mode");
    mSingleClickMode = singleClick && singleClick->GetBool();
    // The row under the mouse gets the selection picture too: rows that light up their text when hovered
    // stand on it.
    const yasper::ptr<XmlAttribute> hover = style.GetAttribute("highlight_hover");
    mHighlightHover = hover && hover->GetBool();

    const std::string background = style.GetImage("image");
    if (!background.empty()) backgroundImage = GetGlobalImage(background, true);
    const std::string selection = style.GetImage("image_sel");
    if (!selection.empty()) {
        std::string selectionId;
        int32_t cel = 0;
        // The style's string may name a cel along with the picture; the cel goes to
        // mSelectImageFrame and only the bare id is looked up.
        SplitImageWithCel(selection, selectionId, cel);
        mSelectImage = GetGlobalImage(selectionId, true);
        mSelectImageFrame = cel;
        mUseSelectImage = true;
        if (mSelectImage) mRowHeight = mSelectImage->GetCelHeight();
    }

    const std::string font = style.GetFontAttributeString("name");
    if (!font.empty()) {
        SetFont(GetGlobalFont(font));
        // Set again after SetFont, so the selection picture decides the row height whatever the
        // font: a cel 24 pixels high gives rows of 24.
        if (mSelectImage) mRowHeight = mSelectImage->GetCelHeight();
    }
    const yasper::ptr<XmlAttribute> fill = style.GetFontAttribute("bg_color");
    // Rows get a filled background only if the style names its colour. ListWidget::Draw runs after
    // the background image is drawn, so a fill would go over that image.
    mDrawBackground = bool(fill);
    if (fill) SetColor(0, fill->GetColor());
    if (const yasper::ptr<XmlAttribute> color = style.GetFontAttribute("outline_color")) SetColor(1, color->GetColor());
    if (const yasper::ptr<XmlAttribute> color = style.GetFontAttribute("text_color")) SetColor(2, color->GetColor());
    // The hover text and the selection bar take their alpha byte as written: 0 makes them invisible.
    if (const yasper::ptr<XmlAttribute> color = style.GetFontAttribute("over_color"))
        SetColor(3, color->GetColorWithAlpha());
    if (const yasper::ptr<XmlAttribute> color = style.GetFontAttribute("selected_bar_color"))
        SetColor(4, color->GetColorWithAlpha());
    if (const yasper::ptr<XmlAttribute> color = style.GetFontAttribute("selected_text_color"))
        SetColor(5, color->GetColor());

    // Has to follow the loading of backgroundImage, which is handed over for working out the
    // rectangle.
    ApplyRect(this, style, backgroundImage);
}

}  // namespace Sexy
