// The list, edit and slider controls: each one's style application with its cases and defaults, the
// list's background image, fill and selection cel as drawn, the edit's length limit, the slider's
// orientation and "image" height, and, inside a dialog, their placement, types and notifications
// reaching the dialog as their listener.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetManager.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "ui/DialogTestFiles.h"
#include "ui/NDialog.h"
#include "ui/NEdit.h"
#include "ui/NList.h"
#include "ui/NSlider.h"

using Sexy::Color;
using Sexy::NEdit;
using Sexy::NList;
using Sexy::NSlider;
using Sexy::SexyImage;
using Sexy::TRect;

namespace {

// The fake host with one bitmap font, "FONT", behind every font identifier.
class FontHost : public widgets_test::FakeWidgetsHost {
public:
    Sexy::SharedItemRef<Sexy::SexyFont> GetFontThrow(const std::u16string&) override
    {
        return Sexy::SharedItemRef<Sexy::SexyFont>(&fontItem);
    }
    Sexy::SharedItem<Sexy::SexyFont> fontItem;
};

// Records the fills drawn straight through it, with their colour.
class FillRecordingGraphics : public Sexy::Graphics {
public:
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        fills.emplace_back(TRect<int32_t>(x, y, width, height), GetColor());
    }
    using Graphics::FillRect;
    std::vector<std::pair<TRect<int32_t>, Color>> fills;
};

// A row that counts its language reloads.
class CountingRow : public Sexy::ListItem {
public:
    void LanguageReloaded() override { reloads++; }
    int32_t reloads = 0;
};

TRect<int32_t> Bounds(const Sexy::Widget& widget)
{
    return TRect<int32_t>(widget.mX, widget.mY, widget.mWidth, widget.mHeight);
}

class ListEditSliderTest : public widgets_test::FakeRenderTest {
protected:
    void SetUp() override
    {
        FakeRenderTest::SetUp();
        mFontHost.window = mWindow;
        Sexy::SetWidgetsHost(&mFontHost);
        widgets_test::WriteBitmapFont("nlistfont");
        mFont = std::make_unique<Sexy::SexyFont>(u"FONT", u"nlistfont/font.xml");
        mFontHost.fontItem.SetObject(mFont.get());
        AddImage(u"BG", 120, 80, 1);
        AddImage(u"SEL", 100, 60, 3);
        AddImage(u"TRACK", 90, 20, 1);
        AddImage(u"THUMB", 16, 32, 1);
        AddImage(u"EDITBG", 140, 24, 1);
    }
    void TearDown() override
    {
        mManager.reset();
        mFontHost.fontItem.SetObject(nullptr);
        FakeRenderTest::TearDown();
    }
    // Images with pixels and one cel per row, so that drawing them reaches their fake pictures.
    SexyImage* AddImage(const std::u16string& id, int32_t width, int32_t height, int32_t rows)
    {
        auto image = std::make_unique<SexyImage>();
        std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFFFFFFFFu);
        image->SetPixels(pixels.data(), width, height);
        image->SetRows(rows);
        Sexy::ImageAnimInfo info;
        info.mCelCount = rows;
        image->SetAnimInfo(info);
        image->EnsureFrames();
        image->GetPicture();
        mFontHost.AddImage(id, image.get());
        mImages[id] = std::move(image);
        return mImages[id].get();
    }
    SexyImage* Image(const std::u16string& id) { return mImages[id].get(); }
    yasper::ptr<Sexy::XmlStyle> Style(const std::string& body, const std::string& attributes = "")
    {
        mManager = ui_test::LoadManager("<root><styles><style name=\"S\" " + attributes + ">" + body +
                                        "</style></styles></root>");
        return mManager->GetStyle("S");
    }

    FontHost mFontHost;
    std::unique_ptr<Sexy::SexyFont> mFont;
    std::map<std::u16string, std::unique_ptr<SexyImage>> mImages;
    std::unique_ptr<Sexy::XmlDialogManager> mManager;
};

