/*
 * Composes the folders the program uses for user data and fonts and remembers them. One mutex
 * guards both the cached data path and the company name that goes into it, while the fonts folder
 * is a separate static set on first use.
 */
#include "framework/UserDataFolder.h"

#include "framework/SexyAppBase.h"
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

std::u16string& CompanyFolderName()
{
    static std::u16string name;
    return name;
}

}  // namespace

std::u16string GetUserDataFolder()
{
    std::lock_guard<std::mutex> hold(CacheLock());
    std::u16string& cache = DataFolderCache();
    if (!cache.empty()) return cache;
    // An empty result is not cached, so a later call tries again. The company name is read
    // directly below, since GetCompanyFolderName would lock the same non-recursive mutex again.
    const std::string name = WStringToString(GetProfileFolderName());
    if (name.empty()) return std::u16string();
    const std::string company = WStringToString(CompanyFolderName());
    // With company "c" and name "g", profileFolder gets "c", then "/g" is appended and made with
    // owner-only access; without a company it gets "g" itself.
    std::string folder = plat::UserFolders::profileFolder(company.empty() ? name : company);
    if (!folder.empty() && !company.empty()) {
        folder += "/" + name;
        if (!plat::UserFolders::makeFolders(folder, 0700)) folder.clear();
    }
    if (folder.empty()) return std::u16string();
    cache = StringToWString(folder + "/");
    return cache;
}

bool SetCompanyFolderName(const std::u16string& name)
{
    // An empty name skips the check and clears the setting; a refused name leaves the old one in
    // place.
    if (!name.empty() && !plat::UserFolders::isPlainName(WStringToString(name))) return false;
    std::lock_guard<std::mutex> hold(CacheLock());
    CompanyFolderName() = name;
    return true;
}

std::u16string GetCompanyFolderName()
{
    std::lock_guard<std::mutex> hold(CacheLock());
    return CompanyFolderName();
}

std::u16string GetWindowsFontsFolder()
{
    static const std::u16string folder = [] {
        std::u16string stored;
        SexyAppBase* app = SexyAppBase::Current();
        // The outcome is kept for good, so a call before the application exists fixes the default
        // folder. Testing for empty here also makes the back() below valid.
        if (!app || !app->ReadStoredString(u"FontsFolder", &stored) || stored.empty())
            return std::u16string(u"res/fonts/sys/");
        if (stored.back() != u'/' && stored.back() != u'\\') stored += u'/';
        return stored;
    }();
    return folder;
}

}  // namespace Sexy
