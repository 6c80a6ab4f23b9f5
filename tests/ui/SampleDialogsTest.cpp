#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/TestFiles.h"
#include "engine/text/KTextEncoding.h"
#include "engine/text/KTrueText.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "ui/DialogTestFiles.h"
#include "ui/NDialog.h"
#include "ui/NEdit.h"
#include "ui/NList.h"
#include "ui/NProgressBar.h"
#include "ui/NSlider.h"
#include "ui/NText.h"
#include "ui/XmlDialogManager.h"
#include "ui/XmlValues.h"

using Sexy::TRect;
using Sexy::XmlControl;
using Sexy::XmlStyle;

namespace {

// A file that cannot be opened reads as an empty string. The callers notice it by an explicit
// check or because the XML parser refuses an empty document.
std::string ReadSource(const std::string& relative)
{
    std::ifstream in(std::string(HARROWIND_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Images of data/assets.xml by id: size and cel grid.
struct AssetImage {
    // The defaults describe a picture of a single cel without a frame; SetUp overwrites them only
    // as far as the asset's attributes say.
    int32_t width = 0, height = 0, rows = 1, columns = 1, border = 0;
};

// Every image of the asset list at its size and grid, and one stand-in font for every font id.
class SampleAssetsHost : public widgets_test::FakeWidgetsHost {
public:
    Sexy::SharedItemRef<Sexy::SexyFont> GetFontThrow(const std::u16string& id) override
    {
        if (!fontIds.count(id)) return FakeWidgetsHost::GetFontThrow(id);
        return Sexy::SharedItemRef<Sexy::SexyFont>(&fontItem);
    }
    std::set<std::u16string> fontIds;
    // Declared before fontItem, which is pointed at it in Install, so that the font is destroyed
    // after the item.
    Sexy::SexyFont font;
    Sexy::SharedItem<Sexy::SexyFont> fontItem;
    // Owns the pictures whose bare pointers Install hands to AddImage; they must live as long as
    // the host serves them.
    std::vector<std::unique_ptr<Sexy::SexyImage>> pictures;
};

// Turns each byte into one UTF-16 unit, which is right for ASCII ids only. Translated text goes
// through the decoder in LanguageStrings instead.
std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Holds one parsed copy of the dialogs and the ids of the asset list for each test. A failed
// ASSERT in SetUp keeps the test body from running, so the tests use mManager and the maps without
// checking them again.
class SampleDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mText = ReadSource("data/res/xml/dialogs.xml");
        ASSERT_FALSE(mText.empty());
        ASSERT_TRUE(mRaw.load_string(mText.c_str()));
        mManager = ui_test::LoadManager(mText);

        pugi::xml_document assets;
        ASSERT_TRUE(assets.load_string(ReadSource("data/assets.xml").c_str()));
        for (const pugi::xml_node& node : assets.child("assets").children()) {
            const std::string id = node.attribute("id").value();
            // Entries without an id cannot be referred to. Leaving them out also keeps the empty
            // string from ever being a key of the maps.
            if (id.empty()) continue;
            if (std::string(node.name()) == "image") {
                AssetImage image;
                // A size of "64x32" gives width 64 and height 32. A missing attribute reads as an
                // empty string, matches nothing and leaves both at 0.
                std::sscanf(node.attribute("size").value(), "%dx%d", &image.width, &image.height);
                image.rows = node.attribute("rows").as_int(1);
                image.columns = node.attribute("cols").as_int(1);
                image.border = node.attribute("border").as_int(0);
                mImages[id] = image;
            } else if (std::string(node.name()) == "sound") {
                mSounds.insert(id);
            } else if (std::string(node.name()) == "font") {
                mFonts.insert(id);
            }
        }
        // The TrueType fonts of the manifest (copied, not generated).
        for (const char* id :
             {"FONT_14", "FONT_16", "FONT_16B", "LFONT_21B", "FONT_MENU_20", "FONT_TITLE_36", "FONT_TITLE_26"})
            mFonts.insert(id);
    }

    // Every control description, depth first, with the description that holds it.
    void ForEachControl(const std::function<void(const XmlControl&, const XmlControl& holder)>& visit) const
    {
        // The lambda is held in a std::function and captures itself by reference, which is what
        // lets it call itself for the children. A holder is visited before the controls inside it.
        std::function<void(const XmlControl&)> walk = [&](const XmlControl& holder) {
            for (const auto& child : holder.GetChildren()) {
                visit(*child, holder);
                walk(*child);
            }
        };
        // The dialogs themselves are only passed as holders, never visited as controls. A test
        // that must also cover a dialog's own style has to loop over GetDialogs itself.
        for (const auto& entry : mManager->GetDialogs()) walk(*entry.second);
    }

    // Fills the host with every asset's picture and the stand-in font, and installs it as the widgets' host.
    void Install(SampleAssetsHost& host) const
    {
        // Only a pointer to the host is installed, so the caller must keep the host alive until
        // another host, or null, is set. The pictures are heap objects, so growth of the vector
        // does not move them and the pointers given to AddImage stay valid.
        host.fontItem.SetObject(&host.font);
        for (const std::string& id : mFonts) host.fontIds.insert(Widen(id));
        for (const auto& entry : mImages) {
            host.pictures.push_back(Picture(entry.first));
            host.AddImage(Widen(entry.first), host.pictures.back().get());
        }
        Sexy::SetWidgetsHost(&host);
    }

    // A picture of the asset's size and grid (null for no image or an unknown id).
    std::unique_ptr<Sexy::SexyImage> Picture(const std::string& imageWithCel) const
    {
        std::string id;
        int32_t cel = 0;
        // The asset list knows the bare id, so the cel part of the reference is split off before
        // the lookup. The result stands for the whole picture, whichever cel was named.
        Sexy::SplitImageWithCel(imageWithCel, id, cel);
        const auto found = mImages.find(id);
        // The null result is an ordinary case: the layout tests pass it on to GetRect for styles
        // that show no picture.
        if (found == mImages.end()) return nullptr;
        auto image = std::make_unique<Sexy::SexyImage>();
        image->Create(found->second.width, found->second.height);
        image->SetRows(found->second.rows);
        image->SetColumns(found->second.columns);
        return image;
    }

    // The image whose cel serves "image" in a rectangle.
    static std::string MainImage(const XmlStyle& style)
    {
        // The order of the roles decides: a button with both "multi_image" and "normal" is
        // measured by "multi_image". A style that sets none of them yields the empty string, for
        // which Picture is expected to find nothing.
        for (const char* role : {"multi_image", "normal", "checked", "image", "bg", "track"}) {
            const std::string id = style.GetImage(role);
            if (!id.empty()) return id;
        }
        return std::string();
    }

    // Kept after SetUp so that a test can load the same text a second time while it captures the
    // log.
    std::string mText;
    pugi::xml_document mRaw;
    std::unique_ptr<Sexy::XmlDialogManager> mManager;
    std::map<std::string, AssetImage> mImages;
    std::set<std::string> mSounds;
    std::set<std::string> mFonts;
};

}  // namespace

TEST_F(SampleDialogsTest, EveryElementIsKept)
{
    // The raw side counts elements by XPath, the other side counts what the manager holds; a
    // smaller number there means that an element was dropped while loading.
    size_t styles = 0, dialogs = 0, controls = 0;
    for (const pugi::xpath_node& n : mRaw.select_nodes("/root/styles/style")) styles += n.node() ? 1 : 0;
    for (const pugi::xpath_node& n : mRaw.select_nodes("/root/dialogs/dialog")) dialogs += n.node() ? 1 : 0;
    for (const pugi::xpath_node& n : mRaw.select_nodes("//control")) controls += n.node() ? 1 : 0;
    EXPECT_EQ(mManager->GetStyles().size(), styles);
    EXPECT_EQ(mManager->GetDialogs().size(), dialogs);
    size_t read = 0;
    // The walk goes through all depths, as "//control" does, so controls nested in panels count on
    // both sides. A control element outside every dialog would count on the raw side only and fail
    // the comparison.
    ForEachControl([&](const XmlControl&, const XmlControl&) { read++; });
    EXPECT_EQ(read, controls);
}

TEST_F(SampleDialogsTest, NamedStylesAndDialogsExist)
{
    // These names are a contract with program code, so a style renamed in the data has to be
    // renamed here and where it is asked for.
    for (const char* name :
         {"BtnStd", "BtnSmall", "TextTitle", "TextBody", "ListStd", "EditStd", "SliderStd", "CheckStd", "PbarStd",
          // asked for by name by the in-level interface
          "PopupListStyle", "TaskActionText", "TaskActionsCountText", "BonusTimeLeftBarStyle", "TimeProgressBarStyle",
          "FreeUnitsCountText", "EnemyNameText", "OurNameText", "EnemyProgressText", "OurProgressText", "MessageButton",
          "ChestButton", "MessageText", "InventoryTitleText", "InventoryCountText1", "IngameBuildBtnStyle",
          "IngameMenuBtnStyle", "IngameHelpBtnStyle", "GBarTutArrowStyle", "IngamePowerBarStyle", "IngameSpeedBarStyle",
          "IngameOratoryBarStyle", "IngamePowerNumStyle", "IngameSpeedNumStyle", "IngameOratoryNumStyle",
          "IngameSkillLabelStyle"})
        EXPECT_TRUE(mManager->HasStyle(name)) << name;
    for (const char* id : {"MainMenu", "PlayersDlg", "OptionsDlg", "LevelChoiceDlg", "IngameMenu", "ConfirmExitDlg",
                           "BuildingsMenu", "BuildingInfoDlg"})
        EXPECT_TRUE(mManager->GetDialog(id)) << id;
    const auto confirm = mManager->GetDialog("ConfirmExitDlg");
    ASSERT_TRUE(confirm);
    std::set<std::string> ids;
    // Only direct children are gathered: a button moved into a panel of this dialog would no
    // longer be found.
    for (const auto& child : confirm->GetChildren()) ids.insert(child->GetId());
    EXPECT_TRUE(ids.count("ID_YES") && ids.count("ID_NO"));
}

TEST_F(SampleDialogsTest, EveryControlKindAndFormIsUsed)
{
    // The sets and flags gather what occurs anywhere in the dialogs, and the expectations follow
    // once at the end. The test therefore guards the breadth of the sample data: dropping the last
    // use of a form fails it, even if every remaining dialog is sound.
    std::set<std::string> types, rectValues, anchors;
    bool animated = false, mirrored = false, waves = false, singleClick = false, vertical = false;
    bool multiImageButton = false, stateImagesButton = false, clickSound = false, overSound = false;
    const auto collectRect = [&](const XmlStyle& style) {
        for (const char* name : {"x", "y", "w", "h"}) {
            const std::string value = style.GetRectAttributeString(name);
            // The search from position 0 is a prefix test. A value such as "center_parent-40" is
            // stored as "center_parent-N", so that any offset counts as one and the same form.
            rectValues.insert(value.rfind("center_parent-", 0) == 0 ? "center_parent-N" : value);
        }
        anchors.insert(style.GetRectAttributeString("anchor"));
    };
    const auto flag = [](const XmlStyle& style, const char* name) {
        const auto attribute = style.GetAttribute(name);
        // An attribute that is not set counts as false, so the flags need no separate test for its
        // presence.
        return attribute && attribute->GetBool();
    };
    // The dialogs' own rectangles are added here because ForEachControl does not visit the
    // dialogs.
    for (const auto& entry : mManager->GetDialogs()) collectRect(*entry.second->GetStyle());
    ForEachControl([&](const XmlControl& control, const XmlControl&) {
        const XmlStyle& style = *control.GetStyle();
        types.insert(control.GetType());
        collectRect(style);
        if (control.GetType() == "image") {
            animated |= flag(style, "animated");
            mirrored |= flag(style, "mirror");
            waves |= flag(style, "waves");
        }
        singleClick |= control.GetType() == "list" && flag(style, "single_click_mode");
        vertical |= control.GetType() == "slider" && flag(style, "vertical");
        if (control.GetType() == "button") {
            multiImageButton |= !style.GetImage("multi_image").empty();
            // The two button forms are kept apart: one with both kinds of picture counts as a
            // multi-image button only, so another button has to use the separate state pictures.
            stateImagesButton |= style.GetImage("multi_image").empty() && !style.GetImage("normal").empty();
            clickSound |= !style.GetAttributeString("snd_click").empty();
            overSound |= !style.GetAttributeString("snd_over").empty();
        }
    });
    // The sets must be equal, which works in both directions: a kind that disappears from the
    // sample fails, and so does a new kind until it is listed here.
    EXPECT_EQ(types, (std::set<std::string>{"button", "checkbox", "text", "progressbar", "pbar", "progress", "image",
                                            "vpanel", "list", "edit", "slider", "comics_control", "template_image"}));
    for (const char* form : {"image", "parent", "screen", "center_screen", "center_parent", "center_parent-N"})
        EXPECT_TRUE(rectValues.count(form)) << form;
    // An empty anchor value is accepted as "top", so no dialog or control has to spell that one
    // out; the other three must be written somewhere.
    for (const char* anchor : {"top", "bottom", "top_right", "self_center"})
        EXPECT_TRUE(anchors.count(anchor) || (std::string(anchor) == "top" && anchors.count(""))) << anchor;
    EXPECT_TRUE(animated && mirrored && waves);
    EXPECT_TRUE(singleClick);
    EXPECT_TRUE(vertical);
    EXPECT_TRUE(multiImageButton && stateImagesButton);
    EXPECT_TRUE(clickSound && overSound);
}

TEST_F(SampleDialogsTest, TheStyleWinsOverTheControlsOwnValue)
{
    const pugi::xml_node raw = mRaw.select_node("//control[@id='BtnExit']").node();
    ASSERT_TRUE(raw);
    // Confirms that the file still gives the button a sound of its own. Without it the comparison
    // below would pass with nothing there for the style to override.
    EXPECT_STREQ(raw.attribute("snd_click").value(), "SND_ACTION_WRONG");
    const yasper::ptr<XmlStyle> own = mManager->GetStyle("BtnStd");
    const XmlStyle* exit = nullptr;
    ForEachControl([&](const XmlControl& control, const XmlControl&) {
        // The bare pointer stays usable after the walk because the manager keeps the description,
        // and with it the style, alive.
        if (control.GetId() == "BtnExit") exit = control.GetStyle().get();
    });
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->GetAttributeString("snd_click"), own->GetAttributeString("snd_click"));
    EXPECT_EQ(exit->GetAttributeString("label_justify"), "0");
}

