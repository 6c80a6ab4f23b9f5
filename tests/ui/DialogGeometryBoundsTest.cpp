// The bounds of the dialog file's geometry: a style, dialog or control whose rectangle, margins, gaps or
// offsets lie beyond XmlStyle::kGeometryLimit is left out with a line naming it, values at the bounds
// and the size keywords are kept, and the crafted files that overflowed the list's row layout and the
// widget manager's hit test load into dialogs that draw and take the mouse.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/TestFiles.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/WidgetManager.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "ui/DialogTestFiles.h"
#include "ui/NDialog.h"
#include "ui/NList.h"
#include "ui/XmlDialogManager.h"

namespace {

// A file with the given styles, the controls of the dialog "D" and further dialogs.
std::string GeometryFile(const std::string& styles, const std::string& controls, const std::string& dialogs)
{
    // The three fragments are pasted in as they stand, so each must already be well-formed XML.
    // The style "Near" is in each file with a rect x of 5, which lets a case refer to a valid
    // style without adding its own. Further dialogs come after "D", and an empty fragment just
    // leaves its section shorter.
    return "<root><styles><style name=\"Near\"><rect x=\"5\"/></style>" + styles +
           "</styles><dialogs><dialog id=\"D\"><rect x=\"10\" y=\"10\" w=\"300\" h=\"200\"/><controls>" + controls +
           "</controls></dialog>" + dialogs + "</dialogs></root>";
}

// What the manager kept beyond the dialog "D" and the style "Near": "D:<id>" for each control of D and of
// its column panels, then "dialog:<id>" and "style:<name>" for the others.
std::string KeptElements(const Sexy::XmlDialogManager& manager)
{
    // Names are joined with single spaces and no leading one, so a file of which only "D" and
    // "Near" remain gives an empty string. That is what the cases expecting "" compare against.
    std::string kept;
    const auto add = [&kept](const std::string& what) { kept += (kept.empty() ? "" : " ") + what; };
    // The walk calls itself for nested controls, so it needs a std::function with a name; a lambda
    // declared with auto could not refer to itself. It captures by reference and must not outlive
    // this call. A parent is added before its children, so a panel holding "kept" and followed by
    // "after" reads "D:panel D:kept D:after".
    const std::function<void(const Sexy::XmlControl&)> controls = [&](const Sexy::XmlControl& parent) {
        for (const yasper::ptr<Sexy::XmlControl>& child : parent.GetChildren()) {
            add("D:" + child->GetId());
            controls(*child);
        }
    };
    // The pointer is tested before the walk, so a file whose "D" is not held adds nothing here
    // instead of dereferencing null.
    if (const yasper::ptr<Sexy::XmlDialogData> dialog = manager.GetDialog("D")) controls(*dialog);
    // The key is turned into a std::string before the comparison, so the text is compared and not
    // the pointer that c_str() returns.
    for (const auto& dialog : manager.GetDialogs())
        if (std::string(dialog.first.c_str()) != "D") add("dialog:" + std::string(dialog.first.c_str()));
    for (const auto& style : manager.GetStyles())
        if (std::string(style.first.c_str()) != "Near") add("style:" + std::string(style.first.c_str()));
    return kept;
}

// Gives the same font item for whatever name is asked, so the font elements of the crafted files
// resolve without a font resource being declared.
class GeometryFontHost : public widgets_test::FakeWidgetsHost {
public:
    Sexy::SharedItemRef<Sexy::SexyFont> GetFontThrow(const std::u16string&) override
    {
        // The reference points at a member of this host, so the host must outlive the controls
        // that took a font from it.
        return Sexy::SharedItemRef<Sexy::SexyFont>(&fontItem);
    }
    // Filled and emptied by the fixture, which keeps ownership of the font itself.
    Sexy::SharedItem<Sexy::SexyFont> fontItem;
};

// Loads its description as its last construction step and ignores the result, because one of the
// tests builds it for a dialog that was left out and expects it to stay empty but usable.
class BoundsDialog : public Sexy::NDialog {
public:
    explicit BoundsDialog(const std::string& id) : NDialog(id) { LoadFromXml(); }
};

}  // namespace

