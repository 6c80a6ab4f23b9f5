#include "game/hud/CloudWidgets.h"

#include "engine/EngineLog.h"
#include "framework/widgets/FontManager.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/WidgetManager.h"
#include "framework/widgets/WidgetMotion.h"
#include "game/hud/GeneralBar.h"
#include "game/hud/PanelTools.h"
#include "game/level/ILevelApp.h"
#include "game/level/LevelBoard.h"
#include "script/bridge/IBridgeHost.h"
#include "script/bridge/RichText.h"
#include "script/services/NMsgSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Sexy {

namespace {

constexpr float kFullAlpha = 254.99f;
constexpr float kMouseAlpha = 64.0f;
constexpr float kHideAlpha = 254.9f;
// The least room between a bubble's text and its rim, left and right.
constexpr int32_t kBubbleSideMargin = 14;
// The help bubble's last line, under its text: how the bubble is closed.
const char* const kHelpClosingId = "UI_HELP_CLOSE";
// The mouse button the widgets are told of for a right click.
constexpr int32_t kCloudRightButton = 1;

}  // namespace

std::u16string ExpandLineBreaks(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'n') {
            out += u'\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::u16string GetLanguageString(const std::string& id)
{
    IBridgeHost* host = GetBridgeHost();
    return host ? host->GetGlobalString(id) : std::u16string();
}

CloudShape CloudShapeOf(const std::string& picture)
{
    const CloudShape fallback;
    CloudShape shape;
    shape.tailShare = GetGlobalImageNumber(picture, "tail_share", fallback.tailShare);
    shape.bodyEdge = GetGlobalImageNumber(picture, "body_edge", fallback.bodyEdge);
    shape.tailAt = GetGlobalImageNumber(picture, "tail_at", fallback.tailAt);
    shape.tipLean = GetGlobalImageNumber(picture, "tip_lean", fallback.tipLean);
    if (shape.tailShare < 2 || shape.bodyEdge < 0 || shape.tailAt < 0 || shape.tailAt > 100) {
        EngineLog("Sexy::CloudShapeOf : WARNING : the picture %s gives a shape that leaves its text no body or its "
                  "tail no place",
                  picture.c_str());
        return fallback;
    }
    return shape;
}

// ---- TextBubble ---------------------------------------------------------------------------------------

void TextBubble::SetUpTextBox(SexyImage* image)
{
    textBox.background = image;
    textBox.backgroundCel = 0;
    textBox.font = GetGlobalFont("FONT_16");
    textBox.verticalPadding = 20;
    // The text keeps well inside the bubble's rim, in Russian's long words too.
    textBox.horizontalPadding = 22;
    textBox.sideMargin = kBubbleSideMargin;
    textBox.textOffsetY = textOffset;
    textBox.textOffsetX = 0;
    textBox.x = 0.0f;
    textBox.y = 0.0f;
    textBox.suppressed = false;
}

void TextBubble::Draw(Graphics* g)
{
    const int32_t shown = static_cast<int32_t>(mAlpha);
    if (shown <= 0) return;
    // A modal box (the pause menu, a question) dims all that lies below it alike; a pink or blue bubble
    // among the dimmed map still stood out as if it were over the box, so none is drawn while one is up.
    if (mManager && mManager->mBaseModalWidget && mManager->IsBelow(this, mManager->mBaseModalWidget)) return;
    g->SetColor(Color(255, 255, 255, shown));
    g->SetLinearFilter(true);
    g->SetColorizeImages(true);
    textBox.alpha = shown;
    textBox.Draw(g);
}

void TextBubble::LeaveRoomForTail(bool up)
{
    mTailUp = up;
    const int32_t tail = textBox.boxHeight / mShape.tailShare;
    textBox.faceTop = up ? tail : mShape.bodyEdge / 2;
    textBox.faceBottom = up ? mShape.bodyEdge : tail + mShape.bodyEdge / 2;
}

bool TextBubble::IsPointVisible(int32_t, int32_t)
{
    return mAlpha > kMouseAlpha;
}

bool TextBubble::IsUp() const
{
    return IsShown() && (IsFadingIn() || mAlpha >= kFullAlpha);
}

bool TextBubble::HideOnClick(int32_t button, int32_t clickCount)
{
    if (button != 0 || clickCount != 1) return false;
    if (mAlpha >= kFullAlpha) ShowFade(false, 1000);
    return true;
}

void TextBubble::OnMsg(const AvString& name, const AvString& param1, const AvString&,
                       const AvHashDict<std::string, std::string>&)
{
    if (name == "widget_shown")
        mSignals.RestartSignal("hide_me", mDisplayTime);
    else if (name == "signal_msg" && param1 == "hide_me" && mAlpha >= kHideAlpha)
        ShowFade(false, 1000);
}

// ---- CloudWidget --------------------------------------------------------------------------------------

CloudWidget::CloudWidget(const std::string& name)
    : TextBubble(name),
      mBlueImage(GetGlobalImage("IMG_I_CLOUD_BLUE", false)),
      mBlueShape(CloudShapeOf("IMG_I_CLOUD_BLUE"))
{}

CloudWidget::~CloudWidget()
{
    WidgetMotion::SetAway(this, false);
}

void CloudWidget::SetShapes(const CloudShape& normal, const CloudShape& important)
{
    mNormalShape = normal;
    mImportantShape = important;
}

void CloudWidget::SetImages(SexyImage* normal, SexyImage* important)
{
    mNormalImage = normal;
    mImportantImage = important;
    SetUpTextBox(normal);
}

void CloudWidget::SetOwner(const AvString& ownerName, NMsgSystem* ownerQueue)
{
    mOwnerName = ownerName;
    mOwnerQueue = ownerQueue;
}

void CloudWidget::SetKind(int32_t kind, int32_t x, int32_t y, int32_t displayTime, bool above,
                          const std::u16string& text)
{
    mBlue = false;
    mImportant = kind == 1;
    textBox.textOffsetX = 0;
    textBox.backgroundCel = 0;
    if (kind == 1) {
        if (wideMargin) textBox.textOffsetX = 21;
        textBox.background = mImportantImage;
        mShape = mImportantShape;
    } else if (kind == 0) {
        textBox.background = mNormalImage;
        mShape = mNormalShape;
    } else {
        textBox.background = mBlueImage;
        mShape = mBlueShape;
        mBlue = true;
    }
    mDisplayTime = displayTime;
    mKind = kind;
    mSource = AvString();
    LayOutText(text);
    const int32_t top = above ? y - textBox.boxHeight : y;
    Resize(x, top, GetContentWidth(), GetContentHeight());
    mFollowing = false;
    WidgetMotion::SetAway(this, false);
}

void CloudWidget::LayOutText(const std::u16string& text)
{
    const int32_t kind = mKind;
    mText = GetLanguageString("COLOR_CLOUD_TEXT") + ExpandLineBreaks(text);
    textBox.minWidth = CelWidthOf(mNormalImage);
    textBox.maxWidth = textBox.minWidth;
    // The box keeps the picture's width, so a long text wraps at words to stay inside it (clear of the
    // paddings and of the shifted margin on both sides, as the text is centred) and the box grows down.
    const int32_t margin = textBox.horizontalPadding + std::abs(textBox.textOffsetX);
    textBox.wrapWidth = textBox.minWidth > 2 * margin ? textBox.minWidth - 2 * margin : -1;
    // A word longer than the picture's line would be cut in two (a long Russian word was): the cloud
    // widens, its picture stretched, to hold the widest word whole.
    const int32_t widest = textBox.WidestWord(ExpandLineBreaks(text));
    if (textBox.wrapWidth > 0 && widest > textBox.wrapWidth) {
        textBox.wrapWidth = widest;
        textBox.minWidth = widest + 2 * margin;
        textBox.maxWidth = textBox.minWidth;
    }
    textBox.SetText(mText);
    // The picture is stretched to the box, tail and all: the box grows so that its body holds the text
    // and the paddings.
    if (textBox.boxHeight > 0)
        textBox.boxHeight =
            ((textBox.boxHeight + mShape.bodyEdge) * mShape.tailShare + mShape.tailShare - 2) / (mShape.tailShare - 1);
    LeaveRoomForTail(tailUp && kind >= 0 && kind <= 1);
}

std::u16string CloudWidget::TextOf(const AvString& textId)
{
    const bool code = !textId.empty() && textId[0] == '#';
    return code ? RichCodeToText(textId) : GetLanguageString(textId.c_str());
}

void CloudWidget::ShowText(int32_t kind, int32_t x, int32_t y, int32_t displayTime, bool above, const AvString& textId)
{
    SetKind(kind, x, y, displayTime, above, TextOf(textId));
    mSource = textId;
}

// The text of the new language, laid out again where the cloud stands: a cloud whose tail points down
// keeps its foot (the tail's tip stays on what it speaks of), one whose tail points up keeps its top.
void CloudWidget::LanguageReloaded()
{
    TextBubble::LanguageReloaded();
    if (mSource.empty()) return;
    const int32_t bottom = mY + mHeight;
    LayOutText(TextOf(mSource));
    const int32_t top = mTailUp ? mY : bottom - GetContentHeight();
    Resize(mX, top, GetContentWidth(), GetContentHeight());
}

void CloudWidget::PointTailAt(const TPoint<float>& point, const TRect<int32_t>& area)
{
    // The picture now on the box says where along its width its tail's tip stands.
    constexpr int32_t kGap = 6;
    const int32_t tipX = mWidth * mShape.tailAt / 100 + mShape.tipLean;
    const int32_t x = static_cast<int32_t>(std::lround(point.x)) - tipX;
    const int32_t pointY = static_cast<int32_t>(std::lround(point.y));
    const int32_t y = mTailUp ? pointY + kGap : pointY - kGap - mHeight;
    Move(std::clamp(x, area.x, std::max(area.x, area.x + area.width - mWidth)),
         std::clamp(y, area.y, std::max(area.y, area.y + area.height - mHeight)));
}

void CloudWidget::FollowMap(const TPoint<float>& originPoint)
{
    FollowItem(originPoint);
    mOnMap = true;
}

void CloudWidget::FollowItem(const TPoint<float>& itemPoint)
{
    mFollowing = true;
    mOnMap = false;
    mItemAtPlacing = itemPoint;
    mPlacedAt = TPoint<int32_t>(mX, mY);
    WidgetMotion::SetAway(this, false);
}

void CloudWidget::KeepBesideItem(const TPoint<float>& itemPoint)
{
    if (!mFollowing) return;
    // Measured from the placing, so rounding never adds up over many small camera steps.
    const int32_t x = mPlacedAt.x + static_cast<int32_t>(std::lround(itemPoint.x - mItemAtPlacing.x));
    const int32_t y = mPlacedAt.y + static_cast<int32_t>(std::lround(itemPoint.y - mItemAtPlacing.y));
    if (x != mX || y != mY) Resize(x, y, mWidth, mHeight);
    WidgetMotion::SetAway(this, x != mPlacedAt.x || y != mPlacedAt.y);
}

void CloudWidget::ShowFade(bool show, int32_t duration)
{
    FadeWidget::ShowFade(show, duration);
    if (mGeneral && !mBlue) mGeneral->SetScriptHighlight(show);
}

void CloudWidget::MouseDown(int32_t, int32_t, int32_t button, int32_t clickCount)
{
    ILevelApp* app = ILevelApp::Get();
    LevelBoard* board = app ? app->GetLevelBoard() : nullptr;
    // A cloud popping up under the pointer in build mode must not swallow the right click that leaves it.
    if (button == kCloudRightButton && clickCount != 2 && clickCount != -2 && board &&
        board->GetGameState() == "game_build") {
        board->CancelBuildMode();
        return;
    }
    if (!HideOnClick(button, clickCount) || targetUid.empty()) return;
    if (board) board->MoveCameraToUID(targetUid, false, false);
}

void CloudWidget::OnMsg(const AvString& name, const AvString& param1, const AvString& param2,
                        const AvHashDict<std::string, std::string>& params)
{
    TextBubble::OnMsg(name, param1, param2, params);
    if (name == "widget_hidden" && mOwnerQueue) {
        const AvHashDict<std::string, std::string> none;
        mOwnerQueue->SendMsg("on_cloud_hidden", mOwnerName, "", &none);
    }
}

// ---- HelpWidget ---------------------------------------------------------------------------------------

void HelpWidget::SetImage(SexyImage* image)
{
    mImage = image;
    SetUpTextBox(image);
}

void HelpWidget::SetHelpText(int32_t x, int32_t y, const std::vector<std::string>& textIds, int32_t displayTime,
                             int32_t cel)
{
    mCel = cel;
    textBox.background = mImage;
    textBox.backgroundCel = cel;
    mDisplayTime = displayTime;
    mTextIds = textIds;
    textBox.minWidth = CelWidthOf(mImage);
    textBox.maxWidth = textBox.minWidth;
    textBox.minHeight = CelHeightOf(mImage);
    textBox.maxHeight = textBox.minHeight;
    LayOutText();
    Resize(x, y, GetContentWidth(), GetContentHeight());
}

void HelpWidget::LayOutText()
{
    std::u16string advice;
    for (const std::string& id : mTextIds) {
        const std::u16string text = GetLanguageString(id);
        if (text.empty()) continue;
        if (!advice.empty()) advice += u" ";
        advice += text;
    }
    mText = ExpandLineBreaks(GetLanguageString("COLOR_CLOUD_TEXT") + advice);
    // The bubble has no close button: its last line says how it goes.
    const std::u16string closing = GetLanguageString(kHelpClosingId);
    if (!mText.empty() && !closing.empty()) mText += u"\n" + closing;
    // The bubble keeps its picture's size, so a long text wraps at words inside it.
    textBox.wrapWidth =
        textBox.minWidth > 2 * textBox.horizontalPadding ? textBox.minWidth - 2 * textBox.horizontalPadding : -1;
    textBox.SetText(mText);
    LeaveRoomForTail(false);
}

void HelpWidget::HideAtOnce()
{
    ShowFade(false, 0);
    mAlpha = 0.0f;
}

void HelpWidget::LanguageReloaded()
{
    LayOutText();
}

}  // namespace Sexy
