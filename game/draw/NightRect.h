#pragma once
// The night over the level view: a dark rectangle over the whole screen whose alpha is half of one
// tweened night level. A level starts at full night; once its elapsed time passes a positive day-start
// time the night ends at once; when the level's time is up, night falls again over 2500 ms. The state is
// saved with the level; a fall in progress is saved as finished.

#include "platform/Tweener.h"
#include "platform/TweenerListener.h"
#include "serialize/ISerializeItem.h"

#include <cstdint>

namespace Sexy {

class Graphics;

class NightRect : public tween::TweenerListener, public ISerializeItem {
public:
    static constexpr float kFallTime = 2500.0f;

    NightRect();
    ~NightRect() override;
    NightRect(const NightRect&) = delete;
    NightRect& operator=(const NightRect&) = delete;

    // Prepares the fall of night from the day value to the night target and shows full night.
    void StartFade();
    // Counts the level's time, ends the night once the day-start time has passed, runs the fall.
    void Update(int32_t dt);
    // Starts the prepared fall of night (unless the overlay is disabled).
    void StartNightFall();
    // Darkens the screen by half the night level (at most 255).
    void Draw(Graphics* g);
    // elapsed, night level, day start time, night target, disabled, hidden, falling.
    void Serialize(SerializeContainer* container) override;

    // The overlay's alpha for the present night level.
    int32_t GetAlpha() const;

    float dayValue = 0.0f;
    int32_t elapsed = 0;
    float nightLevel = 0.0f;
    int32_t dayStartTime = -1;
    float nightTarget = 128.0f;
    bool disabled = false;
    bool hidden = false;
    bool falling = false;

    tween::Tweener& GetTweener() { return mTweener; }

private:
    // A fresh fall of night from the present night level to the target (not started).
    void MakeFade();

    tween::Tweener mTweener;
    tween::TweenerParam* mFade = nullptr;
};

}  // namespace Sexy
