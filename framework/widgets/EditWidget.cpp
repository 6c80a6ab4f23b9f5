/*
 * Turns key, character and mouse events into edits of one line of text, and draws it. KeyDown and
 * KeyChar ask the listener first and then share ProcessKey, which edits, trims to the limits,
 * clamps the cursor and finally lets the listener refuse the result. Cursor and anchor are
 * positions between characters; the selection lies between them, and an anchor of -1 means there
 * is none. The mouse methods set the same two through GetCharAt, while FocusCursor adjusts the
 * scroll offset to follow the cursor.
 */
#include "framework/widgets/EditWidget.h"

#include <algorithm>

#include "engine/KInput.h"
#include "engine/KKeyIndex.h"
#include "framework/widgets/EditListener.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/WidgetManager.h"

namespace Sexy {

namespace {

constexpr int32_t kFirstLetterKey = 65;
constexpr int32_t kLastLetterKey = 89;

// Ctrl with a letter arrives as the letter's place in the alphabet: C is 3, X 24, V 22 and Z 26.
constexpr char16_t kCharCopy = 3;
constexpr char16_t kCharCut = 24;
constexpr char16_t kCharPaste = 22;
constexpr char16_t kCharUndo = 26;

// A field that is in no manager falls back on the global host, so the clipboard and cursor calls
// still have a target.
IWidgetsHost* HostOf(WidgetManager* manager)
{
    return manager ? manager->GetApplication() : GetWidgetsHost();
}

}  // namespace

EditWidget::EditWidget(const std::string& name, EditListener* listener) : mListener(listener)
{
    mName = name;
    static const int32_t kColors[][3] = {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}};
    SetColors(kColors, 5);
}

const std::u16string& EditWidget::GetDisplayText()
{
    if (mPasswordChar == 0) return mText;
    // Comparing lengths is enough after an edit, since each position holds the same character.
    if (mPasswordText.size() != mText.size()) mPasswordText.assign(mText.size(), mPasswordChar);
    return mPasswordText;
}

// The width of the first count characters. A count past the end measures the whole text; no font,
// or a count of zero or less, gives 0.
int32_t EditWidget::Width(const std::u16string& text, int32_t count)
{
    if (!mFont || count <= 0) return 0;
    return mFont->PlainStringWidth(text.substr(0, size_t(std::min<int32_t>(count, int32_t(text.size())))));
}

bool EditWidget::Insertable(char16_t character)
{
    if (!mFont || !mFont->CanDraw(character)) return false;
    if (mFont->PlainStringWidth(std::u16string(1, character)) <= 0) return false;
    // A typed character has already been put to the listener in KeyChar and is asked about again
    // here; a pasted one is asked about only here.
    return !mListener || mListener->AllowChar(mName, character);
}

void EditWidget::GotFocus()
{
    Widget::GotFocus();
    mCaretVisible = true;
    mBlinkCounter = 0;
    MarkDirty();
}

void EditWidget::LostFocus()
{
    Widget::LostFocus();
    mCaretVisible = false;
    MarkDirty();
}

void EditWidget::Update()
{
    Widget::Update();
    if (!mHasFocus) return;
    // The counter must exceed the period, so with 40 the caret flips on every 41st update.
    if (++mBlinkCounter > mBlinkPeriod) {
        MarkDirty();
        mCaretVisible = !mCaretVisible;
        mBlinkCounter = 0;
    }
}

void EditWidget::Resize(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Widget::Resize(x, y, width, height);
    // A new width changes how much text fits, so the scroll is worked out again.
    FocusCursor(false);
}

void EditWidget::MarkDirty()
{
    // Anything but an opaque background lets what lies behind show through, which is why the
    // parent is then asked for the full form.
    if (!mParent)
        mDirty = true;
    else if (GetColor(0).mAlpha == 255)
        mParent->MarkDirty(this);
    else
        mParent->MarkDirtyFull(this);
}

void EditWidget::KeyDown(int32_t key)
{
    if ((key < kFirstLetterKey || key > kLastLetterKey) && (!mListener || mListener->AllowKey(mName, key)))
        ProcessKey(key, 0);
    Widget::KeyDown(key);
}

