#pragma once
// Fading text bubbles of the in-level interface:
// - CloudWidget: a speech cloud (the general's, the workers', the chest's). It fades in, stays for its
//   display time after the fade-in, fades out by itself or on a click, and then tells its owner
//   ("on_cloud_hidden" with the owner name). A click can also move the camera to a map item.
// - HelpWidget: the help bubble, always exactly one cel of its picture, showing a language string.
// Both draw their text through an embedded text box; below alpha 64 they let the mouse through.

#include "core/AvString.h"
#include "game/draw/Tooltip.h"
#include "game/hud/FadeWidget.h"

#include <string>

namespace Sexy {

class GeneralBar;
class NMsgSystem;
class SexyImage;

class CloudWidget : public FadeWidget {
public:
    explicit CloudWidget(const std::string& name);

    // The pictures of kinds 0 and 1; sets the text box up on the normal one.
    void SetImages(SexyImage* normal, SexyImage* important);
    void SetOwner(const AvString& ownerName, NMsgSystem* ownerQueue);
    // Kind 0 normal, 1 important, anything else blue. The text's backslash-n pairs become line breaks;
    // (x, y) is the top-left corner, or the bottom-left one when above is set.
    void SetKind(int32_t kind, int32_t x, int32_t y, int32_t displayTime, bool above, const std::u16string& text);
    // The general's panel whose portrait this cloud highlights while shown (the general's own cloud).
    void SetSpeaksForGeneral(GeneralBar* general) { mGeneral = general; }

    void ShowFade(bool show, int32_t duration) override;
    void Update() override { StepFade(10); }
    void Draw(Graphics* g) override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    using Widget::MouseDown;
    bool IsPointVisible(int32_t x, int32_t y) override;
    int32_t GetContentWidth() override { return textBox.boxWidth; }
    int32_t GetContentHeight() override { return textBox.boxHeight; }
    void OnMsg(const AvString& name, const AvString& param1, const AvString& param2,
               const AvHashDict<std::string, std::string>& params) override;

    bool IsImportant() const { return mImportant; }
    bool IsBlue() const { return mBlue; }
    int32_t GetDisplayTime() const { return mDisplayTime; }
    const std::u16string& GetText() const { return mText; }

    AvString targetUid;
    int32_t textOffset = 0;
    bool wideMargin = false;
    Tooltip textBox;

private:
    SexyImage* mNormalImage = nullptr;
    SexyImage* mImportantImage = nullptr;
    SexyImage* mBlueImage = nullptr;
    int32_t mDisplayTime = 1000;
    std::u16string mText;
    bool mImportant = false;
    bool mBlue = false;
    AvString mOwnerName;
    NMsgSystem* mOwnerQueue = nullptr;
    GeneralBar* mGeneral = nullptr;
};

class HelpWidget : public FadeWidget {
public:
    explicit HelpWidget(const std::string& name);

    void SetImage(SexyImage* image);
    // One cel of the picture at (x, y) with the language string of the id.
    void SetHelpText(int32_t x, int32_t y, const std::string& textId, int32_t displayTime, int32_t cel);

    void LanguageReloaded() override;
    void Draw(Graphics* g) override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    using Widget::MouseDown;
    bool IsPointVisible(int32_t x, int32_t y) override;
    int32_t GetContentWidth() override { return textBox.boxWidth; }
    int32_t GetContentHeight() override { return textBox.boxHeight; }
    void OnMsg(const AvString& name, const AvString& param1, const AvString& param2,
               const AvHashDict<std::string, std::string>& params) override;

    int32_t GetCel() const { return mCel; }
    int32_t GetDisplayTime() const { return mDisplayTime; }
    const std::u16string& GetText() const { return mText; }
    const std::string& GetTextId() const { return mTextId; }

    int32_t textOffset = 0;
    Tooltip textBox;

private:
    void LayOutText();

    SexyImage* mImage = nullptr;
    int32_t mCel = 0;
    int32_t mDisplayTime = 1000;
    std::u16string mText;
    std::string mTextId;
};

// Every backslash-n pair of the text becomes a line break.
std::u16string ExpandLineBreaks(const std::u16string& text);
// The language string of the id; empty without a language host.
std::u16string GetLanguageString(const std::string& id);

}  // namespace Sexy
