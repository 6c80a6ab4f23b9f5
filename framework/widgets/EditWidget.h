#pragma once
// The single-line text field: keyboard editing with selection, word navigation, the clipboard, one step
// of undo (a run of typing or deleting at consecutive positions is one step), a password mode, length and
// pixel-width limits, a blinking caret and horizontal scrolling, and a listener that can veto keys,
// characters and whole texts.
//
// Only characters the font can draw are inserted, by typing or pasting: control characters and
// characters the face lacks (which a TrueType face would show as its replacement glyph) are skipped.
// Drawing, measuring, word selection and copying use the display text (the password characters in
// password mode); editing changes the text itself. The text is plain text, never markup: a typed caret
// or bar is a character like any other, measured as it is drawn (it names no colour and no picture).

#include <cstdint>
#include <string>
#include <vector>

#include "framework/widgets/Widget.h"

namespace Sexy {

class EditListener;
class SexyFont;

struct WidthCheckFont {
    SexyFont* font = nullptr;
    int32_t maxPixels = -1;  // -1: the field's own limit
};

class EditWidget : public Widget {
public:
    EditWidget(const std::string& name, EditListener* listener);

    bool WantsFocus() override { return true; }
    void GotFocus() override;
    void LostFocus() override;
    void Update() override;
    void Draw(Graphics* g) override;
    void Resize(int32_t x, int32_t y, int32_t width, int32_t height) override;
    using Widget::Resize;
    void MarkDirty() override;
    using Widget::MarkDirty;
    void KeyDown(int32_t key) override;
    void KeyChar(char16_t character) override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    using Widget::MouseDown;
    using Widget::MouseUp;
    void MouseDrag(int32_t x, int32_t y) override;
    void MouseEnter() override;
    void MouseLeave() override;

    virtual void ProcessKey(int32_t key, char16_t character);
    virtual void HiliteWord();
    virtual void SetFont(SexyFont* font, SexyFont* widthCheckFont);
    virtual void SetText(const std::u16string& text, bool resetScroll);
    virtual bool IsPartOfWord(char16_t character);
    virtual int32_t GetCharAt(int32_t x, int32_t y);
    virtual void FocusCursor(bool bigJump);

    void AddWidthCheckFont(SexyFont* font, int32_t maxPixels);
    // The text as drawn: the text itself, or as many password characters.
    const std::u16string& GetDisplayText();

    std::u16string mText;
    std::u16string mPasswordText;
    SexyFont* mFont = nullptr;
    std::vector<WidthCheckFont> mWidthCheckFonts;
    EditListener* mListener = nullptr;
    bool mCaretVisible = false;
    bool mHighlightWithoutFocus = false;
    bool mWordSelecting = false;
    int32_t mCursorPos = 0;
    int32_t mAnchorPos = -1;
    int32_t mBlinkCounter = 0;
    int32_t mBlinkPeriod = 40;
    int32_t mScrollOffset = 0;
    int32_t mMaxChars = -1;
    int32_t mMaxPixels = -1;
    char16_t mPasswordChar = 0;
    std::u16string mUndoText;
    int32_t mUndoCursor = 0;
    int32_t mUndoAnchor = 0;
    int32_t mLastEditPos = 0;
    bool mDrawBackground = true;
    bool mDrawOutline = true;

private:
    int32_t Width(const std::u16string& text, int32_t count);
    // Whether the character may be inserted: the font draws it and the listener allows it.
    bool Insertable(char16_t character);
    bool HasSelection() const { return mAnchorPos != -1 && mAnchorPos != mCursorPos; }
    void RemoveSelection();
};

}  // namespace Sexy