void EditWidget::KeyChar(char16_t character)
{
    // Control characters pass the listener too: refusing 22 stops a paste before the clipboard is
    // read.
    if (!mListener || mListener->AllowChar(mName, character)) ProcessKey(K_KEY_NONE, character);
}

// Cursor 5 and anchor 2 erase characters 2 to 4 and leave the cursor at 2. The anchor must not be
// -1: the start would be negative and the erase would throw.
void EditWidget::RemoveSelection()
{
    const int32_t from = std::min(mCursorPos, mAnchorPos);
    const int32_t to = std::max(mCursorPos, mAnchorPos);
    mText.erase(size_t(from), size_t(to - from));
    mCursorPos = from;
    mAnchorPos = -1;
}

// Works in a fixed order: note the old state, edit, trim, clamp the cursor, settle the anchor, ask
// the listener, store the undo step. Branches may leave the cursor out of range, because the later
// steps correct it.
void EditWidget::ProcessKey(int32_t key, char16_t character)
{
    if (key == KKeyIndex::kLeftShift || key == KKeyIndex::kRightShift || key == KKeyIndex::kLeftControl ||
        key == KKeyIndex::kRightControl)
        return;
    // Without a manager both modifiers count as released.
    const bool shift =
        mManager && (mManager->IsKeyDown(KKeyIndex::kLeftShift) || mManager->IsKeyDown(KKeyIndex::kRightShift));
    const bool ctrl =
        mManager && (mManager->IsKeyDown(KKeyIndex::kLeftControl) || mManager->IsKeyDown(KKeyIndex::kRightControl));
    bool clearSelection = !shift;
    bool saveUndo = false;
    // Shift anchors the selection before the cursor moves: Shift and Right at 3 give anchor 3 and
    // cursor 4. If the cursor ends up where it was, the anchor is dropped again further down.
    if (shift && mAnchorPos == -1) mAnchorPos = mCursorPos;
    const std::u16string oldText = mText;
    const int32_t oldCursor = mCursorPos;
    const int32_t oldAnchor = mAnchorPos;
    const int32_t length = int32_t(mText.size());

    if (character == kCharCopy || character == kCharCut) {
        if (HasSelection()) {
            const int32_t from = std::min(mCursorPos, mAnchorPos);
            const int32_t to = std::max(mCursorPos, mAnchorPos);
            HostOf(mManager)->CopyToClipboard(GetDisplayText().substr(size_t(from), size_t(to - from)));
            if (character == kCharCopy) {
                // Copying leaves the selection in place; without this the released Shift would
                // clear it below.
                clearSelection = false;
            } else {
                RemoveSelection();
                saveUndo = true;
            }
        }
    } else if (character == kCharPaste) {
        const std::u16string clipboard = HostOf(mManager)->GetClipboardText();
        std::u16string inserted;
        for (char16_t c : clipboard) {
            // Only the first line is pasted, the field having just one: "ab", a line break and
            // "cd" insert "ab".
            if (c == 13 || c == 10) break;
            if (Insertable(c)) inserted += c;
        }
        if (mAnchorPos != -1) RemoveSelection();
        mText.insert(size_t(std::min<int32_t>(mCursorPos, int32_t(mText.size()))), inserted);
        mCursorPos += int32_t(inserted.size());
        saveUndo = true;
    } else if (character == kCharUndo) {
        // Swapping rather than copying keeps the undone state, so a second undo brings it back.
        std::swap(mText, mUndoText);
        std::swap(mCursorPos, mUndoCursor);
        std::swap(mAnchorPos, mUndoAnchor);
        mLastEditPos = -1;
        clearSelection = false;
    } else {
        const std::u16string& display = GetDisplayText();
        switch (key) {
        case KKeyIndex::kLeft:
            if (ctrl) {
                // Skips separators to the left, then the word before them: in "ab cd" the cursor
                // goes from 5 to 3, and from 3 to 0.
                if (mCursorPos > 0) {
                    while (mCursorPos > 0 && !IsPartOfWord(display[size_t(mCursorPos - 1)])) mCursorPos--;
                    while (mCursorPos > 0 && IsPartOfWord(display[size_t(mCursorPos - 1)])) mCursorPos--;
                }
            } else if (mAnchorPos != -1 && !shift) {
                // A plain Left collapses the selection to its left end instead of moving one
                // further; Right does the same with the right end.
                mCursorPos = std::min(mCursorPos, mAnchorPos);
            } else {
                // This may give -1, as Right may pass the end; the clamp below brings both back.
                mCursorPos--;
            }
            break;
        case KKeyIndex::kRight:
            // The loops look one character ahead and stop just short, and the shared step below
            // completes the move. In "ab cd" from 0 they reach 2, and the step gives 3, the start
            // of the next word.
            if (ctrl && mCursorPos < length - 1) {
                while (mCursorPos < length - 1 && IsPartOfWord(display[size_t(mCursorPos + 1)])) mCursorPos++;
                while (mCursorPos < length - 1 && !IsPartOfWord(display[size_t(mCursorPos + 1)])) mCursorPos++;
            }
            if (mAnchorPos != -1 && !shift)
                mCursorPos = std::max(mCursorPos, mAnchorPos);
            else
                mCursorPos++;
            break;
        case KKeyIndex::kReturn:
            if (mListener) mListener->EditWidgetText(mName, mText);
            break;
        case KKeyIndex::kBackspace:
            if (mText.empty()) break;
            if (HasSelection()) {
                RemoveSelection();
                saveUndo = true;
            } else {
                if (mCursorPos > 0) mText.erase(size_t(mCursorPos - 1), 1);
                // Consecutive deletions share one undo step. Backspace at 5 records 3 and leaves
                // the cursor at 4; the next one finds 4 = 3 + 1 and saves nothing new.
                saveUndo = mCursorPos != mLastEditPos + 1;
                mLastEditPos = mCursorPos - 2;
                mCursorPos--;
                mAnchorPos = -1;
            }
            break;
        case KKeyIndex::kEnd: mCursorPos = length; break;
        case KKeyIndex::kHome: mCursorPos = 0; break;
        case KKeyIndex::kDelete:
            if (mText.empty()) break;
            if (HasSelection()) {
                RemoveSelection();
                saveUndo = true;
            } else {
                if (mCursorPos < length) mText.erase(size_t(mCursorPos), 1);
                // Delete leaves the cursor where it is, so here a run means the same position
                // again.
                saveUndo = mCursorPos != mLastEditPos;
                mLastEditPos = mCursorPos;
            }
            break;
        default:
            if (!Insertable(character)) {
                // Nothing was inserted, so a key without a meaning here does not cost the user the
                // selection.
                clearSelection = false;
                break;
            }
            if (HasSelection()) {
                RemoveSelection();
                saveUndo = true;
            } else {
                // Shift held for a capital letter has set the anchor at the cursor; kept, it would
                // select the letter just typed.
                mAnchorPos = -1;
                saveUndo = mCursorPos != mLastEditPos + 1;
                mLastEditPos = mCursorPos;
            }
            mText.insert(size_t(mCursorPos), 1, character);
            mCursorPos++;
            mAnchorPos = -1;
            FocusCursor(false);
            break;
        }
    }

    // Trimming takes characters from the end, wherever the edit was: with a limit of 5, typing X
    // at 1 in "abcde" gives "aXbcd".
    if (mMaxChars != -1 && int32_t(mText.size()) > mMaxChars) mText.resize(size_t(mMaxChars));
    if (mMaxPixels >= 1 || !mWidthCheckFonts.empty()) {
        if (mWidthCheckFonts.empty()) {
            while (!mText.empty() && mFont && mFont->PlainStringWidth(mText) > mMaxPixels) mText.pop_back();
        } else {
            // The text must fit in each of these fonts, so the tightest one decides. A font
            // without a positive limit of its own uses the field's, and if that is not positive
            // either, it does not trim.
            for (const WidthCheckFont& check : mWidthCheckFonts) {
                const int32_t limit = check.maxPixels > 0 ? check.maxPixels : mMaxPixels;
                while (limit > 0 && !mText.empty() && check.font && check.font->PlainStringWidth(mText) > limit)
                    mText.pop_back();
            }
        }
    }
    // Has to follow the trimming, which may have shortened the text to before the cursor.
    mCursorPos = std::clamp<int32_t>(mCursorPos, 0, int32_t(mText.size()));
    // A moved caret is shown at once and for a full period, so it does not vanish while the user
    // navigates.
    if (mCursorPos != oldCursor) {
        mBlinkCounter = 0;
        mCaretVisible = true;
    }
    FocusCursor(true);
    if (clearSelection || mAnchorPos == mCursorPos) mAnchorPos = -1;
    // An anchor beyond a shortened text would select past its end.
    if (mAnchorPos > int32_t(mText.size())) mAnchorPos = int32_t(mText.size());

    // Asked on the trimmed text and also for keys that only move the cursor, so a refusal takes
    // back the movement as well.
    if (mListener && !mListener->AllowText(mName, mText)) {
        mText = oldText;
        mCursorPos = oldCursor;
        mAnchorPos = oldAnchor;
    } else if (saveUndo) {
        // The state before the edit is stored, and later edits of the same run leave it, so undo
        // goes back to the start of the run.
        mUndoText = oldText;
        mUndoCursor = oldCursor;
        mUndoAnchor = oldAnchor;
    }
    MarkDirty();
}

