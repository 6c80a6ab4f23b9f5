#pragma once
// One named state of a string state machine, with its countdown.

#include "core/AvString.h"
#include "serialize/ISerializeItem.h"

#include <cstdint>

namespace Sexy {

class NStateStr : public ISerializeItem {
public:
    NStateStr() = default;
    NStateStr(const NStateStr&) = delete;
    NStateStr& operator=(const NStateStr&) = delete;

    // Stores the name and the time (as time left and duration), the two flags, clears skipStep and
    // endless; the state "inactive" always counts as entered.
    void Set(const AvString& mName, int32_t time, bool mPaused, bool mEntered);
    // Copies everything but skipStep, which stays as it was.
    void CopyFrom(const NStateStr& other);
    // One countdown step: nothing while endless; else clears a pending skipStep; else counts dt down to 0.
    void Step(int32_t dt);

    // name, timeLeft, duration, paused, entered, skipStep, endless.
    void Serialize(SerializeContainer* container) override;

    AvString name;  // empty: no state
    int32_t timeLeft = 0;
    int32_t duration = 0;
    bool paused = false;
    bool entered = false;
    bool skipStep = false;
    bool endless = false;
};

}  // namespace Sexy
