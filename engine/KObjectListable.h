#pragma once
// Base of engine objects kept in an intrusive registry (KList). It only carries the two links; the
// destructor does not unlink, so whoever registered the object unlinks it before it goes away.

#include "engine/KObjectBase.h"

class KObjectListable : public KObjectBase {
public:
    KObjectListable* next = nullptr;
    KObjectListable* previous = nullptr;
};
