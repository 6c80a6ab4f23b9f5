/*
 * Keeps the data of one state: Set starts it afresh, CopyFrom hands a requested state over to the
 * current one, and Step runs its countdown.
 */
#include "script/services/NStateStr.h"

#include "script/services/FrameworkConstants.h"
#include "serialize/SerializeContainer.h"

namespace Sexy {

void NStateStr::Set(const AvString& mName, int32_t time, bool mPaused, bool mEntered)
{
    name = mName;
    timeLeft = time;
    duration = time;
    paused = mPaused;
    entered = mEntered;
    skipStep = false;
    endless = false;
    // Overrides the flag passed in, so the machine's check for a state not yet entered passes over
    // this one.
    if (name == InactiveStateName()) entered = true;
}

void NStateStr::CopyFrom(const NStateStr& other)
{
    if (&other == this) return;
    name = other.name;
    timeLeft = other.timeLeft;
    duration = other.duration;
    paused = other.paused;
    entered = other.entered;
    endless = other.endless;
}

void NStateStr::Step(int32_t dt)
{
    if (endless) return;
    // A pending skip swallows one whole step, whatever its dt.
    if (skipStep) {
        skipStep = false;
        return;
    }
    // Subtracted in 64 bits so that it cannot overflow; 5 left and a dt of 16 give -11, stored as
    // 0.
    const int64_t left = static_cast<int64_t>(timeLeft) - dt;
    timeLeft = left < 0 ? 0 : static_cast<int32_t>(left);
}

void NStateStr::Serialize(SerializeContainer* container)
{
    container->SerializeString(&name);
    container->SerializeInt(&timeLeft);
    container->SerializeInt(&duration);
    container->SerializeBool(&paused);
    container->SerializeBool(&entered);
    container->SerializeBool(&skipStep);
    container->SerializeBool(&endless);
}

}  // namespace Sexy