TEST_F(ListEditSliderTest, ListTakesItsSettingsImagesFontAndColours)
{
    NList list("players",
               Style(R"(<images image="BG" image_sel="SEL,1"/>
                        <font name="FONT" bg_color="0x000000" outline_color="0x102030" text_color="0x405060"
                              over_color="0x00E8C060" selected_bar_color="0x80FFFFFF" selected_text_color="0"/>
                        <rect x="5" y="6" w="image" h="image"/>)",
                     R"(default_margin="0" margin_x="8" margin_y="4" gap="2" single_click_mode="yes")"),
               nullptr);
    EXPECT_EQ(list.mName, "players");
    EXPECT_EQ(list.backgroundImage, Image(u"BG"));
    EXPECT_EQ(Bounds(list), TRect<int32_t>(5, 6, 120, 80));
    EXPECT_EQ(list.mClipBorder, 0);
    EXPECT_EQ(list.mLeftMargin, 8);
    EXPECT_EQ(list.mTopMargin, 4);
    EXPECT_EQ(list.mRowSpacing, 2);
    EXPECT_TRUE(list.mSingleClickMode);
    EXPECT_FALSE(list.mDrawOutline);
    EXPECT_EQ(list.mSelectImage, Image(u"SEL"));
    EXPECT_EQ(list.mSelectImageFrame, 1);
    EXPECT_TRUE(list.mUseSelectImage);
    EXPECT_EQ(list.mRowHeight, 20);  // one cel of the selection image, kept when the font is set
    EXPECT_EQ(list.mFont, mFont.get());
    EXPECT_TRUE(list.mDrawBackground);
    EXPECT_EQ(list.GetColor(0), Color(0, 0, 0, 255));
    EXPECT_EQ(list.GetColor(1), Color(0x10, 0x20, 0x30, 255));
    EXPECT_EQ(list.GetColor(2), Color(0x40, 0x50, 0x60, 255));
    EXPECT_EQ(list.GetColor(3), Color(0xE8, 0xC0, 0x60, 0));  // alpha as written: transparent
    EXPECT_EQ(list.GetColor(4), Color(0xFF, 0xFF, 0xFF, 0x80));
    EXPECT_EQ(list.GetColor(5), Color(0, 0, 0, 255));
    EXPECT_EQ(list.mListener, nullptr);

    // Without settings: the framework's margin of 4, no fill, no outline, no selection image, the
    // framework's colours.
    NList plain("plain", Style(""), nullptr);
    EXPECT_EQ(plain.backgroundImage, nullptr);
    EXPECT_EQ(plain.mClipBorder, 4);
    EXPECT_EQ(plain.mLeftMargin, 0);
    EXPECT_EQ(plain.mTopMargin, 0);
    EXPECT_EQ(plain.mRowSpacing, 0);
    EXPECT_FALSE(plain.mSingleClickMode);
    EXPECT_FALSE(plain.mDrawBackground);
    EXPECT_FALSE(plain.mDrawOutline);
    EXPECT_FALSE(plain.mUseSelectImage);
    EXPECT_EQ(plain.mSelectImage, nullptr);
    EXPECT_EQ(plain.mRowHeight, -1);
    EXPECT_EQ(plain.mFont, nullptr);
    EXPECT_EQ(plain.GetColor(3), Color(0, 192, 0, 255));
    EXPECT_EQ(Bounds(plain), TRect<int32_t>(0, 0, 0, 0));

    // A selection image without a cel: cel 0, the row as high as one cel; "no" is not single-click.
    NList whole("whole", Style(R"(<images image_sel="SEL"/>)", R"(single_click_mode="no")"), nullptr);
    EXPECT_EQ(whole.mSelectImage, Image(u"SEL"));
    EXPECT_EQ(whole.mSelectImageFrame, 0);
    EXPECT_TRUE(whole.mUseSelectImage);
    EXPECT_EQ(whole.mRowHeight, 20);
    EXPECT_FALSE(whole.mSingleClickMode);
}