void EditWidget::HiliteWord()
{
    const std::u16string& display = GetDisplayText();
    const int32_t length = int32_t(display.size());
    // At the end of the text there is no character to start from, and the selection stays as it
    // was.
    if (mCursorPos >= length) return;
    mAnchorPos = mCursorPos;
    while (mAnchorPos > 0 && IsPartOfWord(display[size_t(mAnchorPos - 1)])) mAnchorPos--;
    while (mCursorPos < length - 1 && IsPartOfWord(display[size_t(mCursorPos + 1)])) mCursorPos++;
    // The loop stops on the word's last character; the selection ends after it. In "ab cd" with
    // the cursor at 1, anchor 0 and cursor 2 select "ab".
    if (mCursorPos < length) mCursorPos++;
}

void EditWidget::SetFont(SexyFont* font, SexyFont* widthCheckFont)
{
    mFont = font;
    // Drops the earlier check fonts, so AddWidthCheckFont has to be called after SetFont.
    mWidthCheckFonts.clear();
    if (widthCheckFont) mWidthCheckFonts.push_back(WidthCheckFont{widthCheckFont, -1});
}

void EditWidget::AddWidthCheckFont(SexyFont* font, int32_t maxPixels)
{
    mWidthCheckFonts.push_back(WidthCheckFont{font, maxPixels});
}

