#pragma once
// A row of a player list: the player's name, highlighted with the list's selection picture. Always
// clickable; its id is the one the script gave.

#include "app/ScriptListRow.h"

namespace Sexy {

class ListUserItem : public ScriptListRow {
public:
    ListUserItem(const std::string& id, const std::u16string& name);

    void SetLook(SexyFont* font, const int32_t colors[12]) override;
    void Draw(Graphics* g, int32_t x, int32_t y, bool hovered, bool secondPass) override;
    std::u16string GetText() override { return mName; }
    int32_t GetWidth() override { return 164; }
    int32_t GetHeight() override { return 27; }

    std::u16string mName;
    bool mClickable = true;
};

}  // namespace Sexy
