#pragma once
// A letter the player received in a level: its rich text, identifier, the location it belongs to and
// whether it was read. The three fields the dialogs show besides are not written into saved games.

#include "core/AvString.h"
#include "serialize/ISerializeItem.h"

namespace Sexy {

class LetterItem : public ISerializeItem {
public:
    void Serialize(SerializeContainer* container) override;

    AvString text;
    AvString uid;
    int location = -1;
    bool unread = true;
    bool is_dlg = false;
    AvString secret_header;
    AvString secret_body;
};

}  // namespace Sexy
