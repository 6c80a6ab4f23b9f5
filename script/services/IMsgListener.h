#pragma once
// Receiver of the messages a message queue delivers. Listeners are not told which queue delivered.

#include "core/AvHashDict.h"
#include "core/AvString.h"

#include <string>

namespace Sexy {

class IMsgListener {
public:
    virtual ~IMsgListener() = default;

    virtual void OnMsg(const AvString& name, const AvString& param1, const AvString& param2,
                       const AvHashDict<std::string, std::string>& params) = 0;
};

}  // namespace Sexy
