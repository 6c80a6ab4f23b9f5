// The edit field driven through the widget manager's key and character events, over the bitmap font
// fixture (every printable ASCII character 6 pixels wide, A 8 and B 10): the key table with undo,
// selection and word moves, limits, control and undrawable characters, the clipboard, the listener's
// vetoes, the mouse and the caret's blinking.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "WidgetsTestSupport.h"
#include "framework/widgets/EditListener.h"
#include "framework/widgets/EditWidget.h"

using namespace Sexy;
using namespace widgets_test;

namespace {

// Plays scripted typing, key presses and mouse clicks into one EditWidget and checks what it holds
// afterwards. Type, Key and Control turn a script into calls on the WidgetManager, which reach the
// field because SetUp gives it the focus; State then folds text, caret and anchor into one string
// to compare. The host keeps the clipboard and the cursor requests in memory, and the listener
// records entered text and can refuse digits. The two table tests run every row on the same field,
// so whatever a row changes has to be reset before the next. These constants are the key codes
// passed to KeyDown and KeyUp.
constexpr int32_t kLeft = 0, kRight = 3, kShift = 5, kControl = 8, kReturn = 7, kBackspace = 22, kEnd = 93, kHome = 94,
                  kDelete = 95;

class ClipboardHost : public FakeWidgetsHost {
public:
    std::u16string clipboard;
    std::vector<int32_t> cursors;
    void CopyToClipboard(const std::u16string& text) override { clipboard = text; }
    std::u16string GetClipboardText() override { return clipboard; }
    void SetCursor(int32_t kind) override { cursors.push_back(kind); }
};

class RecordingEditListener : public EditListener {
public:
    std::vector<std::u16string> entered;
    bool refuseDigits = false;
    void EditWidgetText(const std::string&, const std::u16string& text) override { entered.push_back(text); }
    // Refuses a text with a digit anywhere in it. When a, 1 and b are typed one by one, only the
    // step with the 1 is turned down and the field ends as "ab".
    bool AllowText(const std::string&, const std::u16string& text) override
    {
        if (!refuseDigits) return true;
        for (char16_t c : text)
            if (c >= u'0' && c <= u'9') return false;
        return true;
    }
};

class EditWidgetTest : public FakeRenderTest {
protected:
    void SetUp() override
    {
        FakeRenderTest::SetUp();
        WriteBitmapFont("editfont");
        font = std::make_unique<SexyFont>(u"EDIT", u"editfont/font.xml");
        manager.SetArea(TRect<int32_t>(0, 0, 1024, 768), TRect<int32_t>(0, 0, 1024, 768));
        edit.SetFont(font.get(), nullptr);
        edit.Resize(10, 10, 200, 20);
        manager.AddWidget(&edit);
        manager.SetFocus(&edit);
    }
    // The font is released here by hand because the fixture's members are destroyed only after
    // TearDown, when the base fixture has already been taken down. The field leaves the manager
    // first.
    void TearDown() override
    {
        manager.RemoveAllWidgets(false, true);
        font.reset();
        FakeRenderTest::TearDown();
    }
    void Type(const std::u16string& text)
    {
        for (char16_t c : text) manager.KeyChar(c);
    }
    // Sends key events without any character event. Modifiers go down before the key and come up
    // after it, so the field sees them held while it handles the key.
    void Key(int32_t key, bool control = false, bool shift = false)
    {
        if (control) manager.KeyDown(kControl);
        if (shift) manager.KeyDown(kShift);
        manager.KeyDown(key);
        manager.KeyUp(key);
        if (shift) manager.KeyUp(kShift);
        if (control) manager.KeyUp(kControl);
    }
    // Control with a letter arrives as a character whose code is the letter's place in the
    // alphabet: 3 is C (copy), 22 is V (paste), 24 is X (cut) and 26 is Z (undo).
    void Control(char16_t c)
    {
        manager.KeyDown(kControl);
        manager.KeyChar(c);
        manager.KeyUp(kControl);
    }
    // An anchor of -1 means no selection; "abcd 3 4" has the caret before the d and the d
    // selected. Each character is narrowed to a char, so this suits ASCII text only.
    std::string State()
    {
        return std::string(edit.mText.begin(), edit.mText.end()) + " " + std::to_string(edit.mCursorPos) + " " +
               std::to_string(edit.mAnchorPos);
    }