void EditWidget::SetText(const std::u16string& text, bool resetScroll)
{
    mText = text;
    mCursorPos = int32_t(text.size());
    // With the cursor at the end this selects the whole text, so the next typed character replaces
    // it. Neither the limits nor the listener are applied to a text set here.
    mAnchorPos = 0;
    if (resetScroll)
        mScrollOffset = 0;
    else
        FocusCursor(true);
    MarkDirty();
}

bool EditWidget::IsPartOfWord(char16_t c)
{
    // The range 192 to 255 holds the accented Latin-1 letters, so é (233) does not split a word.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || (c >= 192 && c <= 255) ||
           c == u'_';
}

int32_t EditWidget::GetCharAt(int32_t x, int32_t)
{
    const std::u16string& display = GetDisplayText();
    const int32_t length = int32_t(display.size());
    int32_t result = 0;
    if (mScrollOffset >= length) return 0;
    const std::u16string visible = display.substr(size_t(mScrollOffset));
    for (int32_t i = mScrollOffset; i < length; i++) {
        const int32_t before = Width(visible, i - mScrollOffset);
        const int32_t through = Width(visible, i - mScrollOffset + 1);
        // Later matches overwrite earlier ones, so the last threshold passed wins. With characters
        // 10 wide and no scroll the thresholds are 10, 20 and 30, and x = 17 gives 1.
        if (x >= (before + through) / 2 + 5) result = i + 1;
    }
    return result;
}

void EditWidget::FocusCursor(bool bigJump)
{
    // A big jump scrolls ten characters at a time: with the cursor at 3, an offset of 12 becomes 2
    // in one step.
    const int32_t step = bigJump ? 10 : 1;
    while (mCursorPos < mScrollOffset) {
        mScrollOffset = std::max(0, mScrollOffset - step);
        MarkDirty();
    }
    if (!mFont) return;
    const std::u16string& display = GetDisplayText();
    const int32_t length = int32_t(display.size());
    // The scroll stops at the last character, also when that character alone is wider than the field.
    while (mWidth - 9 >= 0 && mScrollOffset < length - 1 &&
           Width(display, mCursorPos) - Width(display, mScrollOffset) >= mWidth - 8) {
        mScrollOffset = std::min(length - 1, mScrollOffset + step);
        MarkDirty();
    }
    // Once the whole text fits, as after deletions, any leftover scroll would only hide its
    // beginning.
    if (Width(display, length) < mWidth - 8) mScrollOffset = 0;
}