TEST_F(SampleDialogsTest, ResourceIdsExistWithTheirKind)
{
    // Uses EXPECT throughout, so that one run reports every wrong id; "where" names the style,
    // dialog or control it came from. Fonts and sounds may be left out, and only ids that are set
    // are looked up.
    const auto checkStyle = [&](const XmlStyle& style, const std::string& where) {
        for (const auto& image : style.GetImages()) {
            std::string id;
            int32_t cel = 0;
            Sexy::SplitImageWithCel(image.second, id, cel);
            EXPECT_TRUE(mImages.count(id)) << where << ": image " << image.second;
        }
        const std::string font = style.GetFontAttributeString("name");
        if (!font.empty()) {
            EXPECT_TRUE(mFonts.count(font)) << where << ": font " << font;
        }
        for (const char* sound : {"snd_click", "snd_over"}) {
            const std::string id = style.GetAttributeString(sound);
            if (!id.empty()) {
                EXPECT_TRUE(mSounds.count(id)) << where << ": sound " << id;
            }
        }
    };
    // The named styles are checked by themselves as well, which covers a style that no control
    // uses.
    for (const auto& entry : mManager->GetStyles()) checkStyle(*entry.second, "style " + entry.first);
    for (const auto& entry : mManager->GetDialogs()) checkStyle(*entry.second->GetStyle(), "dialog " + entry.first);
    ForEachControl([&](const XmlControl& control, const XmlControl&) {
        checkStyle(*control.GetStyle(), "control " + control.GetId());
        // Texts of the dialogs are language strings of the UI_ group, or a language's own name (the language
        // list shows each language by the name it has in its own strings).
        const std::string textid = control.GetStyle()->GetAttributeString("textid");
        if (!textid.empty()) {
            EXPECT_TRUE(textid.rfind("UI_", 0) == 0 || textid.rfind("LANGUAGE_NAME_", 0) == 0) << control.GetId();
        }
    });
}

