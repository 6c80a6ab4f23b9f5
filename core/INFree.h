#pragma once
// Something that can be emptied without knowing its type; every hash dictionary is one, so the game can
// empty all of its static loading registries in one sweep.

namespace Sexy {

class INFree {
public:
    virtual void Clear() = 0;

protected:
    ~INFree() = default;
};

}  // namespace Sexy
