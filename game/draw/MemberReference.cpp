/*
 * Saves a member reference as a kind byte followed by the pointer record, and restores it by
 * letting that byte choose the concrete type to read. Both serializers share KindOf for writing
 * and ThrowUnknownKind for rejecting a bad byte. A container that is neither writing nor reading
 * leaves the reference untouched.
 */
#include "game/draw/MemberReference.h"

#include "game/draw/EffectMember.h"
#include "game/draw/ImageMember.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeError.h"
#include "serialize/SerializePointers.h"

namespace Sexy {
namespace MemberReference {

namespace {

// These values go into the stream, so renumbering them would make existing records load as the
// wrong type.
enum Kind : unsigned char { kImageReference = 0, kEffectReference = 1 };

// Dereferences the member, so a reference being written must not be null.
unsigned char KindOf(const LayerMember* member)
{
    return member->IsEffect() ? kEffectReference : kImageReference;
}

[[noreturn]] void ThrowUnknownKind(unsigned char kind)
{
    ThrowSerializeError("Layer member reference of unknown kind %d", kind);
}

}  // namespace

void SerializeShared(SerializeContainer* container, yasper::ptr<LayerMember>* member)
{
    if (container->IsWriting()) {
        container->WriteByte(KindOf(member->GetRawPointer()));
        SerializeSharedPtr<LayerMember>(container, member);
        return;
    }
    if (!container->IsReading()) return;
    const unsigned char kind = container->ReadByte();
    if (kind == kImageReference) {
        yasper::ptr<ImageMember> image;
        // Reading goes through a local of the concrete type and is assigned afterwards, so a read
        // that raises leaves the caller's pointer as it was.
        SerializeSharedPtr<ImageMember>(container, &image);
        *member = image;
    } else if (kind == kEffectReference) {
        yasper::ptr<EffectMember> effect;
        SerializeSharedPtr<EffectMember>(container, &effect);
        *member = effect;
    } else {
        ThrowUnknownKind(kind);
    }
}

void SerializeRaw(SerializeContainer* container, LayerMember** member)
{
    if (container->IsWriting()) {
        container->WriteByte(KindOf(*member));
        SerializeRawPtr<LayerMember>(container, member);
        return;
    }
    if (!container->IsReading()) return;
    const unsigned char kind = container->ReadByte();
    if (kind == kImageReference) {
        ImageMember* image = nullptr;
        SerializeRawPtr<ImageMember>(container, &image);
        *member = image;
    } else if (kind == kEffectReference) {
        EffectMember* effect = nullptr;
        SerializeRawPtr<EffectMember>(container, &effect);
        *member = effect;
    } else {
        ThrowUnknownKind(kind);
    }
}

// The limit assumes at least one byte per element: with 40 bytes left, 40 passes and 41 raises.
// Zero passes even at the end of the stream.
int CheckedCount(SerializeContainer* container, int count, const char* what)
{
    if (count < 0 || count > container->GetBytesLeft()) ThrowSerializeError("%s: bad element count %d", what, count);
    return count;
}

}  // namespace MemberReference
}  // namespace Sexy
