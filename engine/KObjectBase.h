#pragma once
// Root of every engine class. It carries nothing but a virtual destructor, so any engine object can be
// deleted through a base pointer.

class KObjectBase {
public:
    KObjectBase() = default;
    virtual ~KObjectBase() = default;

    KObjectBase(const KObjectBase&) = delete;
    KObjectBase& operator=(const KObjectBase&) = delete;
};
