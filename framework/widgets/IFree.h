#pragma once
// The empty base of objects that are freed through a pointer to any of their bases: it only gives them
// a virtual destructor.

namespace Sexy {

class IFree {
public:
    virtual ~IFree() = default;
};

}  // namespace Sexy
