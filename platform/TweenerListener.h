#pragma once
// What a tweener tells its listeners about each tween: it started (its first step after the delay), it
// stepped (every step, after the animated values were written) and it completed (after the end values
// were written; the record handed over is a copy of the finished tween, which has already left the
// tweener). Every operation does nothing unless overridden.

namespace tween {

class TweenerParam;

class TweenerListener {
public:
    virtual ~TweenerListener() = default;
    virtual void OnTweenStart(TweenerParam& param);
    virtual void OnTweenStep(TweenerParam& param);
    virtual void OnTweenComplete(TweenerParam& param);
};

}  // namespace tween
