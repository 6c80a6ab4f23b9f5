// The rows of the script dialogs' lists: the building row's title, price texts and frames from its
// template and the player's stock, a missing template, the letter and player rows' colours, the level
// picture's scale.

#include "app/ListRows.h"
#include "app/GameApp.h"
#include "engine/TestFiles.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "game/items/NRes.h"
#include "game/items/TemplatesReader.h"
#include "game/profile/LetterItem.h"
#include "game/profile/UserStat.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using namespace Sexy;

namespace {

const char* const kTemplates = R"(<root><templates><buildings>
  <template type="building" subtype="farm" name="mill">
    <variant index="0" name="level_1">
      <attributes><a item_name="MILL_NAME"/></attributes>
      <images><i uid="1" name="icon" image="IMAGE_MILL_ICON" frame="2"/></images>
      <res_values><r name="normal_needs_1" gold="3" food="5" boards="0"/></res_values>
    </variant>
  </template>
  <template type="building" subtype="farm" name="free_hut">
    <variant index="0" name="level_1"><attributes><a item_name="HUT_NAME"/></attributes></variant>
  </template>
</buildings></templates></root>)";

class RowsApp : public GameApp {
public:
    std::u16string GetGlobalString(const std::string& id) override
    {
        const auto found = texts.find(id);
        return found == texts.end() ? std::u16string() : found->second;
    }
    void OpenLevel(bool open) { mLevelGameOpen = open; }
    std::map<std::string, std::u16string> texts = {
        {"MILL_NAME", u"Mill"}, {"NEED", u"Need: "}, {"FOOD", u" food "}, {"GOLD", u" gold "}};
};

class ListRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        templates.write("templates.xml", kTemplates);
        ASSERT_TRUE(TemplatesReader::CreateInstance()->LoadFolder(templates.path().substr(8)));
    }
    void TearDown() override
    {
        TemplatesReader::ReleaseInstance();
        UserStat::ReleaseInstance();
    }

    enginetest::LogCapture log;
    enginetest::ScratchFolder templates{"res/xml/listrows"};
    RowsApp app;
};

TEST_F(ListRowsTest, BuildingRowReadsItsTemplate)
{
    ListTemplateItem row(true, false, false, "mill");
    ASSERT_TRUE(row.IsValid());
    EXPECT_EQ(row.mId, "mill");
    EXPECT_EQ(row.GetText(), u"Mill");
    EXPECT_EQ(row.mImageFrame, 2);
    // Resource kinds in their fixed order, only amounts above 0; the dark form adds its colour code.
    EXPECT_EQ(row.mPricePlain, u"Need:  food 5 gold 3");
    EXPECT_EQ(row.mPriceDark, u"Need: ^3a180a^ food 5 gold 3");
    // Labels that hold their amount's place write the amounts as the language does, joined by commas.
    app.texts["FOOD"] = u" %d food";
    app.texts["GOLD"] = u" %d gold| %d piece of gold";
    const ListTemplateItem placed(true, false, false, "mill");
    EXPECT_EQ(placed.mPricePlain, u"Need:  5 food, 3 gold");
    app.texts["FOOD"] = u" food ";
    app.texts["GOLD"] = u" gold ";
    EXPECT_EQ(row.GetWidth(), 302);
    EXPECT_EQ(row.GetHeight(), 50);

    ListTemplateItem free(true, false, false, "free_hut");
    EXPECT_EQ(free.mPricePlain, u"Need: ") << "no price: only the need text";
    EXPECT_EQ(free.mPriceDark, u"Need: ^3a180a^");
}

// Records the texts a row hands to the drawing context: drawn as they stand, or laid out with their colour
// codes taken as codes.
class RowTextRecorder : public Graphics {
public:
    int32_t DrawString(const std::u16string& text, int32_t, int32_t) override
    {
        plain.push_back(std::string(text.begin(), text.end()));
        return 0;
    }
    int32_t WriteString(const std::u16string& text, int32_t, int32_t, int32_t, int32_t, bool, int32_t, int32_t,
                        int32_t color) override
    {
        coded.push_back(std::string(text.begin(), text.end()) + " @" + std::to_string(uint32_t(color)));
        return 0;
    }
    std::vector<std::string> plain;
    std::vector<std::string> coded;
};

