#include "framework/UserDataFolder.h"

#include "framework/widgets/ProfileFolderName.h"
#include "framework/widgets/TextConversion.h"
#include "platform/system/UserFolders.h"

#include <mutex>

namespace Sexy {

namespace {

// The cache is filled on the main thread during start-up and read from any thread afterwards.
std::mutex& CacheLock()
{
    static std::mutex lock;
    return lock;
}

std::u16string& DataFolderCache()
{
    static std::u16string cache;
    return cache;
}

}  // namespace

std::u16string GetUserDataFolder()
{
    std::lock_guard<std::mutex> hold(CacheLock());
    std::u16string& cache = DataFolderCache();
    if (!cache.empty()) return cache;
    const std::string name = WStringToString(GetProfileFolderName());
    if (name.empty()) return std::u16string();
    const std::string folder = plat::UserFolders::profileFolder(name);
    if (folder.empty()) return std::u16string();
    cache = StringToWString(folder + "/");
    return cache;
}

std::u16string GetWindowsFontsFolder()
{
    return u"res/fonts/sys/";
}

}  // namespace Sexy
