#pragma once
// One row of a list: an optional image frame and a text in the row's font and colour. Rows are shared
// through counted pointers; the game's rows derive from it and draw more (the two drawing flags say
// whether the row is hovered and whether this is the pass over the highlight).

#include <cstdint>
#include <string>

#include "core/AvDictionary.h"
#include "core/AvString.h"
#include "core/VariantType.h"
#include "framework/widgets/Color.h"

namespace Sexy {

class Graphics;
class SexyFont;
class SexyImage;

class ListItem {
public:
    explicit ListItem(const std::string& id = std::string());
    virtual ~ListItem();

    // The font and three colours given as twelve ints (red, green, blue, alpha each).
    virtual void SetLook(SexyFont* font, const int32_t colors[12]);
    virtual void Draw(Graphics* g, int32_t x, int32_t y, bool hovered, bool secondPass);
    virtual std::u16string GetText();
    // The text a dialog shows or sends for the row: the row's own text, also where a kind's GetText
    // gives another.
    virtual std::u16string GetText2();
    virtual int32_t GetWidth();
    virtual int32_t GetHeight();
    virtual void SetText(const std::u16string& text);
    virtual bool IsSelectable();
    // The clickable test asked before a click is reported; the same answer as IsSelectable.
    virtual bool IsSelectable2();
    // Adds the row's own values to the dictionary a click or highlight reports; the plain row adds none.
    virtual void AddValues(AvDictionary<AvString, VariantType>& values);
    // A row that shows language strings looks them up again; the plain row keeps its text.
    virtual void LanguageReloaded();

    bool mSelected = false;
    SexyImage* mImage = nullptr;
    int32_t mImageFrame = 0;
    std::u16string mText;
    Color mColors[3];
    SexyFont* mFont = nullptr;
    std::string mId;
};

}  // namespace Sexy
