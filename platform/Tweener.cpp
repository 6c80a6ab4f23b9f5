/*
 * Advances float animations held in a list and reports their start, steps and completion to the
 * registered listeners. step takes a snapshot of the entry ids and gives each entry that still
 * exists to StepOne, which runs down the delay, writes the eased values and calls the listeners.
 * Because a callback may destroy the tweener, the shared alive flag is checked after each one
 * before any member is touched again.
 */
#include "platform/Tweener.h"

#include "platform/Easing.h"
#include "platform/TweenerListener.h"

#include <algorithm>

namespace tween {

void TweenerListener::OnTweenStart(TweenerParam&) {}
void TweenerListener::OnTweenStep(TweenerParam&) {}
void TweenerListener::OnTweenComplete(TweenerParam&) {}

Tweener::Tweener() : mAlive(std::make_shared<bool>(true)) {}

Tweener::~Tweener()
{
    *mAlive = false;
}

void Tweener::addListener(TweenerListener* listener)
{
    // Null and repeated listeners are ignored, so a listener hears each event once.
    if (listener && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void Tweener::removeListener(TweenerListener* listener)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

void Tweener::addTween(const TweenerParam& param)
{
    // Ids only count up, so an id in a running step's snapshot cannot match a tween added later.
    mTweens.push_back(Entry{mNextId++, param});
    TweenerParam& added = mTweens.back().param;
    for (TweenerProperty& property : added.properties)
        if (property.target) property.initialValue = *property.target;
    added.propertyCount = static_cast<int32_t>(added.properties.size());
}

void Tweener::removeTween(const TweenerParam& param)
{
    mTweens.remove_if([&param](const Entry& entry) { return entry.param == param; });
}

void Tweener::removeAllTweens()
{
    mTweens.clear();
}

int32_t Tweener::getTweenCount() const
{
    return static_cast<int32_t>(mTweens.size());
}

std::list<Tweener::Entry>::iterator Tweener::FindEntry(uint64_t id)
{
    return std::find_if(mTweens.begin(), mTweens.end(), [id](const Entry& entry) { return entry.id == id; });
}

void Tweener::step(int32_t milliseconds)
{
    // Listeners can change the tween list (or destroy this tweener) from their callbacks, so the step
    // walks a snapshot of ids and finds each tween again before touching it.
    std::vector<uint64_t> ids;
    ids.reserve(mTweens.size());
    for (const Entry& entry : mTweens) ids.push_back(entry.id);

    // This copy of the pointer keeps the flag readable after the tweener itself is gone.
    const std::shared_ptr<bool> alive = mAlive;
    for (uint64_t id : ids) {
        auto entry = FindEntry(id);
        if (entry == mTweens.end()) continue;
        StepOne(entry, float(milliseconds));
        if (!*alive) return;  // a listener destroyed the tweener
    }
}

bool Tweener::IsListening(const TweenerListener* listener) const
{
    return std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end();
}

void Tweener::StepOne(std::list<Entry>::iterator entry, float milliseconds)
{
    const uint64_t id = entry->id;
    TweenerParam& param = entry->param;
    param.elapsed += milliseconds;
    if (!param.delayFinished) {
        if (param.elapsed < param.delay) return;
        param.delayFinished = true;
        // Example: with a delay of 100, elapsed 90 and a step of 30, the tween begins 20 ms in.
        param.elapsed -= param.delay;
    }

    const std::shared_ptr<bool> alive = mAlive;
    // A callback may change mListeners, so the loops run over a copy, and IsListening leaves out
    // those removed meanwhile.
    const std::vector<TweenerListener*> listeners = mListeners;
    if (!param.started) {
        param.started = true;
        for (TweenerListener* listener : listeners) {
            if (!IsListening(listener)) continue;
            listener->OnTweenStart(entry->param);
            // The flag must be tested first, since FindEntry reads the list that dies with the
            // tweener.
            if (!*alive || (entry = FindEntry(id)) == mTweens.end()) return;
        }
    }

    TweenerParam& current = entry->param;
    // A time of 0 finishes at once, because 0 < 0 is false.
    const bool finished = !(current.elapsed < current.time);
    for (TweenerProperty& property : current.properties) {
        if (!property.target) continue;
        *property.target = finished ? property.finalValue
                                    : Ease(current.transition, current.equation, current.elapsed, property.initialValue,
                                           property.finalValue - property.initialValue, current.time);
    }

    for (TweenerListener* listener : listeners) {
        if (!IsListening(listener)) continue;
        listener->OnTweenStep(entry->param);
        if (!*alive || (entry = FindEntry(id)) == mTweens.end()) return;
    }

    if (!finished) return;
    // The copy is taken before the erase destroys the record, and the completion callbacks receive
    // it.
    TweenerParam done = entry->param;
    mTweens.erase(entry);
    for (TweenerListener* listener : listeners) {
        if (!IsListening(listener)) continue;
        listener->OnTweenComplete(done);
        if (!*alive) return;
    }
}

}  // namespace tween
