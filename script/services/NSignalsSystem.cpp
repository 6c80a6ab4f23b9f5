/*
 * Counts down named timers and posts a message for each one that runs out. The list owns the
 * timers, and the index beside it holds one pointer per name hash, so code that deletes a timer
 * has to repair the index before the next lookup. Update runs the countdown over the whole list
 * first and deletes the finished timers in a second pass. The message queue has to be set
 * beforehand, since adding, removing and counting do nothing without it.
 */
#include "script/services/NSignalsSystem.h"

#include "core/SuperFastHash.h"
#include "script/services/FrameworkConstants.h"
#include "script/services/NMsgSystem.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"

namespace Sexy {

uint32_t SignalNameHash(const AvString& name)
{
    return SuperFastHash(name.data(), static_cast<int32_t>(name.size()));
}

NSignalsSystem::sSignal::sSignal(const AvString& mName, float time) : name(mName), timeLeft(time), totalTime(time) {}

void NSignalsSystem::sSignal::Serialize(SerializeContainer* container)
{
    container->SerializeString(&name);
    container->SerializeFloat(&timeLeft);
    container->SerializeFloat(&totalTime);
    container->SerializeBool(&stopped);
    container->SerializeFloat(&timeMul);
}

NSignalsSystem::NSignalsSystem()
{
    mSignals.reserve(16);
}

NSignalsSystem::~NSignalsSystem()
{
    Clear();
    mMsgSystem = nullptr;
}

void NSignalsSystem::AddSignal(const AvString& name, int time)
{
    if (!mMsgSystem || name.empty()) return;
    sSignal* signal = new sSignal(name, static_cast<float>(time));
    mSignals.Add(signal);
    mIndex.Insert(SignalNameHash(name), signal);  // an indexed hash keeps its timer
}

void NSignalsSystem::RemoveSignal(const AvString& name)
{
    if (!mMsgSystem) return;
    bool removed = false;
    // Walks down because RemoveFast fills the gap with the last timer: removing 1 of 0..3 moves
    // timer 3 to place 1, and that one was already compared.
    for (int i = mSignals.Count() - 1; i >= 0; --i) {
        if (mSignals[static_cast<size_t>(i)]->name == name) {
            DestroyAt(i);
            removed = true;
        }
    }
    // The index may still point at a deleted timer; a timer of another name with the same hash can
    // take the entry over.
    if (removed) RepointIndex(SignalNameHash(name));
}

void NSignalsSystem::RestartSignal(const AvString& name, int time)
{
    RemoveSignal(name);
    AddSignal(name, time);
}

bool NSignalsSystem::HasSignal(const AvString& name) const
{
    return Find(name) != nullptr;
}

bool NSignalsSystem::HasSignalHash(uint32_t hash) const
{
    return mIndex.count(hash) != 0;
}

float NSignalsSystem::GetProgress(const AvString& name) const
{
    const sSignal* signal = Find(name);
    if (!signal) return -1.0f;
    // The negated test also catches NaN and keeps zero out of the division. With 2000 in total and
    // 500 left the result is 0.75.
    if (!(signal->totalTime > 0.0f)) return kZeroLengthProgress;
    return (signal->totalTime - signal->timeLeft) / signal->totalTime;
}

int NSignalsSystem::GetTimeLeft(const AvString& name) const
{
    const sSignal* signal = Find(name);
    if (!signal) return -1;
    // With 0.9 left this gives 0 although the timer is still in the list.
    return static_cast<int>(signal->timeLeft);
}

void NSignalsSystem::SetTimeMul(const AvString& name, float mul)
{
    if (!Find(name)) return;
    for (sSignal* signal : mSignals) {
        if (signal->name == name) signal->timeMul = mul;
    }
}

void NSignalsSystem::Clear()
{
    for (sSignal* signal : mSignals) delete signal;
    mSignals.Clear();
    mIndex.clear();
}

void NSignalsSystem::Update(int dt)
{
    if (!mMsgSystem || mSignals.empty()) return;
    // SendMsg only queues, so no listener runs, and changes the list, inside this loop.
    const int count = mSignals.Count();
    for (int i = 0; i < count; ++i) {
        sSignal* signal = mSignals[static_cast<size_t>(i)];
        if (signal->stopped) continue;
        // At a rate of 0.5 a dt of 16 takes 8 off the time left.
        const float step = signal->timeMul * static_cast<float>(dt);
        signal->timeLeft = signal->timeLeft - step;
        if (signal->timeLeft <= 0.0f) mMsgSystem->SendMsg(SignalMsgName(), signal->name, AvString(), nullptr);
    }
    int i = 0;
    while (i < mSignals.Count()) {
        sSignal* signal = mSignals[static_cast<size_t>(i)];
        if (signal->timeLeft > 0.0f) {
            ++i;
            continue;
        }
        // Computed before the delete because the name dies with the timer.
        const uint32_t hash = SignalNameHash(signal->name);
        DestroyAt(i);  // the last timer moves into place i, which is examined again
        RepointIndex(hash);
    }
}

void NSignalsSystem::Serialize(SerializeContainer* container)
{
    SerializeArrayOfPtr(*container, mSignals);
    // The index holds addresses, which are not stored, so it is made anew from the list.
    if (container->IsReading()) RebuildIndex();
}

NSignalsSystem::sSignal* NSignalsSystem::Find(const AvString& name) const
{
    const auto it = mIndex.find(SignalNameHash(name));
    if (it == mIndex.end()) return nullptr;
    if (it->second->name == name) return it->second;
    // Another name with the same hash holds the index entry.
    for (sSignal* signal : mSignals) {
        if (signal->name == name) return signal;
    }
    return nullptr;
}

void NSignalsSystem::RepointIndex(uint32_t hash)
{
    // First in list order, which need not be the oldest, since RemoveFast reorders the list.
    for (sSignal* signal : mSignals) {
        if (SignalNameHash(signal->name) == hash) {
            mIndex[hash] = signal;
            return;
        }
    }
    mIndex.erase(hash);
}

void NSignalsSystem::RebuildIndex()
{
    mIndex.clear();
    for (sSignal* signal : mSignals) mIndex.Insert(SignalNameHash(signal->name), signal);
}

// Leaves the index alone: the caller must run RepointIndex for the timer's hash afterwards.
void NSignalsSystem::DestroyAt(int index)
{
    delete mSignals[static_cast<size_t>(index)];
    mSignals.RemoveFast(index);
}

}  // namespace Sexy