TEST_F(SampleDialogsTest, DialogsFitTheScreenAndControlsTheirDialog)
{
    for (const auto& entry : mManager->GetDialogs()) {
        const XmlStyle& style = *entry.second->GetStyle();
        const auto background = Picture(style.GetImage("bg"));
        // With no parent given, the rectangle is taken as a place on the screen and compared with
        // 1024 by 768. A dialog may touch the edges: x 424 with width 600 ends at exactly 1024 and
        // passes.
        const TRect<int32_t> dialog = style.GetRect(nullptr, background.get());
        EXPECT_GT(dialog.width, 0) << entry.first;
        EXPECT_GT(dialog.height, 0) << entry.first;
        EXPECT_TRUE(dialog.x >= 0 && dialog.y >= 0 && dialog.x + dialog.width <= 1024 &&
                    dialog.y + dialog.height <= 768)
            << entry.first;

        // The children are measured from the dialog's own corner, so the area starts at 0,0
        // wherever the dialog stands. In a dialog 600 wide, a control at x 500 may be at most 100
        // wide.
        const TRect<int32_t> area(0, 0, dialog.width, dialog.height);
        for (const auto& child : entry.second->GetChildren()) {
            const XmlStyle& own = *child->GetStyle();
            const auto image = Picture(MainImage(own));
            const TRect<int32_t> r = own.GetRect(&area, image.get());
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= area.width && r.y + r.height <= area.height)
                << entry.first << "/" << child->GetId() << " at " << r.x << "," << r.y << " " << r.width << "x"
                << r.height;
            if (child->GetType() != "vpanel") continue;
            // A column panel stacks its children with its gap: they must fit it.
            const auto gap = own.GetAttribute("gap");
            // Each item adds its height and one gap, and the gap after the last item is taken off
            // below the loop. Three items 40 high with a gap of 10 add up to 150, less 10 is 140.
            // An empty panel ends at zero or below and passes.
            int64_t height = 0;
            for (const auto& item : child->GetChildren()) {
                const auto itemImage = Picture(MainImage(*item->GetStyle()));
                // Only the width and height of this rectangle are used, as the place of an item
                // inside the panel follows from the stacking.
                const TRect<int32_t> size = item->GetStyle()->GetRect(&area, itemImage.get());
                EXPECT_LE(size.width, r.width) << item->GetId();
                height += size.height + (gap ? gap->GetInt() : 0);
            }
            height -= gap ? gap->GetInt() : 0;
            EXPECT_LE(height, r.height) << entry.first << "/" << child->GetId();
        }
    }
}