// The shop's row price: red only when the stock cannot pay; one it can pay is dark throughout (its colour
// code colours the amounts, never shows up as "^3a180a^"); the highlight writes it in white over a dark
// band, but a new row the player can take keeps its pale frame under the mouse and its dark price.
TEST_F(ListRowsTest, BuildingRowPriceIsRedOnlyWhenTheStockCannotPay)
{
    SexyFont font;
    const struct {
        bool isNew, enough, canBuild, highlighted;
        const char* price;
    } cases[] = {
        {true, true, true, false, "Need: ^3a180a^ food 5 gold 3 @4281997322"},
        {true, true, false, false, "Need: ^3a180a^ food 5 gold 3 @4281997322"},
        {true, false, true, false, "Need:  food 5 gold 3 @4287502860"},
        {true, true, true, true, "Need: ^3a180a^ food 5 gold 3 @4281997322"},
        {false, true, true, true, "Need:  food 5 gold 3 @4294967295"},
        {true, false, false, true, "Need:  food 5 gold 3 @4294967295"},
    };
    for (const auto& c : cases) {
        ListTemplateItem row(true, false, c.isNew, "mill");
        row.mTitleFont = &font;
        row.mPriceFont = &font;
        row.mResEnough = c.enough;
        row.mCanBuild = c.canBuild;
        RowTextRecorder g;
        row.Draw(&g, 10, 20, c.highlighted, true);
        EXPECT_EQ(g.coded, std::vector<std::string>{c.price})
            << "new " << c.isNew << " enough " << c.enough << " can build " << c.canBuild << " highlighted "
            << c.highlighted;
        for (const std::string& text : g.plain)
            EXPECT_EQ(text.find('^'), std::string::npos) << "drawn as it stands: " << text;
    }
}

// Records where a row draws its pictures.
class RowPictureRecorder : public Graphics {
public:
    void DrawImage(SexyImage*, const TRect<int32_t>& dest, const TRect<int32_t>& src) override
    {
        drawn.push_back({dest, src});
    }
    std::vector<std::pair<TRect<int32_t>, TRect<int32_t>>> drawn;
};

// The shop's row shows the building's whole picture, however large, inside its square beside the texts,
// on either side, with nothing drawn over it.
TEST_F(ListRowsTest, BuildingRowFitsThePictureIntoItsSquare)
{
    SexyImage picture;
    std::vector<uint32_t> pixels(size_t(440) * 130, 0xFFFFFFFFu);
    picture.SetPixels(pixels.data(), 440, 130);
    picture.SetColumns(4);
    picture.EnsureFrames();
    const struct {
        bool flipped;
        bool isNew;
        int32_t centreX;
    } cases[] = {{false, true, 10 + 25}, {false, false, 10 + 25}, {true, true, 10 + 302 - 8 - 50 + 25}};
    for (const auto& c : cases) {
        ListTemplateItem row(true, c.flipped, c.isNew, "mill");
        const int32_t box = row.GetIconBox();
        const int32_t w = int32_t(110.0f * float(box) / 130.0f);
        row.mImage = &picture;
        row.mImageFrame = 1;
        RowPictureRecorder g;
        row.Draw(&g, 10, 20, false, true);
        ASSERT_EQ(g.drawn.size(), 1u) << "flipped " << c.flipped << ", new " << c.isNew;
        EXPECT_EQ(g.drawn[0].first, TRect<int32_t>(c.centreX - w / 2, 20 + 25 - box / 2, w, box));
        EXPECT_EQ(g.drawn[0].second, TRect<int32_t>(110, 0, 110, 130));
    }
}

