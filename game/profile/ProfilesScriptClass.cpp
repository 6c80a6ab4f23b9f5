// The script class "Profiles_class": the user-interface scripts' access to the player files. Its one
// instance, the profile script object, holds the manager as a plain-pointer data value in "cdata" and
// becomes the twin of the manager's script handle.

#include "framework/SexyAppBase.h"
#include "framework/SexyProperties.h"
#include "game/profile/ProfileManager.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/NativeWrap.h"
#include "script/bridge/ScriptMethod.h"
#include "script/bridge/TpClassTools.h"
#include "script/bridge/TpLists.h"
#include "script/bridge/TpStrings.h"
#include "script/lib/Builtins.h"

#include <iterator>
#include <vector>

namespace Sexy {

using namespace tinypy;

namespace {

ProfileManager* TakeManager(tp_machine* tp)
{
    return GetNativeFromScript<ProfileManager>(tp, tp_next_param(tp), kItemMagic);
}

std::u16string TakeName(tp_machine* tp)
{
    return TpToSexyString(tp, tp_next_param(tp));
}

// A script string argument; another kind is logged and raises the type error (the machine's check).
std::string TakeText(tp_machine* tp)
{
    return TpStringToStd(tp_next_param(tp, TP_STRING));
}

tp_obj Text(tp_machine* tp, const std::string& text)
{
    return tp_make_string_copy(tp, text.data(), static_cast<int32_t>(text.size()));
}

void AttachProfileObject(tp_machine* tp, tp_obj self)
{
    GetNativeFromScript<ProfileManager>(tp, self, kItemMagic)->AttachScriptObject(self);
}

tp_obj ProfilesLoadLeaderboard(tp_machine* tp)
{
    return Text(tp, TakeManager(tp)->LoadScores());
}

tp_obj ProfilesLoadUserStat(tp_machine* tp)
{
    ProfileManager* manager = TakeManager(tp);
    return Text(tp, manager->LoadUserProfile(TakeName(tp)));
}

tp_obj ProfilesGetPredefinedNames(tp_machine* tp)
{
    TakeManager(tp);
    static const char16_t* const kLatin[] = {u"Anna", u"Brom", u"Celia", u"Dorn", u"Elsa", u"Finn"};
    static const char16_t* const kCyrillic[] = {u"\u0410\u043d\u044f",       u"\u0411\u043e\u0440\u044f",
                                                u"\u0412\u0435\u0440\u0430", u"\u0413\u043b\u0435\u0431",
                                                u"\u0414\u0430\u0448\u0430", u"\u0415\u0433\u043e\u0440"};
    std::u16string language;
    SexyAppBase* app = SexyAppBase::Current();
    if (app && app->GetLanguageStrings()) language = app->GetLanguageStrings()->GetString(u"DEFAULT_L", u"");
    const bool cyrillic = language == u"R" || language == u"r";
    std::vector<std::u16string> names(cyrillic ? std::begin(kCyrillic) : std::begin(kLatin),
                                      cyrillic ? std::end(kCyrillic) : std::end(kLatin));
    names.emplace_back();
    return WStringsToTpList(tp, names);
}

// 1 when the player was added, 2 when the list could not be written for want of room on the disk, 3 when
// the list is damaged and no copy of it could be kept (so it is not written), 0 when the name was refused
// or the list could not be written otherwise.
tp_obj ProfilesAddUser(tp_machine* tp)
{
    ProfileManager* manager = TakeManager(tp);
    if (manager->AddUserToList(TakeName(tp))) return tinypy::tp_number(1);
    if (manager->WasListNotKept()) return tinypy::tp_number(3);
    return tinypy::tp_number(manager->WasOutOfRoom() ? 2 : 0);
}

tp_obj ProfilesLoadUsersNames(tp_machine* tp)
{
    ProfileManager* manager = TakeManager(tp);
    ProfileManager::Names names;
    manager->LoadUsersList(names);
    return WStringsToTpList(tp, names);
}

tp_obj ProfilesSaveUsersNames(tp_machine* tp)
{
    ProfileManager* manager = TakeManager(tp);
    const tp_obj list = tp_next_param(tp, TP_LIST);
    ProfileManager::Names names;
    const int32_t count = tp_len_raw(tp, list);
    for (int32_t i = 0; i < count; ++i) names.push_back(TpToSexyString(tp, tp_get(tp, list, tp_number(i))));
    manager->SaveUsersList(names);
    return tp_None;
}

}  // namespace

void ProfileManager::RegisterScriptClass(NVm* vm)
{
    ProfileManager* manager = Instance();
    yasper::ptr<NVmItem> handle(new NVmItem());
    handle->SetNVm(vm);
    if (manager) manager->mScript = handle;

    tp_machine* tp = vm->GetMachine();
    const tp_obj cls = tp_make_object(tp);
    TpSetFunc(tp, cls, "__init__", &InitWithCDataThen<&AttachProfileObject>);
    TpSetFunc(tp, cls, "LoadLeaderboard", &ProfilesLoadLeaderboard);
    TpSetFunc(tp, cls, "SaveLeaderboard", &ScriptCommand<TakeManager, &ProfileManager::SaveScores, TakeText>);
    TpSetFunc(tp, cls, "DeleteUser", &ScriptCommand<TakeManager, &ProfileManager::DeleteUserFiles, TakeName>);
    TpSetFunc(tp, cls, "RenameUser", &ScriptMethod<TakeManager, &ProfileManager::RenameUserFiles, TakeName, TakeName>);
    TpSetFunc(tp, cls, "SetCurrentUser", &ScriptCommand<TakeManager, &ProfileManager::StoreCurrentUserName, TakeName>);
    TpSetFunc(tp, cls, "LoadUserStat", &ProfilesLoadUserStat);
    // 1 when the statistics were written, 0 when not (logged).
    TpSetFunc(tp, cls, "SaveUserStat",
              &ScriptMethod<TakeManager, &ProfileManager::SaveUserProfile, TakeName, TakeText>);
    TpSetFunc(tp, cls, "GetPredefinedNames", &ProfilesGetPredefinedNames);
    TpSetFunc(tp, cls, "AddUser", &ProfilesAddUser);
    TpSetFunc(tp, cls, "IsUserExist", &ScriptMethod<TakeManager, &ProfileManager::IsUserInList, TakeName>);
    TpSetFunc(tp, cls, "LoadUsersNames", &ProfilesLoadUsersNames);
    TpSetFunc(tp, cls, "SaveUsersNames", &ProfilesSaveUsersNames);
    TpRegisterClass(tp, "Profiles_class", cls);
}

}  // namespace Sexy
