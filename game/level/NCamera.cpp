#include "game/level/NCamera.h"

#include "core/FastMath.h"
#include "engine/EngineLog.h"
#include "platform/Easing.h"
#include "serialize/SerializeContainer.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Sexy {

namespace {

bool Finite(float x, float y)
{
    return std::isfinite(x) && std::isfinite(y);
}

float RoundHalfUp(float v)
{
    return std::trunc(v + 0.5f);
}

float& Axis(TPoint<float>& point, int axis)
{
    return axis == 0 ? point.x : point.y;
}

float AxisOf(const TPoint<float>& point, int axis)
{
    return axis == 0 ? point.x : point.y;
}

// trunc(v) as an int, held within the int range.
int TruncToInt(double v)
{
    if (!(v > double(INT_MIN))) return INT_MIN;
    if (!(v < double(INT_MAX))) return INT_MAX;
    return static_cast<int>(v);
}

}  // namespace

NCamera::NCamera()
{
    tweener.addListener(this);
    messages.AddListener(this);
    signals.SetMsgSystem(&messages);
}

NCamera::~NCamera()
{
    tweener.removeListener(this);
    delete moveParams;
}

void NCamera::AddListener(NMsgSystem* listener)
{
    for (NMsgSystem* present : listeners)
        if (present == listener) return;
    listeners.Add(listener);
}

void NCamera::RemoveListener(NMsgSystem* listener)
{
    for (int32_t i = 0; i < listeners.Count(); ++i)
        if (listeners[size_t(i)] == listener) {
            listeners.EraseAt(i);
            return;
        }
}

void NCamera::SetWorldSize(float width, float height)
{
    if (!Finite(width, height)) return;
    worldSize = TPoint<float>(width, height);
}

void NCamera::Reset()
{
    zoom = 1.0f;
}

void NCamera::Update(int32_t dt)
{
    tweener.step(dt);
    messages.Update(dt);
    signals.Update(dt);

    const bool idle = requestedDirection.x == 0.0f && requestedDirection.y == 0.0f;
    if (idle) speed = std::max(speed - float(dt) * 4000.0f / 1000.0f, 0.0f);
    if (!locked) {
        if (!idle) {
            rememberedDirection = requestedDirection;
            speed += float(dt) * 800.0f / 1000.0f;
        }
        speed = std::min(speed, maxSpeed);
    }

    const TPoint<float> before = position;
    if (speed > 0.0f) {
        TPoint<float> direction = rememberedDirection;
        NormalizeVec2(direction);
        position.x += direction.x * speed * float(dt) / 1000.0f;
        position.y += direction.y * speed * float(dt) / 1000.0f;
    } else {
        rememberedDirection = TPoint<float>();
    }
    Clamp();
    RoundPosition();
    EndGlides();
    if (position != before) Notify("camera_moved");
}

void NCamera::PressDirection(int axis, float sign)
{
    if (locked || (axis != 0 && axis != 1)) return;
    const float now = AxisOf(position, axis);
    if (gliding[axis] && AxisOf(requestedDirection, axis) == sign) {
        // A tap on a tap still gliding: the next stretch starts where the last one ends.
        tapFrom[axis] += sign * kTapTravel;
    } else if (AxisOf(requestedDirection, axis) != sign) {
        // A key the system repeats while it is held keeps the press's start.
        tapFrom[axis] = now;
    }
    gliding[axis] = false;
    Axis(requestedDirection, axis) = sign;
    Axis(rememberedDirection, axis) = sign;
}

void NCamera::ReleaseDirection(int axis)
{
    if (axis != 0 && axis != 1) return;
    const float sign = AxisOf(requestedDirection, axis);
    const float travelled = (AxisOf(position, axis) - tapFrom[axis]) * sign;
    if (sign != 0.0f && !locked && travelled < kTapTravel && !AtEdge(axis, sign)) {
        gliding[axis] = true;
        return;
    }
    gliding[axis] = false;
    Axis(requestedDirection, axis) = 0.0f;
    Axis(position, axis) = RoundHalfUp(AxisOf(position, axis));
}

