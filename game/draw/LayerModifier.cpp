/*
 * Saves and reads a modifier's finished flag, name and member references, replacing the member
 * list on reading; which drawer loaded it is left out, because the reading drawer sets that
 * itself.
 */
#include "game/draw/LayerModifier.h"

#include "game/draw/LayerMember.h"
#include "game/draw/MemberReference.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeError.h"

namespace Sexy {

LayerModifier::~LayerModifier() = default;

void LayerModifier::Serialize(SerializeContainer* container)
{
    container->SerializeBool(&mFinished);
    container->SerializeString(&mName);
    int count = mMembers.Count();
    container->SerializeInt(&count);
    if (container->IsReading()) {
        mMembers.Clear();
        MemberReference::CheckedCount(container, count, "Layer modifier");
        for (int i = 0; i < count; ++i) {
            LayerMember* member = nullptr;
            MemberReference::SerializeRaw(container, &member);
            // The drawer calls the listed members without a null test when it deletes a finished
            // modifier.
            if (!member) ThrowSerializeError("Layer modifier: null member");
            mMembers.Add(member);
        }
        return;
    }
    for (LayerMember*& member : mMembers) MemberReference::SerializeRaw(container, &member);
}

}  // namespace Sexy
