#pragma once
// The common base of the small records read from the templates and level files (typed attributes,
// images, effects, resource amounts, game actions, the templates themselves). It adds nothing to the
// serializable interface but a Serialize that refuses to run: every record writes its own body, and a
// record that forgot to would silently lose its data in a saved game.

#include "serialize/ISerializeItem.h"

namespace Sexy {

class NBaseAttr : public ISerializeItem {
public:
    ~NBaseAttr() override;

    // Shows "Wrong deserialization class!" in the fatal-error box and ends the program.
    void Serialize(SerializeContainer* container) override;
};

}  // namespace Sexy
