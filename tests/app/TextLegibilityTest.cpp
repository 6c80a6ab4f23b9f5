// Every text of the sample dialogs and of the in-level interface's panels, clouds and tips, in both
// languages and in each state of its control (normal, under the mouse, pressed, disabled; a list's chosen
// and hovered rows), drawn with the sample's own pictures and fonts (those of the build's run folder)
// through the OpenGL back end in an offscreen window: each line must lie inside the box of what draws it,
// of every widget around it and of the screen, and not be clipped away (the debug mode's text-box check),
// and must be legible against what lies under it. The frame is drawn twice, with and without its texts; a
// line's ink is where the two differ, and the pixels under the ink come from the frame without texts. Its
// colour is the drawing colour (for a bitmap font, the font's own fill colours in it), and at nine in ten
// of its ink pixels it must stand out from the picture under it by a contrast ratio (WCAG 2) of 4.5 or
// more, 3 for a disabled control. A line that changed no pixel is measured against everything under it
// and, legible or not, fails: a text that should show and does not is a fault. A text control's paragraph
// that wraps must not leave one short word alone on its last line where its box has room to break the lines
// more evenly. Only lines measured count toward each test's least number of lines. Each test checks one
// family of dialogs or of the interface's texts in one language, in a process of its own.

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/ListRows.h"
#include "engine/KRenderFactory.h"
#include "engine/KWindow.h"
#include "engine/image/KImage.h"
#include "engine/render/KWindowCommon.h"
#include "engine/render/backends/KRenderBackendsSetup.h"
#include "engine/text/KTextEncoding.h"
#include "engine/text/KTextFace.h"
#include "engine/text/KTrueText.h"
#include "framework/ResourceManager.h"
#include "framework/SexyAppBase.h"
#include "framework/widgets/ButtonWidget.h"
#include "framework/widgets/FontManager.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/MusicManager.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SoundManager.h"
#include "framework/widgets/TextBoxCheck.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/WidgetManager.h"
#include "game/draw/TipsWidget.h"
#include "game/draw/Tooltip.h"
#include "game/hud/CloudWidgets.h"
#include "game/hud/GeneralBar.h"
#include "game/hud/InventoryPanels.h"
#include "game/hud/MainWidget.h"
#include "game/hud/PopupMenu.h"
#include "game/hud/ResPanels.h"
#include "game/hud/TaskSlide.h"
#include "game/hud/UnitPanels.h"
#include "game/items/TemplatesReader.h"
#include "game/level/LevelBoard.h"
#include "game/profile/LetterItem.h"
#include "script/bridge/AmountText.h"
#include "ui/NButton.h"
#include "ui/NColumnPanel.h"
#include "ui/NDialog.h"
#include "ui/NEdit.h"
#include "ui/NList.h"
#include "ui/NProgressBar.h"
#include "ui/NText.h"
#include "ui/XmlDialogManager.h"

using namespace Sexy;

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr double kLegible = 4.5;
constexpr double kLegibleDisabled = 3.0;
// Pixels of room a text keeps from its row's ends and from its top and foot (a row's picture has a rim
// inside its box), from a dialog's frame, how far off a row's centre its texts may stand, and how far around
// a line its ink is looked for.
constexpr int32_t kRowEndMargin = 10;
constexpr int32_t kRowMargin = 5;
constexpr int32_t kRowOffCentre = 4;
constexpr int32_t kPaperMargin = 3;
// Room a dialog's text keeps at its sides from the frame (a line that ran from frame to frame looked
// spilt over the paper), and between a text and a button under or over it.
constexpr int32_t kPaperSideMargin = 12;
constexpr int32_t kButtonRoom = 12;
// How far a button's label may stand off the middle of its button's height: a capital's ink, from its top
// to the baseline, has as much room above as below.
constexpr int32_t kLabelOffCentre = 1;
constexpr int32_t kInkReach = 3;
// The frame of a task card's picture (a rim of 1 pixel and the panel's border, 6 percent of its 120-pixel
// height): a card's text keeps as clear of it as a row's text of the row's ends.
constexpr int32_t kCardFrame = 8;

std::string Joined(const std::vector<std::string>& lines);