TEST_F(ListEditSliderTest, ListDrawsItsBackgroundFillAndSelectionCel)
{
    NList list("l",
               Style(R"(<images image="BG" image_sel="SEL,1"/><font name="FONT" bg_color="0x000000"/>
                        <rect w="image" h="image"/>)",
                     R"(margin_x="8" margin_y="4" gap="2")"),
               nullptr);
    for (const char16_t* text : {u"a", u"b"}) {
        Sexy::ListWidget::Row row(new Sexy::ListItem("row"));
        row->mText = text;
        list.AddLine(row, false);
    }
    list.SetHilite(1);
    FillRecordingGraphics g;
    list.Draw(&g);

    // The background picture at the list's corner.
    const std::vector<float> background = widgets_test::CallNumbers(Fake(Image(u"BG"))->log.last("drawMappedQuad"));
    ASSERT_EQ(background.size(), 16u);
    EXPECT_EQ(background[8], 0.0f);
    EXPECT_EQ(background[9], 0.0f);
    // bg_color written 0x000000 fills with opaque black.
    ASSERT_EQ(g.fills.size(), 1u);
    EXPECT_EQ(g.fills[0].first, TRect<int32_t>(0, 0, 120, 80));
    EXPECT_EQ(g.fills[0].second, Color(0, 0, 0, 255));
    // Cel 1 of the selection image (rows 20 to 40) behind the second row, at the margins: the rows are
    // as high as the font (10) once added, so the second starts at 4 + 10 + 2.
    const std::vector<float> selection = widgets_test::CallNumbers(Fake(Image(u"SEL"))->log.last("drawMappedQuad"));
    ASSERT_EQ(selection.size(), 16u);
    EXPECT_EQ(selection[1], 20.0f);
    EXPECT_EQ(selection[5], 40.0f);
    EXPECT_EQ(selection[8], 8.0f);
    EXPECT_EQ(selection[9], 16.0f);

    // Without bg_color there is no fill at all.
    NList bare("bare", Style(""), nullptr);
    bare.Resize(0, 0, 50, 50);
    FillRecordingGraphics none;
    bare.Draw(&none);
    EXPECT_TRUE(none.fills.empty());
}

TEST_F(ListEditSliderTest, ListPassesALanguageChangeToEveryRow)
{
    NList list("l", Style(""), nullptr);
    std::vector<yasper::ptr<CountingRow>> rows;
    for (int i = 0; i < 3; i++) {
        rows.emplace_back(new CountingRow());
        list.AddLine(Sexy::ListWidget::Row(rows.back()), false);
    }
    list.LanguageReloaded();
    list.LanguageReloaded();
    for (const auto& row : rows) EXPECT_EQ(row->reloads, 2);
}

