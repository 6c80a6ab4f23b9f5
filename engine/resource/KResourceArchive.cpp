#include "engine/resource/KResourceArchive.h"

std::string KResourceArchive::getDamage(std::string* path) const
{
    std::lock_guard<std::mutex> guard(mDamageLock);
    if (path) *path = mDamagePath;
    return mDamage;
}

void KResourceArchive::noteDamage(const std::string& path, const std::string& what)
{
    std::lock_guard<std::mutex> guard(mDamageLock);
    if (!mDamage.empty() || what.empty()) return;
    mDamagePath = path;
    mDamage = what;
}