// A level row's lines may carry colour codes (a level won says so in green): they colour the text in both
// lines, a greyed title keeps its own colour, and the end banner's row draws neither line.
TEST_F(ListRowsTest, LevelRowLinesHonourTheirColourCodes)
{
    SexyFont font;
    const struct {
        bool clickable;
        const char* kind;
        std::vector<std::string> coded;
    } cases[] = {
        {true, "level", {"Windbreak @4281957676", "^2A7A1A^Won^oldclr^ @4284171304"}},
        {false, "level", {"Windbreak @4284829234", "^2A7A1A^Won^oldclr^ @4284171304"}},
        {true, "end", {}},
    };
    for (const auto& c : cases) {
        ListLevelItem row(0, c.clickable, "level_1_1", u"Windbreak", u"^2A7A1A^Won^oldclr^", "", c.kind);
        row.mTitleFont = &font;
        row.mSecondFont = &font;
        row.mBannerFont = nullptr;
        RowTextRecorder g;
        row.Draw(&g, 10, 20, false, false);
        EXPECT_EQ(g.coded, c.coded) << c.kind << " clickable " << c.clickable;
        EXPECT_TRUE(g.plain.empty()) << "drawn as it stands: " << g.plain.front();
    }
}

// The episode's end banner is centred in its row beside the row's picture, never over it; without a
// picture it has the whole row.
TEST_F(ListRowsTest, EndBannerStaysBesideItsPicture)
{
    class Recorder : public Graphics {
    public:
        int32_t WriteString(const std::u16string&, int32_t x, int32_t, int32_t width, int32_t justification, bool,
                            int32_t, int32_t, int32_t) override
        {
            lines.push_back({x, width, justification});
            return 0;
        }
        void DrawImage(SexyImage*, const TRect<int32_t>&, const TRect<int32_t>&) override {}
        std::vector<std::vector<int32_t>> lines;
    };
    SexyImage picture;
    std::vector<uint32_t> pixels(size_t(45) * 45, 0xFFFFFFFFu);
    picture.SetPixels(pixels.data(), 45, 45);
    SexyFont font;
    for (bool withPicture : {true, false}) {
        ListLevelItem end(0, false, "end_1", u"The valley charter is ours!", u"", "", "end");
        end.mBannerFont = &font;
        end.mImage = withPicture ? &picture : nullptr;
        Recorder g;
        end.Draw(&g, 10, 20, false, false);
        const int32_t left = withPicture ? ListLevelItem::kTextLeft : 0;
        ASSERT_FALSE(g.lines.empty()) << "picture " << withPicture;
        for (const auto& line : g.lines)
            EXPECT_EQ(line, (std::vector<int32_t>{10 + left, end.GetWidth() - left, 0})) << "picture " << withPicture;
    }
}

TEST_F(ListRowsTest, MissingTemplateIsLoggedAndGivesNoRow)
{
    ListTemplateItem row(true, false, false, "no_such");
    EXPECT_FALSE(row.IsValid());
    EXPECT_TRUE(log.contains("ListTemplateItem: template 'no_such' doesn't exist"));
}

TEST_F(ListRowsTest, ResourcesAreJudgedOnceFromTheLevelsStock)
{
    new UserStat();
    UserStat::Instance()->stock->SetValue("food", 5);
    UserStat::Instance()->stock->SetValue("gold", 3);
    ListTemplateItem menuRow(true, false, false, "mill");
    EXPECT_FALSE(menuRow.mResEnough) << "no level game: no stock to pay from";

    app.OpenLevel(true);
    ListTemplateItem paid(true, false, false, "mill");
    EXPECT_TRUE(paid.mResEnough);
    UserStat::Instance()->stock->SetValue("gold", 2);
    EXPECT_TRUE(paid.mResEnough) << "kept from construction";
    ListTemplateItem poor(true, false, false, "mill");
    EXPECT_FALSE(poor.mResEnough);
    AvDictionary<AvString, VariantType> values;
    poor.AddValues(values);
    ASSERT_EQ(values.count("is_res_enough"), 1u);
    EXPECT_EQ(values["is_res_enough"].type, VariantType::Bool);
    EXPECT_FALSE(values["is_res_enough"].scalar.boolValue);
    paid.AddValues(values);
    EXPECT_TRUE(values["is_res_enough"].scalar.boolValue);
    app.OpenLevel(false);
}