std::string SourceText(const std::string& relative)
{
    std::ifstream in(std::string(HARROWIND_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Relative luminance of an sRGB colour (0..255 channels).
double Luminance(double r, double g, double b)
{
    const auto linear = [](double c) {
        c /= 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double ContrastRatio(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct Rgb {
    double r = 0, g = 0, b = 0;
};

Rgb RgbOf(uint32_t pixel)
{
    return {double(pixel & 0xFF), double((pixel >> 8) & 0xFF), double((pixel >> 16) & 0xFF)};
}

// Every text line drawn, with the box check's answer; the lines are drawn or kept from being drawn.
class LineRecorder : public ITextWatcher {
public:
    struct Line {
        std::u16string text;
        TRect<int32_t> rect;
        Color color;
        SexyFont* font;
        std::string owner;
        bool fits;
        TRect<int32_t> box;
        const WidgetContainer* widget;
    };
    bool TextDrawn(const DrawnText& line) override
    {
        lines.push_back({*line.text, line.rect, line.color, line.font, TextBoxCheck::OwnerName(line),
                         TextBoxCheck::Fits(line), line.box, line.widget});
        return draw;
    }
    std::vector<Line> lines;
    bool draw = true;
};

// The application part the dialogs and panels ask for resources and strings: the run folder's manifest,
// its pictures and fonts, and the language files.
class LegibilityApp : public SexyAppBase {
public:
    explicit LegibilityApp(KWindow* window)
    {
        mWindow = window;
        mWidth = kWidth;
        mHeight = kHeight;
        mFontManager = new FontManager();
        mSoundManager = new SoundManager();
        mMusicManager = new MusicManager();
        mResourceManager = new ResourceManager(this);
    }
    ~LegibilityApp() override
    {
        delete mResourceManager;
        mResourceManager = nullptr;
        mWindow = nullptr;
    }
    bool LoadGroups(const std::vector<std::string>& groups)
    {
        if (!mResourceManager->ParseResourcesFile(u"res/xml/resources.xml")) return false;
        bool all = true;
        for (const std::string& group : groups) all &= mResourceManager->LoadGroup(StringToWString(group));
        return all;
    }
};

// Fill colours of the bitmap fonts, from data/assets.xml: their glyphs carry their colour.
std::map<std::u16string, std::vector<Rgb>> BitmapFontColours()
{
    std::map<std::u16string, std::vector<Rgb>> colours;
    pugi::xml_document assets;
    assets.load_string(SourceText("data/assets.xml").c_str());
    for (const pugi::xml_node& font : assets.child("assets").children("font")) {
        std::istringstream words(font.attribute("colors").value());
        std::vector<Rgb> fill;
        for (std::string word; words >> word && fill.size() < 2;) {
            const uint32_t v = uint32_t(std::stoul(word.substr(1, 6), nullptr, 16));
            fill.push_back({double((v >> 16) & 0xFF), double((v >> 8) & 0xFF), double(v & 0xFF)});
        }
        colours[StringToWString(font.attribute("id").value())] = fill;
    }
    return colours;
}

// The width of the frame around the dialogs' paper, as their picture is drawn (data/assets.xml).
int32_t DialogFrame()
{
    pugi::xml_document assets;
    assets.load_string(SourceText("data/assets.xml").c_str());
    return assets.child("assets").find_child_by_attribute("image", "id", "IMG_DLG_BG").attribute("border").as_int(0);
}

class TextLegibility : public ::testing::Test {
protected:
    void SetUp() override
    {
        mHome = std::filesystem::current_path();
        std::filesystem::current_path(HARROWIND_RUN_DIR);
        // The TrueType faces hold every character of both languages, as the game's start-up gives them.
        std::u16string characters = u"WWWWWWWWWWWWWWWWЖ0123456789 /%";
        for (const char* file : {"res/xml/strings_en.xml", "res/xml/strings_ru.xml"}) {
            pugi::xml_document strings;
            ASSERT_TRUE(strings.load_file(file)) << file;
            for (const pugi::xml_node& node : strings.child("Properties").children("String"))
                characters += StringToWString(node.child_value());
        }
        const void* list[] = {characters.c_str()};
        KTrueText::setCharacterSet(1, list, K_ENCODING_UTF16);

        installRenderBackends();
        mWindow.reset(createWindow(K_RENDERER_GL, 0));
        ASSERT_NE(mWindow, nullptr);
        ASSERT_TRUE(mWindow->createGameWindow(kWidth, kHeight, 32, true, "text legibility", 0));
        mWindow->setClearColor(0, 0, 0, 1);
        mWindow->setWorldView(0, 0, 0, 1, true);
        mApp = std::make_unique<LegibilityApp>(mWindow.get());
        ASSERT_TRUE(mApp->LoadGroups(
            {"INIT", "MAIN_MENU", "MAP_MENU", "MENU", "INGAME_INTERFACE", "COMICS", "LEVELS_SHARED", "TUTORIAL"}));
        ASSERT_TRUE(mApp->LoadLanguages());
        mDialogs = std::make_unique<XmlDialogManager>(mApp.get(), "res/xml/dialogs.xml");
        mManager = std::make_unique<WidgetManager>(mApp.get());
        mManager->SetArea(TRect<int32_t>(0, 0, kWidth, kHeight), TRect<int32_t>(0, 0, kWidth, kHeight));
        mFontColours = BitmapFontColours();
        mBodyFont = GetGlobalFont("FONT_16");
        TemplatesReader::ReleaseInstance();
        mTemplates = TemplatesReader::CreateInstance();
        mTemplates->LoadFolder("campaign");
        mPrevious = Graphics::SetTextWatcher(&mRecorder);
    }
    void TearDown() override
    {
        Graphics::SetTextWatcher(mPrevious);
        if (mManager) mManager->RemoveAllWidgets(false, true);
        mManager.reset();
        mTemplates = yasper::ptr<TemplatesReader>();
        TemplatesReader::ReleaseInstance();
        mDialogs.reset();
        mApp.reset();
        EndCurrentRenderTarget();
        KTextFace::releaseSharedBatch();
        mWindow.reset();
        setRenderBackends(nullptr);
        setRendererType(K_RENDERER_NONE);
        std::filesystem::current_path(mHome);
    }

    std::u16string Text(const char* id) { return mApp->GetGlobalString(id); }
    // An amount of a resource as the price texts write it.
    std::u16string Amount(const char* id, int32_t amount) { return Sexy::FormatAmount(Text(id), amount); }
    std::string Language() { return mApp->GetLanguageId() == 0 ? "en" : "ru"; }

    // The screen as the manager draws it, read back.
    std::vector<uint32_t> DrawScreen()
    {
        mWindow->setWorldView(0, 0, 0, 1, true);  // a new frame, cleared to black
        {
            Graphics screen;
            mManager->MarkAllDirty();
            mManager->DrawScreen(&screen);
        }
        EndCurrentRenderTarget();
        KImage image;
        auto* common = dynamic_cast<KWindowCommon*>(mWindow.get());
        if (!common || !common->getBackBufferAsImage(0, 0, &image) || !image.GetPixels()) return {};
        return std::vector<uint32_t>(image.GetPixels(), image.GetPixels() + size_t(kWidth) * kHeight);
    }

    // The frame as screenshots/legibility/<scene>.png in the build folder, to be looked at.
    static void Save(const std::vector<uint32_t>& pixels, const std::string& scene)
    {
        const std::filesystem::path folder = std::filesystem::path(HARROWIND_BINARY_DIR) / "screenshots" / "legibility";
        std::filesystem::create_directories(folder);
        std::string name;
        for (const char c : scene) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        KImage image;
        image.copyPixels(kWidth, kHeight, true, pixels.data());
        unsigned char* data = nullptr;
        size_t size = 0;
        if (!image.encode(K_IMAGE_PNG, &data, &size, 90)) return;
        std::ofstream((folder / (name + ".png")).string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(data), std::streamsize(size));
        delete[] data;
    }

    // The colours a line's glyphs are drawn in.
    std::vector<Rgb> InkColours(const LineRecorder::Line& line)
    {
        const Rgb drawn{double(line.color.mRed), double(line.color.mGreen), double(line.color.mBlue)};
        const std::u16string name = line.font ? line.font->GetName() : std::u16string();
        const auto fill = mFontColours.find(name);
        if (fill == mFontColours.end() || fill->second.empty()) return {drawn};
        std::vector<Rgb> colours;
        for (const Rgb& c : fill->second)
            colours.push_back({c.r * drawn.r / 255.0, c.g * drawn.g / 255.0, c.b * drawn.b / 255.0});
        return colours;
    }

    // Draws the screen as it stands with and without its texts, and checks every line; what fails is
    // described in the findings.
    void Check(const std::string& scene, bool disabled)
    {
        mRecorder.lines.clear();
        mRecorder.draw = true;
        // As the game's update before a frame: the dialog fits what it now holds.
        if (mDialog) mDialog->FitToContents();
        const std::vector<uint32_t> with = DrawScreen();
        const std::vector<LineRecorder::Line> lines = mRecorder.lines;
        mRecorder.draw = false;
        const std::vector<uint32_t> without = DrawScreen();
        mRecorder.draw = true;
        ASSERT_EQ(with.size(), size_t(kWidth) * kHeight);
        ASSERT_EQ(without.size(), with.size());
        const std::string where = scene + " (" + Language() + ")";
        Save(with, where);
        // The dialog's paper as the draw left it: a dialog fits its height to what it holds as it draws.
        if (mDialog && mPaperDialog) {
            const int32_t frame = DialogFrame();
            mPaper = TRect<int32_t>(mDialog->mX + frame, mDialog->mY + frame, mDialog->mWidth - 2 * frame,
                                    mDialog->mHeight - 2 * frame);
        }
        CheckInkPlaces(lines, with, without, where);
        if (mDialog && mPaperDialog) CheckFoot(*mDialog, with, without, where);
        CheckLoneWords(lines, where);
        mLastLines = lines;
        mLastWith = with;
        mLastWithout = without;
        for (const LineRecorder::Line& line : lines) {
            const std::string text = WStringToString(line.text);
            if (!line.fits) {
                const TRect<int32_t>& r = line.rect;
                const TRect<int32_t>& b = line.box;
                char at[160];
                std::snprintf(at, sizeof at, " at (%d, %d) %d x %d, its box (%d, %d) %d x %d", r.x, r.y, r.width,
                              r.height, b.x, b.y, b.width, b.height);
                findings.push_back(where + ": \"" + text + "\" of " + line.owner + " leaves its box" + at);
            }
            // A text of spaces has nothing to show.
            if (std::all_of(line.text.begin(), line.text.end(), [](char16_t c) { return c <= u' '; })) continue;
            checkedLines++;
            // What lies under the line on the screen; its ink is where the frame with texts differs.
            const int32_t left = std::max(0, line.rect.x), top = std::max(0, line.rect.y);
            const int32_t right = std::min(kWidth, line.rect.x + line.rect.width);
            const int32_t bottom = std::min(kHeight, line.rect.y + line.rect.height);
            std::vector<uint32_t> under, underInk;
            for (int32_t y = top; y < bottom; ++y)
                for (int32_t x = left; x < right; ++x) {
                    const size_t at = size_t(y) * kWidth + size_t(x);
                    under.push_back(without[at]);
                    const Rgb a = RgbOf(with[at]), b = RgbOf(without[at]);
                    if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60)
                        underInk.push_back(without[at]);
                }
            if (under.empty()) {
                findings.push_back(where + ": \"" + text + "\" of " + line.owner + " lies off the screen");
                continue;
            }
            // The text's own colour against what is under its ink, or, where it changed no pixel, against
            // everything under it: a text the colour of its band is measured all the same.
            const std::vector<uint32_t>& measured = underInk.empty() ? under : underInk;
            const double alpha = std::clamp(line.color.mAlpha / 255.0, 0.0, 1.0);
            double worst = 1e9;
            for (const Rgb& ink : InkColours(line)) {
                std::vector<double> ratios;
                for (uint32_t pixel : measured) {
                    const Rgb bg = RgbOf(pixel);
                    const double lb = Luminance(bg.r, bg.g, bg.b);
                    const double lt = Luminance(alpha * ink.r + (1 - alpha) * bg.r, alpha * ink.g + (1 - alpha) * bg.g,
                                                alpha * ink.b + (1 - alpha) * bg.b);
                    ratios.push_back(ContrastRatio(lt, lb));
                }
                std::sort(ratios.begin(), ratios.end());
                worst = std::min(worst, ratios[ratios.size() / 10]);
            }
            const double needed = disabled ? kLegibleDisabled : kLegible;
            if (worst < needed) {
                char ratio[64];
                std::snprintf(ratio, sizeof ratio, "%.2f:1 (needs %.1f)", worst, needed);
                findings.push_back(where + ": \"" + text + "\" of " + line.owner + " has a contrast of " + ratio);
            } else if (underInk.empty()) {
                // Legible in its colour, yet nothing of it reached the screen: something covers it.
                findings.push_back(where + ": \"" + text + "\" of " + line.owner + " does not show");
            }
        }
    }

    // A line's ink: where the frames with and without texts differ, in its line's box and as far again as
    // the margins the checks ask for around it.
    static TRect<int32_t> InkBounds(const std::vector<uint32_t>& with, const std::vector<uint32_t>& without,
                                    const TRect<int32_t>& rect)
    {
        const int32_t left = std::max(0, rect.x - kInkReach), top = std::max(0, rect.y - kInkReach);
        const int32_t right = std::min(kWidth, rect.x + rect.width + kInkReach);
        const int32_t bottom = std::min(kHeight, rect.y + rect.height + kInkReach);
        int32_t x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x) {
                const size_t at = size_t(y) * kWidth + size_t(x);
                const Rgb a = RgbOf(with[at]), b = RgbOf(without[at]);
                if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 60) continue;
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        return x1 < 0 ? TRect<int32_t>() : TRect<int32_t>(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }

    // A text stands inside what it is drawn on with a margin: a list row's texts keep clear of the row's
    // edges and stand centred in its height, and a dialog's texts lie on its paper, clear of its frame.
    void CheckInkPlaces(const std::vector<LineRecorder::Line>& lines, const std::vector<uint32_t>& with,
                        const std::vector<uint32_t>& without, const std::string& where)
    {
        struct RowInk {
            TRect<int32_t> box, ink;
            std::string text;
        };
        std::map<std::string, RowInk> rows;
        // A button whose label stands off its middle to leave room for a line under it (a shop's building
        // and its price): the ink of its texts together.
        std::map<ButtonWidget*, RowInk> blocks;
        // The buttons are also those that drew a label (a dialog's own tree may not hold them all), for this
        // frame only: the widgets go with their scene.
        const size_t ownButtons = mButtons.size();
        for (const LineRecorder::Line& line : lines) {
            auto* button = dynamic_cast<ButtonWidget*>(const_cast<WidgetContainer*>(line.widget));
            if (button && std::find(mButtons.begin(), mButtons.end(), button) == mButtons.end())
                mButtons.push_back(button);
        }
        for (const LineRecorder::Line& line : lines) {
            const TRect<int32_t> ink = InkBounds(with, without, line.rect);
            if (ink.width <= 0) continue;
            const std::string text = WStringToString(line.text);
            for (ButtonWidget* button : mButtons) {
                const TPoint<int32_t> at = button->GetAbsPos();
                if (!button->mVisible || button->mLabelOffsetY == 0 || ink.x < at.x || ink.y < at.y ||
                    ink.x + ink.width > at.x + button->mWidth || ink.y + ink.height > at.y + button->mHeight)
                    continue;
                RowInk& block = blocks[button];
                block.box = TRect<int32_t>(at.x, at.y, button->mWidth, button->mHeight);
                if (block.ink.width <= 0) {
                    block.ink = ink;
                    block.text = text;
                    continue;
                }
                const int32_t x1 = std::max(block.ink.x + block.ink.width, ink.x + ink.width);
                const int32_t y1 = std::max(block.ink.y + block.ink.height, ink.y + ink.height);
                block.ink.x = std::min(block.ink.x, ink.x), block.ink.y = std::min(block.ink.y, ink.y);
                block.ink.width = x1 - block.ink.x, block.ink.height = y1 - block.ink.y;
                block.text += " / " + text;
            }
            const TRect<int32_t> paper(mPaper.x + kPaperMargin, mPaper.y + kPaperMargin,
                                       mPaper.width - 2 * kPaperMargin, mPaper.height - 2 * kPaperMargin);
            if (mPaper.width > 0 && (ink.x < paper.x || ink.y < paper.y || ink.x + ink.width > paper.x + paper.width ||
                                     ink.y + ink.height > paper.y + paper.height))
                findings.push_back(where + ": \"" + text + "\" of " + line.owner + " lies on the dialog's frame");
            else if (mPaper.width > 0 && (ink.x < mPaper.x + kPaperSideMargin ||
                                          ink.x + ink.width > mPaper.x + mPaper.width - kPaperSideMargin))
                findings.push_back(where + ": \"" + text + "\" of " + line.owner + " runs to the frame (left " +
                                   std::to_string(ink.x - mPaper.x) + ", right " +
                                   std::to_string(mPaper.x + mPaper.width - ink.x - ink.width) + ")");
            CheckButtonRoom(line, ink, text, where);
            const std::string rowPart = " row";
            if (line.owner.size() < rowPart.size() ||
                line.owner.compare(line.owner.size() - rowPart.size(), rowPart.size(), rowPart) != 0)
                continue;
            const std::string key = line.owner + std::to_string(line.box.x) + "," + std::to_string(line.box.y);
            auto found = rows.find(key);
            if (found == rows.end()) {
                rows[key] = {line.box, ink, text};
                continue;
            }
            TRect<int32_t>& all = found->second.ink;
            const int32_t x1 = std::max(all.x + all.width, ink.x + ink.width);
            const int32_t y1 = std::max(all.y + all.height, ink.y + ink.height);
            all.x = std::min(all.x, ink.x), all.y = std::min(all.y, ink.y);
            all.width = x1 - all.x, all.height = y1 - all.y;
            found->second.text += " / " + text;
        }
        for (const auto& entry : blocks) {
            const RowInk& block = entry.second;
            const int32_t top = block.ink.y - block.box.y;
            const int32_t bottom = block.box.y + block.box.height - block.ink.y - block.ink.height;
            const int32_t left = block.ink.x - block.box.x;
            const int32_t right = block.box.x + block.box.width - block.ink.x - block.ink.width;
            char margins[96];
            std::snprintf(margins, sizeof margins, " (left %d, top %d, right %d, bottom %d)", left, top, right, bottom);
            if (std::min(top, bottom) < kRowMargin || std::abs(top - bottom) > kRowOffCentre)
                findings.push_back(where + ": \"" + block.text + "\" is not in the middle of its button" + margins);
            // A button's texts keep as clear of its ends as a row's (the shop's row ends in a rim).
            if (std::min(left, right) < kRowEndMargin)
                findings.push_back(where + ": \"" + block.text + "\" touches its button's end" + margins);
        }
        for (const auto& entry : rows) {
            const RowInk& row = entry.second;
            const int32_t left = row.ink.x - row.box.x, top = row.ink.y - row.box.y;
            const int32_t right = row.box.x + row.box.width - row.ink.x - row.ink.width;
            const int32_t bottom = row.box.y + row.box.height - row.ink.y - row.ink.height;
            char margins[96];
            std::snprintf(margins, sizeof margins, " (left %d, top %d, right %d, bottom %d)", left, top, right, bottom);
            if (std::min(left, right) < kRowEndMargin || std::min(top, bottom) < kRowMargin)
                findings.push_back(where + ": \"" + row.text + "\" touches its row's edge" + margins);
            else if (std::abs(top - bottom) > kRowOffCentre)
                findings.push_back(where + ": \"" + row.text + "\" is not centred in its row" + margins);
        }
        mButtons.resize(ownButtons);
    }

    // Whether the ink lies on a button (a line a button carries beside its label, as a shop's price).
    bool InsideAButton(const TRect<int32_t>& ink)
    {
        for (ButtonWidget* button : mButtons) {
            const TPoint<int32_t> at = button->GetAbsPos();
            if (button->mVisible && ink.x >= at.x && ink.y >= at.y && ink.x + ink.width <= at.x + button->mWidth &&
                ink.y + ink.height <= at.y + button->mHeight)
                return true;
        }
        return false;
    }

    // A button's label stands in the middle of its button's height; any other text keeps room from the
    // buttons above and below it.
    void CheckButtonRoom(const LineRecorder::Line& line, const TRect<int32_t>& ink, const std::string& text,
                         const std::string& where)
    {
        for (ButtonWidget* button : mButtons) {
            if (!button->mVisible || button->mHidden) continue;
            const TPoint<int32_t> at = button->GetAbsPos();
            const TRect<int32_t> box(at.x, at.y, button->mWidth, button->mHeight);
            if (line.widget == button) {
                // A pressed button's label moves down with its picture.
                if (line.text != button->mLabel || button->mLabelOffsetY != 0 || button->mIsDown) continue;
                // Every label stands on the baseline that puts a capital's ink, from its top to the baseline,
                // in the middle of the button, whatever its own letters: a descender («Да») hangs below
                // it as it would in a line of text, rather than lifting its label above its neighbours'.
                int32_t capTop = 0, capBottom = 0;
                if (!line.font || !line.font->InkRows(u"H", capTop, capBottom)) continue;
                const int32_t top = line.rect.y + capTop - box.y;
                const int32_t bottom = box.y + box.height - line.rect.y - capBottom;
                if (std::abs(top - bottom) > kLabelOffCentre)
                    findings.push_back(where + ": the label \"" + text + "\" of " + line.owner +
                                       " does not stand on its button's middle line (capitals' top " +
                                       std::to_string(top) + ", baseline " + std::to_string(bottom) +
                                       " from the bottom)");
                continue;
            }
            if (dynamic_cast<const ButtonWidget*>(line.widget) || InsideAButton(ink)) continue;
            if (ink.x >= box.x + box.width || ink.x + ink.width <= box.x) continue;
            const int32_t above = box.y - ink.y - ink.height, below = ink.y - box.y - box.height;
            const int32_t room = std::max(above, below);
            if (room < kButtonRoom && room > -std::min(ink.height, box.height))
                findings.push_back(where + ": \"" + text + "\" of " + line.owner + " stands " + std::to_string(room) +
                                   " pixels from the button " + button->mName);
        }
    }

    static bool Shown(const Widget& widget)
    {
        const auto* button = dynamic_cast<const ButtonWidget*>(&widget);
        return widget.mVisible && widget.mShowable && !(button && button->mHidden) && widget.mWidth > 0 &&
               widget.mHeight > 0;
    }

    // A dialog's paper ends under what it holds: below its lowest control (a text's lowest ink, a button,
    // a list, a picture) no more than a line of its body's letters stays empty.
    void CheckFoot(NDialog& dialog, const std::vector<uint32_t>& with, const std::vector<uint32_t>& without,
                   const std::string& where)
    {
        int32_t lowest = mPaper.y;
        std::string last = "nothing";
        const auto reach = [&](int32_t bottom, const std::string& name) {
            if (bottom <= lowest) return;
            lowest = bottom;
            last = name;
        };
        for (const NControlPtr& control : dialog.controlList) {
            auto* widget = dynamic_cast<Widget*>(control.get());
            if (!widget || !Shown(*widget)) continue;
            if (dynamic_cast<NColumnPanel*>(widget)) {
                for (Widget* child : widget->mChildren)
                    if (Shown(*child)) reach(child->GetAbsPos().y + child->mHeight, child->mName);
            } else if (dynamic_cast<NText*>(widget)) {
                const TRect<int32_t> ink =
                    InkBounds(with, without, TRect<int32_t>(widget->mX, widget->mY, widget->mWidth, widget->mHeight));
                if (ink.width > 0) reach(ink.y + ink.height, widget->mName);
            } else {
                reach(widget->mY + widget->mHeight, widget->mName);
            }
        }
        const int32_t line = mBodyFont ? mBodyFont->GetLineSpacing() : 0;
        const int32_t band = mPaper.y + mPaper.height - lowest;
        if (band > line)
            findings.push_back(where + ": the dialog leaves " + std::to_string(band) +
                               " empty pixels under its last control " + last + " (a line is " + std::to_string(line) +
                               ")");
    }

    // Where the ink of the last Check's lines of that text lies (all of them together); empty for none.
    TRect<int32_t> LastInkOf(const std::u16string& text)
    {
        return LastInkWhere([&](const LineRecorder::Line& line) { return line.text == text; });
    }

    // Where the ink of the last Check's lines that "take" picks lies (all of them together); empty for none.
    template <typename Take>
    TRect<int32_t> LastInkWhere(Take take)
    {
        TRect<int32_t> all;
        for (const LineRecorder::Line& line : mLastLines) {
            if (!take(line)) continue;
            const TRect<int32_t> ink = InkBounds(mLastWith, mLastWithout, line.rect);
            if (ink.width <= 0) continue;
            if (all.width <= 0) {
                all = ink;
                continue;
            }
            const int32_t x1 = std::max(all.x + all.width, ink.x + ink.width);
            const int32_t y1 = std::max(all.y + all.height, ink.y + ink.height);
            all.x = std::min(all.x, ink.x), all.y = std::min(all.y, ink.y);
            all.width = x1 - all.x, all.height = y1 - all.y;
        }
        return all;
    }

    // The second language is the one after the first in the language list.
    void UseLanguage(int32_t language)
    {
        for (int32_t i = 0; i < language; ++i) mApp->LoadNextLanguage();
    }

    // No finding, and at least that many lines measured.
    void ExpectLegible(size_t leastLines)
    {
        EXPECT_GT(checkedLines, leastLines);
        EXPECT_TRUE(findings.empty()) << findings.size() << " texts:" << Joined(findings);
    }

    // A text control's text as its lines show it: colour codes take no room and show nothing.
    static std::u16string Shown(const std::u16string& text)
    {
        std::u16string shown;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'^' && i + 1 < text.size() && text[i + 1] == u'^') {
                shown += u'^';
                ++i;
            } else if (text[i] == u'^') {
                i += 7;
            } else {
                shown += text[i];
            }
        }
        return shown;
    }

    static std::u16string Trimmed(const std::u16string& text)
    {
        const size_t first = text.find_first_not_of(u' ');
        if (first == std::u16string::npos) return std::u16string();
        return text.substr(first, text.find_last_not_of(u' ') - first + 1);
    }

    // A paragraph of a text control that wraps leaves no short word alone on its last line under a line of
    // several words, where the box has room for the word before it too: the lines could break more
    // evenly. The paragraphs are those of the control's text (its line breaks); its lines are those drawn.
    void CheckLoneWords(const std::vector<LineRecorder::Line>& lines, const std::string& where)
    {
        std::map<const NText*, std::map<int32_t, std::vector<const LineRecorder::Line*>>> drawn;
        for (const LineRecorder::Line& line : lines)
            if (const auto* control = dynamic_cast<const NText*>(line.widget))
                drawn[control][line.rect.y].push_back(&line);
        for (const auto& entry : drawn) {
            const NText& control = *entry.first;
            if (!control.font) continue;
            const std::u16string source = Shown(control.text);
            std::vector<std::u16string> shown;
            std::vector<size_t> starts;
            size_t at = 0;
            for (const auto& row : entry.second) {
                std::vector<const LineRecorder::Line*> pieces = row.second;
                std::sort(pieces.begin(), pieces.end(), [](const LineRecorder::Line* a, const LineRecorder::Line* b) {
                    return a->rect.x < b->rect.x;
                });
                std::u16string line;
                for (const LineRecorder::Line* piece : pieces) line += piece->text;
                line = Trimmed(line);
                const size_t found = line.empty() ? std::u16string::npos : source.find(line, at);
                if (found == std::u16string::npos) break;
                shown.push_back(line);
                starts.push_back(found);
                at = found + line.size();
            }
            for (size_t i = 1; i < shown.size(); ++i) {
                const auto oneParagraph = [&](size_t next) {
                    const size_t end = starts[next - 1] + shown[next - 1].size();
                    return source.substr(end, starts[next] - end).find(u'\n') == std::u16string::npos;
                };
                const bool lastOfParagraph = i + 1 == shown.size() || !oneParagraph(i + 1);
                if (!lastOfParagraph || !oneParagraph(i)) continue;
                const std::u16string& word = shown[i];
                const size_t space = shown[i - 1].rfind(u' ');
                if (word.find(u' ') != std::u16string::npos || space == std::u16string::npos) continue;
                const std::u16string together = shown[i - 1].substr(space + 1) + u" " + word;
                SexyFont* font = control.font;
                if (font->StringWidth(word) * 3 < control.mWidth && font->StringWidth(together) <= control.mWidth)
                    findings.push_back(where + ": \"" + WStringToString(word) + "\" of " + control.mName +
                                       " stands alone on the last line of its paragraph, under \"" +
                                       WStringToString(shown[i - 1]) + "\"");
            }
        }
    }

    std::filesystem::path mHome;
    std::vector<LineRecorder::Line> mLastLines;
    std::vector<uint32_t> mLastWith, mLastWithout;
    // The paper of the dialog being checked (its box less its picture's frame); empty for none.
    TRect<int32_t> mPaper;
    // The dialog being checked, and whether it is drawn on the dialogs' paper.
    NDialog* mDialog = nullptr;
    bool mPaperDialog = false;
    // The dialogs' body font: its line is the most a dialog leaves empty under its last control.
    SexyFont* mBodyFont = nullptr;
    // The buttons of the dialog being checked.
    std::vector<ButtonWidget*> mButtons;
    std::unique_ptr<KWindow> mWindow;
    std::unique_ptr<LegibilityApp> mApp;
    std::unique_ptr<XmlDialogManager> mDialogs;
    std::unique_ptr<WidgetManager> mManager;
    yasper::ptr<TemplatesReader> mTemplates;
    std::map<std::u16string, std::vector<Rgb>> mFontColours;
    LineRecorder mRecorder;
    ITextWatcher* mPrevious = nullptr;
    std::vector<std::string> findings;
    size_t checkedLines = 0;
};

// A dialog of the file, its lists and fields holding what the game puts there.
class SampleDialog : public NDialog {
public:
    explicit SampleDialog(const std::string& id) : NDialog(id) { loaded = LoadFromXml(); }
    void OnCommand(NControl*, const std::string&, const std::string&) override {}
    bool loaded = false;
};

// Every button of the widget's tree.
void CollectButtons(Widget* widget, std::vector<ButtonWidget*>& buttons)
{
    if (auto* button = dynamic_cast<ButtonWidget*>(widget)) buttons.push_back(button);
    for (Widget* child : widget->mChildren) CollectButtons(child, buttons);
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string joined;
    for (const std::string& line : lines) joined += "\n  " + line;
    return joined;
}

// A language string's "\n" pairs as the line breaks the interface script makes of them.
std::u16string Unescaped(std::u16string text)
{
    for (size_t at = text.find(u"\\n"); at != std::u16string::npos; at = text.find(u"\\n")) text.replace(at, 2, u"\n");
    return text;
}

// The families of the sample's dialogs, each checked in a process of its own per language; a dialog of
// the file that none names fails every part.
std::string FamilyOf(const std::string& dialog)
{
    static const std::map<std::string, std::string> families = {
        {"MainMenu", "Menus"},
        {"PlayersDlg", "Menus"},
        {"LanguageDlg", "Menus"},
        {"OptionsDlg", "Menus"},
        {"LevelChoiceDlg", "Menus"},
        {"LoadingLevelDlg", "Menus"},
        {"ConfirmDeleteDlg", "Questions"},
        {"ConfirmQuitDlg", "Questions"},
        {"ConfirmReplaceSaveDlg", "Questions"},
        {"ConfirmPlayAnewDlg", "Questions"},
        {"ConfirmCancelBuildDlg", "Questions"},
        {"ConfirmExitDlg", "Questions"},
        {"IngameMenu", "Level"},
        {"BuildingsMenu", "Level"},
        {"BuildingInfoDlg", "Level"},
        {"LevelStartDlg", "Level"},
        {"LettersDlg", "Level"},
        {"ComicsDlg", "Story"},
        {"LevelCompleteDlg", "Story"},
        {"LevelFailedDlg", "Story"},
    };
    const auto found = families.find(dialog);
    return found == families.end() ? std::string() : found->second;
}

struct DialogPart {
    std::string family;
    int32_t language;
};

std::string PartName(const ::testing::TestParamInfo<DialogPart>& info)
{
    return info.param.family + (info.param.language == 0 ? "_en" : "_ru");
}

std::string LanguageName(const ::testing::TestParamInfo<int32_t>& info)
{
    return info.param == 0 ? "en" : "ru";
}

// The sample dialogs of one family in one language.
class DialogLegibility : public TextLegibility, public ::testing::WithParamInterface<DialogPart> {
protected:
    NText* TextControl(NDialog& dialog, const std::string& id)
    {
        for (const NControlPtr& control : dialog.controlList)
            if (control->GetXmlControl()->GetId() == id) return dynamic_cast<NText*>(control.get());
        return nullptr;
    }

    // The texts a dialog's script writes into it one after another, each laid out in the dialog: every
    // building's "About", every page of the stories, the won level's count on a replay that gave no more
    // gems than the level's best win.
    void CheckEveryText(NDialog& dialog, const std::string& id)
    {
        const auto each = [&](const char* control, const std::vector<std::u16string>& texts, const std::string& scene) {
            NText* text = TextControl(dialog, control);
            ASSERT_NE(text, nullptr) << id << " has no text " << control;
            for (size_t at = 0; at < texts.size(); ++at) {
                text->SetText(texts[at]);
                Check(id + " " + scene + " " + std::to_string(at + 1), false);
            }
        };
        if (id == "BuildingInfoDlg") {
            std::vector<std::u16string> abouts;
            for (const char* building : {"ABOUT_HQ1", "ABOUT_FARM1", "ABOUT_FORESTER1", "ABOUT_SAWMILL1",
                                         "ABOUT_QUARRY1", "ABOUT_WELL", "ABOUT_BRIDGE1", "ABOUT_HOUSE1"}) {
                const std::u16string level = Text(building) + u"\n" + Text("UI_ABOUT_LEVEL") + u"1\n";
                abouts.push_back(level + Text("UI_ABOUT_MAKES") + Amount("STONES", 5) + Text("UI_ABOUT_EVERY") + u"20" +
                                 Text("UI_ABOUT_SECONDS"));
                abouts.push_back(level + Text("UI_ABOUT_IDLE_NO_GRANITE"));
            }
            abouts.push_back(Text("ABOUT_BRIDGE1") + u"\n" + Text("UI_ABOUT_WAITS") + u"\n" + Text("UI_ABOUT_REPAIR") +
                             Amount("WOOD", 20));
            each("about", abouts, "about");
        } else if (id == "ComicsDlg") {
            std::vector<std::u16string> pages;
            for (const char* page :
                 {"COMICS_INTRO_1", "COMICS_INTRO_2", "COMICS_OUTRO_1", "COMICS_OUTRO_2", "COMICS_OUTRO_3"})
                pages.push_back(Unescaped(Text(page)));
            each("comics_text", pages, "page");
        } else if (id == "PlayersDlg") {
            // Each reason the line under the buttons gives.
            std::vector<std::u16string> notes;
            for (const char* note : {"UI_PLAYER_NOT_ADDED", "UI_PLAYER_NONE_YET", "UI_PLAYER_NEEDED",
                                     "UI_PLAYER_CHOOSE", "UI_PLAYER_EXISTS", "UI_PLAYER_LIST_NOT_KEPT",
                                     "UI_PLAYER_NAME_EMPTY", "UI_PLAYER_NAME_RULE", "UI_PLAYER_NO_ROOM"})
                notes.push_back(Text(note));
            each("note", notes, "note");
        } else if (id == "LevelCompleteDlg") {
            each("stats",
                 {Text("UI_ALL_TASKS_DONE") + u"\n" + Text("UI_BUILT") + u" 2   " + Text("UI_REPAIRED") + u" 1\n" +
                  Text("UI_GEMS") + u" 2   " + Text("UI_GEMS_ALL") + u" 3\n" + Text("UI_GEMS_BEST_KEPT")},
                 "replay");
        }
    }
};

// The in-level interface in one language, its panels placed where the interface script rests them.
class PanelLegibility : public TextLegibility, public ::testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override
    {
        TextLegibility::SetUp();
        if (HasFatalFailure()) return;
        mLanguage = GetParam();
        UseLanguage(mLanguage);
        PlacePanels();
    }
    void TearDown() override
    {
        if (mManager && mHud) mManager->RemoveWidget(mHud.get());
        mHud.reset();
        TextLegibility::TearDown();
    }

    void PlacePanels()
    {
        mHud = std::make_unique<MainWidget>();
        MainWidget& hud = *mHud;
        mManager->AddWidget(&hud);
        for (Widget* child : hud.mChildren) child->mVisible = false;
        // Each panel where the sample's interface script rests it, its texts what a level gives it.
        const auto show = [&](SlideWidget* panel, int32_t x, int32_t y) {
            panel->InitSlide(x, y, SLIDE_DOWN, 100, "quart", "out");
            panel->Move(x, y);
            panel->mVisible = true;
        };
        for (int32_t i = 0; i < 4; ++i) {
            hud.GetResSlide(i)->SetText(u"40");
            show(hud.GetResSlide(i), 10 + 130 * i, 0);
        }
        hud.GetGoldBar()->SetText(u"3");
        show(hud.GetGoldBar(), 530, 0);
        show(hud.GetTimeBar(), 764, 0);
        show(hud.GetCompetitorSlide(), 724, 44);
        hud.GetCompetitorSlide()->GetEnemyProgressText()->SetText(u"100%");
        hud.GetCompetitorSlide()->GetOurProgressText()->SetText(u"100%");
        hud.GetFoodSubSlide()->SetFishText(u"12");
        hud.GetFoodSubSlide()->SetFlourText(u"12");
        show(hud.GetFoodSubSlide(), 904, 252);
        for (int32_t i = 0; i < 3; ++i) {
            hud.GetSubResSlide(i)->SetText(u"12");
            show(hud.GetSubResSlide(i), 904, 318 + 66 * i);
        }
        show(hud.GetNewsBar(), 810, 586);
        show(hud.GetChestBar(), 810, 626);
        show(hud.GetWorkersBar(), 0, 44);
        hud.GetWorkersBar()->GetCountTextControl()->SetText(u"8/8");
        const char* tasks[] = {"TASK_BUILD_QUARRY", "TASK_REPAIR_BRIDGE", "TASK_LIGHT_LANTERN"};
        for (int32_t i = 0; i < 3; ++i) {
            hud.GetTaskSlide(i)->SetActionText(tasks[i]);
            hud.GetTaskSlide(i)->SetCount(i == 0 ? 1 : 10, false);
            show(hud.GetTaskSlide(i), 0, 140 + 122 * i);
        }
        show(hud.GetInventory(), 0, 510);
        show(hud.GetGeneralBar(), 0, 592);
        for (int32_t i = 0; i < 3; ++i) {
            hud.GetBonusSlide(i)->SetBonusInfo(i, Text("UI_GOLD"), "");
            show(hud.GetBonusSlide(i), 876 + 48 * i, 670);
        }
        for (int32_t i = 0; i < 4; ++i) {
            hud.GetUnitSlide(i)->SetUnitInfo("IMG_AVATARS", i, i == 0, "", i == 1 ? u"at work" : u"");
            show(hud.GetUnitSlide(i), 414 + 76 * i, 702);
        }
    }

    // The widget alone of the interface's, a cloud's fade done.
    void ShowAlone(Widget* widget, const std::string& scene)
    {
        for (Widget* child : mHud->mChildren) child->mVisible = child == widget;
        if (auto* bubble = dynamic_cast<TextBubble*>(widget)) bubble->StepFade(5000);
        Check(scene, false);
        if (auto* tips = dynamic_cast<TipsWidget*>(widget)) CheckClearOfFrame(*tips, scene);
    }

    // A tip's lines keep clear of its box's frame on every side: its last line sat on the bottom frame.
    void CheckClearOfFrame(TipsWidget& tips, const std::string& scene)
    {
        const TPoint<int32_t> at = tips.GetAbsPos();
        const TRect<int32_t> box(at.x + int32_t(tips.tooltip.x), at.y + int32_t(tips.tooltip.y), tips.tooltip.boxWidth,
                                 tips.tooltip.boxHeight);
        const TRect<int32_t> all = LastInkWhere([&](const LineRecorder::Line& line) { return line.widget == &tips; });
        if (all.width <= 0) return;
        const int32_t left = all.x - box.x, top = all.y - box.y;
        const int32_t right = box.x + box.width - all.x - all.width;
        const int32_t bottom = box.y + box.height - all.y - all.height;
        // The frame as drawn: the box's picture is stretched to the box, so a tall tip has a thick frame,
        // measured inward from each edge of the box in the middle of that edge.
        const int32_t frameTop = FrameDepth(box, 0, 1), frameBottom = FrameDepth(box, 0, -1);
        const int32_t frameLeft = FrameDepth(box, 1, 0), frameRight = FrameDepth(box, -1, 0);
        char margins[160];
        std::snprintf(margins, sizeof margins, " (left %d, top %d, right %d, bottom %d; frame %d %d %d %d)", left, top,
                      right, bottom, frameLeft, frameTop, frameRight, frameBottom);
        if (std::min(std::min(left, right), std::min(top, bottom)) < kRowMargin ||
            std::min(std::min(left - frameLeft, right - frameRight), std::min(top - frameTop, bottom - frameBottom)) <
                kPaperMargin)
            findings.push_back(scene + " (" + Language() + "): the tip's text touches its frame" + margins);
    }

    // How deep the frame of the box lies at the middle of one of its edges, in the last frame drawn without
    // texts: from that edge inward (dx, dy), past the last pixel of the rim, whose light colour stands far
    // from the box's dark face (the face's own shading, a lighter band under the top, is no rim).
    int32_t FrameDepth(const TRect<int32_t>& box, int32_t dx, int32_t dy) const
    {
        const auto at = [&](int32_t x, int32_t y) {
            return RgbOf(
                mLastWithout[size_t(std::clamp(y, 0, kHeight - 1)) * kWidth + size_t(std::clamp(x, 0, kWidth - 1))]);
        };
        const Rgb face = at(box.x + box.width / 2, box.y + box.height / 2);
        int32_t x = dx > 0 ? box.x : dx < 0 ? box.x + box.width - 1 : box.x + box.width / 2;
        int32_t y = dy > 0 ? box.y : dy < 0 ? box.y + box.height - 1 : box.y + box.height / 2;
        int32_t depth = 0;
        for (int32_t step = 0; step < std::min(box.width, box.height) / 3; ++step, x += dx, y += dy) {
            const Rgb here = at(x, y);
            if (std::abs(here.r - face.r) + std::abs(here.g - face.g) + std::abs(here.b - face.b) > 150)
                depth = step + 1;
        }
        return depth;
    }

    std::unique_ptr<MainWidget> mHud;
    int32_t mLanguage = 0;
};

}  // namespace

TEST_P(DialogLegibility, EveryDialogOfTheFamilyInEveryState)
{
    UseLanguage(GetParam().language);
    {
        for (const auto& entry : mDialogs->GetDialogs()) {
            // A dialog added to the file is checked in a family of its own choosing.
            const std::string family = FamilyOf(entry.first);
            EXPECT_FALSE(family.empty()) << entry.first << " is in no family of the legibility check";
            if (family != GetParam().family) continue;
            SampleDialog dialog(entry.first);
            ASSERT_TRUE(dialog.loaded) << entry.first;
            mManager->AddWidget(&dialog);
            const int32_t frame = DialogFrame();
            ASSERT_GT(frame, 0);
            mPaper = entry.second->GetStyle()->GetImage("bg") == "IMG_DLG_BG"
                         ? TRect<int32_t>(dialog.mX + frame, dialog.mY + frame, dialog.mWidth - 2 * frame,
                                          dialog.mHeight - 2 * frame)
                         : TRect<int32_t>();
            mDialog = &dialog;
            mPaperDialog = mPaper.width > 0;
            std::vector<ButtonWidget*> buttons;
            CollectButtons(&dialog, buttons);
            mButtons = buttons;
            yasper::ptr<LetterItem> letter(new LetterItem());
            letter->text = WStringToString(Text("LETTER_ELDER"));
            // The shop's announced row, under the mouse with the buttons; a row the stock can pay for
            // under the mouse, one it cannot when pressed (each lies on a frame of its own).
            NList* announced = nullptr;
            for (const NControlPtr& control : dialog.controlList) {
                if (auto* edit = dynamic_cast<NEdit*>(control.get())) edit->SetText(u"WWWWWWWWWWWWWWWW", true);
                if (auto* text = dynamic_cast<NText*>(control.get())) {
                    // The building dialog's longest lines and the shop's longest price, as their scripts
                    // write them.
                    const std::string id = control->GetXmlControl()->GetId();
                    if (id == "about")
                        text->SetText(Text("ABOUT_SAWMILL1") + u"\n" + Text("UI_ABOUT_LEVEL") + u"2\n" +
                                      Text("UI_ABOUT_MAKES") + Amount("FOOD", 10) + Text("UI_ABOUT_EVERY") + u"20" +
                                      Text("UI_ABOUT_SECONDS") + u"\n" + Text("UI_ABOUT_WATER") + u"\n" +
                                      Text("UI_ABOUT_UPGRADE") + Amount("WOOD", 30) + u"," + Amount("STONES", 10) +
                                      u"\n" + Text("UI_ABOUT_NEXT") + Amount("FOOD", 10) + Text("UI_ABOUT_EVERY") +
                                      u"20" + Text("UI_ABOUT_SECONDS"));
                    // One price with the amount the stock cannot give in red, the rest after it plain.
                    if (id.rfind("price_", 0) == 0)
                        text->SetText(Amount("FOOD", 15) + u"," +
                                      (id == "price_quarry" ? Text("COLOR_PRICE_SHORT") : std::u16string()) +
                                      Amount("WOOD", 25) +
                                      (id == "price_quarry" ? Text("COLOR_PLAIN") : std::u16string()));
                    // A refused row's reason stands where its price would, one space in.
                    const std::pair<const char*, const char*> reasons[] = {{"price_farm", "UI_SHOP_ROW_NEEDS_WATER"},
                                                                           {"price_well", "UI_SHOP_ROW_NO_GRANITE"},
                                                                           {"price_sawmill", "UI_SHOP_ROW_RAIDER"},
                                                                           {"price_repair", "UI_SHOP_ROW_BY_MENU"}};
                    for (const auto& reason : reasons)
                        if (id == reason.first) text->SetText(u" " + Text(reason.second));
                    // The shop's foot with its longest line, the raider's.
                    if (entry.first == "BuildingsMenu" && id == "shop_hint")
                        text->SetText(Text("UI_SHOP_REPAIR_RAIDER"));
                    // The newest letter's body, under the list of letters.
                    if (entry.first == "LettersDlg" && id == "body") text->SetText(Text("LETTER_ELDER_BODY"));
                    // The time-up box's longer reason: the rival won.
                    if (entry.first == "LevelFailedDlg" && id == "reason") text->SetText(Text("UI_LEVEL_FAILED_RIVAL"));
                    // The main menu's longest greeting: the file of a refused saved game's level, by its name.
                    if (entry.first == "MainMenu" && id == "welcome")
                        text->SetText(Text("UI_SAVE_REFUSED_FILE") + u" level_settings1_1.xml");
                    // The players dialog's longest word under its buttons: why Cancel is grey.
                    if (entry.first == "PlayersDlg" && id == "note") text->SetText(Text("UI_PLAYER_NEEDED"));
                    // The close question's longer form, in a level: what leaving loses.
                    if (entry.first == "ConfirmExitDlg" && id == "question")
                        text->SetText(Text("UI_CONFIRM_EXIT_LEVEL"));
                    // The won level's count as its script writes it, with what gems are for.
                    if (entry.first == "LevelCompleteDlg" && id == "stats")
                        text->SetText(Text("UI_ALL_TASKS_DONE") + u"\n" + Text("UI_BUILT") + u" 2   " +
                                      Text("UI_REPAIRED") + u" 1\n" + Text("UI_GEMS") + u" 1   " + Text("UI_GEMS_ALL") +
                                      u" 3\n" + Text("UI_GEMS_ABOUT"));
                }
                // The options' language button names the language in use.
                if (auto* button = dynamic_cast<NButton*>(control.get());
                    button && entry.first == "OptionsDlg" && control->GetXmlControl()->GetId() == "BtnLanguage")
                    button->mLabel = Text("UI_LANGUAGE") + u": " +
                                     Text(Language() == "en" ? "LANGUAGE_NAME_EN" : "LANGUAGE_NAME_RU");
                if (auto* bar = dynamic_cast<NProgressBar*>(control.get())) {
                    bar->SetProgress(0.5f);
                    // The pause menu's bars carry what the level's script writes on them.
                    const std::string id = control->GetXmlControl()->GetId();
                    if (id == "gold_bar") bar->SetText(Text("UI_GOLD") + u" 3 / 5");
                    if (id == "time_bar") bar->SetText(Text("UI_TIME_LEFT") + u" 12:34");
                }
                auto* list = dynamic_cast<NList*>(control.get());
                if (!list) continue;
                const std::string id = control->GetXmlControl()->GetId();
                if (id == "players") {
                    // The longest name the field takes, of its widest letter.
                    for (const char16_t* name : {u"TESTER", u"WWWWWWWWWWWWWWWW", u"ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"})
                        list->AddLine(ListWidget::Row(new ListUserItem("row", name)), false);
                    list->mRows[0]->mSelected = true;
                } else if (id == "levels") {
                    list->AddLine(ListWidget::Row(new ListLevelItem(0, true, "1", u"Windbreak", Text("UI_TIME_LIMIT"),
                                                                    "IMG_LVL_1_1", "level")),
                                  false);
                    // A saved game's row says how to take it up, in a line of its own.
                    list->AddLine(ListWidget::Row(new ListLevelItem(0, false, "2", u"Lantern Hollow",
                                                                    Text("UI_LEVEL_SAVED"), "IMG_LVL_1_2", "level")),
                                  false);
                    list->AddLine(
                        ListWidget::Row(new ListLevelItem(0, false, "end", Text("UI_EPISODE_END"), u"", "", "end")),
                        false);
                    list->mRows[0]->mSelected = true;
                } else if (id == "letters") {
                    list->AddLine(ListWidget::Row(new ListLetterItem(0, true, false, letter)), false);
                    list->AddLine(ListWidget::Row(new ListLetterItem(1, true, true, letter)), false);
                } else if (id == "shop_new") {
                    // The building the shop announces, with the longest price: at the list's place in the
                    // file one row lies on the paper (the shop's script moves the list up under the last
                    // button left for each more).
                    for (const char* name : {"sawmill1"}) {
                        auto* row = new ListTemplateItem(true, false, true, name);
                        if (row->IsValid()) {
                            list->AddLine(ListWidget::Row(row), false);
                            announced = list;
                        } else
                            delete row;
                    }
                } else {
                    for (const char16_t* name : {u"Ada", u"Boris"}) {
                        ListWidget::Row row(new ListItem());
                        row->SetText(name);
                        list->AddLine(row, false);
                    }
                }
                list->SetSelect(0);
                list->mHoverIndex = list->mRows.size() > 1 ? 1 : -1;
            }
            const auto setButtons = [&](bool over, bool down, bool disabled) {
                for (ButtonWidget* button : buttons) {
                    button->mIsOver = over;
                    button->mIsDown = down;
                    button->mDisabled = disabled;
                }
                if (!announced) return;
                announced->mHoverIndex = over ? 0 : -1;
                static_cast<ListTemplateItem*>(announced->mRows[0].GetRawPointer())->mResEnough =
                    (over && !down) || disabled;
            };
            setButtons(false, false, false);
            Check(entry.first, false);
            // The players' names, short and long, chosen or not, start at one place: the list reads as a
            // column.
            if (entry.first == "PlayersDlg") {
                const TRect<int32_t> shortName = LastInkOf(u"TESTER");
                for (const char16_t* name : {u"WWWWWWWWWWWWWWWW", u"ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"}) {
                    const TRect<int32_t> longName = LastInkOf(name);
                    if (shortName.width <= 0 || longName.width <= 0 || std::abs(shortName.x - longName.x) > 2)
                        findings.push_back(Language() + ": the players' names start at " + std::to_string(shortName.x) +
                                           " and " + std::to_string(longName.x));
                }
            }
            setButtons(true, false, false);
            Check(entry.first + " under the mouse", false);
            setButtons(true, true, false);
            Check(entry.first + " pressed", false);
            setButtons(false, false, true);
            Check(entry.first + " disabled", true);
            setButtons(false, false, false);
            CheckEveryText(dialog, entry.first);
            mManager->RemoveWidget(&dialog);
            mPaper = TRect<int32_t>();
            mDialog = nullptr;
            mPaperDialog = false;
            mButtons.clear();
        }
    }
    ExpectLegible(20);
}

INSTANTIATE_TEST_SUITE_P(Families, DialogLegibility,
                         ::testing::Values(DialogPart{"Menus", 0}, DialogPart{"Menus", 1}, DialogPart{"Questions", 0},
                                           DialogPart{"Questions", 1}, DialogPart{"Level", 0}, DialogPart{"Level", 1},
                                           DialogPart{"Story", 0}, DialogPart{"Story", 1}),
                         PartName);

TEST_P(PanelLegibility, ThePanelsInEveryState)
{
    MainWidget& hud = *mHud;
    std::vector<ButtonWidget*> buttons;
    CollectButtons(&hud, buttons);
    const auto setButtons = [&](bool over, bool down, bool disabled) {
        for (ButtonWidget* button : buttons) {
            button->mIsOver = over;
            button->mIsDown = down;
            button->mDisabled = disabled;
        }
    };
    Check("the interface's panels", false);
    setButtons(true, false, false);
    Check("the interface's panels under the mouse", false);
    setButtons(true, true, false);
    Check("the interface's panels pressed", false);
    setButtons(false, false, true);
    Check("the interface's panels disabled", true);
    setButtons(false, false, false);
    // The other tasks' texts.
    const char* moreTasks[] = {"TASK_BUILD_FARM", "TASK_GOLD", "TASK_BUILD_QUARRY"};
    for (int32_t i = 0; i < 3; ++i) hud.GetTaskSlide(i)->SetActionText(moreTasks[i]);
    Check("the interface's other tasks", false);
    ExpectLegible(50);
}

TEST_P(PanelLegibility, EveryTaskOnItsCard)
{
    MainWidget& hud = *mHud;
    // Every task's text on its card, with work left and done, in each language: its box ends clear of the
    // card's frame (a box up to the frame let a long text run into it), and its ink keeps clear of the
    // frame and stands on one line. The first card shows alone, so that no other card shows the text.
    for (int32_t i = 1; i < 3; ++i) hud.GetTaskSlide(i)->mVisible = false;
    for (const char* task :
         {"TASK_BUILD_FARM", "TASK_REPAIR_BRIDGE", "TASK_GOLD", "TASK_LIGHT_LANTERN", "TASK_BUILD_QUARRY"}) {
        for (int32_t count : {10, 0}) {
            TaskSlide& card = *hud.GetTaskSlide(0);
            card.SetActionText(task);
            card.SetCount(count, false);
            Check(std::string("the task card ") + task + (count > 0 ? "" : " done"), false);
            const TRect<int32_t> ink = LastInkOf(Text(task));
            const int32_t frameRight = card.mX + card.GetContentWidth() - kCardFrame;
            for (const LineRecorder::Line& line : mLastLines)
                if (line.text == Text(task) && line.box.x + line.box.width > frameRight - kRowEndMargin)
                    findings.push_back(Language() + ": the card's text box of " + task + " ends " +
                                       std::to_string(frameRight - line.box.x - line.box.width) +
                                       " pixels before its card's frame");
            const int32_t right = frameRight - ink.x - ink.width;
            const int32_t bottom = card.mY + card.GetContentHeight() - kCardFrame - ink.y - ink.height;
            char margins[96];
            std::snprintf(margins, sizeof margins, " (ink %d..%d, %d..%d; right %d, bottom %d)", ink.x,
                          ink.x + ink.width, ink.y, ink.y + ink.height, right, bottom);
            if (ink.width <= 0)
                findings.push_back(Language() + ": the card's text " + task + " does not show");
            else if (right < kRowEndMargin || bottom < kRowMargin || ink.height > 24)
                findings.push_back(Language() + ": the card's text " + task + " touches its card's frame" + margins);
        }
    }
    ExpectLegible(10);
}

TEST_P(PanelLegibility, TheCloudsAndTheHelpBubble)
{
    MainWidget& hud = *mHud;
    // The clouds of every kind, one at a time.
    for (int32_t kind = 0; kind < 3; ++kind) {
        hud.ShowTutorialText(600, 400, "TUT_GATHER_GOLD", 100000, "", kind);
        ShowAlone(hud.GetTutorialCloud(), "the foreman's cloud of kind " + std::to_string(kind));
        hud.ShowTopText(600, 400, "TIP_NEED_LANTERN", 100000, "", kind);
        ShowAlone(hud.GetTopCloud(), "the workers' cloud of kind " + std::to_string(kind));
    }
    hud.ShowChestText(600, 400, "TIP_CHEST_GOLD", 100000, "", 2);
    ShowAlone(hud.GetChestCloud(), "the chest's cloud");
    // The gold a repair or the lit lantern pays is told in the chest's cloud too.
    for (const char* paid : {"TIP_GOLD_FROM_BRIDGE", "TIP_GOLD_FROM_HOUSE", "TIP_GOLD_FROM_LANTERN",
                             "TIP_GOLD_FROM_WORK", "TIP_GOLD_COUNTS"}) {
        hud.ShowChestText(600, 400, paid, 100000, "", 2);
        ShowAlone(hud.GetChestCloud(), std::string("the chest's cloud ") + paid);
    }
    // The foreman's steps, in the important look the tutorial gives them, and the night's word read at a
    // comfortable line length: none takes more than three lines (a narrow cloud broke them every two
    // or three words, six lines for one sentence).
    const auto linesOf = [](const Tooltip& box) {
        Tooltip oneLine;
        oneLine.font = box.font;
        oneLine.SetText(u"A");
        Tooltip twoLines;
        twoLines.font = box.font;
        twoLines.SetText(u"A\nA");
        const int32_t step = twoLines.textHeight - oneLine.textHeight;
        return step > 0 ? 1 + (box.textHeight - oneLine.textHeight + step / 2) / step : 0;
    };
    for (const char* step :
         {"TUT_SEND_WORKER", "TUT_BUILD_WELL", "TUT_BUILD_FARM", "TUT_REPAIR_BRIDGE", "TUT_GATHER_GOLD"}) {
        hud.ShowTutorialText(600, 400, step, 100000, "", 1);
        EXPECT_LE(linesOf(hud.GetTutorialCloud()->textBox), 3) << step << " in language " << mLanguage;
        ShowAlone(hud.GetTutorialCloud(), std::string("the foreman's step ") + step);
    }
    hud.ShowTopText(600, 400, "TIP_NIGHT_SHOP", 100000, "", 0);
    EXPECT_LE(linesOf(hud.GetTopCloud()->textBox), 3) << "the night's cloud in language " << mLanguage;
    // The level's own texts, and the longest advice of each level: every task still to do, the gold
    // where it waits first.
    const std::vector<std::vector<std::string>> helps = {
        {"TIP_HELP_1_1"},
        {"TIP_HELP_1_2"},
        {"TIP_HELP_WELL_FARM", "TIP_HELP_BRIDGE", "TIP_HELP_GOLD_CHEST_RIVER"},
        {"TIP_HELP_LANTERN", "TIP_HELP_QUARRY", "TIP_HELP_GOLD_CHEST_HOURGLASS"},
        {"TIP_HELP_FARM", "TIP_HELP_GOLD_HOUSE"},
        {"TIP_HELP_ALL_DONE"}};
    for (const std::vector<std::string>& ids : helps) {
        std::string help;
        for (const std::string& id : ids) help += (help.empty() ? "" : " + ") + id;
        hud.ShowHelpText(254, 446, ids, 100000, 0);
        ShowAlone(hud.GetHelpCloud(), std::string("the help bubble ") + help);
        // The bubble has no close button: its last line says how to close it, in the player's language.
        std::u16string drawn;
        for (const LineRecorder::Line& line : mLastLines)
            if (line.owner.find("help_cloud") != std::string::npos) drawn += line.text + u" ";
        EXPECT_NE(drawn.find(Text("UI_HELP_CLOSE")), std::u16string::npos)
            << "the help bubble " << help << " (" << Language()
            << ") says nothing of how it closes: " << WStringToString(drawn);
    }
    ExpectLegible(20);
}

// The map's popup menu's rows in each look (open, under the mouse, refused, grey), with the lines its
// buildings' scripts write on them, drawn as the menu's rows draw them: the action in white, and under it
// the price; on a refused row what the stock lacks in the red of the tips.
class PopupRowsSample : public Widget {
public:
    PopupRowsSample(std::vector<std::u16string> lines, std::vector<std::u16string> refused)
        : mLines(std::move(lines)), mRefused(std::move(refused))
    {
        Resize(100, 100, 440, 4 * kStep);
    }
    void Draw(Graphics* g) override
    {
        const char* looks[] = {"IMG_I_POPUP_NORMAL_BG", "IMG_I_POPUP_OVER_BG", "IMG_I_POPUP_BLOCKED_BG",
                               "IMG_I_POPUP_GRAY_BG"};
        SexyFont* font = GetGlobalFont("FONT_16");
        for (int32_t row = 0; row < 4; ++row) {
            const int32_t y = row * kStep;
            g->DrawImageCel(GetGlobalImage(looks[row], false), TRect<int32_t>(0, y, mWidth, PopupListItem::kHeight), 0,
                            0);
            g->SetColorCodes(true);
            g->SetFont(font);
            const std::vector<std::u16string>& lines = row == 2 ? mRefused : mLines;
            for (size_t line = 0; line < lines.size(); ++line) {
                g->SetColor(Color(255, 255, 255, 255));
                g->WriteString(lines[line], PopupListItem::kTextLeft, y + 6 + int32_t(line) * font->GetHeight(), -1, -1,
                               true, 0, -1, -1);
            }
            g->SetColorCodes(false);
        }
    }

private:
    static constexpr int32_t kStep = PopupListItem::kHeight + 8;
    std::vector<std::u16string> mLines, mRefused;
};

TEST_P(PanelLegibility, ThePopupMenusRowsInEveryLook)
{
    for (Widget* child : mHud->mChildren) child->mVisible = false;
    const std::vector<std::u16string> open = {Text("UI_REPAIR"), Text("NEED") + Amount("WOOD", 20)};
    const std::vector<std::vector<std::u16string>> refused = {
        {Text("UI_REPAIR"), Text("NEED") + Text("COLOR_RED") + Amount("WOOD", 20) + Text("COLOR_PLAIN")},
        {Text("UI_REPAIR"), Text("COLOR_RED") + Text("NEED") + Amount("WOOD", 30) + u"," + Amount("STONES", 10)}};
    for (size_t at = 0; at < refused.size(); ++at) {
        PopupRowsSample sample(open, refused[at]);
        mManager->AddWidget(&sample);
        Check("the popup menu's rows " + std::to_string(at + 1), false);
        mManager->RemoveWidget(&sample);
    }
    ExpectLegible(10);
}

TEST_P(PanelLegibility, TheTipBoxes)
{
    MainWidget& hud = *mHud;
    // The tip box in both colours; a refusal (build mode's red tip, the level choice's locked card)
    // writes its reason in the red colour code.
    const struct {
        bool normal;
        std::u16string text;
        const char* scene;
    } tipBoxes[] = {
        {true, Text("TASK_REPAIR_BRIDGE"), "the tip box"},
        {false, Text("TASK_REPAIR_BRIDGE"), "the red tip box"},
        {false, Text("COLOR_RED") + Text("NO_GRANITE_IN_REACH"), "a refusal in the red tip box"},
        {false, Text("COLOR_RED") + Text("UI_SHOP_NEEDS_WATER"), "build mode's want of water"},
        {false, Text("COLOR_RED") + Text("PLACE_OUT_OF_WATER"), "build mode's place out of water"},
        {false, Text("COLOR_RED") + Text("PLACE_NOT_ITS_PLACE"), "build mode's repair off its place"},
        {false, Text("COLOR_RED") + Text("PLACE_ON_WATER"), "build mode's place on water"},
        {false, Text("COLOR_RED") + Text("PLACE_OCCUPIED"), "build mode's occupied place"},
        {false, Text("COLOR_RED") + Text("PLACE_ON_TREE"), "build mode's place on a tree"},
        {false, Text("COLOR_RED") + Text("PLACE_ON_FIELD"), "build mode's place on a field"},
        {false, Text("COLOR_RED") + Text("PLACE_ROUGH_GROUND"), "build mode's rough ground"},
        {false, Text("COLOR_RED") + Text("PLACE_ON_ROAD"), "build mode's place on the road"},
        {false, Text("COLOR_RED") + Text("NO_TREES_IN_REACH"), "build mode's place without trees"},
        {false, Text("COLOR_RED") + Text("PLACE_NO_FIELD"), "build mode's place without a field"},
        {false, Text("COLOR_RED") + Text("PLACE_NO_FIELD_GREEN"), "build mode's place without a field, others shown"},
        {false, Text("COLOR_RED") + Text("PLACE_KEEP_ROOM_QUARRY"), "build mode's room kept for the quarry"},
        {false, Text("COLOR_RED") + Text("TIP_IN_FOG"), "build mode's place in the fog"},
        {false, Text("COLOR_RED") + Text("TIP_IN_FOG_NO_BRIDGE"), "build mode's fog where no bridge is"},
        {false,
         Text("COLOR_RED") + Text("UI_SHOP_KEEP_FOR_TASKS") + Amount("FOOD", 25) + u"," + Amount("WOOD", 45) + u"," +
             Amount("SILVER", 10),
         "the shop's purchase kept back for the tasks"},
        {false,
         Text("COLOR_RED") + Text("UI_SHOP_KEEP_FOR_TASKS") + Amount("FOOD", 25) + u"," + Amount("SILVER", 10) + u" " +
             Text("UI_SHOP_KEEP_WITH_SAWMILL"),
         "the shop's purchase kept back for the tasks and a sawmill"},
        {false,
         Text("COLOR_RED") + Text("UI_SHOP_KEEP_FOR_TASKS") + Amount("SILVER", 10) + u" " +
             Text("UI_SHOP_KEEP_SAWMILL"),
         "the shop's purchase kept back for a sawmill"},
        {true, Text("COLOR_RED") + Text("UI_LEVEL_LOCKED"), "a refusal in the tip box"},
    };
    for (const auto& box : tipBoxes) {
        hud.ShowTips(560, 48, box.normal, box.text);
        ShowAlone(hud.GetTips(), box.scene);
    }
    // The tips of the general's panel (its skill bars and the portrait at night), the rival's panel, the
    // other panels (counters, dial, bonus, inventory, raider) and the night's cloud, as the interface
    // script writes them.
    const std::pair<const char*, int32_t> tips[] = {
        {"TIP_BAR_POWER", 660},   {"TIP_BAR_SPEED", 690},    {"TIP_BAR_ORATORY", 720}, {"TIP_RIVAL", 250},
        {"TIP_RES_COUNTER", 300}, {"TIP_WORKERS_DIAL", 140}, {"TIP_BONUS_TIME", 660},  {"TIP_INVENTORY", 570},
        {"TIP_RAIDER_FACE", 570}, {"TIP_RIVAL_SHARES", 300}, {"TIP_RIVAL_BARS", 300},  {"TIP_LEVEL_BADGE", 700},
        {"TIP_ITEM_LANTERN", 570}};
    for (const auto& tip : tips) {
        hud.ShowTips(150, tip.second, true, Unescaped(Text(tip.first)));
        ShowAlone(hud.GetTips(), std::string("the tip ") + tip.first);
    }
    // The counters' tips as the interface script joins them: what the counter holds, then what it is for.
    const struct {
        const char* what;
        const char* counter;
        const char* more;
        int32_t x, y;
    } counters[] = {{"TIP_RES_FOOD", "TIP_RES_COUNTER", nullptr, 8, 46},
                    {"TIP_RES_BOARDS", "TIP_RES_COUNTER", nullptr, 140, 46},
                    {"TIP_RES_BRICKS", "TIP_RES_COUNTER", nullptr, 272, 46},
                    {"TIP_RES_SILVER", "TIP_RES_COUNTER", "TIP_RES_SILVER_NOT_GOLD", 404, 46},
                    {"TIP_RES_WOOD", "TIP_RES_RAW_COUNTER", nullptr, 898, 384},
                    {"TIP_RES_STONES", "TIP_RES_RAW_COUNTER", nullptr, 898, 450},
                    {"TIP_RES_ORE", "TIP_RES_RAW_COUNTER", nullptr, 898, 516}};
    for (const auto& counter : counters) {
        std::u16string text = Text(counter.what) + u"\n" + Text(counter.counter);
        if (counter.more) text += u"\n" + Text(counter.more);
        hud.ShowTips(counter.x, counter.y, true, Unescaped(text));
        ShowAlone(hud.GetTips(), std::string("the counter's tip ") + counter.what);
    }
    hud.ShowTips(72, 674, true, Text("TIP_FOREMAN") + u"\n" + Text("TIP_FOREMAN_NIGHT"));
    ShowAlone(hud.GetTips(), "the foreman's tip at night");
    hud.ShowTips(150, 660, true, Unescaped(Text("TIP_BAR_POWER")) + u"\n" + Text("TIP_BAR_POWER_NO_CLOCK"));
    ShowAlone(hud.GetTips(), "the power tip in a level without a clock");
    hud.ShowTopText(700, 260, "TIP_NIGHT_SHOP", 100000, "", 0);
    ShowAlone(hud.GetTopCloud(), "the night's cloud");
    ExpectLegible(20);
}

TEST_P(PanelLegibility, EveryTipAtTheScreensRightEdge)
{
    MainWidget& hud = *mHud;
    // Every tip of the language file in the tip box, asked for at the screen's right edge: however long,
    // it wraps and stands whole on the screen.
    pugi::xml_document strings;
    ASSERT_TRUE(strings.load_file("res/xml/strings_en.xml"));
    for (const pugi::xml_node& node : strings.child("Properties").children("String")) {
        const std::string id = node.attribute("id").value();
        if (id.rfind("TIP_", 0) != 0) continue;
        hud.ShowTips(1000, 300, true, Unescaped(Text(id.c_str())));
        ShowAlone(hud.GetTips(), "the tip " + id + " asked for at the right edge");
    }
    ExpectLegible(20);
}

INSTANTIATE_TEST_SUITE_P(Language, PanelLegibility, ::testing::Values(0, 1), LanguageName);
