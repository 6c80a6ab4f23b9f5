#pragma once
// A set of named one-shot countdown timers owned by one game object. A timer that runs out posts
// "signal_msg" (first parameter: its name) into the owner's message queue and is removed in the same
// Update. While no queue is set the system is inert: nothing is added, removed or counted down.
//
// Lookups by name go through an index from the name's SuperFastHash to a timer, and the timer found is
// checked to carry that very name: two names with one hash never answer for each other.
//
// A "Signals_class" instance is bound to a system with
// SetNativeInScript(tp, &system, instance, &system.GetHolderLinks()): its holder is then cleared when the
// system dies, and a later script call raises a TypeError instead of reaching freed memory.

#include "core/AvArray.h"
#include "core/AvDictionary.h"
#include "core/AvString.h"
#include "core/Pooled.h"
#include "script/bridge/ScriptHolderLinks.h"
#include "serialize/ISerializeItem.h"

#include <cstdint>

namespace Sexy {

class NMsgSystem;

class NSignalsSystem : public ISerializeItem {
public:
    // One timer, from a pool of its own (256 per slab).
    class sSignal : public ISerializeItem, public Pooled<sSignal, 256> {
    public:
        sSignal() = default;
        sSignal(const AvString& mName, float time);

        // name, timeLeft, totalTime, stopped, timeMul (not the order in memory).
        void Serialize(SerializeContainer* container) override;

        AvString name;
        float timeLeft = 0.0f;
        float totalTime = 0.0f;
        float timeMul = 1.0f;
        bool stopped = false;
    };

    // The progress of a timer whose total time is not above 0: such a timer is due at once.
    static constexpr float kZeroLengthProgress = 1.0f;

    NSignalsSystem();
    NSignalsSystem(const NSignalsSystem&) = delete;
    NSignalsSystem& operator=(const NSignalsSystem&) = delete;
    ~NSignalsSystem() override;

    // The queue that receives "signal_msg"; not owned.
    void SetMsgSystem(NMsgSystem* msgSystem) { mMsgSystem = msgSystem; }
    NMsgSystem* GetMsgSystem() const { return mMsgSystem; }

    // Starts a timer of time milliseconds at rate 1. A running timer of the same name keeps running.
    void AddSignal(const AvString& name, int time);
    // Destroys every timer of the name.
    void RemoveSignal(const AvString& name);
    void RestartSignal(const AvString& name, int time);
    bool HasSignal(const AvString& name) const;
    // The same test for a hash the caller computed (a hash cannot tell two names with one hash apart).
    bool HasSignalHash(uint32_t hash) const;
    // (total - left) / total of the named timer; -1 when there is none.
    float GetProgress(const AvString& name) const;
    // Milliseconds left, truncated; -1 when there is none.
    int GetTimeLeft(const AvString& name) const;
    // Sets the rate of every timer of the name (0 holds them).
    void SetTimeMul(const AvString& name, float mul);
    void Clear();
    void Update(int dt);

    // The timers only: tag 11, count, each timer. Reading appends and rebuilds the index.
    void Serialize(SerializeContainer* container) override;

    // The script holders bound to this system; cleared when it dies.
    ScriptHolderLinks& GetHolderLinks() { return mHolderLinks; }

    int GetSignalCount() const { return mSignals.Count(); }
    const sSignal* GetSignal(int index) const { return mSignals[static_cast<size_t>(index)]; }

private:
    // The indexed timer of the name, or another of that name when the index entry belongs to another
    // name with the same hash; null when there is none.
    sSignal* Find(const AvString& name) const;
    // Points the hash's index entry at the first timer with that hash, or drops it.
    void RepointIndex(uint32_t hash);
    void RebuildIndex();
    void DestroyAt(int index);

    AvArray<sSignal*> mSignals;
    NMsgSystem* mMsgSystem = nullptr;
    AvDictionary<unsigned int, sSignal*> mIndex;
    ScriptHolderLinks mHolderLinks;
};

// SuperFastHash of a name's bytes, the key of the signal index.
uint32_t SignalNameHash(const AvString& name);

}  // namespace Sexy
