/*
 * Hands the "tools" module's list conversion to RichListToCodeText through one process-wide
 * writer, installed only while no other is.
 */
#include "script/bridge/RichListWriter.h"

#include "script/bridge/RichText.h"

namespace Sexy {

std::string RichListWriter::ListToCode(tinypy::tp_machine* tp, const tinypy::tp_obj& list)
{
    return RichListToCodeText(tp, list);
}

void InstallRichListWriter()
{
    // Static because SetRichListWriter is given its address, which must outlive this call.
    static RichListWriter writer;
    if (!GetRichListWriter()) SetRichListWriter(&writer);
}

}  // namespace Sexy