// A button keeps as much paper under it as the other dialogs' lowest buttons do (9 pixels inside the
// frame of the dialog's picture): one that touches the frame looks cut off.
TEST_F(SampleDialogsTest, ButtonsKeepRoomAboveTheFrame)
{
    constexpr int32_t kRoomAboveFrame = 9;
    for (const auto& entry : mManager->GetDialogs()) {
        const XmlStyle& style = *entry.second->GetStyle();
        const auto background = Picture(style.GetImage("bg"));
        const auto frame = mImages.find(style.GetImage("bg"));
        // Dialogs without a known background, or whose picture has no border in the asset list,
        // have no frame to keep away from and are passed over.
        if (!background || frame == mImages.end() || frame->second.border == 0) continue;
        const TRect<int32_t> dialog = style.GetRect(nullptr, background.get());
        const TRect<int32_t> area(0, 0, dialog.width, dialog.height);
        for (const auto& child : entry.second->GetChildren()) {
            if (child->GetType() != "button") continue;
            const auto image = Picture(MainImage(*child->GetStyle()));
            const TRect<int32_t> r = child->GetStyle()->GetRect(&area, image.get());
            // In a dialog 400 high with a border of 20, a button may end at 400 - 20 - 9 = 371 at
            // the lowest.
            EXPECT_LE(r.y + r.height, dialog.height - frame->second.border - kRoomAboveFrame)
                << entry.first << "/" << child->GetId() << " ends " << dialog.height - r.y - r.height
                << " pixels above the dialog's foot";
        }
    }
}

