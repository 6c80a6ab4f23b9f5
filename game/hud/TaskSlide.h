#pragma once
// One task window of the in-level interface: a sliding panel that shows the current step of a quest or
// task (an action text, the remaining count or a check mark, a picture of the map item concerned drawn
// from an item template, or a plain image) and blinks every 5 s while work remains. A click moves the
// camera to the map items the task is about, cycling through them click by click.
//
// A window that is sent away ("hide_event", or force-hidden) loses its content, so it does not come back
// on "show_event" until the script gives it content again.

#include "core/AvArray.h"
#include "core/AvString.h"
#include "game/draw/LayeredDrawer.h"
#include "game/hud/SlideWidget.h"
#include "platform/yasper.h"

#include <string>

namespace Sexy {

class ItemTemplate;
class MainWidget;
class NText;
class SexyImage;

class TaskSlide : public SlideWidget {
public:
    // The named looks of the task's action text and of its count.
    static constexpr const char* kActionTextStyle = "TaskActionText";
    static constexpr const char* kCountTextStyle = "TaskActionsCountText";

    explicit TaskSlide(const std::string& name);
    ~TaskSlide() override;

    void SetHud(MainWidget* hud) { mHud = hud; }

    // "name" or "name:variant" (further parts ignored); empty releases the template. An unknown template
    // is logged and the task keeps no template.
    virtual void SetTaskTemplate(const AvString& templateSpec, const AvString& imageSelector);
    virtual void SetTaskImage(const std::string& name, int32_t cel);
    virtual void SetTaskUid(const AvString& uid) { mTaskUid = uid.empty() ? AvString("-1") : uid; }
    void SetNpcUid(const AvString& uid) { mNpcUid = uid.empty() ? AvString("-1") : uid; }
    void SetActionText(const AvString& textId);
    // A count going down from above 0 plays "task_end" over the window (with effect).
    void SetCount(int32_t count, bool withEffect);
    void SetLocationIndex(int32_t index) { mLocationIndex = index; }
    // "uids:" (optional), then ';'-separated entries "location:uid" or "uid" (location -1).
    void SetClickUids(const AvString& text);

    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t clickCount) override;
    using Widget::MouseDown;
    void Update() override;
    void Reset() override;
    void Draw(Graphics* g) override;
    void LanguageReloaded() override;
    int32_t GetContentWidth() override;
    int32_t GetContentHeight() override;
    void Serialize(SerializeContainer* container) override;
    void OnMsg(const AvString& name, const AvString& param1, const AvString& param2,
               const AvHashDict<std::string, std::string>& params) override;
    void OnTweenComplete(tween::TweenerParam& param) override;
    bool OnCanEnter(AvString state, AvString event) override;
    void OnEnter(AvString state, AvString event) override;

    const yasper::ptr<ItemTemplate>& GetTaskTemplate() const { return mTemplate; }
    const AvString& GetImageSelector() const { return mImageSelector; }
    const AvString& GetTemplateSpec() const { return mTemplateSpec; }
    const std::string& GetTaskImageName() const { return mTaskImageName; }
    int32_t GetTaskImageCel() const { return mTaskImageCel; }
    const AvString& GetTaskUid() const { return mTaskUid; }
    const AvString& GetNpcUid() const { return mNpcUid; }
    const AvString& GetActionTextId() const { return mActionTextId; }
    const std::u16string& GetActionText() const;
    const std::u16string& GetCountText() const;
    // The two texts draw themselves as children of the window, placed by their styles.
    NText* GetActionTextWidget() const { return mActionText; }
    NText* GetCountTextWidget() const { return mCountText; }
    int32_t GetCount() const { return mCount; }
    int32_t GetLocationIndex() const { return mLocationIndex; }
    const AvArray<int>& GetClickLocations() const { return mClickLocations; }
    const AvArray<AvString>& GetClickUids() const { return mClickUids; }
    float GetBlinkAlpha() const { return mBlinkAlpha; }

private:
    void StartBlinkSignal();

    SexyImage* mWindowImage = nullptr;
    SexyImage* mBlinkImage = nullptr;
    int32_t mWindowCel = 0;
    yasper::ptr<ItemTemplate> mTemplate;
    // The "name" or "name:variant" the template was found by; empty without a template.
    AvString mTemplateSpec;
    AvString mImageSelector;
    TRect<int> mTemplateRect;
    LayeredDrawer mDrawer;
    std::string mTaskImageName;
    SexyImage* mTaskImage = nullptr;
    int32_t mTaskImageCel = 0;
    SexyImage* mDigitImage = nullptr;
    SexyImage* mCheckImage = nullptr;
    AvString mNpcUid;
    AvString mTaskUid = "-1";
    AvString mActionTextId;
    int32_t mLocationIndex = 0;
    int32_t mCount = 0;
    int32_t mClickIndex = 0;
    NText* mActionText = nullptr;
    NText* mCountText = nullptr;
    AvArray<int> mClickLocations;
    AvArray<AvString> mClickUids;
    float mBlinkAlpha = 0.0f;
    tween::Tweener mBlinkTweener;
    tween::TweenerParam mBlinkTemplate;
    MainWidget* mHud = nullptr;
};

}  // namespace Sexy
