#pragma once
// Reference counting shared by every Direct3D 9 shaped object: made with one reference, deleted when
// the last one is released.

#include "platform/d3d9/D3D9Types.h"

class D3D9Unknown {
public:
    DWORD AddRef() { return ++mReferences; }
    DWORD Release()
    {
        const DWORD left = --mReferences;
        if (left == 0) delete this;
        return left;
    }
    DWORD referenceCount() const { return mReferences; }

    D3D9Unknown(const D3D9Unknown&) = delete;
    D3D9Unknown& operator=(const D3D9Unknown&) = delete;

protected:
    D3D9Unknown() = default;
    virtual ~D3D9Unknown() = default;

private:
    DWORD mReferences = 1;
};