// A reader turns page after page with "Next": it is the large button of the story pages, "Skip" (which
// leaves the whole story) the small one, on the same line (their middles at one height).
TEST_F(SampleDialogsTest, TheStoryPagesNextIsTheirLargeButtonAndSkipStandsOnItsLine)
{
    const auto dialog = mManager->GetDialog("ComicsDlg");
    ASSERT_TRUE(dialog);
    // The pages' controls are measured against the whole screen. Both buttons use the same area,
    // which is what the comparisons below depend on.
    const TRect<int32_t> screen(0, 0, 1024, 768);
    std::map<std::string, TRect<int32_t>> rects;
    for (const auto& child : dialog->GetChildren()) {
        const XmlStyle& own = *child->GetStyle();
        const auto image = Picture(MainImage(own));
        rects[child->GetId()] = own.GetRect(&screen, image.get());
    }
    // The counts are asserted before the lookups because operator[] would insert an empty
    // rectangle for a missing id, and the checks would then compare zeros.
    ASSERT_EQ(rects.count("ID_NEXT"), 1u);
    ASSERT_EQ(rects.count("ID_SKIP"), 1u);
    const TRect<int32_t>& next = rects["ID_NEXT"];
    const TRect<int32_t>& skip = rects["ID_SKIP"];
    EXPECT_GT(int64_t(next.width) * next.height, int64_t(skip.width) * skip.height)
        << "Next " << next.width << "x" << next.height << ", Skip " << skip.width << "x" << skip.height;
    // Twice the middle is compared so that no half pixel is lost. Heights 41 and 40 at y 700 would
    // both give 720 by integer division, while doubled they give 1441 and 1440 and differ.
    EXPECT_EQ(2 * next.y + next.height, 2 * skip.y + skip.height)
        << "twice the middle's height: Next " << next.y << "+" << next.height << ", Skip " << skip.y << "+"
        << skip.height;
}

namespace {

class SampleDialog : public Sexy::NDialog {
public:
    // A constructor cannot return the outcome of LoadFromXml, so it is kept in "loaded", which the
    // test asserts before it looks at any control.
    explicit SampleDialog(const std::string& id) : NDialog(id) { loaded = LoadFromXml(); }
    bool loaded = false;
};

}  // namespace

