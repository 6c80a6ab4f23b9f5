#pragma once
// Fading text bubbles of the in-level interface:
// - CloudWidget: a speech cloud (the general's, the workers', the chest's). It fades in, stays for its
//   display time after the fade-in, fades out by itself or on a click, and then tells its owner
//   ("on_cloud_hidden" with the owner name). A click can also move the camera to a map item.
// - HelpWidget: the help bubble, always exactly one cel of its picture, showing a language string.
// Both draw their text through an embedded text box; below alpha 64 they let the mouse through.

#include "core/AvString.h"
#include "core/TPoint.h"
#include "core/TRect.h"
#include "game/draw/Tooltip.h"
#include "game/hud/FadeWidget.h"

#include <string>
#include <vector>

namespace Sexy {

class GeneralBar;
class NMsgSystem;
class SexyImage;

// How a cloud picture shares its height, as the manifest gives it with the picture ("tail_share",
// "body_edge"): its tail takes one part in tailShare of it, and its body keeps bodyEdge rows clear of the
// picture's edge (half that on the side away from the tail). Stretched to any height, the body is what the
// text may use. Where its tail points ("tail_at", "tip_lean"): the tail's base stands tailAt percent of the
// way along the width, and its tip leans tipLean pixels right of it (left when negative).
struct CloudShape {
    int32_t tailShare = 5;
    int32_t bodyEdge = 4;
    int32_t tailAt = 30;
    int32_t tipLean = 0;
};
// The shape the picture of that global name gives; one that gives none (or a share below 2, which leaves
// no body, or a tail's base outside the width) is logged and gets the shape above.
CloudShape CloudShapeOf(const std::string& picture);

// What both bubbles share: the text box (its size is the content size), the display time after the
// fade-in, the fade-out when "hide_me" runs out, the drawing at the fade's alpha and the mouse threshold.
class TextBubble : public FadeWidget {
public:
    explicit TextBubble(const std::string& name) : FadeWidget(name) {}

    void Draw(Graphics* g) override;
    // Below alpha 64 the mouse goes through to what lies below.
    bool IsPointVisible(int32_t x, int32_t y) override;
    int32_t GetContentWidth() override { return textBox.boxWidth; }
    int32_t GetContentHeight() override { return textBox.boxHeight; }
    // "widget_shown" starts "hide_me" with the display time; when it runs out on a fully shown bubble,
    // the bubble fades out.
    void OnMsg(const AvString& name, const AvString& param1, const AvString& param2,
               const AvHashDict<std::string, std::string>& params) override;

    int32_t GetDisplayTime() const { return mDisplayTime; }
    const std::u16string& GetText() const { return mText; }
    // The bubble is up: fading in or wholly shown (one fading out is already on its way off).
    bool IsUp() const;

    int32_t textOffset = 0;
    Tooltip textBox;
    // The shape of the picture the text box stands on.
    void SetShape(const CloudShape& shape) { mShape = shape; }

protected:
    // The text box on a picture, as both bubbles set it up.
    void SetUpTextBox(SexyImage* image);
    // The text box's face on a cloud picture of the box's height, its tail at the top or the bottom.
    void LeaveRoomForTail(bool up);
    bool mTailUp = false;
    CloudShape mShape;
    // A single left click on a fully shown bubble fades it out; true for a single left click.
    bool HideOnClick(int32_t button, int32_t clickCount);

    int32_t mDisplayTime = 1000;
    std::u16string mText;
};

class CloudWidget : public TextBubble {
public:
    explicit CloudWidget(const std::string& name);
    ~CloudWidget() override;