    ClipboardHost host;
    WidgetManager manager{&host};
    std::unique_ptr<SexyFont> font;
    RecordingEditListener listener;
    EditWidget edit{"name", &listener};
};

TEST_F(EditWidgetTest, KeyTable)
{
    struct Case {
        const char* what;
        std::function<void()> input;
        const char* state;  // text, cursor, anchor
    };
    // The pixel limits follow from 6 pixels a character: with 20, "abc" takes 18 and a fourth
    // would make 24; with 14, "ab" takes 12 and a third would make 18. Undo swaps the text with
    // the saved one, so a second undo brings the typing back. Left on a selection from 2 to 4 goes
    // to its left end, 2, and not one further to 1.
    const std::vector<Case> cases = {
        {"typing", [&] { Type(u"abc"); }, "abc 3 -1"},
        {"typing then undo", [&] { Type(u"abc"), Control(26); }, " 0 -1"},
        {"undo twice redoes", [&] { Type(u"abc"), Control(26), Control(26); }, "abc 3 -1"},
        {"control+left twice", [&] { Type(u"abc def"), Key(kLeft, true); }, "abc def 4 -1"},
        {"control+left to the start", [&] { Type(u"abc def"), Key(kLeft, true), Key(kLeft, true); }, "abc def 0 -1"},
        {"control+right", [&] { Type(u"abc def"), Key(kHome), Key(kRight, true); }, "abc def 4 -1"},
        {"set text selects all, typing replaces", [&] { edit.SetText(u"hello", true), Type(u"x"); }, "x 1 -1"},
        {"shift+left selects, typing replaces", [&] { Type(u"abcd"), Key(kLeft, false, true), Type(u"X"); },
         "abcX 4 -1"},
        {"left collapses a selection",
         [&] { Type(u"abcd"), Key(kLeft, false, true), Key(kLeft, false, true), Key(kLeft); }, "abcd 2 -1"},
        {"max chars keeps the first ones", [&] { edit.mMaxChars = 5, Type(u"abcdef"); }, "abcde 5 -1"},
        {"max pixels drops the last ones", [&] { edit.mMaxPixels = 20, Type(u"abcd"); }, "abc 3 -1"},
        {"a width-check font with its own limit", [&] { edit.AddWidthCheckFont(font.get(), 14), Type(u"abcd"); },
         "ab 2 -1"},
        {"backspace at 0 changes nothing", [&] { Type(u"ab"), Key(kHome), Key(kBackspace); }, "ab 0 -1"},
        {"a run of backspaces is one undo step",
         [&] { Type(u"abcd"), Key(kLeft), Key(kBackspace), Key(kBackspace), Control(26); }, "abcd 3 -1"},
        {"a run of deletes is one undo step",
         [&] { Type(u"abcd"), Key(kHome), Key(kDelete), Key(kDelete), Control(26); }, "abcd 0 -1"},
        {"delete removes after the caret", [&] { Type(u"abcd"), Key(kHome), Key(kDelete); }, "bcd 0 -1"},
        {"end and home", [&] { Type(u"abcd"), Key(kHome), Key(kRight), Key(kEnd); }, "abcd 4 -1"},
        {"control characters are never inserted",
         [&] {
             // The literal is split because a hex escape takes every hex digit that follows:
             // joined, the b would become part of the escape before it.
             Type(u"a\x08\x09\x0d\x1b"
                  u"b");
         },
         "ab 2 -1"},
        {"characters the font lacks are skipped",
         [&] {
             Type(u"a\x00e9\x4e2d"
                  u"b");
         },
         "ab 2 -1"},
        {"the listener refuses a text", [&] { listener.refuseDigits = true, Type(u"a1b"); }, "ab 2 -1"},
        {"letter keys are left to the characters", [&] { Type(u"ab"), Key(70); }, "ab 2 -1"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        edit.SetText(u"", true);
        // Without this an undo in one row could bring back text from an earlier row.
        edit.mUndoText.clear();
        edit.mLastEditPos = 0;
        // -1 switches both limits off.
        edit.mMaxChars = edit.mMaxPixels = -1;
        // Setting the font again also drops the width-check font a row may have added; its limit
        // of 14 pixels would cut the later rows to two characters.
        edit.SetFont(font.get(), nullptr);
        listener.refuseDigits = false;
        test.input();
        EXPECT_EQ(State(), test.state);
    }
    // The field still holds the "ab" of the table's last row, so a new row at the end changes what
    // Return is expected to report.
    listener.entered.clear();
    Key(kReturn);
    EXPECT_EQ(listener.entered, std::vector<std::u16string>{u"ab"});
}

TEST_F(EditWidgetTest, ClipboardCopyCutAndPaste)
{
    struct Case {
        const char* what;
        std::u16string clipboardBefore;
        std::function<void()> input;
        const char* state;
        std::u16string clipboardAfter;
    };
    // In password mode Shift+Home selects all three characters, and the clipboard receives three
    // mask characters instead of "abc". Undoing a cut brings back the selection along with the
    // text, but leaves the cut text on the clipboard.
    const std::vector<Case> cases = {
        {"paste stops at a line feed", u"ab\ncd", [&] { Control(22); }, "ab 2 -1", u"ab\ncd"},
        {"paste skips what the font cannot draw",
         u"a\tb\x00e9"
         u"c",
         [&] { Control(22); }, "abc 3 -1",
         u"a\tb\x00e9"
         u"c"},
        {"paste replaces a selection", u"XY",
         [&] { Type(u"abcd"), Key(kLeft, false, true), Key(kLeft, false, true), Control(22); }, "abXY 4 -1", u"XY"},
        {"copy keeps the selection", u"", [&] { Type(u"abcd"), Key(kLeft, false, true), Control(3); }, "abcd 3 4",
         u"d"},
        {"cut removes, undo restores", u"", [&] { Type(u"abcd"), Key(kLeft, false, true), Control(24), Control(26); },
         "abcd 3 4", u"d"},
        {"copy without a selection does nothing", u"old", [&] { Type(u"ab"), Control(3); }, "ab 2 -1", u"old"},
        {"password mode copies the mask", u"",
         [&] { edit.mPasswordChar = u'*', Type(u"abc"), Key(kHome, false, true), Control(3); }, "abc 0 3", u"***"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        edit.SetText(u"", true);
        edit.mPasswordChar = 0;
        edit.mLastEditPos = 0;
        // Set for every row, as a copy or cut in the row before leaves its text here.
        host.clipboard = test.clipboardBefore;
        test.input();
        EXPECT_EQ(State(), test.state);
        EXPECT_EQ(host.clipboard, test.clipboardAfter);
    }
}

TEST_F(EditWidgetTest, MouseCaretWordsAndBlinking)
{
    edit.SetText(u"abc def", true);
    // Characters are 6 pixels wide: a position at or past the middle of a character plus 5 lands after it.
    EXPECT_EQ(edit.GetCharAt(0, 0), 0);
    // The text starts 5 pixels in, so the first character's middle is at 5 + 3 = 8 and the
    // second's at 5 + 6 + 3 = 14; 13 still falls short of it. Far to the right the result stops at
    // the text's length, 7.
    EXPECT_EQ(edit.GetCharAt(8, 0), 1);
    EXPECT_EQ(edit.GetCharAt(13, 0), 1);
    EXPECT_EQ(edit.GetCharAt(14, 0), 2);
    EXPECT_EQ(edit.GetCharAt(500, 0), 7);

    // The field's left edge is at 10, so the click is at 30 inside it. That is past the fourth
    // character's middle (26) but before the fifth's (32), which puts the caret at 4, the start of
    // "def".
    manager.MouseMoveEvent(10 + 30, 15);
    manager.MouseDown(10 + 30, 15, 1);
    manager.MouseUp(10 + 30, 15, 1);
    manager.MouseDown(10 + 30, 15, 2);  // a double click selects the word under the caret
    manager.MouseUp(10 + 30, 15, 1);
    EXPECT_EQ(State(), "abc def 7 4");
    // One move and two clicks over the field ask for the cursor just once.
    EXPECT_EQ(host.cursors, std::vector<int32_t>{3});

    // Taking the focus away and giving it back starts the blinking afresh with the caret shown. It
    // stays for 40 updates and goes out on the 41st.
    manager.SetFocus(nullptr);
    manager.SetFocus(&edit);
    EXPECT_TRUE(edit.mCaretVisible);
    for (int i = 0; i < 40; i++) manager.UpdateFrame();
    EXPECT_TRUE(edit.mCaretVisible);
    manager.UpdateFrame();
    EXPECT_FALSE(edit.mCaretVisible);
}

TEST_F(EditWidgetTest, ScrollingFollowsTheCaretAndStopsAtTheLastCharacter)
{
    edit.Resize(10, 10, 40, 20);  // room for 32 pixels of text
    // Ten characters need 60 pixels, far more than the room, so the start of the text has to
    // scroll out of view.
    Type(u"abcdefghij");
    EXPECT_GT(edit.mScrollOffset, 0);
    const int32_t visibleWidth = font->StringWidth(edit.mText.substr(size_t(edit.mScrollOffset)));
    EXPECT_LE(visibleWidth, 40);
    Key(kHome);
    EXPECT_EQ(edit.mScrollOffset, 0);
    // A field narrower than one character must not scroll for ever.
    edit.Resize(10, 10, 12, 20);
    Key(kEnd);
    // With 12 pixels of width not even one character fits beside the caret at 10; the offset stops
    // at 9, the index of the last character.
    EXPECT_EQ(edit.mScrollOffset, 9);
}

TEST_F(EditWidgetTest, BarsAndCaretsAreTypedTextNeverMarkup)
{
    // A bar would start an inline picture's name, a caret a colour code: typed, both are characters,
    // measured as they are drawn, and no picture is looked up for them (an unknown one ends in an error
    // box in the game).
    edit.mMaxPixels = 8 + 6 * 5 + 10;  // "AL|CE^B" exactly: A 8, B 10, the others 6
    // The allowed 48 pixels are used up by the first seven characters, so the second B is dropped.
    Type(u"AL|CE^BB");
    EXPECT_EQ(State(), "AL|CE^B 7 -1");
    Key(kHome);
    Key(kEnd, false, true);
    EXPECT_EQ(State(), "AL|CE^B 7 0");
    EXPECT_EQ(mHost.imageLookups, 0);
}

}  // namespace