TEST_F(SampleDialogsTest, TextAndProgressBarControlsBuild)
{
    SampleAssetsHost host;
    // Done before the first dialog is built, so that the controls find their fonts and pictures
    // while they load.
    Install(host);

    size_t texts = 0, bars = 0;
    for (const auto& entry : mManager->GetDialogs()) {
        SCOPED_TRACE(entry.first);
        SampleDialog dialog(entry.first);
        ASSERT_TRUE(dialog.loaded);
        // The built controls by their descriptions, panels' children included.
        std::map<const XmlControl*, Sexy::NControl*> built;
        std::function<void(const Sexy::NControl&)> collect = [&](const Sexy::NControl& holder) {
            for (const Sexy::NControlPtr& control : holder.controlList) {
                // Keyed by the address of the description. The lookup further down works because a
                // built control refers to the very description object that the manager's dialog
                // holds, not to an equal copy.
                built[control->GetXmlControl().get()] = control.get();
                collect(*control);
            }
        };
        collect(dialog);
        // An ASSERT inside this lambda ends only the current call: the rest of that holder's
        // children are skipped, and the walk goes on in the caller.
        std::function<void(const XmlControl&)> check = [&](const XmlControl& holder) {
            for (const auto& child : holder.GetChildren()) {
                // Goes down first, so that nested controls are reached even when the test after it
                // skips the child itself.
                check(*child);
                // Controls inside a panel exist only once panels are built.
                if (&holder != entry.second.get() && !built.count(&holder)) continue;
                const std::string type = child->GetType();
                const XmlStyle& style = *child->GetStyle();
                const auto found = built.find(child.get());
                if (type == "text") {
                    ASSERT_NE(found, built.end()) << child->GetId();
                    auto* text = dynamic_cast<Sexy::NText*>(found->second);
                    ASSERT_NE(text, nullptr) << child->GetId();
                    // Works in both directions: a style that names a font must yield one, and a
                    // text without a font name must have none.
                    EXPECT_EQ(text->font != nullptr, !style.GetFontAttributeString("name").empty()) << child->GetId();
                    EXPECT_GT(text->mWidth, 0) << child->GetId();
                    texts++;
                } else if (type == "progressbar" || type == "pbar" || type == "progress") {
                    ASSERT_NE(found, built.end()) << child->GetId();
                    auto* bar = dynamic_cast<Sexy::NProgressBar*>(found->second);
                    ASSERT_NE(bar, nullptr) << child->GetId();
                    // The three spellings accepted above must all end up as the one type name
                    // "progressbar".
                    EXPECT_EQ(bar->type, "progressbar");
                    EXPECT_TRUE(bar->bgImage || bar->fillImage) << child->GetId();
                    EXPECT_GT(bar->mWidth, 0) << child->GetId();
                    EXPECT_EQ(bar->label->mWidth, bar->mWidth) << child->GetId();
                    bars++;
                }
            }
        };
        check(*entry.second);
    }
    // Takes the host away while it still exists, since only its address was installed and it is a
    // local of this test.
    Sexy::SetWidgetsHost(nullptr);
    // These counts keep the test from passing when the loops found nothing to check.
    EXPECT_GT(texts, 0u);
    EXPECT_GE(bars, 3u);
}

TEST_F(SampleDialogsTest, LoadingLogsNoDroppedElement)
{
    // SetUp's own load ran before this capture existed, so the text is loaded once more under it.
    enginetest::LogCapture log;
    auto again = ui_test::LoadManager(mText);
    EXPECT_FALSE(log.contains("was not found"));
    EXPECT_FALSE(log.contains("nested deeper"));
}

TEST_F(SampleDialogsTest, ListEditAndSliderControlsBuildInsideTheirDialogs)
{
    SampleAssetsHost host;
    Install(host);
    // Clears the installed host on every way out, including the early return of a failed ASSERT.
    // It is declared after the host and is therefore destroyed before it, so no pointer to a dead
    // host stays installed.
    struct Uninstall {
        ~Uninstall() { Sexy::SetWidgetsHost(nullptr); }
    } uninstall;

    size_t built = 0;
    for (const auto& entry : mManager->GetDialogs()) {
        // A stand-in for the dialog, placed where the description puts it.
        Sexy::NDialog dialog(entry.first);
        const XmlStyle& style = *entry.second->GetStyle();
        // The temporary picture lives until the end of this statement, long enough for GetRect to
        // read its size.
        const TRect<int32_t> area = style.GetRect(nullptr, Picture(style.GetImage("bg")).get());
        dialog.Resize(area.x, area.y, area.width, area.height);
        for (const auto& child : entry.second->GetChildren()) {
            const std::string type = child->GetType();
            if (type != "list" && type != "edit" && type != "slider") continue;
            SCOPED_TRACE(entry.first + "/" + child->GetId());
            // The control is built straight from its description with the dialog as its holder;
            // the dialog itself is not loaded and supplies only its place and size.
            const Sexy::NControlPtr control = Sexy::CreateNControl(child, &dialog);
            ASSERT_TRUE(control);
            EXPECT_EQ(control->type, type);
            built++;
            auto* widget = dynamic_cast<Sexy::Widget*>(control.get());
            EXPECT_GT(widget->mWidth, 0);
            EXPECT_GT(widget->mHeight, 0);
            // Unlike the rectangles of the layout tests, a built widget's place includes the
            // dialog's corner. For a dialog at x 200 that is 600 wide, the control must lie
            // between 200 and 800.
            EXPECT_TRUE(widget->mX >= area.x && widget->mY >= area.y &&
                        widget->mX + widget->mWidth <= area.x + area.width &&
                        widget->mY + widget->mHeight <= area.y + area.height);
            if (auto* list = dynamic_cast<Sexy::NList*>(control.get())) {
                // A letter acts on one click; a level's row is chosen by one click and played by two.
                EXPECT_EQ(list->mSingleClickMode, child->GetId() == "letters");
                // The level rows draw their own selection picture: that list lays none over them.
                EXPECT_EQ(list->mUseSelectImage, child->GetId() != "levels");
            } else if (auto* slider = dynamic_cast<Sexy::NSlider*>(control.get())) {
                EXPECT_TRUE(slider->mTrackImage && slider->mThumbImage);
                if (child->GetStyle()->GetRectAttributeString("h") == "image") {
                    EXPECT_EQ(slider->mHeight, slider->imageHeight);
                }
            } else if (auto* edit = dynamic_cast<Sexy::NEdit*>(control.get())) {
                EXPECT_EQ(edit->mMaxChars, 10);
                EXPECT_NE(edit->mFont, nullptr);
            }
        }
    }
    // The loop passes over other kinds of control without a word, so this minimum makes sure that
    // enough lists, edits and sliders were really built.
    EXPECT_GE(built, 5u);

    // The in-level popup list, built by program code from its named style. Its rows (51 high) draw their
    // own backgrounds and stand 41 apart from its top edge, as the popup menu sizes the list (41 per row
    // and 10): a picture or selection bar of the list's own would show beside and behind them.
    Sexy::NList popup("idPopupList", mManager->GetStyle("PopupListStyle"), nullptr);
    EXPECT_TRUE(popup.mSingleClickMode);
    EXPECT_EQ(popup.backgroundImage, nullptr);
    EXPECT_FALSE(popup.mUseSelectImage);
    // An alpha of 0 in both colours leaves nothing visible to paint, so the rows' own backgrounds
    // are all that shows.
    EXPECT_EQ(popup.GetColor(3).mAlpha, 0);
    EXPECT_EQ(popup.GetColor(4).mAlpha, 0);
    EXPECT_EQ(popup.mLeftMargin, 0);
    EXPECT_EQ(popup.mTopMargin, 0);
    // The spacing has to be -10, so that each row overlaps the one before by ten. Three rows then
    // start at 0, 41 and 82, and the last ends at 82 + 51 = 133, which is the menu's 3 * 41 + 10.
    EXPECT_EQ(51 + popup.mRowSpacing, 41);
    EXPECT_GT(popup.mWidth, 0);
}

