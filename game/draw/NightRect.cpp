/*
 * Drives the night overlay from one number, nightLevel, which Update changes and Draw turns into
 * an alpha. StartFade or a load builds the fade, StartNightFall hands it to the tweener, and
 * Update steps it. StartNightFall does nothing until a fade exists.
 */
#include "game/draw/NightRect.h"

#include "framework/widgets/Color.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/IWidgetsHost.h"
#include "platform/Easing.h"
#include "serialize/SerializeContainer.h"

#include <algorithm>
#include <cmath>

namespace Sexy {

NightRect::NightRect()
{
    mTweener.addListener(this);
}

NightRect::~NightRect()
{
    mTweener.removeListener(this);
    delete mFade;
}

void NightRect::MakeFade()
{
    delete mFade;
    mFade = new tween::TweenerParam(kFallTime, tween::LINEAR, tween::EASE_OUT, 0.0f);
    mFade->AddTweenedValue(&nightLevel, nightTarget);
}

void NightRect::StartFade()
{
    // The fade starts from the level present when it is made, so the day value must be in place
    // before MakeFade; full night is put back afterwards.
    nightLevel = dayValue;
    MakeFade();
    nightLevel = nightTarget;
}

void NightRect::Update(int32_t dt)
{
    // A disabled overlay does not count time either.
    if (disabled) return;
    elapsed += dt;
    if (dayStartTime > 0 && elapsed > dayStartTime) {
        nightLevel = dayValue;
        // With a start time of 1000 and steps of 400, night ends on the third step, at 1200; -1
        // then keeps this from happening again.
        dayStartTime = -1;
    }
    mTweener.step(dt);
}

void NightRect::StartNightFall()
{
    if (disabled || mFade == nullptr) return;
    falling = true;
    mTweener.addTween(*mFade);
}

int32_t NightRect::GetAlpha() const
{
    const float alpha = nightLevel * 0.5f;
    // Written as a negation so that NaN also gives 0. A level of 128 gives 64, and 510 or more
    // gives 255.
    if (!(alpha > 0.0f)) return 0;
    return alpha >= 255.0f ? 255 : static_cast<int32_t>(alpha);
}

void NightRect::Draw(Graphics* g)
{
    if (disabled || hidden || !(nightLevel > 0.0f)) return;
    IWidgetsHost* host = GetWidgetsHost();
    g->SetColor(Color(0, 26, 44, GetAlpha()));
    // Normal blending darkens; the additive mode would brighten the map.
    g->SetDrawMode(1);
    g->FillRect(0, 0, host->GetAppWidth(), host->GetAppHeight());
    g->SetDrawMode(1);
    g->SetColor(Color(255, 255, 255, 255));
}

void NightRect::Serialize(SerializeContainer* container)
{
    // The running fade itself is not saved, so its end value is stored. This also changes the
    // level of the live object.
    if (container->IsWriting() && falling) nightLevel = nightTarget;
    container->SerializeInt(&elapsed);
    container->SerializeFloat(&nightLevel);
    container->SerializeInt(&dayStartTime);
    container->SerializeFloat(&nightTarget);
    container->SerializeBool(&disabled);
    container->SerializeBool(&hidden);
    container->SerializeBool(&falling);
    if (container->IsReading()) {
        if (!std::isfinite(nightLevel)) nightLevel = 0.0f;
        if (!std::isfinite(nightTarget)) nightTarget = 0.0f;
        // Rebuilt last, because the fade needs the loaded level and target.
        MakeFade();
    }
}

}  // namespace Sexy
