#pragma once
// The current player's level values (such as "FREE_WATER"), as the map reads them. The player profile
// implements it; tests use a fake. Without an installed source every value reads as 0.

#include <cstdint>
#include <string>

namespace Sexy {

class ILevelValues {
public:
    virtual ~ILevelValues() = default;

    virtual int32_t GetLevelValue(const std::string& name) const = 0;

    // The application's source; null uninstalls it.
    static void SetInstance(const ILevelValues* values);
    // The value from the installed source, or 0 without one.
    static int32_t Get(const std::string& name);
};

}  // namespace Sexy
