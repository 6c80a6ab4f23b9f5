/*
 * Resolves a narrow name through the widgets host, then fetches the id with the throwing or the
 * non-throwing lookup.
 */
#include "framework/widgets/GlobalSound.h"

#include "framework/widgets/IWidgetsHost.h"

namespace Sexy {

int GetGlobalSound(const std::string& name, bool throwIfMissing)
{
    IWidgetsHost* host = GetWidgetsHost();
    const std::u16string id = host->ResolveGlobalName(name);
    return throwIfMissing ? host->GetSoundThrow(id) : host->FindSound(id);
}

}  // namespace Sexy
