#include "app/ListRows.h"

#include "app/GameApp.h"
#include "engine/EngineLog.h"
#include "framework/widgets/FontManager.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/TextConversion.h"
#include "game/draw/NImg.h"
#include "game/items/ItemTemplate.h"
#include "game/items/NRes.h"
#include "game/items/TemplatesReader.h"
#include "game/profile/LetterItem.h"
#include "game/profile/UserStat.h"
#include "script/bridge/AmountText.h"
#include "script/bridge/IBridgeHost.h"
#include "script/bridge/RichText.h"

#include <algorithm>

namespace Sexy {

namespace {

Color Packed(uint32_t argb)
{
    return Color(int32_t((argb >> 16) & 0xFF), int32_t((argb >> 8) & 0xFF), int32_t(argb & 0xFF), int32_t(argb >> 24));
}

std::u16string LangString(const std::string& id)
{
    IBridgeHost* host = GetBridgeHost();
    return host && !id.empty() ? host->GetGlobalString(id) : std::u16string();
}

std::u16string Decimal(int value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// Images and fonts are looked up without loading: a missing one is logged and the row draws without it.
SexyImage* RowImage(const std::string& id)
{
    SexyImage* image = GetGlobalImage(id, false);
    if (!image) EngineLog("List row: no loaded image '%s'", id.c_str());
    return image;
}

SexyFont* RowFont(const std::string& id)
{
    try {
        return GetGlobalFont(id);
    } catch (const ResourceManagerException&) {
        EngineLog("List row: no font '%s'", id.c_str());
        return nullptr;
    }
}

// Text whose top stands at y.
void DrawTextAt(Graphics* g, SexyFont* font, const std::u16string& text, int32_t x, int32_t y, uint32_t color)
{
    if (!font) return;
    g->SetFont(font);
    g->SetColor(Packed(color));
    g->DrawString(text, x, y + font->GetAscent());
}

// A text whose colour codes take effect (the row has switched them on): the codes change the colour, they
// are not drawn as characters. The colour is also the one "oldclr" goes back to.
void DrawCodedTextAt(Graphics* g, SexyFont* font, const std::u16string& text, int32_t x, int32_t y, uint32_t color)
{
    if (!font) return;
    g->SetFont(font);
    g->SetColor(Packed(color));
    g->WriteString(text, x, y + font->GetAscent(), -1, -1, true, 0, -1, int32_t(color));
}

void DrawTextCentred(Graphics* g, SexyFont* font, const std::u16string& text, int32_t centreX, int32_t y,
                     uint32_t color)
{
    if (!font) return;
    DrawTextAt(g, font, text, centreX - font->StringWidth(text) / 2, y, color);
}

// The top of a line of the font centred in a row of that height.
int32_t CentredLineTop(SexyFont* font, int32_t y, int32_t rowHeight)
{
    return font ? y + (rowHeight - font->GetHeight()) / 2 : y;
}

// The row's width: its least, or the text's and the margins when wider.
int32_t WidthFor(SexyFont* font, const std::u16string& text, int32_t margins, int32_t least)
{
    return font ? std::max(least, font->StringWidth(text) + margins) : least;
}

// The scale that fits a picture into a square box: 1 unless the picture is larger.
float FitScale(int32_t width, int32_t height, int32_t box)
{
    if (width <= box && height <= box) return 1.0f;
    return std::min(float(box) / float(std::max(width, 1)), float(box) / float(std::max(height, 1)));
}

// A cel of the picture, whole and centred on the point, scaled down into the square box when larger.
void DrawPictureInBox(Graphics* g, SexyImage* image, int32_t frame, int32_t centreX, int32_t centreY, int32_t box)
{
    const TRect<int32_t> cel = image->GetCelRect(frame);
    const float scale = FitScale(cel.width, cel.height, box);
    const int32_t w = int32_t(float(cel.width) * scale);
    const int32_t h = int32_t(float(cel.height) * scale);
    g->DrawImage(image, TRect<int32_t>(centreX - w / 2, centreY - h / 2, w, h), cel);
}

void BeginRowDraw(Graphics* g)
{
    g->PushState();
    g->SetLinearFilter(true);
    g->SetColorCodes(true);
}

}  // namespace

ListTemplateItem::ListTemplateItem(bool canBuild, bool flipped, bool isNew, const std::string& templateName)
    : ListItem(templateName), mCanBuild(canBuild), mFlipped(flipped), mNew(isNew)
{
    const yasper::ptr<TemplatesReader> reader = TemplatesReader::GetInstance();
    const yasper::ptr<ItemTemplate> found =
        reader.IsValid() ? reader->GetTemplate(templateName) : yasper::ptr<ItemTemplate>();
    if (!found.IsValid()) {
        EngineLog("ListTemplateItem: template '%s' doesn't exist", templateName.c_str());
        return;
    }
    mValid = true;
    const char* background = flipped ? "IMG_I_BUILDINGS_ITEM_BTN_FLIP_BG" : "IMG_I_BUILDINGS_ITEM_BTN_BG";
    mBackground = RowImage(background);
    mIconBox = GetGlobalImageNumber(background, "icon_box", mIconBox);
    mTitle = LangString(found->GetAttrStr("item_name"));
    mText = mTitle;

    AvArray<yasper::ptr<NImg>> icons;
    found->GetImagesByName("icon", icons);
    if (icons.size() > 0 && icons[0].IsValid()) {
        mImage = RowImage(icons[0]->image);
        mImageFrame = icons[0]->frame;
    }

    const yasper::ptr<NRes> price = found->GetRes("normal_needs_1");
    mPriceDark = LangString("NEED") + u"^3a180a^";
    mPricePlain = LangString("NEED");
    if (price.IsValid()) {
        // Written as the scripts' prices are: a label that holds its amount's place takes the amount as its
        // language writes it, and such amounts one after another are joined by commas; another label is
        // followed by its number.
        bool afterAmount = false;
        for (const AvString& kind : NRes::MainNames()) {
            const int amount = price->GetValue(kind);
            if (amount <= 0) continue;
            const auto label = NRes::DisplayKeyByHash().find(NRes::HashOfName(kind));
            const std::u16string pattern =
                label != NRes::DisplayKeyByHash().end() ? LangString(label->second) : std::u16string();
            const bool placed = IsAmountPattern(pattern);
            const std::u16string part =
                placed ? (afterAmount ? u"," : u"") + FormatAmount(pattern, amount) : pattern + Decimal(amount);
            afterAmount = placed;
            mPriceDark += part;
            mPricePlain += part;
        }
    }
    // Taken once: the row keeps its look until it is made again.
    GameApp* app = GetGameApp();
    const yasper::ptr<UserStat> stat = app ? app->GetUserStat() : yasper::ptr<UserStat>();
    const yasper::ptr<NRes> stock = stat.IsValid() ? stat->GetCurrentRes() : yasper::ptr<NRes>();
    mResEnough = price.IsValid() && stock.IsValid() && stock->IsEnough(*price);

    mTitleFont = RowFont("FONT_16");
    mSecondFont = mTitleFont;
    mPriceFont = mTitleFont;
    // The icon's square and a margin on one side, a wider one on the other, clear of the picture's rim. A
    // price of several resources may not fit beside the icon in the title's font: it takes the smaller one,
    // and the row grows when even that is too wide.
    const int32_t margins = GetHeight() + 8 + 16;
    if (mPriceFont && WidthFor(mPriceFont, mPricePlain, margins, mWidth) > mWidth)
        if (SexyFont* smaller = RowFont("FONT_14")) mPriceFont = smaller;
    mWidth =
        std::max(WidthFor(mTitleFont, mTitle, margins, mWidth), WidthFor(mPriceFont, mPricePlain, margins, mWidth));
}

void ListTemplateItem::SetLook(SexyFont*, const int32_t*)
{
    // Nothing to take: the title and the price have fonts of their own, and their colours follow the
    // highlight and the price's colour code, not the list's one row colour.
}

void ListTemplateItem::AddValues(AvDictionary<AvString, VariantType>& values)
{
    values.insert_or_assign(AvString("is_res_enough"), VariantType(mResEnough));
}

int32_t ListTemplateItem::BackgroundFrame(bool highlighted) const
{
    const bool available = IsAvailable();
    if (mNew) return available ? 3 : 4;
    if (!available) return 2;
    return highlighted ? 1 : 0;
}

// Red says the stock cannot pay; a price it can pay reads in the dark brown of the amounts throughout,
// its "NEED" word too (a red-brown one read as a refusal on a row the player could take).
uint32_t ListTemplateItem::PriceColor() const
{
    return mResEnough ? 0xFF3A180A : 0xFF8E1A0C;
}

// The red price goes without the colour code, which would turn its amounts brown again.
const std::u16string& ListTemplateItem::PriceText() const
{
    return mResEnough ? mPriceDark : mPricePlain;
}

void ListTemplateItem::Draw(Graphics* g, int32_t x, int32_t y, bool highlighted, bool contentPass)
{
    BeginRowDraw(g);
    // The background spans the whole row, also a row grown for a long title or price.
    const TRect<int32_t> back(x, y, GetWidth(), GetHeight());
    if (!contentPass) {
        if (mBackground) g->DrawImageFrame(mBackground, back, BackgroundFrame(highlighted));
        g->PopState();
        return;
    }
    const bool available = IsAvailable();
    if (highlighted && !available && mBackground) g->DrawImageFrame(mBackground, back, 5);
    const int32_t textX = mFlipped ? x + 8 : x + GetHeight() + 8;
    // Gold and white only over a dark band: a new row the player can take stays on its pale frame under
    // the mouse, where they could hardly be read.
    if (highlighted && !(available && mNew)) {
        DrawTextAt(g, mTitleFont, mTitle, textX, y + 3, 0xFFFDCF3F);
        DrawCodedTextAt(g, mPriceFont, mPricePlain, textX, y + 23, 0xFFFFFFFF);
    } else {
        DrawTextAt(g, mTitleFont, mTitle, textX, y + 3, 0xFF046700);
        DrawCodedTextAt(g, mPriceFont, PriceText(), textX, y + 23, PriceColor());
    }
    g->SetColor(Color(255, 255, 255));
    // The building's picture whole inside the row's square, beside the texts; the row's own frame already
    // tells that it is new.
    if (mImage) {
        const int32_t iconX = mFlipped ? x + GetWidth() - 8 - GetHeight() + 25 : x + 25;
        DrawPictureInBox(g, mImage, mImageFrame, iconX, y + GetHeight() / 2, mIconBox);
    }
    g->PopState();
}

ListLetterItem::ListLetterItem(int32_t index, bool clickable, bool greyed, const yasper::ptr<LetterItem>& letter)
    : mLetter(letter), mClickable(clickable), mGreyed(greyed), mLetterFlag(letter->unread)
{
    // A text in the rich-text code form (starting with '#') is built into display text; another is
    // shown as it stands.
    const AvString& text = letter->text;
    mTitle = !text.empty() && text[0] == '#' ? RichCodeToText(text) : StringToWString(text);
    mId = std::to_string(index);
    mFont = RowFont("FONT_16");
    mWidth = WidthFor(mFont, mTitle, 16, mWidth);
}

void ListLetterItem::SetLook(SexyFont*, const int32_t*)
{
    // Nothing to take: the letter font is chosen at construction, and the title's colour says whether
    // the letter is new, greyed or hovered, which one row colour of the list cannot say.
}

uint32_t ListLetterItem::TextColor(bool highlighted) const
{
    if (highlighted && mClickable) return 0xFFFDCF3F;
    if (mLetterFlag) return 0xFF397D2C;
    if (mGreyed) return 0xFF777777;
    return 0xFF5B4428;
}

void ListLetterItem::Draw(Graphics* g, int32_t x, int32_t y, bool highlighted, bool contentPass)
{
    if (!contentPass) return;
    BeginRowDraw(g);
    DrawTextCentred(g, mFont, mTitle, x + GetWidth() / 2, CentredLineTop(mFont, y, GetHeight()),
                    TextColor(highlighted));
    g->PopState();
}

ListUserItem::ListUserItem(const std::string& id, const std::u16string& name) : ListItem(id), mName(name)
{
    mText = name;
    mHighlight = RowImage("IMG_MENU_MENU_SELECT");
    mFont = RowFont("FONT_16");
    // A long name keeps as much room at each end as the band's rim needs.
    if (mFont) mWidth = std::max(mWidth, mFont->PlainStringWidth(mName) + 2 * kNameLeft);
}

void ListUserItem::SetLook(SexyFont*, const int32_t*)
{
    // Nothing to take: the name keeps the menu font, and its colour marks the selected player, which the
    // list's row colour does not.
}

uint32_t ListUserItem::TextColor(bool highlighted) const
{
    return mSelected || (highlighted && mClickable) ? 0xFFFFFFFF : 0xFFDDAF3F;
}

void ListUserItem::Draw(Graphics* g, int32_t x, int32_t y, bool highlighted, bool contentPass)
{
    if (!contentPass) return;
    BeginRowDraw(g);
    // The highlight spans the row's height, whatever its picture's: a taller band drawn at its own size
    // hung below the row and left the name centred in the row standing high in the band.
    if (mSelected && mHighlight) {
        const TRect<int32_t> cel = mHighlight->GetCelRect(0);
        g->DrawImage(mHighlight, TRect<int32_t>(x, y, cel.width, GetHeight()), cel);
    }
    // A player's name is text, never markup: a bar in it names no picture. Every name starts at the same
    // place inside the band's rim, whatever its length, so the list reads as one column (names centred
    // in rows as wide as each needed stood ragged).
    if (mFont)
        DrawTextAt(g, mFont, mName, x + kNameLeft, CentredLineTop(mFont, y, GetHeight()), TextColor(highlighted));
    g->PopState();
}

ListLevelItem::ListLevelItem(int32_t frame, bool clickable, const std::string& id, const std::u16string& title,
                             const std::u16string& second, const std::string& imageId, const std::string& kind)
    : ListItem(id), mSecond(second), mKind(kind), mClickable(clickable)
{
    mText = title;
    mImage = imageId.empty() ? nullptr : RowImage(imageId);
    mImageFrame = frame;
    mSelectImage = RowImage("IMG_MENU_BOOK_SEL");
    mTitleFont = RowFont("FONT_16B");
    // The second line in the smaller text: a saved game's note names the button that takes it up in a
    // whole sentence, which the title's size would run past the row's end.
    mSecondFont = RowFont("FONT_14");
    mBannerFont = RowFont("FONT_21B_BLUE");
}

void ListLevelItem::SetLook(SexyFont*, const int32_t*)
{
    // Nothing to take: the title, the second text and the closing banner each have a font and colour of
    // their own.
}

float ListLevelItem::PictureScale(int32_t width, int32_t height)
{
    return FitScale(width, height, 45);
}

void ListLevelItem::Draw(Graphics* g, int32_t x, int32_t y, bool highlighted, bool contentPass)
{
    (void)highlighted;
    if (contentPass) return;
    BeginRowDraw(g);
    if (mSelected && mSelectImage) g->DrawImageFrame(mSelectImage, x, y, mSelectFrame);
    if (mImage) DrawPictureInBox(g, mImage, mImageFrame, x + 23, y + GetHeight() / 2, 45);
    if (mKind == "end") {
        // The banner is centred in the row beside its picture, if it has one, never over it.
        if (mBannerFont) {
            const int32_t left = mImage ? kTextLeft : 0;
            g->SetFont(mBannerFont);
            g->SetColor(Color(255, 255, 255));
            g->DrawStringWordWrapped(mText, x + left, CentredLineTop(mBannerFont, y, GetHeight()), GetWidth() - left,
                                     -1, 0);
        }
    } else {
        // The two lines fill the row: the title's line, then the second text's; the scripts colour
        // parts of a level's lines ("won"), so the codes take effect.
        const int32_t titleTop =
            mTitleFont && mSecondFont ? CentredLineTop(mTitleFont, y, GetHeight() - mSecondFont->GetHeight()) : y;
        DrawCodedTextAt(g, mTitleFont, mText, x + kTextLeft, titleTop, mClickable ? 0xFF397D2C : 0xFF654E32);
        DrawCodedTextAt(g, mSecondFont, mSecond, x + kTextLeft, titleTop + (mTitleFont ? mTitleFont->GetHeight() : 0),
                        0xFF5B4428);
    }
    g->PopState();
}

}  // namespace Sexy