void NCamera::EndGlides()
{
    for (int axis = 0; axis < 2; ++axis) {
        if (!gliding[axis]) continue;
        const float sign = AxisOf(requestedDirection, axis);
        if (sign == 0.0f) {
            gliding[axis] = false;
            continue;
        }
        if ((AxisOf(position, axis) - tapFrom[axis]) * sign >= kTapTravel || AtEdge(axis, sign)) {
            gliding[axis] = false;
            Axis(requestedDirection, axis) = 0.0f;
        }
    }
}

bool NCamera::AtEdge(int axis, float sign) const
{
    const float last = axis == 0 ? worldSize.x - kScreenWidth : worldSize.y - kScreenHeight;
    const float now = AxisOf(position, axis);
    return sign < 0.0f ? now <= std::min(0.0f, last) : now >= last;
}

void NCamera::MoveTo(float x, float y, bool forced)
{
    if (!forced && locked) return;
    if (!Finite(x, y)) return;
    requestedDirection = TPoint<float>();
    RoundPosition();
    StopMove();
    delete moveParams;
    moveParams = nullptr;

    target = TPoint<float>(std::trunc(x - kHalfWidth), std::trunc(y - kHalfHeight));
    start = position;
    progress = 0.0f;
    if (FastDistance(start, target) < kMinMoveDistance) return;

    moveParams = new tween::TweenerParam("move", float(kMoveTime), tween::QUART, tween::EASE_IN_OUT, 0.0f);
    moveParams->AddTweenedValue(&progress, 1.0f);
    tweener.addTween(*moveParams);
    locked = true;
    EngineLog("Camera.MoveTo(%.0f, %.0f)", double(x), double(y));
}

void NCamera::SetTo(float x, float y)
{
    if (!Finite(x, y)) return;
    StopMove();
    requestedDirection = TPoint<float>();
    RoundPosition();
    target = TPoint<float>(std::trunc(x - kHalfWidth), std::trunc(y - kHalfHeight));
    start = position;
    progress = 0.0f;
    if (FastDistance(start, target) >= kMinMoveDistance) {
        EngineLog("Camera.SetTo(%.0f, %.0f)", double(x), double(y));
        SetPosition(target.x, target.y);
    }
}

void NCamera::SetPosition(float x, float y)
{
    if (!Finite(x, y)) return;
    if (position == TPoint<float>(x, y)) return;
    position = TPoint<float>(x, y);
    Clamp();
    position.x = std::trunc(position.x);
    position.y = std::trunc(position.y);
    Notify("camera_moved");
}

void NCamera::StopMove()
{
    tweener.removeAllTweens();
    locked = false;
}

void NCamera::Clamp()
{
    position.x = std::min(std::max(position.x, 0.0f), worldSize.x - kScreenWidth);
    position.y = std::min(std::max(position.y, 0.0f), worldSize.y - kScreenHeight);
}

void NCamera::RoundPosition()
{
    position.x = RoundHalfUp(position.x);
    position.y = RoundHalfUp(position.y);
}

void NCamera::Notify(const char* name)
{
    for (NMsgSystem* listener : listeners) listener->SendMsg(AvString(name), AvString(), AvString(), nullptr);
}

TRect<int> NCamera::GetVisibleCells() const
{
    // A zoom that cannot scale the screen counts as 1.0.
    const double z = (std::isfinite(zoom) && zoom > 0.0f) ? double(zoom) : 1.0;
    const int column = std::max(TruncToInt(double(position.x) / 22.0) - 1, 0);
    const int row = std::max(TruncToInt(double(position.y) / 7.0) - 1, 0);
    const int columns = TruncToInt(std::min(1024.0 / z / 22.0 + 0.5, double(INT_MAX - 2))) + 2;
    const int rows = TruncToInt(std::min(768.0 / z / 7.0 + 0.5, double(INT_MAX - 2))) + 2;
    return TRect<int>(column, row, columns, rows);
}

void NCamera::Serialize(SerializeContainer* container)
{
    container->SerializePointF(&position);
    // A damaged save cannot put the view at an unreachable place.
    if (container->IsReading() && !Finite(position.x, position.y)) position = TPoint<float>();
}

void NCamera::OnTweenStep(tween::TweenerParam&)
{
    position.x = start.x + (target.x - start.x) * progress;
    position.y = start.y + (target.y - start.y) * progress;
}

void NCamera::OnTweenComplete(tween::TweenerParam&)
{
    position = target;
    locked = false;
}

}  // namespace Sexy