namespace {

// The language strings of a sample language file by id.
std::map<std::string, std::u16string> LanguageStrings(const std::string& relative)
{
    std::map<std::string, std::u16string> strings;
    pugi::xml_document doc;
    // A missing or malformed file gives an empty map; the text test then fails at its first lookup
    // and names the language and the id.
    if (!doc.load_string(ReadSource(relative).c_str())) return strings;
    for (const pugi::xml_node& node : doc.child("Properties").children("String")) {
        const std::string utf8 = node.text().get();
        std::u16string text;
        for (size_t i = 0; i < utf8.size();) {
            const unsigned char c = static_cast<unsigned char>(utf8[i]);
            const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;  // the sample strings stay in the basic plane
            // Keeps the payload bits of the lead byte; each following byte then adds six more. The
            // bytes D1 8F give 0x11, shifted to 0x440, and with 0x0F the result is 0x44F.
            uint32_t code = n == 1 ? c : n == 2 ? (c & 0x1F) : (c & 0x0F);
            // The test against the size stops a sequence that is cut off at the end of the string
            // from reading past it.
            for (int k = 1; k < n && i + size_t(k) < utf8.size(); k++) code = code << 6 | (utf8[i + size_t(k)] & 0x3F);
            text.push_back(char16_t(code));
            i += size_t(n);
        }
        // Language strings write a line break as a backslash and an "n".
        for (size_t at = text.find(u"\\n"); at != std::u16string::npos; at = text.find(u"\\n", at))
            text.replace(at, 2, u"\n");
        // A later string with the same id replaces the earlier one.
        strings[node.attribute("id").value()] = text;
    }
    return strings;
}

// The room a button's label leaves at each end.
constexpr int32_t kLabelRoom = 16;

}  // namespace

