#pragma once
// What the "tools" function "ListToStr" needs of the rich-text lists of the script bridge: the flat form
// of a rich-text list (`RichListToCode`). The bridge implements it and installs it with
// SetRichListWriter; until then a list gives an empty text.

#include "script/vm/Tinypy.h"

#include <string>

namespace Sexy {

class IRichListWriter {
public:
    virtual ~IRichListWriter() = default;
    virtual std::string ListToCode(tinypy::tp_machine* tp, const tinypy::tp_obj& list) = 0;
};

// Installs the writer (null removes it); returns the previous one. Process-wide.
IRichListWriter* SetRichListWriter(IRichListWriter* writer);
IRichListWriter* GetRichListWriter();

}  // namespace Sexy