void EditWidget::Draw(Graphics* g)
{
    if (!mFont) return;
    const std::u16string& display = GetDisplayText();
    const std::u16string visible = display.substr(size_t(std::min<int32_t>(mScrollOffset, int32_t(display.size()))));
    g->SetFont(mFont);
    g->SetColor(GetColor(0));
    if (mDrawBackground) g->FillRect(0, 0, mWidth, mHeight);
    const int32_t textWidth = mFont->PlainStringWidth(visible);
    const int32_t textX = (mWidth - textWidth) / 2 + 4;
    const int32_t textY = (mHeight - mFont->GetHeight()) / 2;

    g->PushState();
    g->ClipRect(4, 0, mWidth - 8, mHeight);
    g->SetColor(GetColor(2));
    g->DrawString(visible, textX, textY);

    const int32_t scrollWidth = Width(display, mScrollOffset);
    int32_t caret = Width(display, mCursorPos) - scrollWidth;
    // Without a selection the strip is the caret, 2 pixels wide. Hiding it moves its start onto
    // its end: 30 to 32 becomes 32 to 32, and nothing is painted.
    int32_t end = mAnchorPos != -1 ? Width(display, mAnchorPos) - scrollWidth : caret + 2;
    if (!mCaretVisible) caret += 2;
    caret = std::clamp(caret, 0, std::max(0, mWidth - 8));
    end = std::clamp(end, 0, std::max(0, mWidth - 8));
    g->PushState();
    g->ClipRect(textX + std::min(caret, end), textY, std::abs(end - caret), mFont->GetHeight());
    // The fill covers the field but is clipped to the strip. Without focus or the highlight flag
    // there is no fill and the text keeps its normal colour, so the selection does not show.
    if (mHasFocus || mHighlightWithoutFocus) {
        g->SetColor(GetColor(3));
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetColor(GetColor(4));
    } else {
        g->SetColor(GetColor(2));
    }
    // The text once more in the selection's colour, where a selection covers some of it (a caret alone
    // beside the text covers none).
    if (std::min(caret, end) < textWidth && std::max(caret, end) > 0) g->DrawString(visible, textX, textY);
    g->PopState();
    g->PopState();

    if (mDrawOutline) {
        // Comes after both pops, since the outer clip leaves out 4 pixels on each side and would
        // cut the outline.
        g->SetColor(GetColor(1));
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    }
}

void EditWidget::MouseDown(int32_t x, int32_t y, int32_t, int32_t clickCount)
{
    mAnchorPos = -1;
    mCursorPos = GetCharAt(x, y);
    if (clickCount > 1) {
        mWordSelecting = true;
        HiliteWord();
    }
    MarkDirty();
    FocusCursor(false);
}

void EditWidget::MouseDrag(int32_t x, int32_t y)
{
    // The first drag after a press anchors the selection at the pressed position, before the
    // cursor follows the mouse.
    if (mAnchorPos == -1) mAnchorPos = mCursorPos;
    mCursorPos = GetCharAt(x, y);
    MarkDirty();
    FocusCursor(false);
}

void EditWidget::MouseUp(int32_t x, int32_t y, int32_t, int32_t)
{
    // A drag that ends where it began selects nothing.
    if (mAnchorPos == mCursorPos) mAnchorPos = -1;
    if (mWordSelecting) {
        // A drag during a double click may have moved both ends, so the word is selected afresh at
        // the point of release.
        mAnchorPos = -1;
        mCursorPos = GetCharAt(x, y);
        mWordSelecting = false;
        HiliteWord();
    }
    MarkDirty();
}

void EditWidget::MouseEnter()
{
    HostOf(mManager)->SetCursor(3);
}

void EditWidget::MouseLeave()
{
    HostOf(mManager)->SetCursor(0);
}

}  // namespace Sexy
