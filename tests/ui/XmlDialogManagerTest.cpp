/*
 * Builds dialog managers from small XML texts and reads back the styles, controls, fonts and
 * rectangles they describe. Document joins style and dialog markup into one text, LoadManager
 * gives a manager for it, and the checks go down from GetStyle or GetDialog to the controls. Many
 * expected values rest on one merge rule: an entry of the named style wins, and the element only
 * adds what the style leaves out. The manager is reachable process-wide while it lives, so a test
 * that builds several ends each one before it loads the next. One test compares heap growth, read
 * through HeapInUse, and the last ones expect the process to end.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <string>
#include <vector>

#include "engine/TestFiles.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "ui/DialogTestFiles.h"
#include "ui/XmlDialogManager.h"

// Under AddressSanitizer the heap is the sanitizer's, which counts what it holds.
#if defined(__SANITIZE_ADDRESS__)
#define XML_DIALOG_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces the sanitizer through __has_feature. The query has an #if of its own because a
// preprocessor without that macro could not parse the call inside one combined condition.
#define XML_DIALOG_TEST_ASAN 1
#endif
#endif
#ifdef XML_DIALOG_TEST_ASAN
// The sanitizer's own count of the bytes it has handed out and not taken back.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using Sexy::XmlControl;
using Sexy::XmlDialogManager;
using Sexy::XmlStyle;
using ui_test::LoadManager;

namespace {

// An empty argument still gives a section that is present but has nothing in it, and the styles
// always stand first. Tests of missing or reordered sections therefore write their whole root by
// hand. The arguments go in unescaped, so they must be well-formed markup.
std::string Document(const std::string& styles, const std::string& dialogs)
{
    return "<root><styles>" + styles + "</styles><dialogs>" + dialogs + "</dialogs></root>";
}

// Bytes the program holds on the heap now.
std::size_t HeapInUse()
{
#ifdef XML_DIALOG_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    // The fields of mallinfo2 are size_t, where those of the older mallinfo are int and wrap on
    // large heaps.
    const struct mallinfo2 info = mallinfo2();
    // Large blocks are mapped on their own and counted in hblkhd, not in uordblks; without the
    // sum, a list that grew past the mapping threshold would seem to vanish from the heap.
    return info.uordblks + info.hblkhd;
#endif
}

// Gives the application a fixed size, so that rectangles written relative to the screen have
// results that can be worked out by hand.
class SmallScreenHost : public widgets_test::FakeWidgetsHost {
public:
    int32_t GetAppWidth() override { return 800; }
    int32_t GetAppHeight() override { return 600; }
};

}  // namespace

// Style and element overlap on purpose in images, font, rectangle and plain attributes, so each
// group shows both halves of the rule: the style's value where both give one, the element's where
// only it does.
TEST(XmlDialogManagerTest, NamedStyleWinsOverTheElementWhichAddsWhatItLeavesOut)
{
    auto manager = LoadManager(Document(R"(
        <style name="BtnStd" label_justify="1" hidden="0">
          <images normal="IMG_A" over="IMG_A_OVER"/>
          <font name="FONT_MENU_20" text_color="0xFFFFFF"/>
          <rect x="10" w="image"/>
        </style>)",
                                        R"(
        <dialog id="Menu">
          <controls>
            <control id="ok" type="button" style="BtnStd" label_justify="0" textid="ID_OK">
              <images normal="IMG_B" pressed="IMG_B_DOWN"/>
              <font text_color="0x000000" text_over_color="0xFF0000"/>
              <rect x="50" y="20"/>
            </control>
          </controls>
        </dialog>)"));
    auto dialog = manager->GetDialog("Menu");
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->GetChildren().size(), 1u);
    const yasper::ptr<XmlStyle> style = dialog->GetChildren()[0]->GetStyle();

    const Sexy::TRect<int32_t> parent(0, 0, 300, 200);
    // The x is the style's 10, not the element's 50; the y is the element's 20, since the style
    // gives none. With a null second argument the width "image" comes out as 0 here, as does the
    // height that neither side gives.
    EXPECT_EQ(style->GetRect(&parent, nullptr), Sexy::TRect<int32_t>(10, 20, 0, 0));
    EXPECT_EQ(style->GetImage("normal"), "IMG_A");
    EXPECT_EQ(style->GetImage("over"), "IMG_A_OVER");
    EXPECT_EQ(style->GetImage("pressed"), "IMG_B_DOWN");
    // Neither side names this state, and the answer is an empty string.
    EXPECT_EQ(style->GetImage("disabled"), "");
    EXPECT_EQ(style->GetFontAttributeString("name"), "FONT_MENU_20");
    // The merge goes entry by entry, not element by element: the style's text_color stays, while
    // text_over_color from the same font element of the control is still added.
    EXPECT_EQ(style->GetFontAttributeString("text_color"), "0xFFFFFF");
    EXPECT_EQ(style->GetFontAttributeString("text_over_color"), "0xFF0000");
    EXPECT_EQ(style->GetAttribute("label_justify")->GetInt(), 1);
    EXPECT_EQ(style->GetAttributeString("textid"), "ID_OK");
    // The copy takes the named style's name; the named style itself is not changed by its users.
    EXPECT_EQ(style->GetName(), "BtnStd");
    EXPECT_EQ(manager->GetStyle("BtnStd")->GetAttributeString("textid"), "");
}

// A later duplicate is passed over whole and not merged. It does not even supply what the first
// one leaves out, which is why the second entries carry extra values that must not show up.
TEST(XmlDialogManagerTest, FirstEntryUnderANameCounts)
{
    auto manager = LoadManager(Document(R"(
        <style name="Dup" which="first"/>
        <style name="Dup" which="second"/>)",
                                        R"(
        <dialog id="D" which="first">
          <images bg="FIRST"/><images bg="SECOND" extra="X"/>
          <rect w="10"/><rect w="20" h="5"/>
          <font name="F1"/><font name="F2"/>
          <controls><control id="a" n="1"/></controls>
          <controls><control id="b"/></controls>
        </dialog>
        <dialog id="D" which="second"/>)"));
    EXPECT_EQ(manager->GetStyle("Dup")->GetAttributeString("which"), "first");
    EXPECT_EQ(manager->GetStyles().size(), 1u);
    auto dialog = manager->GetDialog("D");
    ASSERT_TRUE(dialog);
    const yasper::ptr<XmlStyle> style = dialog->GetStyle();
    EXPECT_EQ(style->GetAttributeString("which"), "first");
    EXPECT_EQ(style->GetImage("bg"), "FIRST");
    EXPECT_EQ(style->GetImage("extra"), "");
    // The width is 10 from the first rect, and the height stays 0 although the second rect gives
    // 5.
    EXPECT_EQ(style->GetRect(nullptr, nullptr), Sexy::TRect<int32_t>(0, 0, 10, 0));
    EXPECT_EQ(style->GetFontAttributeString("name"), "F1");
    // The second controls section is ignored as well, so "b" never becomes a child.
    ASSERT_EQ(dialog->GetChildren().size(), 1u);
    EXPECT_EQ(dialog->GetChildren()[0]->GetId(), "a");
}

// The dialog stands ahead of the styles and names the last of them. Were the sections read in
// document order, "Late" would still be unknown and the dialog would be dropped.
TEST(XmlDialogManagerTest, StylesAreReadBeforeDialogsWhereverTheyStand)
{
    auto manager = LoadManager(R"(<root>
        <dialogs><dialog id="D" style="Late"/></dialogs>
        <styles><style name="Early"/><style name="Late" modal="1"/></styles>
      </root>)");
    auto dialog = manager->GetDialog("D");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->GetStyle()->GetAttribute("modal")->GetBool());
}

// An element counts only if both its tag and its identifying attribute are right: "b1" has an id
// but the wrong tag, and the control beside it has the tag but no id. Comments and loose text
// among the controls have to be skipped too.
TEST(XmlDialogManagerTest, ElementsWithoutTheirNameOrIdAreDropped)
{
    auto manager = LoadManager(Document(R"(
        <style label="no name"/>
        <look name="NotAStyle"/>
        <style name="Kept"/>)",
                                        R"(
        <dialog type="dialog"/>
        <window id="NotADialog"/>
        <dialog id="D">
          <controls>
            <button id="b1" type="button"/>
            <control type="button"/>
            <!-- a comment -->
            text between controls
            <control id="c1" type="button"/>
          </controls>
        </dialog>)"));
    EXPECT_EQ(manager->GetStyles().size(), 1u);
    EXPECT_TRUE(manager->HasStyle("Kept"));
    EXPECT_FALSE(manager->HasStyle("NotAStyle"));
    ASSERT_EQ(manager->GetDialogs().size(), 1u);
    auto dialog = manager->GetDialog("D");
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->GetChildren().size(), 1u);
    EXPECT_EQ(dialog->GetChildren()[0]->GetId(), "c1");
}

TEST(XmlDialogManagerTest, AnUnknownStyleDropsOnlyItsElementWithALogLine)
{
    enginetest::LogCapture log;
    auto manager = LoadManager(Document(R"(<style name="Known"/>)", R"(
        <dialog id="Broken" style="NoSuchDialogStyle"/>
        <dialog id="D">
          <controls>
            <control id="before" type="text" style="Known"/>
            <control id="bad" type="text" style="NoSuchStyle"/>
            <control id="after" type="text"/>
          </controls>
        </dialog>)"));
    // A dialog whose own style is unknown is dropped whole, whereas a control with an unknown
    // style costs its dialog only that control.
    EXPECT_FALSE(manager->GetDialog("Broken"));
    auto dialog = manager->GetDialog("D");
    ASSERT_TRUE(dialog);
    // The neighbours on both sides of the bad control stay, in their order, so reading goes on
    // after the failure.
    ASSERT_EQ(dialog->GetChildren().size(), 2u);
    EXPECT_EQ(dialog->GetChildren()[0]->GetId(), "before");
    EXPECT_EQ(dialog->GetChildren()[1]->GetId(), "after");
    EXPECT_TRUE(log.contains("Control style 'NoSuchStyle' was not found"));
    // The wording is the same for a dialog as for a control; only the name in quotes tells which
    // element was dropped.
    EXPECT_TRUE(log.contains("Control style 'NoSuchDialogStyle' was not found"));
}

// The misses come first and the sizes are taken afterwards, so a lookup that inserted an empty
// entry for an unknown name, as operator[] of a standard map does, would show up as a count of
// two.
TEST(XmlDialogManagerTest, LookupsOfMissingNamesAddNothing)
{
    auto manager =
        LoadManager(Document(R"(<style name="S"><font name="F"/><rect x="1"/></style>)", R"(<dialog id="D"/>)"));
    EXPECT_FALSE(manager->GetStyle("Missing"));
    EXPECT_FALSE(manager->HasStyle("Missing"));
    EXPECT_FALSE(manager->GetDialog("Missing"));
    EXPECT_EQ(manager->GetStyles().size(), 1u);
    EXPECT_EQ(manager->GetDialogs().size(), 1u);

    const yasper::ptr<XmlStyle> style = manager->GetStyle("S");
    EXPECT_FALSE(style->GetFontAttribute("text_color"));
    EXPECT_FALSE(style->GetRectAttribute("w"));
    EXPECT_FALSE(style->GetAttribute("modal"));
    EXPECT_EQ(style->GetRectAttributeString("w"), "");
    EXPECT_EQ(style->GetFontAttributes().size(), 1u);
    EXPECT_EQ(style->GetRectAttributes().size(), 1u);
    // The style element has only its name, which is held apart from the attributes, so this list
    // is empty. The name of the font element, by contrast, is an ordinary entry and makes up the
    // one counted above.
    EXPECT_TRUE(style->GetAttributes().empty());
}

// On styles, dialogs and controls a name attribute is left out of the attribute list, while id,
// type and style are kept there beside their own uses. In a font element, name is kept like the
// rest.
TEST(XmlDialogManagerTest, AttributesKeepEverythingButName)
{
    auto manager = LoadManager(Document(R"(<style name="S" gap="3"><font name="F"/></style>)", R"(
        <dialog id="D" name="ignored" modal="yes">
          <controls>
            <control id="p" type="pbar" style="S" name="ignored"/>
            <control id="u"/>
          </controls>
        </dialog>)"));
    EXPECT_EQ(manager->GetStyle("S")->GetAttributes().size(), 1u);  // gap
    EXPECT_EQ(manager->GetStyle("S")->GetFontAttributeString("name"), "F");

    auto dialog = manager->GetDialog("D");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->GetId(), "D");
    // The dialog gives no type and answers "dialog"; the control without a type, checked at the
    // end, answers an empty string.
    EXPECT_EQ(dialog->GetType(), "dialog");
    EXPECT_EQ(dialog->GetStyle()->GetAttributeString("id"), "D");
    EXPECT_FALSE(dialog->GetStyle()->GetAttribute("name"));
    EXPECT_TRUE(dialog->GetStyle()->GetAttribute("modal")->GetBool());
    // The style's name comes from a named style only. The dialog's own name attribute does not
    // stand in for it.
    EXPECT_EQ(dialog->GetStyle()->GetName(), "");

    ASSERT_EQ(dialog->GetChildren().size(), 2u);
    const yasper::ptr<XmlControl> bar = dialog->GetChildren()[0];
    EXPECT_EQ(bar->GetType(), "pbar");  // the factory, not the description, settles the three names
    EXPECT_EQ(bar->GetStyle()->GetAttributeString("type"), "pbar");
    EXPECT_EQ(bar->GetStyle()->GetAttributeString("style"), "S");
    EXPECT_EQ(bar->GetStyle()->GetAttributeString("gap"), "3");
    EXPECT_FALSE(bar->GetStyle()->GetAttribute("name"));
    EXPECT_EQ(dialog->GetChildren()[1]->GetType(), "");
}

TEST(XmlDialogManagerTest, MissingSectionsGiveNoStylesOrNoDialogs)
{
    auto noStyles = LoadManager(R"(<root><dialogs><dialog id="D"/></dialogs></root>)");
    EXPECT_TRUE(noStyles->GetStyles().empty());
    EXPECT_TRUE(noStyles->GetDialog("D"));
    // Ended before the next load, so that two managers never live at once behind the one
    // process-wide pointer.
    noStyles.reset();

    auto noDialogs = LoadManager(R"(<root><styles><style name="S"/></styles></root>)");
    EXPECT_TRUE(noDialogs->HasStyle("S"));
    EXPECT_TRUE(noDialogs->GetDialogs().empty());
    noDialogs.reset();

    // The section itself is well formed, but under a root of another name nothing is read, and the
    // load still gives a manager.
    auto otherRoot = LoadManager(R"(<top><styles><style name="S"/></styles></top>)");
    EXPECT_TRUE(otherRoot->GetStyles().empty());
}

// The fonts a dialog draws with, as the fonts prepared ahead of its first opening: every font name of the
// dialog's and its controls' styles (a named style's name wins over the element's own), nested controls
// included, each once in document order; a style or control without a font name adds none, and an unknown
// dialog gives none.
TEST(XmlDialogManagerTest, DialogFontsAreTheFontNamesOfItsStylesEachOnce)
{
    // Two of the styles have no font name, in different ways: "Colour" has a font element with
    // only a colour, and "Plain" has no font element at all. Neither may add an entry, not even an
    // empty one.
    const std::string styles = R"(
        <style name="Title"><font name="FONT_TITLE" text_color="0x5A3410"/></style>
        <style name="Body"><font name="FONT_BODY"/></style>
        <style name="Button"><images multi_image="IMG_BTN"/><font name="FONT_BUTTON"/></style>
        <style name="Colour"><font text_color="0x102030"/></style>
        <style name="Plain" halign="0"/>)";
    const struct {
        const char* dialog;
        std::vector<std::string> fonts;
    } cases[] = {
        // Styled controls, in document order, a repeated font once.
        {R"(<dialog id="D"><controls>
              <control id="title" type="text" style="Title"/>
              <control id="goal" type="text" style="Body"/>
              <control id="time" type="text" style="Body"/>
              <control id="ok" type="button" style="Button"/>
            </controls></dialog>)",
         {"FONT_TITLE", "FONT_BODY", "FONT_BUTTON"}},
        // The dialog's own font first; a control's own font element; nested controls depth first.
        {R"(<dialog id="D" style="Body"><controls>
              <control id="panel" type="vpanel"><controls>
                <control id="inner" type="text" style="Title"/>
                <control id="own" type="text"><font name="FONT_OWN"/></control>
              </controls></control>
              <control id="ok" type="button" style="Button"><font name="FONT_IGNORED"/></control>
            </controls></dialog>)",
         {"FONT_BODY", "FONT_TITLE", "FONT_OWN", "FONT_BUTTON"}},
        // Styles without a font name, a control without a style, a dialog without controls.
        {R"(<dialog id="D"><controls>
              <control id="a" type="text" style="Colour"/>
              <control id="b" type="text" style="Plain"/>
              <control id="c" type="image"/>
            </controls></dialog>)",
         {}},
        {R"(<dialog id="D"/>)", {}},
        // No dialog of the id.
        {R"(<dialog id="Other"><controls><control id="t" style="Title"/></controls></dialog>)", {}},
    };
    for (const auto& c : cases) {
        // The manager belongs to one turn of the loop and is gone before the next is loaded. The
        // id asked for is "D" in each case, so the case holding only "Other" is the lookup of an
        // unknown dialog.
        const auto manager = LoadManager(Document(styles, c.dialog));
        EXPECT_EQ(manager->GetDialogFonts("D"), c.fonts) << c.dialog;
    }
}

TEST(XmlDialogManagerTest, NestingOfControlsIsBounded)
{
    enginetest::LogCapture log;
    // Far more levels than are kept. The document must still load and lose only its deep part, not
    // fail as a whole.
    const int levels = 200;
    std::string controls;
    for (int i = 0; i < levels; i++)
        controls += "<controls><control id=\"c" + std::to_string(i) + "\" type=\"vpanel\">";
    for (int i = 0; i < levels; i++) controls += "</control></controls>";
    auto manager = LoadManager(Document("", "<dialog id=\"Deep\">" + controls + "</dialog>"));
    auto dialog = manager->GetDialog("Deep");
    ASSERT_TRUE(dialog);
    int depth = 0;
    // Follows the first child down. The dialog itself is not counted, so the result is the number
    // of control levels kept below it.
    for (yasper::ptr<XmlControl> at = dialog; !at->GetChildren().empty(); at = at->GetChildren()[0]) depth++;
    EXPECT_EQ(depth, XmlControl::kMaxNesting);
    // The number is written out here, while the depth check above follows the constant; a changed
    // limit has to be looked at in both places.
    EXPECT_TRUE(log.contains("nested deeper than 16 levels"));
}

// The first check also needs every earlier test in the process to have let go of its manager.
TEST(XmlDialogManagerTest, ProcessWideManagerLivesFromConstructionToDestruction)
{
    EXPECT_EQ(Sexy::GetXmlDialogManager(), nullptr);
    auto manager = LoadManager(Document("", ""));
    EXPECT_EQ(Sexy::GetXmlDialogManager(), manager.get());
    manager.reset();
    EXPECT_EQ(Sexy::GetXmlDialogManager(), nullptr);
}

TEST(XmlDialogManagerTest, ScreenSizeComesFromTheApplication)
{
    // Declared ahead of the manager, which is given its address, so it is destroyed after the
    // manager.
    SmallScreenHost app;
    auto manager =
        LoadManager(Document(R"(<style name="Full"><rect x="center_screen" w="400" h="screen"/></style>)", ""), &app);
    // Centred on a screen 800 wide, a width of 400 leaves (800 - 400) / 2 = 200 for x. The height
    // is the full 600, and the y that is not given is 0.
    EXPECT_EQ(manager->GetStyle("Full")->GetRect(nullptr, nullptr), Sexy::TRect<int32_t>(200, 0, 400, 600));
}

// Each element carries its own key again in the attribute n, so a description that ended up with a
// neighbour's style is found by comparing the two.
TEST(XmlDialogManagerTest, EveryDescriptionAnswersItsOwnStyle)
{
    // Enough controls that the lists holding them grow several times while they are read, some inside a
    // column panel, some naming a style; and several dialogs.
    std::string controls;
    for (int i = 0; i < 70; ++i) {
        controls += "<control id=\"c" + std::to_string(i) + "\" n=\"" + std::to_string(i) + "\"" +
                    (i % 3 == 0 ? " style=\"S\"" : "") + "/>";
        // The panel goes in after "c30", in the middle of the list, so its nested list is read
        // while the outer one is still growing.
        if (i == 30) {
            controls += "<control id=\"panel\" type=\"vpanel\" n=\"p\"><controls>";
            for (int j = 0; j < 20; ++j)
                controls += "<control id=\"p" + std::to_string(j) + "\" n=\"p" + std::to_string(j) + "\"/>";
            controls += "</controls></control>";
        }
    }
    std::string dialogs;
    for (int d = 0; d < 5; ++d)
        dialogs += "<dialog id=\"D" + std::to_string(d) + "\" n=\"dialog" + std::to_string(d) + "\"><controls>" +
                   controls + "</controls></dialog>";
    auto manager = LoadManager(Document(R"(<style name="S" shared="yes"><rect w="7"/></style>)", dialogs));

    int checked = 0;
    for (int d = 0; d < 5; ++d) {
        const auto dialog = manager->GetDialog("D" + std::to_string(d));
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->GetStyle()->GetAttributeString("n"), "dialog" + std::to_string(d));
        // The 70 numbered controls and the panel; the panel's 20 controls belong to the panel and
        // are not counted here.
        ASSERT_EQ(dialog->GetChildren().size(), 71u);
        // A stack of handles still to visit. The order of the visit does not matter, since each
        // control is checked against its own id alone.
        std::vector<yasper::ptr<XmlControl>> walk(dialog->GetChildren().begin(), dialog->GetChildren().end());
        while (!walk.empty()) {
            const yasper::ptr<XmlControl> control = walk.back();
            walk.pop_back();
            const std::string id = control->GetId();
            const yasper::ptr<XmlStyle> style = control->GetStyle();
            ASSERT_TRUE(style) << id;
            // For "c12" the leading letter is cut off and "12" is expected; "p7" is kept whole as
            // "p7"; the panel alone has the special value "p".
            const std::string expected = id == "panel" ? "p" : id.substr(id[0] == 'c' ? 1 : 0);
            EXPECT_EQ(style->GetAttributeString("n"), expected) << id;
            EXPECT_EQ(style->GetAttributeString("id"), id);
            // Only the numbered controls whose number divides by three name the style, for example
            // "c30" but not "c31". The test of the first letter must come first, because std::stoi
            // throws on the rest of "panel".
            const bool named = id[0] == 'c' && std::stoi(id.substr(1)) % 3 == 0;
            EXPECT_EQ(style->GetAttributeString("shared"), named ? "yes" : "") << id;
            EXPECT_EQ(style->GetName(), named ? "S" : "") << id;
            EXPECT_EQ(style->GetRect(nullptr, nullptr).width, named ? 7 : 0) << id;
            walk.insert(walk.end(), control->GetChildren().begin(), control->GetChildren().end());
            ++checked;
        }
    }
    // Each dialog has 70 numbered controls, the panel and the 20 inside it, 91 in all. The total
    // shows that the walk really reached the nested ones.
    EXPECT_EQ(checked, 5 * 91);
}

TEST(XmlDialogManagerTest, DescriptionsComeFromTheirPools)
{
    auto manager = LoadManager(Document(R"(<style name="S" a="1"/>)", R"(<dialog id="D"><controls>
        <control id="c"/></controls></dialog>)"));
    auto dialog = manager->GetDialog("D");
    ASSERT_TRUE(dialog);
    // The dialog is looked for in the pool of the controls, as its child is; attributes have a
    // pool of their own.
    EXPECT_TRUE(XmlControl::GetPool().OwnsBlock(dialog.get()));
    EXPECT_TRUE(XmlControl::GetPool().OwnsBlock(dialog->GetChildren()[0].get()));
    EXPECT_TRUE(Sexy::XmlAttribute::GetPool().OwnsBlock(manager->GetStyle("S")->GetAttribute("a").get()));
}

TEST(XmlDialogManagerTest, ControlsNamingOneLargeStyleCostMemoryLinearInTheFile)
{
    // A style of 1,000 attributes (and a later duplicate, which does not count), named by the dialog
    // and by every control.
    std::string big = R"(<style name="Big")";
    for (int i = 0; i < 1000; ++i) big += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    // The parser takes the repeated a5, and its first value is the one that counts, as checked
    // below.
    big += R"( a5="later"><font name="FONT_BIG" text_color="0x102030"/><rect w="64" h="24"/></style>)";
    // Answers how much the heap grew by loading a document with the given number of controls, all
    // naming the big style.
    const auto cost = [&](int controls) {
        std::string dialog = R"(<dialog id="D" style="Big"><controls>)";
        for (int i = 0; i < controls; ++i)
            dialog += "<control id=\"c" + std::to_string(i) + "\" type=\"text\" style=\"Big\"/>";
        // The text is complete before the first reading, so its own size, which grows with the
        // number of controls, is not counted.
        const std::string xml = Document(big, dialog + "</controls></dialog>");
        const std::size_t before = HeapInUse();
        auto manager = LoadManager(xml);
        // Read while the manager is still alive, so the growth includes what it holds.
        const std::size_t after = HeapInUse();
        const auto described = manager->GetDialog("D");
        EXPECT_EQ(described->GetChildren().size(), std::size_t(controls));
        const auto last = described->GetChildren().back()->GetStyle();
        EXPECT_EQ(last->GetAttributeString("a999"), "999");
        EXPECT_EQ(last->GetAttributeString("a5"), "5");
        EXPECT_EQ(last->GetFontAttributeString("name"), "FONT_BIG");
        // The counts are unsigned; without the comparison a shrinking heap would wrap round to a
        // huge cost.
        return after > before ? after - before : 0;
    };
    cost(1000);  // the first build makes the pools that every later one keeps
    const std::size_t few = cost(1000);
    const std::size_t many = cost(3000);
    // A control costs its own few hundred bytes (the document's nodes and its description); holding
    // even bare handles to the style's entries would cost 8 KB more for each.
    ASSERT_GT(many, few);
    // The subtraction takes out what both runs share, the big style above all, and leaves 2,000
    // more controls. The limit allows them about 3 MB together, while handles of 8 bytes to 1,000
    // entries for each would take 16 MB.
    EXPECT_LT((many - few) / 2000, 1536u);
}

using XmlDialogManagerDeathTest = ::testing::Test;

// EXPECT_DEATH runs its statement in a child process and matches the text against what that child
// writes to standard error, so a constructor that ends the program does not end the test run.
TEST_F(XmlDialogManagerDeathTest, UnreadableFileEndsStartUpWithTheParseError)
{
    const std::string broken = ui_test::TestDataPath("broken.xml");
    ui_test::WriteDataFile(broken, "<root><styles></root>");
    // The message says dialogs.xml although the file read here has another name, so the text
    // cannot be used to tell which path was tried.
    EXPECT_DEATH({ XmlDialogManager manager(nullptr, broken); }, "dialogs.xml parse error: 'Start-end tags mismatch'");
    EXPECT_DEATH({ XmlDialogManager manager(nullptr, ui_test::TestDataPath("missing.xml")); },
                 "dialogs.xml parse error: 'File was not found'");
}
