#include "engine/resource/KResourceArchive.h"

#include <algorithm>

namespace {

// The box that names the damage has room for a few members; the log has each one.
constexpr std::size_t kDamageNamed = 3;

}  // namespace

std::string KResourceArchive::getDamage(std::string* path) const
{
    std::lock_guard<std::mutex> guard(mDamageLock);
    if (path) *path = mDamagePath;
    std::string text;
    for (std::size_t i = 0; i < mDamage.size() && i < kDamageNamed; ++i) text += (i ? "; " : "") + mDamage[i];
    if (mDamage.size() > kDamageNamed) text += "; and " + std::to_string(mDamage.size() - kDamageNamed) + " more";
    return text;
}

bool KResourceArchive::noteDamage(const std::string& path, const std::string& what)
{
    std::lock_guard<std::mutex> guard(mDamageLock);
    if (what.empty() || std::find(mDamage.begin(), mDamage.end(), what) != mDamage.end()) return false;
    mDamagePath = path;
    mDamage.push_back(what);
    return true;
}
