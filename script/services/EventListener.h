#pragma once
// Something updated once per update of its owner with the time elapsed, in milliseconds. The update does
// nothing unless a listener overrides it, so a class can take the interface without an update of its own.

namespace Sexy {

class EventListener {
public:
    virtual ~EventListener() = default;

    virtual void Update(int dt) { (void)dt; }
};

}  // namespace Sexy
