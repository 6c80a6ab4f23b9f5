#include "ui/NSignalsGenerator.h"

#include "ui/ISignalsGeneratorListener.h"

namespace Sexy {

NSignalsGenerator::NSignalsGenerator(const std::string& name, ISignalsGeneratorListener* listener)
    : mName(name), mListener(listener)
{}

void NSignalsGenerator::AddSignal(const std::string& signal, int32_t delay)
{
    const int64_t due = mTime + (delay > 0 ? delay : 0);
    // Insert after every signal due no later, so equal times keep their queueing order.
    size_t at = mDue.size();
    while (at > 0 && mDue[at - 1] > due) at--;
    mSignals.insert(mSignals.begin() + static_cast<std::ptrdiff_t>(at), signal);
    mDue.insert(mDue.begin() + static_cast<std::ptrdiff_t>(at), due);
}

void NSignalsGenerator::Advance(int32_t dt)
{
    if (dt > 0) mTime += dt;
    // A listener may queue further signals while it is told of one; those due already follow in turn.
    while (!mDue.empty() && mDue.front() <= mTime) {
        const std::string signal = mSignals.front();
        mSignals.erase(mSignals.begin());
        mDue.erase(mDue.begin());
        if (mListener) mListener->OnGeneratorSignal(mName, signal);
    }
}

}  // namespace Sexy
