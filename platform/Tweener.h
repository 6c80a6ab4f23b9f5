#pragma once
// The tween kit's tweener: runs timed animations of float values described by tween::TweenerParam.
//
// - addTween copies the record in and reads every animated float's start value from its target now.
// - step(ms) advances every tween by ms milliseconds: first its delay runs out (time left over carries
//   into the tween), then each step writes the eased values into the targets. When a tween reaches its
//   duration the end values are written, the tween leaves the tweener and the listeners get a copy of
//   it. A tween of duration 0 completes on its next step.
// - Listeners may add and remove tweens (and listeners) from inside their callbacks; tweens added
//   during a step are first stepped on the next one.

#include "core/TweenerParam.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace tween {

class TweenerListener;

class Tweener {
public:
    Tweener();
    ~Tweener();

    Tweener(const Tweener&) = delete;
    Tweener& operator=(const Tweener&) = delete;

    void addListener(TweenerListener* listener);
    void removeListener(TweenerListener* listener);

    void addTween(const TweenerParam& param);
    // Removes every running tween equal to `param` (TweenerParam equality).
    void removeTween(const TweenerParam& param);
    void removeAllTweens();

    void step(int32_t milliseconds);

    int32_t getTweenCount() const;

private:
    struct Entry {
        uint64_t id;
        TweenerParam param;
    };

    void StepOne(std::list<Entry>::iterator entry, float milliseconds);
    std::list<Entry>::iterator FindEntry(uint64_t id);
    bool IsListening(const TweenerListener* listener) const;

    std::list<Entry> mTweens;
    std::vector<TweenerListener*> mListeners;
    uint64_t mNextId = 1;
    // Cleared by the destructor, so a step whose listener destroyed the tweener stops at once.
    std::shared_ptr<bool> mAlive;
};

}  // namespace tween