// Each row of the table is one small file. It is loaded into a manager of its own, then the
// elements that survived and the logged line are compared with the row. Both are needed: the list
// shows that only the offending element went, the line shows that it was named with the value as
// written in the file.
TEST(DialogGeometryBoundsTest, ValuesBeyondTheBoundsLeaveOutTheirElementWithALine)
{
    // The three fragments go to GeometryFile in this order, and the kept text has the form
    // KeptElements gives. The expected line may be just the start of the logged one, since it is
    // searched for as a substring; two rows spell out the range as well.
    const struct {
        const char* what;
        const char* styles;
        const char* controls;
        const char* dialogs;
        const char* kept;
        const char* line;  // "" when nothing is left out
    } cases[] = {
        // Margins, gaps and offsets, whatever the control's type.
        {"a list's default margin", "", R"(<control id="c" type="list" default_margin="2147483647"/>)", "", "",
         R"(Control 'c' is left out: default_margin "2147483647" is outside -100000..100000)"},
        {"a list's margins", "", R"(<control id="c" type="list" margin_x="-100001"/>)", "", "",
         R"(Control 'c' is left out: margin_x "-100001")"},
        {"in hexadecimal", "", R"(<control id="c" type="list" margin_y="0x7fffffff"/>)", "", "",
         R"(Control 'c' is left out: margin_y "0x7fffffff")"},
        {"a list's gap", "", R"(<control id="c" type="list" gap="-2147483648"/>)", "", "",
         R"(Control 'c' is left out: gap "-2147483648")"},
        {"a panel's gap", "", R"(<control id="c" type="vpanel" gap="100001"/>)", "", "",
         R"(Control 'c' is left out: gap "100001")"},
        {"a label's shift", "", R"(<control id="c" type="button" hor_text_shift="99999999999"/>)", "", "",
         R"(Control 'c' is left out: hor_text_shift "99999999999")"},
        {"a text's shift", "", R"(<control id="c" type="text" ver_text_shift="-100001"/>)", "", "",
         R"(Control 'c' is left out: ver_text_shift "-100001")"},
        {"a highlight's place", "", R"(<control id="c" type="progressbar" hl_dx="1" hl_dy="100001"/>)", "", "",
         R"(Control 'c' is left out: hl_dy "100001")"},
        {"an unknown type", "", R"(<control id="c" type="mine" gap="100001"/>)", "", "",
         R"(Control 'c' is left out: gap "100001")"},
        // The rectangle.
        {"x", "", R"(<control id="c" type="text"><rect x="-2147483648"/></control>)", "", "",
         R"(Control 'c' is left out: rect x "-2147483648" is outside -100000..100000)"},
        {"y", "", R"(<control id="c" type="text"><rect y="2147483647"/></control>)", "", "",
         R"(Control 'c' is left out: rect y "2147483647")"},
        {"w", "", R"(<control id="c" type="text"><rect w="100001"/></control>)", "", "",
         R"(Control 'c' is left out: rect w "100001")"},
        {"h", "", R"(<control id="c" type="text"><rect h="-100001"/></control>)", "", "",
         R"(Control 'c' is left out: rect h "-100001")"},
        {"an offset from the parent's centre", "",
         R"(<control id="c" type="text"><rect x="center_parent+100001"/></control>)", "", "",
         R"(Control 'c' is left out: rect x "center_parent+100001")"},
        {"a negative one", "", R"(<control id="c" type="text"><rect y="center_parent-3000000000"/></control>)", "", "",
         R"(Control 'c' is left out: rect y "center_parent-3000000000")"},
        // Kept.
        {"every value at the bounds", "",
         R"(<control id="c" type="list" default_margin="100000" margin_x="-100000" margin_y="100000" gap="-100000"
             hor_text_shift="100000" ver_text_shift="-100000" hl_dx="100000" hl_dy="-100000">
             <rect x="-100000" y="center_parent+100000" w="100000" h="-100000"/></control>)",
         "", "D:c", ""},
        {"the size keywords", "",
         R"(<control id="c" type="image"><rect x="center_screen" y="parent" w="screen" h="image"/></control>)", "",
         "D:c", ""},
        {"the named style's value wins over the element's own", "",
         R"(<control id="c" type="text" style="Near"><rect x="2147483647"/></control>)", "", "D:c", ""},
        // Styles and dialogs.
        {"a style", R"(<style name="Far" gap="100001"/>)", R"(<control id="c" type="text" style="Far"/>)", "", "",
         R"(Style 'Far' is left out: gap "100001")"},
        {"a dialog", "", "", R"(<dialog id="Far"><rect x="-2147483648"/></dialog>)", "",
         R"(Dialog 'Far' is left out: rect x "-2147483648")"},
        {"a control in a column panel", "",
         R"(<control id="panel" type="vpanel"><controls><control id="in" type="text" gap="-100001"/>
             <control id="kept" type="text"/></controls></control><control id="after" type="text"/>)",
         "", "D:panel D:kept D:after", R"(Control 'in' is left out: gap "-100001")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The capture starts before the file is loaded, because the lines are written during
        // loading. A new one for each case keeps a line of an earlier case from satisfying a later
        // one.
        enginetest::LogCapture log;
        // The manager is held in a local for the whole case, since KeptElements walks the
        // controls, dialogs and styles it owns.
        const std::unique_ptr<Sexy::XmlDialogManager> manager =
            ui_test::LoadManager(GeometryFile(c.styles, c.controls, c.dialogs));
        // In the column panel case, "in" has a gap of -100001, one past the lower bound. It alone
        // disappears: its panel, its sibling and the control after the panel remain, giving
        // "D:panel D:kept D:after".
        EXPECT_EQ(KeptElements(*manager), c.kept);
        // For a row without an expected line, the general phrase is searched instead, so a kept
        // element that was still reported as dropped would fail the case.
        if (c.line[0] != '\0')
            EXPECT_TRUE(log.contains(c.line)) << log.text();
        else
            EXPECT_FALSE(log.contains("is left out")) << log.text();
    }
    // A control naming a style that was left out is left out as well.
    enginetest::LogCapture log;
    // The returned manager is dropped at once because only the log matters here. The style goes
    // first for its width of -100001, so the lookup by the control then fails and writes a
    // different line from the one about bounds.
    ui_test::LoadManager(GeometryFile(R"(<style name="Far"><rect w="-100001"/></style>)",
                                      R"(<control id="c" type="text" style="Far"/>)", ""));
    EXPECT_TRUE(log.contains("Control style 'Far' was not found"));
}