// Every text and button label of the sample dialogs, in both languages, in its real TrueType font: a text
// fits its box (no word wider than the box, its lines no higher, its place inside the box), a label fits its
// button with room at its ends.
TEST_F(SampleDialogsTest, EveryTextFitsItsBoxInEveryLanguage)
{
    const std::map<std::string, std::map<std::string, std::u16string>> languages = {
        {"en", LanguageStrings("data/res/xml/strings_en.xml")}, {"ru", LanguageStrings("data/res/xml/strings_ru.xml")}};
    // The fonts are measured with the glyphs of every language's characters.
    std::u16string characters;
    for (const auto& language : languages)
        for (const auto& text : language.second) characters += text.second;
    const void* characterList[] = {characters.c_str()};
    // Set before any font of this test is created. The list points into "characters", which stays
    // unchanged until the test ends.
    KTrueText::setCharacterSet(1, characterList, K_ENCODING_UTF16);
    pugi::xml_document manifest;
    ASSERT_TRUE(manifest.load_string(ReadSource("data/res/xml/resources.xml").c_str()));
    std::map<std::string, std::unique_ptr<Sexy::SexyFont>> fonts;
    for (const pugi::xpath_node& node : manifest.select_nodes("//Font")) {
        const std::string path = node.node().attribute("path").value();
        // The length is tested first because the subtraction would wrap for a path shorter than
        // four characters. Fonts of other kinds are passed over here, and with them the texts that
        // use them.
        if (path.size() < 4 || path.substr(path.size() - 4) != ".ttf") continue;
        std::ifstream in("/usr/share/fonts/truetype/dejavu/" + path, std::ios::binary);
        // Another font would have other widths, so without the real file the whole test is skipped
        // rather than measured with a substitute.
        if (!in) GTEST_SKIP() << path << " is not installed";
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string copy = "sample-fonts/" + path;
        // SexyFont is given a path in the data folder, so the installed font is copied there
        // first.
        ui_test::WriteDataFile(copy, bytes.str());
        auto font = std::make_unique<Sexy::SexyFont>(Widen(node.node().attribute("id").value()), Widen(copy));
        font->SetTrueTypeSize(node.node().attribute("size").as_int());
        // A height above zero shows that the font really loaded; otherwise the measurements below
        // would mean nothing.
        ASSERT_GT(font->GetHeight(), 0) << path;
        fonts[node.node().attribute("id").value()] = std::move(font);
    }

    size_t checked = 0;
    for (const auto& entry : mManager->GetDialogs()) {
        const XmlStyle& dialogStyle = *entry.second->GetStyle();
        const TRect<int32_t> dialog = dialogStyle.GetRect(nullptr, Picture(dialogStyle.GetImage("bg")).get());
        const TRect<int32_t> area(0, 0, dialog.width, dialog.height);
        ForEachControl([&](const XmlControl& control, const XmlControl& holder) {
            // ForEachControl walks all dialogs each time, so this keeps only the controls held by
            // the current dialog or by one of its direct children, such as a panel. The others are
            // measured when their own dialog has its turn, because "area" belongs to this one.
            if (&holder != entry.second.get()) {
                bool inside = false;
                for (const auto& child : entry.second->GetChildren()) inside |= child.get() == &holder;
                if (!inside) return;
            }
            const XmlStyle& style = *control.GetStyle();
            const std::string textid = style.GetAttributeString("textid");
            const auto font = fonts.find(style.GetFontAttributeString("name"));
            // Controls without a text id, or whose font is not among the TrueType fonts loaded
            // above, have nothing to measure.
            if (textid.empty() || font == fonts.end()) return;
            const auto image = Picture(MainImage(style));
            const TRect<int32_t> box = style.GetRect(&area, image.get());
            for (const auto& language : languages) {
                const auto text = language.second.find(textid);
                // On failure this leaves only the visit of the current control, and the remaining
                // controls are still checked.
                ASSERT_NE(text, language.second.end()) << language.first << " " << textid;
                const std::string where = entry.first + "/" + control.GetId() + " (" + language.first + ")";
                Sexy::SexyFont& f = *font->second;
                // A button's label is measured as a single line and never wrapped: in a button 200
                // wide it may take 200 - 32 = 168 pixels.
                if (control.GetType() == "button") {
                    // A label that runs to the button's rim looks cut: it keeps room at either end.
                    EXPECT_LE(f.StringWidth(text->second) + 2 * kLabelRoom, box.width) << where;
                    checked++;
                    continue;
                }
                if (control.GetType() != "text") continue;
                std::u16string word;
                // The added space closes the last word, which would otherwise never be measured.
                // Two separators in a row give an empty word, which fits any box.
                for (const char16_t c : text->second + u" ") {
                    if (c != u' ' && c != u'\n') {
                        word.push_back(c);
                        continue;
                    }
                    EXPECT_LE(f.StringWidth(word), box.width) << where << ": a word wider than the box";
                    word.clear();
                }
                Sexy::Graphics g;
                g.SetFont(&f);
                g.SetColorCodes(true);
                // The rectangle has the width of the box but no height: the width sets the line
                // breaks, and the returned height is what the wrapped lines need.
                const int32_t height =
                    g.WriteWordWrapped(TRect<int32_t>(0, 0, box.width, 0), text->second, -1, -1, false);
                const int32_t valign = style.GetAttributeInt("valign", -1);
                int32_t top = style.GetAttributeInt("ver_text_shift", 0);
                // A "valign" of 0 centres the text and 1 sets it at the foot; any other value, -1
                // for an absent attribute included, leaves it at the top. In a box 60 high, a text
                // 40 high with a shift of 5 starts at 15 when centred and fits, but at the foot it
                // starts at 25, ends at 65 and fails.
                if (valign == 0) top += (box.height - height) / 2;
                if (valign == 1) top += box.height - height;
                EXPECT_TRUE(top >= 0 && top + height <= box.height)
                    << where << ": " << height << " high at " << top << " in a box " << box.height << " high";
                checked++;
            }
        });
    }
    // Each text counts once for each language; the minimum guards against a run in which the
    // filters above skipped nearly everything.
    EXPECT_GT(checked, 40u);
}
