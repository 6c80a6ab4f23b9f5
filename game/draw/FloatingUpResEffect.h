#pragma once
// A gained resource amount floating up from a map position: "+N" beside the resource's icon pops up
// from a tenth of its size with a bounce, fades in, rises 160 pixels over 1.5 s and fades out from
// 750 ms on; at 1500 ms it stops and its holder drops it. Text and icon are drawn once into a 128 x 64
// image, drawn again whenever the device lost its content.

#include "ui/BaseEffect.h"

#include <cstdint>
#include <string>

namespace tween {
class TweenerParam;
}

namespace Sexy {

class SexyFont;
class SexyImage;

class FloatingUpResEffect : public BaseEffect {
public:
    static constexpr int32_t kWidth = 128;
    static constexpr int32_t kHeight = 64;
    static constexpr float kRise = 160.0f;

    // With the global font "FONT_DIGIT_FLY_20_BOLD" (none when it is not known).
    FloatingUpResEffect();
    explicit FloatingUpResEffect(SexyFont* font);
    ~FloatingUpResEffect() override;

    // "+amount" with the icon of the global image id; nothing for an amount of 0 or less.
    void Setup(const std::string& imageId, int32_t amount);
    // Draws text and icon into a fresh 128 x 64 image (when there is a font and a text).
    void RenderImage();

    void Restart() override;
    void Stop() override;
    void OnTweenComplete(tween::TweenerParam& param) override;
    void Draw(Graphics& g) override;

    const std::u16string& GetText() const { return mText; }
    int32_t GetAmount() const { return mAmount; }
    SexyImage* GetIcon() const { return mIcon; }
    SexyImage* GetRendered() const { return mRendered; }
    int32_t GetRenderCount() const { return mRenderCount; }

private:
    void MakeTweens();
    // Starts the tween from the present values.
    void Arm(tween::TweenerParam& param);

    std::u16string mText;
    int32_t mAmount = -1;
    std::string mImageId;
    SexyImage* mIcon = nullptr;
    SexyImage* mRendered = nullptr;
    SexyFont* mFont = nullptr;
    tween::TweenerParam* mRise = nullptr;
    tween::TweenerParam* mGrow = nullptr;
    tween::TweenerParam* mFadeIn = nullptr;
    tween::TweenerParam* mFadeOut = nullptr;
    int32_t mRenderCount = 0;
};

}  // namespace Sexy