// Puts a real bitmap font behind the host, so that lists and texts built from the crafted files
// have font metrics to lay out and draw with.
class DialogGeometryFilesTest : public widgets_test::FakeRenderTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first; this fixture's host is installed after it and so is the one
        // in force when the dialogs ask for fonts. The window is copied over because the new host
        // is a separate object from the base fixture's.
        FakeRenderTest::SetUp();
        mFontHost.window = mWindow;
        Sexy::SetWidgetsHost(&mFontHost);
        // The font's files have to be on disk before the SexyFont is constructed from their path.
        widgets_test::WriteBitmapFont("geometryfont");
        mFont = std::make_unique<Sexy::SexyFont>(u"FONT", u"geometryfont/font.xml");
        // The item receives a plain pointer while mFont keeps ownership, so the item has to be
        // emptied before the font is destroyed.
        mFontHost.fontItem.SetObject(mFont.get());
    }
    void TearDown() override
    {
        // The manager goes first, then the item lets go of the font while mFont is still alive.
        // The fixture's members are destroyed only after this method, mFont before mFontHost, so
        // without the reset the item would outlive the font it points to.
        mManager.reset();
        mFontHost.fontItem.SetObject(nullptr);
        FakeRenderTest::TearDown();
    }
    // Shows the dialog in a widget manager, draws it and moves the mouse over the screen.
    void DrawAndPoint(BoundsDialog& dialog)
    {
        // The widget manager lives only for this call, while the dialog belongs to the caller. The
        // dialog therefore has to be added and removed within the method.
        Sexy::WidgetManager manager(&mFontHost);
        manager.SetArea(Sexy::TRect<int32_t>(0, 0, 1024, 768), Sexy::TRect<int32_t>(0, 0, 1024, 768));
        manager.AddWidget(&dialog);
        Sexy::Graphics g;
        // Controls are held as NControl pointers and only those that are also widgets can be
        // drawn, hence the cast. Drawing them directly makes a list work out its rows even if its
        // place lies off the screen.
        for (const Sexy::NControlPtr& control : dialog.controlList)
            if (auto* widget = dynamic_cast<Sexy::Widget*>(control.get())) widget->Draw(&g);
        // The points run from the first to the last column of the 1024 wide area. With a dialog at
        // x -2147483648, even the distance from column 0 would be 2147483648, one more than a
        // 32-bit integer holds.
        for (int32_t x : {0, 100, 500, 1023}) manager.MouseMove(x, 100);
        // Takes the caller's dialog out before the widget manager goes out of scope, so that
        // neither is left pointing at the other.
        manager.RemoveWidget(&dialog);
    }

    // Declared before mFont and so destroyed after it, which is why TearDown empties its font item
    // by hand.
    GeometryFontHost mFontHost;
    std::unique_ptr<Sexy::SexyFont> mFont;
    std::unique_ptr<Sexy::XmlDialogManager> mManager;
};