    // The pictures of kinds 0 and 1; sets the text box up on the normal one.
    void SetImages(SexyImage* normal, SexyImage* important);
    // The shapes of the pictures of kinds 0 and 1 (the blue one's is read with its picture).
    void SetShapes(const CloudShape& normal, const CloudShape& important);
    void SetOwner(const AvString& ownerName, NMsgSystem* ownerQueue);
    // Kind 0 normal, 1 important, anything else blue. The text's backslash-n pairs become line breaks;
    // (x, y) is the top-left corner, or the bottom-left one when above is set.
    void SetKind(int32_t kind, int32_t x, int32_t y, int32_t displayTime, bool above, const std::u16string& text);
    // SetKind with the text of a language text id or a rich-text code ("#..."), which a language switch
    // gives again in the new language.
    void ShowText(int32_t kind, int32_t x, int32_t y, int32_t displayTime, bool above, const AvString& textId);
    static std::u16string TextOf(const AvString& textId);
    void LanguageReloaded() override;
    // The general's panel whose portrait this cloud highlights while shown (the general's own cloud).
    void SetSpeaksForGeneral(GeneralBar* general) { mGeneral = general; }
    // A cloud that speaks for a map item stays beside it while the camera scrolls: given the item's
    // screen point when the cloud was placed, KeepBesideItem later moves the cloud by as much as the item
    // moved on the screen since. A new SetKind forgets the item.
    // A cloud kept beside its item stands away from where it was placed (WidgetMotion), past the screen's
    // edge too, as the item does.
    void FollowItem(const TPoint<float>& itemPoint);
    void KeepBesideItem(const TPoint<float>& itemPoint);
    bool IsFollowingItem() const { return mFollowing; }
    // A cloud over the map that speaks of no item (or whose item is gone) stays on the map where it
    // stands, its tail on the same ground: it follows the screen point of the map's origin as a cloud
    // beside an item follows the item (KeepBesideItem is then given the origin's point).
    void FollowMap(const TPoint<float>& originPoint);
    bool IsOnMap() const { return mFollowing && mOnMap; }

    void ShowFade(bool show, int32_t duration) override;
    void Update() override { StepFade(10); }
    // A click also moves the camera to the cloud's map item, whatever the fade.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    using Widget::MouseDown;
    // A finished fade-out tells the owner ("on_cloud_hidden").
    void OnMsg(const AvString& name, const AvString& param1, const AvString& param2,
               const AvHashDict<std::string, std::string>& params) override;

    bool IsImportant() const { return mImportant; }
    bool IsBlue() const { return mBlue; }

    AvString targetUid;
    bool wideMargin = false;
    // The normal and important pictures point their tail up from the cloud's top (the workers' and the
    // chest's clouds, which stand below what they speak of); otherwise, as on the blue picture, the tail
    // points down from the bottom.
    bool tailUp = false;
    // Moves the cloud so that the tip of its tail (on the picture of the kind last set) points at the
    // point from a few pixels away, the cloud below the point for a tail that points up, above it
    // otherwise; it stays inside the area.
    void PointTailAt(const TPoint<float>& point, const TRect<int32_t>& area);

private:
    SexyImage* mNormalImage = nullptr;
    SexyImage* mImportantImage = nullptr;
    SexyImage* mBlueImage = nullptr;
    CloudShape mNormalShape;
    CloudShape mImportantShape;
    CloudShape mBlueShape;
    bool mImportant = false;
    bool mBlue = false;
    AvString mOwnerName;
    NMsgSystem* mOwnerQueue = nullptr;
    GeneralBar* mGeneral = nullptr;
    // The kind last set, and the text id or code the text came from (empty for a text given as it is).
    int32_t mKind = 0;
    AvString mSource;
    // The text on the box of the kind set, the box sized to it.
    void LayOutText(const std::u16string& text);
    bool mFollowing = false;
    bool mOnMap = false;
    // The item's screen point and the cloud's corner when it was placed.
    TPoint<float> mItemAtPlacing;
    TPoint<int32_t> mPlacedAt;
};

class HelpWidget : public TextBubble {
public:
    explicit HelpWidget(const std::string& name) : TextBubble(name) {}

    void SetImage(SexyImage* image);
    // One cel of the picture at (x, y) with the language strings of the ids, one after the other in one
    // paragraph (the level's advice, a text for each task still to do).
    void SetHelpText(int32_t x, int32_t y, const std::vector<std::string>& textIds, int32_t displayTime, int32_t cel);

    void LanguageReloaded() override;
    void MouseDown(int32_t, int32_t, int32_t button, int32_t clickCount) override { HideOnClick(button, clickCount); }
    // Gone from the screen at once, whatever its fade: nothing of it is drawn from now on, and its fade-out
    // completes on the next step (a paused level takes no steps, and the bubble must not stand under the
    // pause menu).
    void HideAtOnce();
    using Widget::MouseDown;

    int32_t GetCel() const { return mCel; }
    const std::vector<std::string>& GetTextIds() const { return mTextIds; }

private:
    void LayOutText();

    SexyImage* mImage = nullptr;
    int32_t mCel = 0;
    std::vector<std::string> mTextIds;
};

// Every backslash-n pair of the text becomes a line break.
std::u16string ExpandLineBreaks(const std::u16string& text);
// The language string of the id; empty without a language host.
std::u16string GetLanguageString(const std::string& id);

}  // namespace Sexy
