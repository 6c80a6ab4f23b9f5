#pragma once
// One pending application-wide event: its kind, two texts and named parameters. The named parameters
// always hold "param2" (the second text) unless the raiser gave that key itself.

#include "core/AvHashDict.h"
#include "core/AvString.h"

#include <string>

namespace Sexy {

class Event {
public:
    Event(const AvString& mName, const AvString& mParam1, const AvString& mParam2,
          const AvHashDict<std::string, std::string>* mParams);
    virtual ~Event() = default;

    AvString name;
    AvString param1;
    AvString param2;
    AvHashDict<std::string, std::string> params;
};

}  // namespace Sexy
