/*
 * Holds one process-wide source of user values, replaced atomically; lookups without a source give
 * an empty string.
 */
#include "game/world/IProfileUserInfo.h"

#include <atomic>

namespace Sexy {

namespace {

std::atomic<IProfileUserInfo*> gSource{nullptr};

}  // namespace

IProfileUserInfo* SetProfileUserInfo(IProfileUserInfo* source)
{
    return gSource.exchange(source);
}

AvString GetProfileUserInfo(const std::string& key)
{
    // Loaded once, so the null test and the call use the same pointer even if the source is
    // swapped meanwhile.
    IProfileUserInfo* source = gSource.load();
    return source ? source->GetUserInfo(key) : AvString();
}

}  // namespace Sexy
