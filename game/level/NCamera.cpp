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

// How far right or down a view saved before the world had its size may lie: past any map's far edge, and
// far inside the pixel range the drawing converts to integers.
constexpr float kUnsizedWorldReach = float(1 << 20);

bool Finite(float x, float y)
{
    return std::isfinite(x) && std::isfinite(y);
}

// Halves round up on both sides of zero: a view scrolled past the left or top edge must not creep back.
float RoundHalfUp(float v)
{
    return std::floor(v + 0.5f);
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
    FollowPlacedView();
}

void NCamera::ExtendScrollMargins(float left, float top, float right, float bottom)
{
    const float asked[4] = {left, top, right, bottom};
    bool grown = false;
    for (int side = 0; side < 4; ++side) {
        if (!std::isfinite(asked[side]) || asked[side] <= scrollMargins[side]) continue;
        scrollMargins[side] = asked[side];
        grown = true;
    }
    // For the developers (debug mode): how far past the map the view may now go.
    if (grown)
        EngineDebugLog("Camera margins: %.0f %.0f %.0f %.0f", double(scrollMargins[0]), double(scrollMargins[1]),
                       double(scrollMargins[2]), double(scrollMargins[3]));
    FollowPlacedView();
}

void NCamera::FollowPlacedView()
{
    if (!placedByMove || locked || position != placed) return;
    const TPoint<float> reach = WithinReach(target);
    const TPoint<float> to(std::trunc(reach.x), std::trunc(reach.y));
    if (to == position) return;
    position = to;
    placed = to;
    Notify("camera_moved");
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
    NoteRequests();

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
    const float low[2] = {ScrollLow(0), ScrollLow(1)};
    const float high[2] = {ScrollHigh(0), ScrollHigh(1)};
    if (speed > 0.0f) {
        TPoint<float> direction = rememberedDirection;
        NormalizeVec2(direction);
        position.x += direction.x * speed * float(dt) / 1000.0f;
        position.y += direction.y * speed * float(dt) / 1000.0f;
    } else {
        rememberedDirection = TPoint<float>();
    }
    position.x = std::min(std::max(position.x, low[0]), high[0]);
    position.y = std::min(std::max(position.y, low[1]), high[1]);
    RoundPosition();
    if (position != before) Notify("camera_moved");
}

void NCamera::PressDirection(int axis, float sign)
{
    if (locked || (axis != 0 && axis != 1)) return;
    Axis(requestedDirection, axis) = sign;
    Axis(rememberedDirection, axis) = sign;
    NoteRequests();
}

void NCamera::NoteRequests()
{
    for (int axis = 0; axis < 2; ++axis) {
        const float sign = AxisOf(requestedDirection, axis);
        if (sign == requestSeen[axis]) continue;
        requestSeen[axis] = sign;
        intoMargin[axis] = sign != 0.0f && AtWorldEdge(axis, sign);
    }
}

bool NCamera::AtWorldEdge(int axis, float sign) const
{
    const float last = axis == 0 ? worldSize.x - kScreenWidth : worldSize.y - kScreenHeight;
    const float now = AxisOf(position, axis);
    return sign < 0.0f ? now <= std::min(0.0f, last) : now >= last;
}

float NCamera::ScrollLow(int axis) const
{
    const float widest = -scrollMargins[axis];
    if (intoMargin[axis] && requestSeen[axis] < 0.0f) return widest;
    // Otherwise no further past the world's edge than the view already stands.
    return std::max(widest, std::min(0.0f, AxisOf(position, axis)));
}

float NCamera::ScrollHigh(int axis) const
{
    const float last = axis == 0 ? worldSize.x - kScreenWidth : worldSize.y - kScreenHeight;
    const float widest = last + scrollMargins[axis + 2];
    if (intoMargin[axis] && requestSeen[axis] > 0.0f) return widest;
    return std::min(widest, std::max(last, AxisOf(position, axis)));
}

void NCamera::ReleaseDirection(int axis)
{
    if (axis != 0 && axis != 1) return;
    // The remembered direction stays: the view brakes along it to a stop.
    Axis(requestedDirection, axis) = 0.0f;
    Axis(position, axis) = RoundHalfUp(AxisOf(position, axis));
    NoteRequests();
}

void NCamera::MoveTo(float x, float y, bool forced)
{
    if (!forced && locked) return;
    if (!Finite(x, y)) return;
    placedByMove = false;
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
    placedByMove = false;
    requestedDirection = TPoint<float>();
    RoundPosition();
    target = TPoint<float>(std::trunc(x - kHalfWidth), std::trunc(y - kHalfHeight));
    start = position;
    progress = 0.0f;
    if (FastDistance(start, target) >= kMinMoveDistance) {
        EngineLog("Camera.SetTo(%.0f, %.0f)", double(x), double(y));
        const TPoint<float> within = WithinReach(target);
        SetPosition(within.x, within.y);
        NotePlaced();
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
    position.x = std::min(std::max(position.x, -scrollMargins[0]), worldSize.x - kScreenWidth + scrollMargins[2]);
    position.y = std::min(std::max(position.y, -scrollMargins[1]), worldSize.y - kScreenHeight + scrollMargins[3]);
}

TPoint<float> NCamera::WithinReach(TPoint<float> point) const
{
    point.x = std::min(std::max(point.x, -scrollMargins[0]), worldSize.x - kScreenWidth + scrollMargins[2]);
    point.y = std::min(std::max(point.y, -scrollMargins[1]), worldSize.y - kScreenHeight + scrollMargins[3]);
    return point;
}

void NCamera::NotePlaced()
{
    placedByMove = true;
    placed = position;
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
    if (!container->IsReading()) return;
    // The saved view is where the view goes back to as a move of the game's would: within the world and
    // the level's own margins, following them as they grow once the world has its size and the panels
    // are up. So a view saved scrolled past an edge comes back there, and a damaged save's view far off
    // the map comes back to the map, its margins staying the level's (it never shows a screen without map).
    StopMove();
    target.x = std::trunc(std::min(std::max(position.x, -kUnsizedWorldReach), kUnsizedWorldReach));
    target.y = std::trunc(std::min(std::max(position.y, -kUnsizedWorldReach), kUnsizedWorldReach));
    const bool sized = worldSize.x > 0.0f && worldSize.y > 0.0f;
    position = sized ? WithinReach(target) : target;
    NotePlaced();
}

void NCamera::OnTweenStep(tween::TweenerParam&)
{
    // The game's move ends inside the world and its margins. From inside it runs toward the asked point,
    // held at their edges; from a view beyond them it runs straight to the end, so it never jumps.
    const TPoint<float> low(-scrollMargins[0], -scrollMargins[1]);
    const TPoint<float> high(worldSize.x - kScreenWidth + scrollMargins[2],
                             worldSize.y - kScreenHeight + scrollMargins[3]);
    const TPoint<float> end = WithinReach(target);
    for (int axis = 0; axis < 2; ++axis) {
        const float from = AxisOf(start, axis);
        const float least = AxisOf(low, axis);
        const float most = AxisOf(high, axis);
        const bool outside = from < least || from > most;
        const float to = outside ? AxisOf(end, axis) : AxisOf(target, axis);
        const float now = from + (to - from) * progress;
        Axis(position, axis) = std::min(std::max(now, std::min(least, from)), std::max(most, from));
    }
}

void NCamera::OnTweenComplete(tween::TweenerParam&)
{
    position = WithinReach(target);
    locked = false;
    NotePlaced();
}

}  // namespace Sexy
