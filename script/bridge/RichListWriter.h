#pragma once
// The flat form of rich-text lists for the "tools" function "ListToStr" (script/lib asks for it through
// IRichListWriter). Every machine's Init installs it when no other writer is installed.

#include "script/lib/IRichListWriter.h"

namespace Sexy {

class RichListWriter : public IRichListWriter {
public:
    std::string ListToCode(tinypy::tp_machine* tp, const tinypy::tp_obj& list) override;
};

// Installs the bridge's writer unless a writer is installed already.
void InstallRichListWriter();

}  // namespace Sexy
