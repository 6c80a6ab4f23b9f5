#pragma once
// What hears a timed signal generator: the generator's name and the signal that came due.

#include <string>

namespace Sexy {

class ISignalsGeneratorListener {
public:
    virtual ~ISignalsGeneratorListener() = default;
    virtual void OnGeneratorSignal(const std::string& generator, const std::string& signal) = 0;
};

}  // namespace Sexy