TEST_F(ListEditSliderTest, EditTakesItsLookAndKeepsTenCharactersUntilRaised)
{
    NEdit edit("name", Style(R"(<images image="EDITBG"/>
                        <font name="FONT" text_color="0x010203" text_color_hilight="0x040506"
                              sel_color_hilight="0x80070809"/>
                        <rect x="3" w="image" h="image"/>)"));
    EXPECT_EQ(edit.mName, "name");
    EXPECT_EQ(edit.sizeImage, Image(u"EDITBG"));
    EXPECT_EQ(Bounds(edit), TRect<int32_t>(3, 0, 140, 24));
    EXPECT_EQ(edit.mFont, mFont.get());
    EXPECT_TRUE(edit.mWidthCheckFonts.empty());
    EXPECT_FALSE(edit.mDrawBackground);
    EXPECT_FALSE(edit.mDrawOutline);
    EXPECT_EQ(edit.GetColor(2), Color(1, 2, 3, 255));
    EXPECT_EQ(edit.GetColor(3), Color(7, 8, 9, 0x80));
    EXPECT_EQ(edit.GetColor(4), Color(4, 5, 6, 255));
    EXPECT_EQ(edit.GetColor(0), Color(255, 255, 255, 255));  // the framework's background colour stays

    for (char16_t c : std::u16string(u"abcdefghijkl")) edit.KeyChar(c);
    EXPECT_EQ(edit.mText, u"abcdefghij");
    edit.mMaxChars = 12;
    for (char16_t c : std::u16string(u"klm")) edit.KeyChar(c);
    EXPECT_EQ(edit.mText, u"abcdefghijkl");

    // The size image only sizes the field: drawing leaves it alone.
    Fake(Image(u"EDITBG"))->log.clear();
    Sexy::Graphics g;
    edit.Draw(&g);
    EXPECT_EQ(Fake(Image(u"EDITBG"))->log.count("drawMappedQuad"), 0);

    NEdit plain("p", Style(""));
    EXPECT_EQ(plain.sizeImage, nullptr);
    EXPECT_EQ(plain.mFont, nullptr);
    EXPECT_EQ(plain.mMaxChars, 10);
    EXPECT_EQ(plain.GetColor(2), Color(0, 0, 0, 255));
}

TEST_F(ListEditSliderTest, SliderOrientationImagesAndImageHeight)
{
    struct Case {
        const char* body;
        const char* attributes;
        bool horizontal;
        TRect<int32_t> bounds;
    };
    const std::vector<Case> cases = {
        // A 20-pixel track and a 32-pixel thumb: "image" is 32 high, as wide as the track.
        {R"(<images track="TRACK" thumb="THUMB"/><rect x="7" y="9" w="image" h="image"/>)", "", true, {7, 9, 90, 32}},
        {R"(<images track="TRACK" thumb="THUMB"/><rect w="24" h="168"/>)", R"(vertical="1")", false, {0, 0, 24, 168}},
        {R"(<images track="TRACK"/><rect w="image" h="image"/>)", R"(vertical="no")", true, {0, 0, 90, 20}},
        // Without a track "image" in the width reads 0; the thumb alone still gives the height.
        {R"(<images thumb="THUMB"/><rect w="image" h="image"/>)", R"(vertical="true")", false, {0, 0, 0, 32}},
        {R"(<rect w="50" h="image"/>)", "", true, {0, 0, 50, 0}},
        // The anchor works with the track's height; only the height changes afterwards.
        {R"(<images track="TRACK" thumb="THUMB"/><rect y="100" w="10" h="image" anchor="bottom"/>)",
         "",
         true,
         {0, 80, 10, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        NSlider slider("volume", Style(c.body, c.attributes));
        EXPECT_EQ(slider.mName, "volume");
        EXPECT_EQ(slider.mHorizontal, c.horizontal);
        EXPECT_EQ(Bounds(slider), c.bounds);
        EXPECT_EQ(slider.mListener, nullptr);
    }
    NSlider both("s", Style(R"(<images track="TRACK" thumb="THUMB"/>)"));
    EXPECT_EQ(both.mTrackImage, Image(u"TRACK"));
    EXPECT_EQ(both.mThumbImage, Image(u"THUMB"));
    EXPECT_EQ(both.imageHeight, 32);
}

// A dialog that loads itself and records what its list, edit and slider tell it.
class ListeningDialog : public Sexy::NDialog {
public:
    explicit ListeningDialog(const std::string& id) : NDialog(id) { LoadFromXml(); }
    void ListClicked(const std::string& list, int32_t index, int32_t count) override
    {
        events.push_back("clicked " + list + " " + std::to_string(index) + " " + std::to_string(count));
        NDialog::ListClicked(list, index, count);
    }
    void EditWidgetText(const std::string& edit, const std::u16string& text) override
    {
        events.push_back("text " + edit + " " + std::string(text.begin(), text.end()));
    }
    void SliderVal(Sexy::Slider* slider, double value) override
    {
        events.push_back("slider " + slider->mName + " " + std::to_string(value));
        NDialog::SliderVal(slider, value);
    }
    void OnCommand(Sexy::NControl*, const std::string& command, const std::string& parameter) override
    {
        events.push_back(command + " " + parameter);
    }
    std::vector<std::string> events;
};

TEST_F(ListEditSliderTest, InADialogTheyArePlacedAndReportToTheDialog)
{
    mManager = ui_test::LoadManager(R"(<root><dialogs>
        <dialog id="Players"><rect x="100" y="50" w="400" h="300"/><controls>
          <control id="players" type="list"><font name="FONT"/><rect x="10" y="20" w="200" h="100"/></control>
          <control id="name" type="edit"><font name="FONT"/><rect x="10" y="130" w="200" h="24"/></control>
          <control id="volume" type="slider"><images track="TRACK" thumb="THUMB"/>
            <rect x="10" y="170" w="116" h="image"/></control>
          <control id="ok" type="checkbox"><rect x="300" y="10" w="16" h="16"/></control>
        </controls></dialog></dialogs></root>)");
    ListeningDialog dialog("Players");
    ASSERT_EQ(dialog.controlList.size(), 4u);
    auto* list = dynamic_cast<NList*>(dialog.controlList[0].get());
    auto* edit = dynamic_cast<NEdit*>(dialog.controlList[1].get());
    auto* slider = dynamic_cast<NSlider*>(dialog.controlList[2].get());
    ASSERT_TRUE(list && edit && slider);
    EXPECT_EQ(list->type, "list");
    EXPECT_EQ(edit->type, "edit");
    EXPECT_EQ(slider->type, "slider");
    EXPECT_EQ(Bounds(*list), TRect<int32_t>(110, 70, 200, 100));
    EXPECT_EQ(Bounds(*edit), TRect<int32_t>(110, 180, 200, 24));
    EXPECT_EQ(Bounds(*slider), TRect<int32_t>(110, 220, 116, 32));
    EXPECT_EQ(list->mListener, static_cast<Sexy::ListListener*>(&dialog));
    EXPECT_EQ(edit->mListener, static_cast<Sexy::EditListener*>(&dialog));
    EXPECT_EQ(slider->mListener, static_cast<Sexy::SliderListener*>(&dialog));
    for (const char16_t* text : {u"ann", u"bob"}) {
        Sexy::ListWidget::Row row(new Sexy::ListItem("row"));
        row->mText = text;
        list->AddLine(row, false);
    }

    Sexy::WidgetManager manager(&mFontHost);
    manager.AddWidget(&dialog);
    // A click on the second row (rows are 10 high): the dialog hears it and selects the row.
    manager.MouseMove(120, 70 + 15);
    manager.MouseDown(120, 70 + 15, 1);
    manager.MouseUp(120, 70 + 15, 1);
    EXPECT_EQ(list->mSelectIndex, 1);
    EXPECT_TRUE(list->mRows[1]->mSelected);
    // Return in the edit field hands its text over, and goes on to the dialog, whose button it presses.
    manager.MouseMove(120, 190);
    manager.MouseDown(120, 190, 1);
    manager.MouseUp(120, 190, 1);
    for (char16_t c : std::u16string(u"zed")) manager.KeyChar(c);
    manager.KeyDown(7);
    // A click a quarter along the slider's width reports its value once, on the release.
    manager.MouseMove(110 + 29, 230);
    manager.MouseDown(110 + 29, 230, 1);
    manager.MouseUp(110 + 29, 230, 1);
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"clicked players 1 1", "text name zed", "keycode enter",
                                                       "slider volume 0.250000"}));

    // Ids that name no list select nothing.
    dialog.NDialog::ListClicked("ok", 0, 1);
    dialog.NDialog::ListClicked("missing", 0, 1);
    EXPECT_EQ(list->mSelectIndex, 1);
    manager.RemoveWidget(&dialog);
}