// Loads three files in turn into the same fixture. A dialog is given only its id, so the manager
// holding its description has to be loaded before the dialog is built. The first two dialogs sit
// in inner blocks, so they are gone before the next file replaces the manager they were built
// from.
TEST_F(DialogGeometryFilesTest, TheCraftedFilesGiveDialogsThatDrawAndTakeTheMouse)
{
    enginetest::LogCapture log;
    // A list whose default margin doubled overflowed its row layout.
    mManager = ui_test::LoadManager(R"(<root><dialogs>
        <dialog id="Players"><rect x="100" y="50" w="400" h="300"/><controls>
          <control id="players" type="list" default_margin="2147483647"><font name="FONT"/>
            <rect x="10" y="20" w="200" h="100"/></control>
          <control id="title" type="text"><font name="FONT"/><rect x="10" y="0" w="200" h="20"/></control>
        </controls></dialog></dialogs></root>)");
    {
        // The margin of 2147483647 doubled is 4294967294, which a 32-bit integer cannot hold. With
        // the list left out, just the title is built, hence one control, and looking up the list
        // gives an empty pointer.
        BoundsDialog dialog("Players");
        ASSERT_EQ(dialog.controlList.size(), 1u);
        EXPECT_EQ(dialog.FindControl("players"), Sexy::NControlPtr());
        DrawAndPoint(dialog);
    }
    EXPECT_TRUE(log.contains("Control 'players' is left out: default_margin \"2147483647\""));

    // A dialog at the left end of the integers overflowed the hit test of a mouse move over the screen.
    mManager = ui_test::LoadManager(R"(<root><dialogs>
        <dialog id="Far" movable="1"><rect x="-2147483648" y="0" w="2147483647" h="768"/><controls>
          <control id="title" type="text"><font name="FONT"/><rect x="10" y="0" w="200" h="20"/></control>
        </controls></dialog></dialogs></root>)");
    {
        // The whole description was left out, so the dialog is built without controls. Drawing it
        // and moving the mouse over it must still work, as code that opens a dialog by name may
        // end up with such an empty one.
        BoundsDialog dialog("Far");
        EXPECT_TRUE(dialog.controlList.empty());
        DrawAndPoint(dialog);
    }
    EXPECT_TRUE(log.contains("Dialog 'Far' is left out: rect x \"-2147483648\""));

    // Everything at the bounds: the list's rows and clip frame are worked without wrapping.
    mManager = ui_test::LoadManager(R"(<root><dialogs>
        <dialog id="Edge" movable="1"><rect x="-100000" y="-100000" w="100000" h="100000"/><controls>
          <control id="rows" type="list" default_margin="100000" margin_x="-100000" margin_y="100000"
            gap="100000"><font name="FONT"/><rect x="center_parent+100000" y="100000" w="100000" h="100000"/>
          </control>
        </controls></dialog></dialogs></root>)");
    // This dialog is not in a block of its own: it is the last one, and the manager loaded for it
    // stays in place until TearDown.
    BoundsDialog dialog("Edge");
    // The lookup returns a temporary smart pointer and only the raw pointer is kept. It stays
    // valid because the dialog's own control list holds the list until the end of the test.
    auto* list = dynamic_cast<Sexy::NList*>(dialog.FindControl("rows").get());
    ASSERT_NE(list, nullptr);
    // The rows are added before drawing so that the layout has sums to form at the largest margins
    // and gap. Even 30 gaps of 100000 come to 3000000, far below the 32-bit limit of 2147483647.
    for (int32_t i = 0; i < 30; ++i) {
        Sexy::ListWidget::Row row(new Sexy::ListItem("row"));
        row->mText = u"row";
        list->AddLine(row, false);
    }
    DrawAndPoint(dialog);
    // The bounds cancel out here. Across, the dialog is at -100000, centring a control of width
    // 100000 in a parent of the same width adds 0, and the offset adds 100000, giving 0. Down,
    // -100000 plus 100000 is 0 as well.
    EXPECT_EQ(list->mX, 0);
    EXPECT_EQ(list->mY, 0);
}
