#pragma once
// A named timed generator of the dialog layer: signals are queued with the time at which they come due,
// the owner advances the generator's clock, and each signal whose time has come is handed to the listener
// once, in the order of their times (signals of one time in the order they were queued). It is not a
// signal system of the script services: nothing is saved and nothing reaches scripts.

#include <cstdint>
#include <string>
#include <vector>

namespace Sexy {

class ISignalsGeneratorListener;

class NSignalsGenerator {
public:
    NSignalsGenerator(const std::string& name, ISignalsGeneratorListener* listener);

    // Queues the signal to come due `delay` milliseconds from now (at once for 0 or less).
    void AddSignal(const std::string& signal, int32_t delay);
    // Advances the clock by `dt` milliseconds and notifies the signals that came due.
    void Advance(int32_t dt);

    const std::string& GetName() const { return mName; }
    int64_t GetTime() const { return mTime; }
    size_t GetPendingCount() const { return mSignals.size(); }

private:
    std::string mName;
    ISignalsGeneratorListener* mListener;
    int64_t mTime = 0;
    // Pending signal names and their due times, kept in the same order.
    std::vector<std::string> mSignals;
    std::vector<int64_t> mDue;
};

}  // namespace Sexy
