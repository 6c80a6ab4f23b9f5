#pragma once
// The view of one location: the map pixel shown at the top-left corner of the 1024 x 768 screen, a
// keyboard and edge scrolling speed with acceleration and braking, a 400 ms tweened move that centres
// the screen on a map point, and an immediate jump. The owning map sets its world size and saves its
// position inside the map's body.
//
// While a tweened move runs the camera is locked: unforced moves and the scroll direction are ignored
// and the speed only runs down. The lock ends when the move completes, and also whenever the move is
// removed without a new one starting (a jump, or a forced move too short to start a tween), so the
// camera never stays locked without a running move.
//
// An arrow key scrolls its axis while it is held; its release stops the axis, and the view brakes to a
// stop.
//
// The player's own scrolling (keys, the screen's edge, a drag) may take the view past the world's edges by
// the scroll margins, so that what lies under a fixed panel of the interface at an edge can be brought out
// from under it. Margins only grow. A scroll that starts inside the world stops at its edge as it always
// did; a scroll started at (or past) the edge goes on into the margin. Moves the game makes (MoveTo, SetTo)
// centre their point as far as the world and its margins allow; one that a margin not yet known held at an
// edge goes on when the margin grows, as long as the view still stands where the move left it. A saved
// view read back is such a move: it never takes the view further past an edge than the level's margins.

#include "core/AvArray.h"
#include "core/TPoint.h"
#include "core/TRect.h"
#include "game/map/IMapCamera.h"
#include "platform/Tweener.h"
#include "platform/TweenerListener.h"
#include "script/services/IMsgListener.h"
#include "script/services/NMsgSystem.h"
#include "script/services/NSignalsSystem.h"

#include <cstdint>

namespace Sexy {

class NCamera : public IMsgListener, public tween::TweenerListener, public IMapCamera {
public:
    static constexpr float kScreenWidth = 1024.0f;
    static constexpr float kScreenHeight = 768.0f;
    static constexpr float kHalfWidth = 512.0f;
    static constexpr float kHalfHeight = 384.0f;
    // Moves over a shorter approximate distance are not made.
    static constexpr float kMinMoveDistance = 50.0f;
    static constexpr int32_t kMoveTime = 400;

    NCamera();
    ~NCamera() override;
    NCamera(const NCamera&) = delete;
    NCamera& operator=(const NCamera&) = delete;

    // One game step of dt milliseconds: the move tween, the camera's own queue and signals, then the
    // scrolling speed and position, clamped to the world and rounded.
    void Update(int32_t dt);
    // Centres the screen on map point (x, y) with a 400 ms move. While a move runs only a forced move acts.
    void MoveTo(float x, float y, bool forced);
    // Centres the screen on (x, y) at once (when the jump is at least the move threshold).
    void SetTo(float x, float y);
    // Puts the top-left corner at (x, y), clamped to the world and its scroll margins, and truncated.
    void SetPosition(float x, float y);
    // Lets the view go past the world's left, top, right and bottom edges by at least these many pixels
    // (a margin never shrinks, so the view never jumps back). A view standing where the game's last move
    // left it, held short of the move's point, follows the grown margin toward that point.
    void ExtendScrollMargins(float left, float top, float right, float bottom);
    float GetScrollMargin(int side) const { return scrollMargins[side]; }

    // An arrow key down: axis 0 (x) or 1 (y) scrolls toward sign (-1 or +1); ignored while locked.
    void PressDirection(int axis, float sign);
    // Its release: the axis asks for no more scrolling (the view brakes) and stands on a whole pixel.
    void ReleaseDirection(int axis);

    // Message systems told of "camera_moved" (not owned).
    void AddListener(NMsgSystem* listener);
    void RemoveListener(NMsgSystem* listener);

    // IMapCamera
    TPoint<float> GetPosition() const override { return position; }
    float GetZoom() const override { return zoom; }
    void SetWorldSize(float width, float height) override;
    void Reset() override;
    TRect<int> GetVisibleCells() const override;
    // The position as a point of two floats; a view read back goes there as a move of the game's does.
    void Serialize(SerializeContainer* container) override;

    // IMsgListener.
    void OnMsg(const AvString&, const AvString&, const AvString&, const AvHashDict<std::string, std::string>&) override
    {
        // Expired signals of the camera's own signal system end here; the camera itself waits for none.
    }

    // tween::TweenerListener
    void OnTweenStep(tween::TweenerParam& param) override;
    void OnTweenComplete(tween::TweenerParam& param) override;

    bool IsLocked() const { return locked; }
    NSignalsSystem& GetSignals() { return signals; }

    TPoint<float> position;
    TPoint<float> worldSize;
    TPoint<float> requestedDirection;
    TPoint<float> rememberedDirection;
    float zoom = 1.0f;
    float speed = 0.0f;
    float maxSpeed = 1000.0f;

private:
    void Clamp();
    // A point held within the world and its margins: where the game's own moves may go.
    TPoint<float> WithinReach(TPoint<float> point) const;
    // The game's move has put the view at `placed` on its way to `target`.
    void NotePlaced();
    // A view still standing where the game's last move left it goes on toward the move's point as far as
    // the world and its margins now allow.
    void FollowPlacedView();
    void RoundPosition();
    // Removes the running move; the lock goes with it.
    void StopMove();
    void Notify(const char* name);
    // The view stands at the world's own edge on that axis toward sign, or past it.
    bool AtWorldEdge(int axis, float sign) const;
    // A scroll request that changed on an axis decides whether it may go past the world's edge.
    void NoteRequests();
    // The least and greatest position of an axis a scroll may reach from where the view stands now.
    float ScrollLow(int axis) const;
    float ScrollHigh(int axis) const;

    bool locked = false;
    tween::Tweener tweener;
    tween::TweenerParam* moveParams = nullptr;
    float progress = 0.0f;
    TPoint<float> start;
    TPoint<float> target;
    AvArray<NMsgSystem*> listeners;
    NMsgSystem messages;
    NSignalsSystem signals;
    // How far past the left, top, right and bottom edge of the world the player may scroll.
    float scrollMargins[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Per axis: the scroll direction last seen requested, and whether that scroll may enter the margin.
    float requestSeen[2] = {0.0f, 0.0f};
    bool intoMargin[2] = {false, false};
    // Where the game's last move left the view, while no other move or scroll has moved it since.
    bool placedByMove = false;
    TPoint<float> placed;
};

}  // namespace Sexy
