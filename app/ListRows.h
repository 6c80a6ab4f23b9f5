#pragma once
// The rows the script dialogs put in their lists: a building of the build shop, a letter of the
// player's profile, a player name, and a level of the level choice (or an episode's closing banner).
// They are the list's own rows: the list asks them whether they may be clicked (IsSelectable, so a row
// that cannot be clicked is never drawn hovered or highlighted), and the dialog asks them again
// (IsSelectable2) and lets them add their values (AddValues) to what a click or highlight reports.
// Each keeps its own fonts and pictures (the list's look is ignored) and draws in one of the list's two
// passes: the building row in both, the letter and player rows in the content pass, the level row in
// the background pass.

#include "framework/widgets/ListItem.h"
#include "platform/yasper.h"

namespace Sexy {

class LetterItem;
class SexyFont;
class SexyImage;

class ListTemplateItem : public ListItem {
public:
    // The template of that name gives the title, the icon and the price; a template that does not exist
    // is logged and the row stays empty (the caller then adds no row, see IsValid).
    ListTemplateItem(bool canBuild, bool flipped, bool isNew, const std::string& templateName);

    bool IsValid() const { return mValid; }
    void SetLook(SexyFont* font, const int32_t colors[12]) override;
    void Draw(Graphics* g, int32_t x, int32_t y, bool highlighted, bool contentPass) override;
    std::u16string GetText() override { return mTitle; }
    std::u16string GetText2() override { return mTitle; }
    // 302, or wider when its title or price needs more room beside the icon.
    int32_t GetWidth() override { return mWidth; }
    int32_t GetHeight() override { return 50; }
    // "is_res_enough": whether the player could pay when the row was made.
    void AddValues(AvDictionary<AvString, VariantType>& values) override;

    // The background frame of the first pass.
    int32_t BackgroundFrame(bool highlighted) const;
    bool IsAvailable() const { return mResEnough && mCanBuild; }
    // The price under the title when not highlighted: dark when the stock could pay when the row was
    // made, red when not (what keeps a row back otherwise, its frame tells).
    uint32_t PriceColor() const;
    const std::u16string& PriceText() const;
    // The side of the square the building's picture is fitted into, inside the row's height: the row
    // picture's "icon_box" in the manifest.
    int32_t GetIconBox() const { return mIconBox; }

    bool mCanBuild;
    bool mFlipped;
    bool mNew;
    SexyImage* mBackground = nullptr;
    SexyFont* mTitleFont = nullptr;
    SexyFont* mSecondFont = nullptr;
    SexyFont* mPriceFont = nullptr;
    std::u16string mTitle;
    std::u16string mPriceDark;
    std::u16string mPricePlain;
    bool mResEnough = false;

private:
    bool mValid = false;
    int32_t mWidth = 302;
    int32_t mIconBox = 42;
};

class ListLetterItem : public ListItem {
public:
    // A null letter record runs the null guard.
    ListLetterItem(int32_t index, bool clickable, bool greyed, const yasper::ptr<LetterItem>& letter);

    void SetLook(SexyFont* font, const int32_t colors[12]) override;
    void Draw(Graphics* g, int32_t x, int32_t y, bool highlighted, bool contentPass) override;
    std::u16string GetText() override { return std::u16string(); }
    // 372, or wider when the title needs more.
    int32_t GetWidth() override { return mWidth; }
    // A line of its font (its accented capitals and descenders) and some room above and below it.
    int32_t GetHeight() override { return 32; }
    bool IsSelectable() override { return mClickable; }
    bool IsGreyed() const { return mGreyed; }
    // The title's colour for the highlight state.
    uint32_t TextColor(bool highlighted) const;

    yasper::ptr<LetterItem> mLetter;
    std::u16string mTitle;
    bool mClickable;
    bool mGreyed;
    bool mLetterFlag;

private:
    int32_t mWidth = 372;
};

// A player name; always clickable. Its text is the name, so that the list's selected text and search
// by text work on names.
class ListUserItem : public ListItem {
public:
    ListUserItem(const std::string& id, const std::u16string& name);

    void SetLook(SexyFont* font, const int32_t colors[12]) override;
    void Draw(Graphics* g, int32_t x, int32_t y, bool highlighted, bool contentPass) override;
    std::u16string GetText() override { return mName; }
    std::u16string GetText2() override { return mName; }
    // 164, or wider when the name needs more (a name may be 16 letters long).
    int32_t GetWidth() override { return mWidth; }
    int32_t GetHeight() override { return 27; }
    bool IsSelectable() override { return mClickable; }
    uint32_t TextColor(bool highlighted) const;
    // Where every name starts, clear of the band's rim.
    static constexpr int32_t kNameLeft = 12;

    SexyImage* mHighlight = nullptr;
    std::u16string mName;
    bool mClickable = true;

private:
    int32_t mWidth = 164;
};

class ListLevelItem : public ListItem {
public:
    ListLevelItem(int32_t frame, bool clickable, const std::string& id, const std::u16string& title,
                  const std::u16string& second, const std::string& imageId, const std::string& kind);

    void SetLook(SexyFont* font, const int32_t colors[12]) override;
    void Draw(Graphics* g, int32_t x, int32_t y, bool highlighted, bool contentPass) override;
    std::u16string GetText() override { return std::u16string(); }
    int32_t GetWidth() override { return 352; }
    // The title and the second text one above the other, each a line of its font (a line grows by a pixel
    // or two where the font holds accented capitals), and room above and below them inside the rim of the
    // chosen row's picture.
    int32_t GetHeight() override { return 60; }
    bool IsSelectable() override { return mClickable; }
    // The picture's scale within the 45 by 45 box: 1 unless the frame is larger.
    static float PictureScale(int32_t width, int32_t height);
    // Where the texts begin, right of the picture's box.
    static constexpr int32_t kTextLeft = 62;

    SexyImage* mSelectImage = nullptr;
    int32_t mSelectFrame = 1;
    SexyFont* mTitleFont = nullptr;
    SexyFont* mSecondFont = nullptr;
    SexyFont* mBannerFont = nullptr;
    std::u16string mSecond;
    std::string mKind;
    bool mClickable;
};

}  // namespace Sexy
