#pragma once
// A reference-counted object that belongs to a device and may hold OpenGL objects. When the device goes
// away first, it detaches what is left, so a late Release never touches a dead context.

#include "platform/d3d9/D3D9Unknown.h"

class D3D9Resource : public D3D9Unknown {
public:
    // Drops the OpenGL objects and forgets the device.
    virtual void detachFromDevice() = 0;
};
