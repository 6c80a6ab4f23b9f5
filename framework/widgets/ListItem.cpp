/*
 * Implements the plain list row, which centres its image frame and text in the row height and
 * reports its size from the same two parts. The list calls SetLook before it draws or measures the
 * row, since without a font the text is neither drawn nor counted.
 */
#include "framework/widgets/ListItem.h"

#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"

namespace Sexy {

ListItem::ListItem(const std::string& id) : mId(id) {}

ListItem::~ListItem() = default;

void ListItem::SetLook(SexyFont* font, const int32_t colors[12])
{
    mFont = font;
    // Four ints make one colour, so colour 1 is read from entries 4 to 7.
    for (int32_t i = 0; i < 3; i++)
        mColors[i] = Color(colors[i * 4], colors[i * 4 + 1], colors[i * 4 + 2], colors[i * 4 + 3]);
}

void ListItem::Draw(Graphics* g, int32_t x, int32_t y, bool, bool)
{
    const int32_t rowHeight = GetHeight();
    int32_t d = 0;
    int32_t e = 0;
    if (mImage) {
        const int32_t celHeight = mImage->GetCelHeight();
        if (celHeight < rowHeight) d = (rowHeight - celHeight) / 2;
        g->DrawImageFrame(mImage, x, y + d, mImageFrame);
        // The text starts 4 pixels after the image; GetWidth adds the same gap.
        e = mImage->GetCelWidth() + 4;
    }
    if (mFont) {
        const int32_t fontHeight = mFont->GetHeight();
        // A font of 12 in a row of 20 starts 4 pixels down.
        const int32_t textY = fontHeight < rowHeight ? y + (rowHeight - fontHeight) / 2 : y + d;
        g->SetFont(mFont);
        // No colour is set here: the text takes the one the caller left in g, not mColors.
        g->WriteString(mText, x + e, textY, -1, -1, true, 0, -1, -1);
    }
}

std::u16string ListItem::GetText()
{
    return mText;
}

std::u16string ListItem::GetText2()
{
    return mText;
}

int32_t ListItem::GetWidth()
{
    int32_t width = mImage ? mImage->GetCelWidth() : 0;
    if (mFont) width += mFont->StringWidth(mText);
    if (mImage && mFont) width += 4;
    return width;
}

int32_t ListItem::GetHeight()
{
    const int32_t image = mImage ? mImage->GetCelHeight() : 0;
    const int32_t font = mFont ? mFont->GetHeight() : 0;
    return image > font ? image : font;
}

void ListItem::SetText(const std::u16string& text)
{
    mText = text;
}

bool ListItem::IsSelectable()
{
    return true;
}

bool ListItem::IsSelectable2()
{
    return IsSelectable();
}

void ListItem::AddValues(AvDictionary<AvString, VariantType>&) {}

void ListItem::LanguageReloaded() {}

}  // namespace Sexy
