#pragma once
// One condition of a game action: a test kind (`id`), a comparison code (`op`), texts and numbers. The
// first text may name an item as "uid:location"; the reader derives `targetUid` and `targetLocation`
// from it (location -1 stands for the owner's location, an empty uid for the owner itself). Records come
// from a pool of their own (64 per slab).

#include "core/AvString.h"
#include "core/Pooled.h"
#include "game/draw/NBaseAttr.h"

#include <pugixml.hpp>

#include <cstdint>

namespace Sexy {

class NGCondition : public NBaseAttr, public Pooled<NGCondition, 64> {
public:
    using Pooled<NGCondition, 64>::operator new;
    using Pooled<NGCondition, 64>::operator delete;

    // Comparison codes of `op`.
    enum Op : int32_t { kEqual = 0, kNotEqual, kGreater, kLess, kGreaterOrEqual, kLessOrEqual, kNever };

    // The code of a comparison text: "=" or "==", "!=" or "<>", ">", "<", ">=" or "=>", "<=" or "=<";
    // any other text gives kNever.
    static int32_t OpFromText(const char* text);
    // The comparison of value against `i1` by `op`; kNever (and unknown codes) are never true.
    bool Compare(int32_t value) const;

    // Reads "id", "op", "t1", "t2", "i1", "i2" of a "cond" element, then the target. Always true.
    bool ReadXml(const pugi::xml_node& element);

    // id, op, t1, t2, i1, i2, targetUid, targetLocation.
    void Serialize(SerializeContainer* container) override;

    AvString id;
    int32_t op = kEqual;
    AvString t1;
    AvString t2;
    int32_t i1 = 0;
    int32_t i2 = 0;
    AvString targetUid;
    int32_t targetLocation = -1;

private:
    void DeriveTarget();
};

// value against reference by a comparison code of NGCondition (signed); kNever and any other code are
// never true.
bool CompareByOp(int32_t op, int32_t value, int32_t reference);

}  // namespace Sexy