TEST_F(ListRowsTest, BuildingRowBackgroundFrames)
{
    struct Case {
        bool isNew, canBuild, enough, highlighted;
        int32_t frame;
    };
    const Case cases[] = {
        {true, true, true, false, 3},   {true, true, false, true, 4},  {true, false, true, false, 4},
        {false, true, true, true, 1},   {false, true, true, false, 0}, {false, false, true, true, 2},
        {false, true, false, false, 2},
    };
    for (const Case& c : cases) {
        ListTemplateItem row(c.canBuild, true, c.isNew, "mill");
        row.mResEnough = c.enough;
        EXPECT_EQ(row.BackgroundFrame(c.highlighted), c.frame) << c.isNew << c.canBuild << c.enough << c.highlighted;
    }
}

TEST_F(ListRowsTest, LetterAndPlayerRowColours)
{
    yasper::ptr<LetterItem> letter(new LetterItem());
    letter->text = "Dear general";
    ListLetterItem fresh(4, true, false, letter);
    EXPECT_EQ(fresh.mId, "4");
    EXPECT_EQ(fresh.mTitle, u"Dear general");
    EXPECT_EQ(fresh.TextColor(true), 0xFFFDCF3Fu);
    EXPECT_EQ(fresh.TextColor(false), 0xFF397D2Cu) << "a new letter is green";
    letter->unread = false;
    ListLetterItem greyed(1, false, true, letter);
    EXPECT_EQ(greyed.TextColor(true), 0xFF777777u) << "not clickable: no highlight colour";
    EXPECT_FALSE(greyed.IsSelectable());
    EXPECT_FALSE(greyed.IsSelectable2());
    letter->text = "#debug#Coded";
    ListLetterItem plain(2, true, false, letter);
    EXPECT_EQ(plain.mTitle, u"Coded");
    EXPECT_EQ(plain.TextColor(false), 0xFF5B4428u);
    EXPECT_THROW(ListLetterItem(0, true, false, yasper::ptr<LetterItem>()), yasper::NullPointerException);

    ListUserItem user("u1", u"ANNA");
    EXPECT_EQ(user.GetText(), u"ANNA");
    EXPECT_EQ(user.TextColor(false), 0xFFDDAF3Fu);
    EXPECT_EQ(user.TextColor(true), 0xFFFFFFFFu);
    user.mSelected = true;
    EXPECT_EQ(user.TextColor(false), 0xFFFFFFFFu);
}

// The chosen player's band spans the row the name is centred in, however tall its picture: drawn at its own
// size, the sample's band hung below the row and the name stood high in it.
TEST_F(ListRowsTest, ChosenPlayersBandSpansItsRow)
{
    SexyImage band;
    std::vector<uint32_t> pixels(size_t(420) * 40, 0xFFFFFFFFu);
    band.SetPixels(pixels.data(), 420, 40);
    band.EnsureFrames();
    ListUserItem user("u1", u"ANNA");
    user.mHighlight = &band;
    user.mSelected = true;
    RowPictureRecorder g;
    user.Draw(&g, 10, 20, false, true);
    ASSERT_EQ(g.drawn.size(), 1u);
    EXPECT_EQ(g.drawn[0].first, TRect<int32_t>(10, 20, 420, user.GetHeight()));
    EXPECT_EQ(g.drawn[0].second, TRect<int32_t>(0, 0, 420, 40));
}

TEST_F(ListRowsTest, LevelPictureFitsItsBox)
{
    EXPECT_FLOAT_EQ(ListLevelItem::PictureScale(90, 45), 0.5f);
    EXPECT_FLOAT_EQ(ListLevelItem::PictureScale(30, 30), 1.0f);
    EXPECT_FLOAT_EQ(ListLevelItem::PictureScale(45, 90), 0.5f);
    EXPECT_FLOAT_EQ(ListLevelItem::PictureScale(45, 45), 1.0f);
    ListLevelItem end(0, false, "e1", u"The end", u"ignored", "", "end");
    EXPECT_EQ(end.mId, "e1");
    EXPECT_EQ(end.mText, u"The end");
    EXPECT_FALSE(end.IsSelectable());
}

}  // namespace
