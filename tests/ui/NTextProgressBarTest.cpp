/*
 * Checks a text control and a progress bar from their XML styles through to the draw calls they
 * make. A fixture puts up a widgets host with fonts and images, and a language host whose strings
 * show the language and identifier asked for. Controls draw mostly into a context that records
 * each call with the font, colour and mode set at that moment, so positions, source parts and
 * alpha are compared without looking at pixels. Other tests read the fake backends' call logs,
 * step the blink by updates, save and load, build on a second thread, or attach to a widget
 * manager.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/text/KTextFace.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetManager.h"
#include "framework/widgets/WidgetsTestSupport.h"
#include "framework/widgets/WordWrap.h"
#include "script/bridge/IBridgeHost.h"
#include "serialize/SerializeContainer.h"
#include "ui/DialogTestFiles.h"
#include "ui/NDialog.h"
#include "ui/NProgressBar.h"
#include "ui/NText.h"

using Sexy::Color;
using Sexy::Graphics;
using Sexy::NProgressBar;
using Sexy::NText;
using Sexy::SexyFont;
using Sexy::SexyImage;
using Sexy::TRect;

namespace {

// Language strings of a switchable language: "<language>:<id>".
class LanguageHost : public Sexy::IBridgeHost {
public:
    KSysLock* GetAppLock() override { return nullptr; }
    void ShowFatalError(const std::string&) override {}
    std::u16string GetGlobalString(const std::string& id) override
    {
        // The language is part of the answer, so a text that was not fetched again after a change
        // shows the old prefix. Widening byte by byte is enough for ASCII identifiers.
        const std::string text = language + ":" + id;
        return std::u16string(text.begin(), text.end());
    }
    std::u16string GetCurrentUserName() override { return std::u16string(); }
    std::string language = "en";
};

// The widgets host of the drawing tests, answering fonts by identifier too.
class FontHost : public widgets_test::FakeWidgetsHost {
public:
    // Takes a bare pointer: the fixture and the tests own the fonts they register. Adding an
    // identifier again destroys the earlier SharedItem, so add fonts before controls look them up.
    void AddFont(const std::u16string& id, SexyFont* font)
    {
        fonts[id] = std::make_unique<Sexy::SharedItem<SexyFont>>();
        fonts[id]->SetObject(font);
    }
    Sexy::SharedItemRef<SexyFont> GetFontThrow(const std::u16string& id) override
    {
        auto found = fonts.find(id);
        // Identifiers not added here get the base host's answer for an unknown or default font.
        if (found == fonts.end()) return FakeWidgetsHost::GetFontThrow(id);
        return Sexy::SharedItemRef<SexyFont>(found->second.get());
    }
    std::map<std::u16string, std::unique_ptr<Sexy::SharedItem<SexyFont>>> fonts;
};

// What a drawing context was asked to draw, with the state it held at the time.
struct Drawn {
    std::u16string text;
    SexyImage* image = nullptr;
    // For text only x and y are filled and the size stays 0; the wrapping width goes to the width
    // field below.
    TRect<int32_t> dest;
    TRect<int32_t> src;
    int32_t width = 0;
    int32_t justification = 0;
    SexyFont* font = nullptr;
    Color color;
    bool colorCodes = false;
    int32_t drawMode = 0;
    bool colorize = false;
};

// Replaces the three draw calls the controls use with entries in a list and does not pass them on
// to the base class. The entries keep call order, which lets the bar tests take entry 0 as the
// background and entry 1 as the fill.
class RecordingGraphics : public Graphics {
public:
    void DrawStringWordWrapped(const std::u16string& text, int32_t x, int32_t y, int32_t width, int32_t lineSpacing,
                               int32_t justification) override
    {
        Drawn d = State();
        d.text = text;
        d.dest = TRect<int32_t>(x, y, 0, 0);
        d.width = width;
        d.justification = justification;
        // Checked on every recorded text, so a control that passes a line spacing of its own fails
        // in whichever test draws it.
        EXPECT_EQ(lineSpacing, -1);
        drawn.push_back(d);
    }
    void DrawImageF(SexyImage* image, float x, float y, const TRect<int32_t>& src) override
    {
        Drawn d = State();
        d.image = image;
        // This call carries no destination size, so the source size stands in for it. The casts
        // cut fractions off: x = 3.7 is recorded as 3.
        d.dest = TRect<int32_t>(int32_t(x), int32_t(y), src.width, src.height);
        d.src = src;
        drawn.push_back(d);
    }
    void DrawImage(SexyImage* image, const TRect<int32_t>& dest, const TRect<int32_t>& src) override
    {
        Drawn d = State();
        d.image = image;
        d.dest = dest;
        d.src = src;
        drawn.push_back(d);
    }
    // Reads the state through the context's own getters, so an entry shows what the control had
    // set before the draw call, not what it restores afterwards.
    Drawn State()
    {
        Drawn d;
        d.font = GetFont();
        d.color = GetColor();
        d.colorCodes = GetColorCodes();
        d.drawMode = GetDrawMode();
        d.colorize = GetColorizeImages();
        return d;
    }
    std::vector<Drawn> drawn;
};

// Common ground for the tests below: one bitmap font, four images of known cel sizes, and both
// hosts swapped in for the length of a test.
class TextBarTest : public widgets_test::FakeRenderTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first: the next line hands its window on to the host that replaces
        // the base's one.
        FakeRenderTest::SetUp();
        mFonts.window = mWindow;
        Sexy::SetWidgetsHost(&mFonts);
        // The previous bridge host is kept so that TearDown can put it back; mLanguage goes away
        // with the fixture and must not stay registered.
        mPreviousBridge = Sexy::SetBridgeHost(&mLanguage);
        widgets_test::WriteBitmapFont("ntextfont");
        // The font reads its file from disk, so the file has to be written first. The assertion
        // below stops the test early if no face came of it.
        mFont = std::make_unique<SexyFont>(u"NTEXT", u"ntextfont/font.xml");
        ASSERT_NE(mFont->GetTextFace(), nullptr);
        mFonts.AddFont(u"FONT_T", mFont.get());
        AddImage(u"BAR2", 120, 40, 2);  // two cels of 120 x 20: background, fill
        AddImage(u"BG", 100, 30, 1);    // 100 x 30
        AddImage(u"FG", 90, 40, 1);     // 90 x 40
        AddImage(u"FLASH", 16, 48, 3);  // three cels of 16 x 16
    }
    void TearDown() override
    {
        // The manager is released while the hosts it was loaded under are still in place.
        mManager.reset();
        Sexy::SetBridgeHost(mPreviousBridge);
        FakeRenderTest::TearDown();
    }
    // Makes an image whose cels are stacked in rows, one cel per row, so a cel is as wide as the
    // image and height / rows high: FLASH, 48 high with 3 rows, has cels of 16.
    void AddImage(const std::u16string& id, int32_t width, int32_t height, int32_t rows)
    {
        auto image = std::make_unique<SexyImage>();
        image->Create(width, height);
        image->SetRows(rows);
        Sexy::ImageAnimInfo info;
        info.mCelCount = rows;
        image->SetAnimInfo(info);
        image->EnsureFrames();
        // The host gets the bare pointer and mImages keeps the ownership; moving the unique_ptr
        // afterwards does not change the image's address.
        mFonts.AddImage(id, image.get());
        mImages[id] = std::move(image);
    }
    // An identifier that was not added gives null, which would compare equal to an unset image, so
    // use only those from SetUp.
    SexyImage* Image(const std::u16string& id) { return mImages[id].get(); }
    // Wraps the body and attributes in a one-style document and returns that style. Each call
    // replaces the manager of the call before; controls built earlier go on being used after that,
    // as the bar in TheFillFollowsTheProgress is.
    yasper::ptr<Sexy::XmlStyle> Style(const std::string& body, const std::string& attributes = "")
    {
        mManager = ui_test::LoadManager("<root><styles><style name=\"S\" " + attributes + ">" + body +
                                        "</style></styles></root>");
        return mManager->GetStyle("S");
    }
    // The height the font gives the text wrapped to the width, as the control measures it.
    int32_t TextHeight(const std::u16string& text, int32_t width)
    {
        // Font and colour codes are set as the control sets them while drawing, so the two measure
        // the same string in the same way.
        Graphics g;
        g.SetFont(mFont.get());
        g.SetColorCodes(true);
        return g.WriteWordWrapped(TRect<int32_t>(0, 0, width, 0), text, -1, -1, false);
    }

    FontHost mFonts;
    LanguageHost mLanguage;
    Sexy::IBridgeHost* mPreviousBridge = nullptr;
    std::unique_ptr<SexyFont> mFont;
    std::map<std::u16string, std::unique_ptr<SexyImage>> mImages;
    std::unique_ptr<Sexy::XmlDialogManager> mManager;
};

// An empty style shows the defaults, a full one shows each attribute arriving in its field, and a
// third covers attributes written empty or as "0".
TEST_F(TextBarTest, TextStyleApplication)
{
    // Nothing is set in this style, so the expectations down to GetXmlControl are the values a
    // bare text starts with: no hits, clipped, aligned -1 both ways, opaque black.
    NText plain("plain", Style(""));
    EXPECT_EQ(plain.mName, "plain");
    EXPECT_FALSE(plain.mHitTestable);
    EXPECT_TRUE(plain.mDisabled);
    EXPECT_TRUE(plain.mClips);
    EXPECT_TRUE(plain.mShowable);
    EXPECT_EQ(plain.halign, -1);
    EXPECT_EQ(plain.valign, -1);
    EXPECT_EQ(plain.font, nullptr);
    EXPECT_EQ(plain.textColor, Color(0, 0, 0, 255));
    EXPECT_EQ(plain.alpha, 255);
    EXPECT_FALSE(plain.inheritAlpha);
    EXPECT_EQ(plain.textId, "");
    EXPECT_EQ(plain.text, u"");
    EXPECT_FALSE(plain.GetXmlControl());

    NText full("full",
               Style(R"(<font name="FONT_T" header_color="0x102030" lines_color="FFFFFFFF" text_color="0x80FF8000"/>
                        <rect x="center_parent" y="7" w="200" h="60"/>)",
                     R"(textid="UI_HELLO" nocrop="yes" halign="1" valign="0" hor_text_shift="4"
                        ver_text_shift="-3" hidden="1")"));
    EXPECT_EQ(full.textId, "UI_HELLO");
    // The string is fetched while the style is applied, without a LanguageReloaded call.
    EXPECT_EQ(full.text, u"en:UI_HELLO");
    EXPECT_FALSE(full.mClips);
    EXPECT_EQ(full.halign, 1);
    EXPECT_EQ(full.valign, 0);
    EXPECT_EQ(full.font, mFont.get());
    // The lines colour comes last and wins; its hexadecimal value holds at 7FFFFFFF.
    EXPECT_EQ(full.GetColor(0), Color(255, 255, 255, 0x7F));
    // Eight digits are read as alpha, red, green, blue: 80 FF 80 00 gives alpha 128 and the colour
    // (255, 128, 0).
    EXPECT_EQ(full.textColor, Color(255, 128, 0, 128));
    EXPECT_EQ(full.hShift, 4);
    EXPECT_EQ(full.vShift, -3);
    EXPECT_FALSE(full.mShowable);
    // The text stands alone here, with no parent to centre in, and "center_parent" comes out as x
    // = 0.
    EXPECT_EQ(TRect<int32_t>(full.mX, full.mY, full.mWidth, full.mHeight), TRect<int32_t>(0, 7, 200, 60));

    // Alignment written empty keeps its default; a header colour alone sets colour 0, opaque.
    NText header("h", Style(R"(<font header_color="102030"/>)", R"(halign="" nocrop="0")"));
    EXPECT_EQ(header.halign, -1);
    EXPECT_TRUE(header.mClips);
    // Six digits carry no alpha, so 255 is filled in. They are read as hexadecimal without a 0x in
    // front, as lines_color above is.
    EXPECT_EQ(header.GetColor(0), Color(0x10, 0x20, 0x30, 255));
}

// Two things decide what a text shows: the two characters backslash and "n" become one line break,
// and a text with an identifier fetches its string again when the language changes.
TEST_F(TextBarTest, LineBreaksAndLanguageChanges)
{
    NText text("t", Style(""));
    // The literal is raw, so it holds a backslash and an "n", not a line break. Only that pair is
    // converted: the backslash before the space and the one at the very end stay.
    text.SetText(uR"(one\ntwo \ stays\)");
    EXPECT_EQ(text.text, u"one\ntwo \\ stays\\");

    NText byId("b", Style("", R"(textid="UI_TWO")"));
    mLanguage.language = "de";
    byId.LanguageReloaded();
    // This text has no identifier, so there is nothing to fetch, and the string set by hand has to
    // survive the reload.
    text.LanguageReloaded();
    EXPECT_EQ(byId.text, u"de:UI_TWO");
    EXPECT_EQ(text.text, u"one\ntwo \\ stays\\");

    // A language string that writes its line break as backslash and "n" shows two lines.
    mLanguage.language = R"(a\nb)";
    byId.LanguageReloaded();
    EXPECT_EQ(byId.text, u"a\nb:UI_TWO");

    text.Resize(10, 20, 30, 40);
    text.Shift(5, -7);
    // Shift adds to the position, 10 + 5 and 20 - 7, and leaves the size alone.
    EXPECT_EQ(TRect<int32_t>(text.mX, text.mY, text.mWidth, text.mHeight), TRect<int32_t>(15, 13, 30, 40));
}

// Vertical alignment moves y by the measured height, horizontal alignment goes on as the
// justification, and the two shifts are added on top.
TEST_F(TextBarTest, AlignmentPlacesTheText)
{
    const std::u16string oneLine = u"AB", twoLines = u"AB\nAB";
    // The expected places are worked out from the font's own measurements, so they hold whatever
    // its line height is. Two lines must be higher than one, or the two-line case would show
    // nothing.
    const int32_t single = TextHeight(oneLine, 200), twice = TextHeight(twoLines, 200);
    ASSERT_GT(single, 0);
    ASSERT_GT(twice, single);
    struct Case {
        int32_t halign, valign;
        std::u16string text;
        // What the draw call should carry. In the 200 x 100 box, y starts from the shift of 5:
        // centred adds half the space left, bottom adds all of it, and an unknown value such as 7
        // adds nothing, like -1. Right-aligned text is wrapped 3 narrower than its box, 197 of
        // 200; the wrapping test below sees the same 3, 63 of 66, with no shift in its style.
        int32_t y, width, justification;
    } cases[] = {
        {-1, -1, oneLine, 5, 200, -1},
        {0, -1, oneLine, 5, 200, 0},
        {1, -1, oneLine, 5, 197, 1},
        {-1, 0, oneLine, 5 + (100 - single) / 2, 200, -1},
        {-1, 1, oneLine, 5 + 100 - single, 200, -1},
        {0, 1, twoLines, 5 + 100 - twice, 200, 0},
        {-1, 7, oneLine, 5, 200, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "halign " << c.halign << " valign " << c.valign);
        NText text(
            "t", Style(R"(<font name="FONT_T"/><rect w="200" h="100"/>)", R"(hor_text_shift="3" ver_text_shift="5")"));
        text.halign = c.halign;
        text.valign = c.valign;
        text.SetText(c.text);
        RecordingGraphics g;
        text.Draw(&g);
        ASSERT_EQ(g.drawn.size(), 1u);
        // The horizontal shift is the x in every case, right-aligned included: alignment inside
        // the width is left to the justification.
        EXPECT_EQ(g.drawn[0].dest.x, 3);
        EXPECT_EQ(g.drawn[0].dest.y, c.y);
        EXPECT_EQ(g.drawn[0].width, c.width);
        EXPECT_EQ(g.drawn[0].justification, c.justification);
        EXPECT_EQ(g.drawn[0].text, c.text);
    }

    // Any other horizontal alignment draws nothing.
    NText odd("o", Style(R"(<font name="FONT_T"/><rect w="200" h="100"/>)", R"(halign="2")"));
    odd.SetText(oneLine);
    RecordingGraphics g;
    odd.Draw(&g);
    EXPECT_TRUE(g.drawn.empty());

    // Without a font the text is not measured: the vertical alignment is left out, and nothing can draw.
    NText fontless("f", Style(R"(<rect w="200" h="100"/>)", R"(valign="1" ver_text_shift="5")"));
    fontless.SetText(oneLine);
    fontless.Draw(&g);
    ASSERT_EQ(g.drawn.size(), 1u);
    EXPECT_EQ(g.drawn[0].font, nullptr);
    // Bottom alignment would give 5 + 100 less the text's height; only the shift of 5 is left. The
    // context is the one the odd text left empty, so entry 0 belongs to this text.
    EXPECT_EQ(g.drawn[0].dest.y, 5);
}

// A text drawn frame after frame is wrapped once while it stays, and drawn wrapped anew, and placed by its
// new height, once its text (set or written), its width or its alignment changes.
TEST_F(TextBarTest, AWrappedTextIsDrawnAsItsTextWidthOrAlignmentChanges)
{
    // "AB" is 18 pixels wide, a space 6: three of them take 66.
    const std::u16string three = u"AB AB AB", four = u"AB AB AB AB", five = u"AB AB AB AB AB";
    // Each change has to move a line break. Four words take 90 and five 114, so both break in 70,
    // at different texts. Resized to 100, the 90 fit on one line and the break goes. Three words
    // take 66 and just fill their box; right-aligned they get 63 and have to break.
    const struct {
        const char* what;
        std::u16string first;
        int32_t width;  // the box's
        std::function<void(NText&)> change;
        std::u16string text;
        // The width the new wrapping is expected to use, which for right-aligned text is not the
        // box's width.
        int32_t wrappedIn;
    } cases[] = {
        {"set", four, 70, [&](NText& t) { t.SetText(five); }, five, 70},
        {"written", four, 70, [&](NText& t) { t.text = five; }, five, 70},
        {"written shorter", four, 70, [](NText& t) { t.text = u"AB"; }, u"AB", 70},
        {"resized", four, 70, [](NText& t) { t.Resize(0, 0, 100, 100); }, four, 100},
        {"right-aligned", three, 66, [](NText& t) { t.halign = 1; }, three, 63},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NText text("t", Style(R"(<font name="FONT_T"/><rect w=")" + std::to_string(c.width) + R"(" h="100"/>)",
                              R"(valign="1")"));
        text.SetText(c.first);
        RecordingGraphics g;
        text.Draw(&g);
        // The second frame changes nothing and must show the same wrapping as the first; only the
        // third, after the change, may differ.
        text.Draw(&g);
        c.change(text);
        text.Draw(&g);
        ASSERT_EQ(g.drawn.size(), 3u);
        // The expectation comes from the same wrapping routine called directly, so the test checks
        // which text and width the control hands it, not how it chooses its breaks.
        const std::u16string before = Sexy::WordWrap::Balanced(mFont.get(), c.first, c.width);
        EXPECT_EQ(g.drawn[0].text, before);
        EXPECT_EQ(g.drawn[1].text, before);
        const std::u16string after = Sexy::WordWrap::Balanced(mFont.get(), c.text, c.wrappedIn);
        // If both wrappings were equal, a control that kept its old one would pass unnoticed.
        ASSERT_NE(after, before) << "the change shows";
        EXPECT_EQ(g.drawn[2].text, after);
        // The text is bottom-aligned, so its y depends on its height: a height kept from before
        // the change would put it in the wrong place.
        EXPECT_EQ(g.drawn[2].dest.y, text.mHeight - TextHeight(c.text, text.mWidth));
    }
}

// The dialogs' titles and texts are TrueType: a centred one sits in the middle of its box by the height of
// its lines.
TEST_F(TextBarTest, ACentredTrueTypeTextSitsInTheMiddleOfItsBox)
{
    if (!widgets_test::CopyDejaVu("ntextttf/sans.ttf")) GTEST_SKIP() << "DejaVu Sans is not installed";
    SexyFont sans(u"NTEXT_TTF", u"ntextttf/sans.ttf");
    sans.SetTrueTypeSize(20);
    mFonts.AddFont(u"FONT_TTF", &sans);
    const int32_t line = sans.GetHeight();
    // The height must differ from the size of 20 set above, so that placing by the size instead of
    // the line height gives another y.
    ASSERT_GT(line, 20);
    const struct {
        const char16_t* text;
        // The first line counts with the font's height and a further line with its line spacing,
        // so two lines take line + GetLineSpacing(), and half of what is left of 60 goes above
        // them.
        int32_t valign, y;
    } cases[] = {{u"Title", 0, (60 - line) / 2},
                 {u"Title", 1, 60 - line},
                 {u"One\nTwo", 0, (60 - line - sans.GetLineSpacing()) / 2}};
    for (const auto& c : cases) {
        NText text("t", Style(R"(<font name="FONT_TTF"/><rect w="300" h="60"/>)"));
        text.valign = c.valign;
        text.SetText(c.text);
        RecordingGraphics g;
        text.Draw(&g);
        ASSERT_EQ(g.drawn.size(), 1u);
        EXPECT_EQ(g.drawn[0].dest.y, c.y) << "valign " << c.valign;
    }
}

// A text sets font, colour and colour codes for its own drawing and must hand the context back as
// it found it, also when it draws nothing.
TEST_F(TextBarTest, DrawingStateAndAlpha)
{
    // The colour's own alpha, 0x80, differs from the control's 255, so the recorded colour tells
    // which of the two was used.
    NText text("t", Style(R"(<font name="FONT_T" text_color="0x80102030"/><rect w="100" h="20"/>)"));
    text.SetText(u"AB");
    RecordingGraphics g;
    g.SetFont(nullptr);
    g.SetColor(Color(1, 2, 3, 200));
    text.Draw(&g);
    ASSERT_EQ(g.drawn.size(), 1u);
    EXPECT_EQ(g.drawn[0].font, mFont.get());
    EXPECT_TRUE(g.drawn[0].colorCodes);
    // The text colour, with the control's alpha.
    EXPECT_EQ(g.drawn[0].color, Color(0x10, 0x20, 0x30, 255));
    EXPECT_EQ(g.GetFont(), nullptr);
    EXPECT_EQ(g.GetColor(), Color(1, 2, 3, 200));
    EXPECT_FALSE(g.GetColorCodes());

    // Without inheriting, the control's alpha counts and the context's 200 is ignored. With it,
    // the context's alpha replaces the control's and the two are not multiplied: 0 in a context of
    // 70 draws at 70. An alpha of 0 from the side that counts skips the draw call.
    struct Case {
        bool inherit;
        int32_t alpha, contextAlpha;
        int32_t drawnAlpha;  // -1: nothing drawn
    } cases[] = {
        {false, 255, 200, 255}, {false, 90, 200, 90}, {false, 0, 200, -1},
        {true, 255, 0, -1},     {true, 255, 70, 70},  {true, 0, 70, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "inherit " << c.inherit << " alpha " << c.alpha << " context "
                                        << c.contextAlpha);
        text.inheritAlpha = c.inherit;
        text.alpha = c.alpha;
        RecordingGraphics context;
        context.SetAlpha(c.contextAlpha);
        text.Draw(&context);
        if (c.drawnAlpha < 0) {
            EXPECT_TRUE(context.drawn.empty());
        } else {
            ASSERT_EQ(context.drawn.size(), 1u);
            EXPECT_EQ(context.drawn[0].color.mAlpha, c.drawnAlpha);
        }
        // Checked for the skipped draws too, so leaving early must not leave a changed alpha
        // behind.
        EXPECT_EQ(context.GetAlpha(), c.contextAlpha);
    }
}

// The glyphs the fixture font draws carry the colour codes' colours.
TEST_F(TextBarTest, ColourCodesChangeTheColourOfTheGlyphs)
{
    // The batch is shared by all faces; dropping it makes the draw below create one from this
    // test's backends.
    KTextFace::releaseSharedBatch();
    NText text("t", Style(R"(<font name="FONT_T" text_color="0x0000FF"/><rect w="300" h="20"/>)"));
    text.SetText(u"A^FF0000^B^oldclr^A");
    Graphics g;
    g.SetFont(mFont.get());
    g.DrawString(u"A", 0, 0);  // makes the faces' shared batch
    g.SetFont(nullptr);
    // The log is attached only after the warm-up "A", so that glyph does not appear among the
    // expected ones.
    fakes::FakeCallLog log;
    auto* page = static_cast<fakes::FakeGraphic*>(mFont->GetPage(0)->PeekPicture());
    auto* batch = static_cast<fakes::FakeBatch*>(KTextFace::sharedBatch());
    ASSERT_NE(batch, nullptr);
    // The page takes the colour and glyph calls may come from either object, so both write to one
    // log: a glyph's colour is the last one set before it in the common order.
    page->sharedLog = &log;
    batch->sharedLog = &log;
    text.Draw(&g);
    // The log is a local of this test while the page and batch live on, so both must let go of it.
    page->sharedLog = nullptr;
    batch->sharedLog = nullptr;

    std::vector<std::pair<char, uint32_t>> glyphs;
    uint32_t rgb = 0;
    for (const std::string& call : log.calls) {
        const std::vector<float> n = widgets_test::CallNumbers(call);
        if (call.rfind("setModulationColor", 0) == 0) {
            // The backend takes colour parts from 0 to 1; scaling by 255 and adding 0.5 rounds
            // them back to whole bytes.
            rgb = uint32_t(n[0] * 255.0f + 0.5f) << 16 | uint32_t(n[1] * 255.0f + 0.5f) << 8 |
                  uint32_t(n[2] * 255.0f + 0.5f);
        } else if (call.rfind("addBlitScaled", 0) == 0) {
            // The fixture font's page holds cells of 8 x 8, 16 to a row, beginning with the space,
            // code 32. "A" lies at x 8, y 16: 2 * 16 + 1 = 33, and 33 + 32 = 65 is its code.
            const int cell = int(n[1] / 8) * 16 + int(n[0] / 8);
            glyphs.emplace_back(char(cell + 32), rgb);
        }
    }
    // The first code turns "B" red and "oldclr" goes back to the text's own blue. The codes
    // themselves must not show up as glyphs.
    EXPECT_EQ(glyphs, (std::vector<std::pair<char, uint32_t>>{{'A', 0x0000FF}, {'B', 0xFF0000}, {'A', 0x0000FF}}));
    EXPECT_FALSE(g.GetColorCodes());
    // Later tests must not find a batch that belongs to this test's backends.
    KTextFace::releaseSharedBatch();
}

// Saving is compared byte by byte with a container that holds the identifier and nothing else, so
// a newly saved field fails here.
TEST_F(TextBarTest, ASavedTextKeepsOnlyItsIdentifier)
{
    NText written("w", Style("", R"(textid="UI_SAVED")"));
    Sexy::SerializeContainer container;
    written.Serialize(&container);
    Sexy::SerializeContainer expected;
    std::string id = "UI_SAVED";
    expected.SerializeStdString(&id);
    ASSERT_EQ(container.GetBuffer().size(), expected.GetBuffer().size());
    for (size_t i = 0; i < container.GetBuffer().size(); i++)
        EXPECT_EQ(container.GetBuffer()[i], expected.GetBuffer()[i]) << i;

    NText read("r", Style(""));
    read.Resize(1, 2, 3, 4);
    // The same container is turned from writing to reading, and a second text takes the identifier
    // from it.
    container.SetWriting(false);
    container.SetReading(true);
    read.Serialize(&container);
    EXPECT_EQ(read.textId, "UI_SAVED");
    // The rectangle is the reader's own from before: the saved data has no place to overwrite it
    // with.
    EXPECT_EQ(TRect<int32_t>(read.mX, read.mY, read.mWidth, read.mHeight), TRect<int32_t>(1, 2, 3, 4));
}

// The in-level interface builds its texts on the level-loading thread: nothing there reaches the device.
TEST_F(TextBarTest, ATextBuiltOffTheMainThreadTouchesNoDevice)
{
    const yasper::ptr<Sexy::XmlStyle> style = Style(R"(<font name="FONT_T"/><rect w="80" h="20"/>)", R"(valign="0")");
    // Counted after the style is loaded, so calls made by the loading do not blur what the
    // constructor on the thread does.
    const size_t windowCalls = Window()->log.calls.size(), batches = mBackends.batches.size();
    const size_t pictures = mBackends.graphics.size();
    std::unique_ptr<NText> text;
    std::thread loader([&] { text = std::make_unique<NText>("loaded", style); });
    // The counts and logs below are read only after the thread has ended, so no locking is needed.
    loader.join();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->font, mFont.get());
    EXPECT_EQ(Window()->log.calls.size(), windowCalls);
    EXPECT_EQ(mBackends.batches.size(), batches);
    // Pictures may be created on the loader thread, but none of them may have received a call yet.
    for (size_t i = pictures; i < mBackends.graphics.size(); i++) EXPECT_TRUE(mBackends.graphics[i]->log.calls.empty());

    // The first draw, on the main thread, measures and draws.
    text->SetText(u"AB");
    RecordingGraphics g;
    text->Draw(&g);
    ASSERT_EQ(g.drawn.size(), 1u);
    EXPECT_EQ(g.drawn[0].dest.y, (20 - TextHeight(u"AB", 80)) / 2);
}

// The bar takes its pictures either from one image with two cels or from separate ones, takes its
// size from them, and passes the text attributes on to a label it owns.
TEST_F(TextBarTest, ProgressBarStyleApplication)
{
    NProgressBar multi("m", Style(R"(<images multi_image="BAR2" hlight="FLASH"/><font name="FONT_T"/>
                                     <rect x="10" y="20" w="image" h="image"/>)",
                                  R"(textid="UI_LOADING" hor_text_shift="8" ver_text_shift="-2" hl_dx="5")"));
    EXPECT_EQ(multi.mName, "m");
    EXPECT_EQ(multi.bgImage, Image(u"BAR2"));
    EXPECT_EQ(multi.fillImage, Image(u"BAR2"));
    EXPECT_EQ(multi.bgCel, 0);
    EXPECT_EQ(multi.fillCel, 1);
    // With a multi image the highlight roles are not read.
    EXPECT_EQ(multi.highlightImage, nullptr);
    EXPECT_EQ(multi.highlightX, 0);
    EXPECT_TRUE(multi.mClips);
    // "image" means the size of one cel: BAR2 is 120 x 40 in two rows, so the bar is 20 high.
    EXPECT_EQ(TRect<int32_t>(multi.mX, multi.mY, multi.mWidth, multi.mHeight), TRect<int32_t>(10, 20, 120, 20));
    ASSERT_NE(multi.label, nullptr);
    EXPECT_EQ(multi.label->text, u"en:UI_LOADING");
    EXPECT_EQ(multi.label->font, mFont.get());
    // No text colour: the label keeps its default, opaque black; it is centred both ways.
    EXPECT_EQ(multi.label->textColor, Color(0, 0, 0, 255));
    EXPECT_EQ(multi.label->halign, 0);
    EXPECT_EQ(multi.label->valign, 0);
    // The label's place is relative to the bar: the text shifts (8, -2) alone, without the bar's
    // own (10, 20), and at the bar's size.
    EXPECT_EQ(TRect<int32_t>(multi.label->mX, multi.label->mY, multi.label->mWidth, multi.label->mHeight),
              TRect<int32_t>(8, -2, 120, 20));
    EXPECT_FALSE(multi.highlightOn);
    EXPECT_FALSE(multi.vertical);

    NProgressBar separate("s", Style(R"(<images bg="BG" fg="FG" hlight="FLASH"/><font text_color="0xFFFFFF"/>
                                        <rect w="image" h="image"/>)",
                                     R"(hl_dx="-4" hl_dy="6" nocrop_image="1")"));
    EXPECT_EQ(separate.bgImage, Image(u"BG"));
    EXPECT_EQ(separate.fillImage, Image(u"FG"));
    EXPECT_EQ(separate.highlightImage, Image(u"FLASH"));
    EXPECT_EQ(separate.highlightX, -4);
    EXPECT_EQ(separate.highlightY, 6);
    EXPECT_FALSE(separate.mClips);
    EXPECT_EQ(separate.label->textColor, Color(255, 255, 255, 255));
    // The label exists even without a textid and is just empty, so SetText can fill it later.
    EXPECT_EQ(separate.label->text, u"");
    // The background image sizes the bar.
    EXPECT_EQ(TRect<int32_t>(0, 0, separate.mWidth, separate.mHeight), TRect<int32_t>(0, 0, 100, 30));

    // Without a background the fill image sizes it.
    NProgressBar fillOnly("f", Style(R"(<images fg="FG"/><rect w="image" h="image"/>)"));
    EXPECT_EQ(TRect<int32_t>(0, 0, fillOnly.mWidth, fillOnly.mHeight), TRect<int32_t>(0, 0, 90, 40));

    // Goes through to the label, with the same conversion of backslash and "n" as on a text.
    fillOnly.SetText(uR"(a\nb)");
    EXPECT_EQ(fillOnly.label->text, u"a\nb");
}

// The fill is the matching part of its cel, drawn unscaled at the same place in the bar: from the
// left, or from the bottom when vertical.
TEST_F(TextBarTest, TheFillFollowsTheProgress)
{
    // BAR2: background cel 0 at (0, 0, 120, 20), fill cel 1 at (0, 20, 120, 20) of the image.
    NProgressBar bar("b", Style(R"(<images multi_image="BAR2"/><rect w="image" h="image"/>)"));
    struct Case {
        bool vertical;
        // Values outside 0 to 1 are held to that range: 1.5 fills the bar and -0.2 leaves it
        // empty. Parts are cut to whole pixels: 0.333 of 120 is 39.96 and gives 39. Vertical 0.25
        // of 20 gives 5 rows, which begin at 20 - 5 = 15.
        float progress;
        TRect<int32_t> part;  // in the cel, also the place in the bar; empty: no fill drawn
    } cases[] = {
        {false, 0.5f, {0, 0, 60, 20}},   {false, 1.5f, {0, 0, 120, 20}}, {false, -0.2f, {0, 0, 0, 0}},
        {false, 0.333f, {0, 0, 39, 20}}, {true, 0.25f, {0, 15, 120, 5}}, {true, 1.0f, {0, 0, 120, 20}},
        {true, 0.0f, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.vertical ? "vertical " : "horizontal ") << c.progress);
        bar.vertical = c.vertical;
        bar.SetProgress(c.progress);
        RecordingGraphics g;
        bar.Draw(&g);
        ASSERT_GE(g.drawn.size(), 1u);
        EXPECT_EQ(g.drawn[0].src, TRect<int32_t>(0, 0, 120, 20));
        EXPECT_EQ(g.drawn[0].dest, TRect<int32_t>(0, 0, 120, 20));
        // An empty part makes no draw call at all, so there is no entry 1 to look at.
        if (c.part.width == 0) {
            EXPECT_EQ(g.drawn.size(), 1u);
            continue;
        }
        ASSERT_EQ(g.drawn.size(), 2u);
        EXPECT_EQ(g.drawn[1].dest, c.part);
        // The fill cel is the second row of the image, which adds 20 to the source's y but not to
        // the place in the bar.
        EXPECT_EQ(g.drawn[1].src, TRect<int32_t>(c.part.x, 20 + c.part.y, c.part.width, c.part.height));
    }

    // A vertical bar at 0.25 with a fill cel 40 high draws the bottom 10 rows, 30 rows below the top.
    NProgressBar tall("t", Style(R"(<images fg="FG"/><rect w="image" h="image"/>)"));
    tall.vertical = true;
    tall.SetProgress(0.25f);
    RecordingGraphics g;
    tall.Draw(&g);
    ASSERT_EQ(g.drawn.size(), 1u);
    EXPECT_EQ(g.drawn[0].dest, TRect<int32_t>(0, 30, 90, 10));
    EXPECT_EQ(g.drawn[0].src, TRect<int32_t>(0, 30, 90, 10));

    // One picture given later: the background from its cel 0, the fill from its cel 1.
    tall.SetImage(Image(u"BAR2"));
    tall.vertical = false;
    tall.SetProgress(0.5f);
    RecordingGraphics one;
    tall.Draw(&one);
    ASSERT_EQ(one.drawn.size(), 2u);
    EXPECT_EQ(one.drawn[0].src, TRect<int32_t>(0, 0, 120, 20));
    // The fill is measured on the new cel, 120 wide, and not on the bar, which was sized 90 by FG;
    // half the bar would be 45.
    EXPECT_EQ(one.drawn[1].src, TRect<int32_t>(0, 20, 60, 20));  // half the cel

    // A negative cel hides its image.
    bar.vertical = false;
    // With the progress at full, only the negative cel can be what keeps the fill from being
    // drawn.
    bar.SetProgress(1.0f);
    bar.bgCel = -1;
    bar.fillCel = -1;
    RecordingGraphics hidden;
    bar.Draw(&hidden);
    EXPECT_TRUE(hidden.drawn.empty());
}

// The highlight shows while a blink fades it out or while highlightOn is set, drawn additively
// over the bar at the style's offset. The blink moves on by updates, not by draws.
TEST_F(TextBarTest, TheHighlightBlinks)
{
    NProgressBar bar("b",
                     Style(R"(<images bg="BG" hlight="FLASH"/><rect w="image" h="image"/>)", R"(hl_dx="3" hl_dy="4")"));
    bar.highlightCel = 2;
    // Draws the bar in a context of alpha 180 and returns the highlight's entry, or an empty one
    // with a null image if none was drawn. The unusual alpha shows later whether it was restored.
    const auto drawHighlight = [&](RecordingGraphics& g) {
        g.SetAlpha(180);
        bar.Draw(&g);
        for (const Drawn& d : g.drawn)
            if (d.image == Image(u"FLASH")) return d;
        return Drawn();
    };
    {
        RecordingGraphics g;
        EXPECT_EQ(drawHighlight(g).image, nullptr);  // neither on nor blinking
    }

    // Three fades of one second each, then none.
    bar.StartBlink(3);
    EXPECT_EQ(bar.blinkAlpha, 255.0f);
    // The alpha falls within a fade and jumps up when the next one starts, so three fades show as
    // two rises.
    int32_t restarts = 0;
    float previous = bar.blinkAlpha;
    // A fade of one second takes 100 updates, so three end with step 299; the remaining hundred
    // would reveal a fourth.
    for (int step = 0; step < 400; step++) {
        bar.Update();
        if (bar.blinkAlpha > previous) restarts++;
        previous = bar.blinkAlpha;
        // Halfway through the first fade, where the alpha is neither end value and the drawing can
        // be checked for following it.
        if (step == 49) {
            RecordingGraphics g;
            const Drawn d = drawHighlight(g);
            ASSERT_EQ(d.image, Image(u"FLASH"));
            EXPECT_GT(d.color.mAlpha, 0);
            EXPECT_LT(d.color.mAlpha, 255);
            EXPECT_EQ(d.color.mAlpha, int32_t(bar.blinkAlpha));
            EXPECT_EQ(TRect<int32_t>(d.dest.x, d.dest.y, 0, 0), TRect<int32_t>(3, 4, 0, 0));
            // Cel 2 of an image with rows of 16 begins at 2 * 16 = 32.
            EXPECT_EQ(d.src, TRect<int32_t>(0, 32, 16, 16));
            EXPECT_EQ(d.drawMode, Sexy::kDrawModeAdditive);
            EXPECT_TRUE(d.colorize);
            // The rectangle only serves to compare three colour parts at once: the highlight is
            // tinted plain white.
            EXPECT_EQ(TRect<int32_t>(d.color.mRed, d.color.mGreen, d.color.mBlue, 0), TRect<int32_t>(255, 255, 255, 0));
            // Afterwards the context has its alpha and mode back.
            EXPECT_EQ(g.GetAlpha(), 180);
            EXPECT_EQ(g.GetDrawMode(), Sexy::kDrawModeNormal);
            EXPECT_FALSE(g.GetColorizeImages());
        }
        if (step == 299) {
            EXPECT_EQ(bar.blinkAlpha, 0.0f);
            // The finished tween has to be gone from the tweener too, not just standing at 0.
            EXPECT_EQ(bar.tweener.getTweenCount(), 0);
        }
    }
    EXPECT_EQ(restarts, 2);
    EXPECT_EQ(bar.blinkCount, 0);

    // highlightOn shows the highlight opaque, whatever the blink.
    bar.highlightOn = true;
    {
        RecordingGraphics g;
        EXPECT_EQ(drawHighlight(g).color.mAlpha, 255);
    }
    bar.highlightOn = false;

    // For ever: the fades go on until the flag is cleared, then the running one ends the blink.
    bar.blinkForever = true;
    bar.StartBlink(0);
    // Ten fades' worth of updates, though the count given was 0: the flag alone keeps it going,
    // with one tween at a time.
    for (int step = 0; step < 1000; step++) bar.Update();
    EXPECT_EQ(bar.tweener.getTweenCount(), 1);
    bar.blinkForever = false;
    // A fade in progress has at most one second left, so 100 updates are enough to finish it.
    for (int step = 0; step < 100; step++) bar.Update();
    EXPECT_EQ(bar.blinkAlpha, 0.0f);
    EXPECT_EQ(bar.tweener.getTweenCount(), 0);
}

// Loads its XML while being constructed, so its controls are there as soon as the object is. The
// dialog manager has to be loaded before.
class RecordingDialog : public Sexy::NDialog {
public:
    explicit RecordingDialog(const std::string& id) : NDialog(id) { LoadFromXml(); }
};

// Controls written in a dialog's XML are built by their type name, placed relative to the dialog,
// and enter and leave the widget manager together with it.
TEST_F(TextBarTest, TheFactoryBuildsTextsAndBarsThatJoinTheManager)
{
    mManager = ui_test::LoadManager(R"(<root><dialogs><dialog id="D"><rect x="100" y="50" w="400" h="300"/><controls>
        <control id="t" type="text" textid="UI_T"><rect x="5" y="6" w="50" h="20"/></control>
        <control id="p1" type="pbar"><images bg="BG"/><rect x="10" y="20" w="image" h="image"/></control>
        <control id="p2" type="progress"/>
        <control id="p3" type="progressbar"/>
        <control id="p4" type="Progress"/>
      </controls></dialog></dialogs></root>)");
    Sexy::WidgetManager manager(&mFonts);
    RecordingDialog dialog("D");
    // Five controls are written but four are built: the names are case-sensitive, and "Progress"
    // with a capital is left out.
    ASSERT_EQ(dialog.controlList.size(), 4u);
    auto* text = dynamic_cast<NText*>(dialog.controlList[0].get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->type, "text");
    EXPECT_EQ(text->parent, &dialog);
    EXPECT_EQ(text->text, u"en:UI_T");
    // A control's offset is added to the dialog's corner: 100 + 5 and 50 + 6.
    EXPECT_EQ(TRect<int32_t>(text->mX, text->mY, text->mWidth, text->mHeight), TRect<int32_t>(105, 56, 50, 20));
    for (size_t i = 1; i < 4; i++) {
        auto* bar = dynamic_cast<NProgressBar*>(dialog.controlList[i].get());
        ASSERT_NE(bar, nullptr) << i;
        // "pbar" and "progress" are other spellings; whichever was written, the control reports
        // the one name.
        EXPECT_EQ(bar->type, "progressbar");
    }
    auto* bar = dynamic_cast<NProgressBar*>(dialog.controlList[1].get());
    EXPECT_EQ(TRect<int32_t>(bar->mX, bar->mY, bar->mWidth, bar->mHeight), TRect<int32_t>(110, 70, 100, 30));

    // The label is the bar's child while the bar is in the manager, and moves with it.
    manager.AddWidget(&dialog);
    EXPECT_EQ(bar->label->mParent, bar);
    EXPECT_EQ(bar->label->mManager, &manager);
    // Only the position changes, by (10, -5), and the bar follows from (110, 70) to (120, 65). The
    // label keeps (0, 0), because its place is counted from the bar.
    dialog.Resize(dialog.mX + 10, dialog.mY - 5, dialog.mWidth, dialog.mHeight);
    EXPECT_EQ(TRect<int32_t>(bar->mX, bar->mY, 0, 0), TRect<int32_t>(120, 65, 0, 0));
    EXPECT_EQ(TRect<int32_t>(bar->label->mX, bar->label->mY, bar->label->mWidth, bar->label->mHeight),
              TRect<int32_t>(0, 0, 100, 30));
    manager.RemoveWidget(&dialog);
    // The bar still owns the label after the removal, so it can be looked at here; only its links
    // to the parent and the manager are cut.
    EXPECT_EQ(bar->label->mParent, nullptr);
    EXPECT_EQ(bar->label->mManager, nullptr);
    EXPECT_TRUE(bar->mChildren.empty());
}

}  // namespace
