/*
 * Keeps one folder name for the whole process behind a mutex. The setter checks a name before
 * storing it, and the getter returns a copy made under the lock, which is empty until a first name
 * was accepted.
 */
#include "framework/widgets/ProfileFolderName.h"

#include "engine/EngineLog.h"
#include "framework/widgets/TextConversion.h"
#include "platform/system/UserFolders.h"

#include <mutex>

namespace Sexy {

namespace {

struct ProfileName {
    std::mutex mutex;
    std::u16string name;
};

// Built on first use, so it is ready even for a caller that runs during static initialisation.
ProfileName& State()
{
    static ProfileName state;
    return state;
}

bool HasControlCharacter(const std::u16string& name)
{
    for (char16_t unit : name) {
        if (unit < 0x20 || unit == 0x7F) return true;
    }
    return false;
}

}  // namespace

bool SetProfileFolderName(const std::u16string& name)
{
    const std::string narrow = WStringToString(name);
    if (narrow.empty() || HasControlCharacter(name) || !plat::UserFolders::isPlainName(narrow)) {
        EngineLog("Sexy::SetProfileFolderName :Warning: refused the profile folder name \"%s\"", narrow.c_str());
        return false;
    }
    ProfileName& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    state.name = name;
    return true;
}

std::u16string GetProfileFolderName()
{
    ProfileName& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    return state.name;
}

}  // namespace Sexy
