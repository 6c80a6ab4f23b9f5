#pragma once
// A bar that shows a share: a background image, a fill image cut to the progress (from the left, or
// from the bottom up when vertical), an optional highlight image that can blink, and a centred text
// label on top. The in-level interface drives its timers and bonus bars through the public fields;
// dialogs use it for loading and level progress.
//
// A blink fades the highlight from opaque to transparent over one second; StartBlink(n) runs n fades,
// and blinkForever repeats them until it is cleared. While highlightOn is set the highlight is drawn
// opaque whatever the blink.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/widgets/Widget.h"
#include "platform/Tweener.h"
#include "platform/TweenerListener.h"
#include "ui/NControl.h"

namespace Sexy {

class NText;
class SexyImage;

class NProgressBar : public Widget, public NControl, public tween::TweenerListener {
public:
    NProgressBar(const yasper::ptr<XmlControl>& description, IDialog* parent);
    NProgressBar(const std::string& id, const yasper::ptr<XmlStyle>& style);
    ~NProgressBar() override;

    void SetText(const std::u16string& text);
    void SetProgress(float value);
    // One picture for both parts: the background from its cel 0, the fill from its cel 1.
    void SetImage(SexyImage* image);
    // Restarts the blink; a positive count sets the number of fades, else the count left is kept.
    void StartBlink(int32_t count);

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Update() override;
    void Draw(Graphics* g) override;
    void Resize(int32_t x, int32_t y, int32_t width, int32_t height) override;
    using Widget::Resize;
    void OnTweenComplete(tween::TweenerParam& param) override;

    SexyImage* fillImage = nullptr;
    SexyImage* bgImage = nullptr;
    SexyImage* highlightImage = nullptr;
    bool highlightOn = false;
    int32_t highlightX = 0;
    int32_t highlightY = 0;
    // A negative cel hides its image.
    int32_t fillCel = 0;
    int32_t bgCel = 0;
    int32_t highlightCel = 0;
    // The filled share; drawn clamped to [0, 1].
    float progress = 0.0f;
    NText* label = nullptr;
    bool vertical = false;
    bool blinkForever = false;
    int32_t blinkCount = 0;
    float blinkAlpha = 0.0f;
    tween::Tweener tweener;
    std::unique_ptr<tween::TweenerParam> blinkTween;
    // The label's offset inside the bar.
    int32_t hShift = 0;
    int32_t vShift = 0;

private:
    NProgressBar();
    void ApplyStyle(const std::string& id, const XmlStyle& style);
    bool HighlightShown() const { return highlightOn || blinkAlpha > 0.0f; }
};

}  // namespace Sexy