// A list that names its scroll bar scrolls with it: a click on the track, a drag of the thumb, and the
// wheel over the list while the edit field has the focus; the rows under the mouse are the scrolled ones.
// The field passes the keys it does not use (the arrows up and down, Escape) on to the dialog. A scroll
// bar that is no slider is refused with a log line.
TEST_F(ListEditSliderTest, AListScrollsWithTheSliderItNamesAndTheFieldPassesItsUnusedKeysOn)
{
    mManager = ui_test::LoadManager(R"(<root><dialogs>
        <dialog id="Players"><rect x="100" y="50" w="400" h="300"/><controls>
          <control id="players" type="list" scrollbar="players_scroll"><font name="FONT"/>
            <rect x="10" y="20" w="200" h="58"/></control>
          <control id="players_scroll" type="slider" vertical="1"><images track="TRACK" thumb="THUMB"/>
            <rect x="220" y="20" w="20" h="58"/></control>
          <control id="name" type="edit"><font name="FONT"/><rect x="10" y="130" w="200" h="24"/></control>
          <control id="stray" type="list" scrollbar="name"><font name="FONT"/><rect x="10" y="200" w="200" h="20"/></control>
        </controls></dialog></dialogs></root>)");
    ListeningDialog dialog("Players");
    auto* list = dynamic_cast<NList*>(dialog.controlList[0].get());
    auto* bar = dynamic_cast<NSlider*>(dialog.controlList[1].get());
    auto* stray = dynamic_cast<NList*>(dialog.controlList[3].get());
    ASSERT_TRUE(list && bar && stray);
    EXPECT_EQ(list->GetScrollBar(), bar);
    EXPECT_EQ(stray->GetScrollBar(), nullptr);
    // Eight rows 10 high in a list of 58 (4 of clip border): five whole rows, the first row 0 to 3.
    for (const char16_t* text : {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"}) {
        Sexy::ListWidget::Row row(new Sexy::ListItem("row"));
        row->mText = text;
        list->AddLine(row, false);
    }
    EXPECT_EQ(list->GetFullRows(), 5);
    EXPECT_EQ(list->GetLastFirstRow(), 3);

    Sexy::WidgetManager manager(&mFontHost);
    manager.AddWidget(&dialog);
    const int32_t barX = 320 + 10;
    const int32_t top = 70;
    // The track under the thumb (the thumb is 32 high at 5 .. 37): the rows go to the end on the release.
    manager.MouseMove(barX, top + 57);
    manager.MouseDown(barX, top + 57, 1);
    EXPECT_EQ(list->mScrollPos, 0.0);
    manager.MouseUp(barX, top + 57, 1);
    EXPECT_EQ(list->mScrollPos, 3.0);
    EXPECT_EQ(bar->mValue, 1.0);
    // The first row shown is "d": a click there chooses it.
    manager.MouseMove(120, top + 5);
    manager.MouseDown(120, top + 5, 1);
    manager.MouseUp(120, top + 5, 1);
    EXPECT_EQ(list->mSelectIndex, 3);
    // The thumb (now at 21 .. 53) dragged back up by its whole track: the rows follow while it moves.
    manager.MouseMove(barX, top + 30);
    manager.MouseDown(barX, top + 30, 1);
    manager.MouseMoveEvent(barX, top + 22);
    EXPECT_EQ(list->mScrollPos, 2.0);
    manager.MouseMoveEvent(barX, top + 14);
    EXPECT_EQ(list->mScrollPos, 0.0);
    manager.MouseUp(barX, top + 14, 1);

    // The edit field takes the focus; the wheel over the list still scrolls the list, by rows, within them.
    manager.MouseMove(120, 190);
    manager.MouseDown(120, 190, 1);
    manager.MouseUp(120, 190, 1);
    manager.MouseMove(120, top + 5);
    manager.MouseWheel(-2);
    EXPECT_EQ(list->mScrollPos, 2.0);
    EXPECT_DOUBLE_EQ(bar->mValue, 2.0 / 3.0);
    manager.MouseWheel(-5);
    EXPECT_EQ(list->mScrollPos, 3.0);
    manager.MouseWheel(1);
    EXPECT_EQ(list->mScrollPos, 2.0);

    dialog.events.clear();
    manager.KeyDown(2);   // down
    manager.KeyDown(1);   // up
    manager.KeyDown(24);  // escape
    manager.KeyDown(0);   // left: the field's own
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"keycode down", "keycode up", "keycode escape"}));

    // Rows removed: the position stays within those left.
    while (list->GetLineCount() > 6) list->RemoveLine(list->GetLineCount() - 1);
    EXPECT_EQ(list->mScrollPos, 1.0);
    EXPECT_EQ(bar->mValue, 1.0);
    list->RemoveAll();
    EXPECT_EQ(list->mScrollPos, 0.0);
    EXPECT_EQ(bar->mValue, 0.0);
    manager.RemoveWidget(&dialog);
}

}  // namespace
