#pragma once
// How drawers and modifiers save their references to layer members: one kind byte (0 image member,
// 1 effect member) before the pointer record, so that reading makes a member of the right kind. Counts
// read from a stream are checked against the bytes left; every damaged record raises SerializeError.

#include "platform/yasper.h"

namespace Sexy {

class LayerMember;
class SerializeContainer;

namespace MemberReference {

// A counted reference (the layer arrays and the name index).
void SerializeShared(SerializeContainer* container, yasper::ptr<LayerMember>* member);
// A plain reference to a member a counted reference elsewhere holds (the member list, modifiers).
void SerializeRaw(SerializeContainer* container, LayerMember** member);
// A count read from a stream: never negative and never more than the bytes left could hold.
int CheckedCount(SerializeContainer* container, int count, const char* what);

}  // namespace MemberReference
}  // namespace Sexy
