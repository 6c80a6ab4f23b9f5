/*
 * Draws a player's name as a list row in two passes: the first lays a tinted band under a hovered
 * or selected row, the second writes the name over it.
 */
#include "app/ListUserItem.h"

#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/SexyFont.h"

namespace Sexy {

ListUserItem::ListUserItem(const std::string& id, const std::u16string& name) : ScriptListRow(id), mName(name)
{
    mText = name;
}

void ListUserItem::SetLook(SexyFont* font, const int32_t colors[12])
{
    // The row keeps its own look; the font is only taken when it has none.
    (void)colors;
    if (!mFont) mFont = font;
}

void ListUserItem::Draw(Graphics* g, int32_t x, int32_t y, bool hovered, bool secondPass)
{
    if (!secondPass) {
        if (hovered || mSelected) {
            g->PushState();
            g->SetColor(Color(255, 230, 160, mSelected ? 140 : 80));
            g->FillRect(x, y, GetWidth(), GetHeight());
            g->PopState();
        }
        return;
    }
    if (!mFont) return;
    g->PushState();
    g->SetFont(mFont);
    g->SetColor(Color(58, 36, 16));
    // The baseline lies half of row height plus ascent down, less 2: an ascent of 15 gives (27 +
    // 15) / 2 - 2 = 19.
    g->DrawString(mName, x + 8, y + (GetHeight() + mFont->GetAscent()) / 2 - 2);
    g->PopState();
}

}  // namespace Sexy
