#include "game/profile/ProfileManager.h"

#include "engine/EngineLog.h"
#include "engine/KMiscTools.h"
#include "framework/Buffer.h"
#include "framework/FileUtils.h"
#include "framework/SexyAppBase.h"
#include "framework/SexyProperties.h"
#include "framework/UserDataFolder.h"
#include "framework/widgets/PathNames.h"
#include "framework/widgets/TextConversion.h"
#include "game/profile/PlayerFileName.h"
#include "game/profile/ProfileText.h"
#include "platform/system/File.h"
#include "script/bridge/NVm.h"
#include "script/bridge/NVmItem.h"
#include "script/bridge/TpStrings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace Sexy {

namespace {

ProfileManager* gInstance = nullptr;

const char* const kModeNames[] = {"normal", "relax", "hard", "easy"};

constexpr int32_t kSaveHeaderBytes = 16;

std::u16string Folder()
{
    return GetUserDataFolder();
}

std::string Narrow(const std::u16string& text)
{
    return WStringToString(text);
}

void ShowBox(const char16_t* text, const char16_t* caption)
{
    if (SexyAppBase* app = SexyAppBase::Current()) app->ShowMessageBox(text, caption);
}

void ShowFatal(const char16_t* text)
{
    if (SexyAppBase* app = SexyAppBase::Current()) app->FatalErrorW(text);
}

// The player's language's text of the id, "%1" in it replaced by the first name given and "%2" by the
// second.
std::u16string LanguageText(const char16_t* id, const std::u16string& first, const std::u16string& second)
{
    SexyAppBase* app = SexyAppBase::Current();
    std::u16string text = app && app->GetLanguageStrings() ? app->GetLanguageStrings()->GetString(id, id) : id;
    const std::pair<const char16_t*, const std::u16string*> names[] = {{u"%1", &first}, {u"%2", &second}};
    for (const auto& name : names) {
        const size_t at = text.find(name.first);
        if (at != std::u16string::npos) text.replace(at, 2, *name.second);
    }
    return text;
}

bool ReadUserName(std::u16string* name)
{
    SexyAppBase* app = SexyAppBase::Current();
    return app && app->ReadStoredString(u"UserName", name);
}

// The bytes up to the first zero byte.
std::string TextOf(const Buffer& buffer)
{
    const uint8_t* data = buffer.GetDataPtr();
    const int32_t length = buffer.GetDataLen();
    if (!data) return std::string();
    const void* zero = std::memchr(data, 0, static_cast<size_t>(length));
    const size_t end = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) : size_t(length);
    return std::string(reinterpret_cast<const char*>(data), end);
}

// The failed write's line, with why it failed ("no room left on the disk").
void LogWriteFailure(const std::u16string& path)
{
    EngineLog("ProfileManager: could not write %s (%s)", Narrow(path).c_str(),
              WriteErrorText(GetLastWriteError()).c_str());
}

bool WriteText(const std::u16string& path, const std::string& text)
{
    if (path.empty()) return false;
    Buffer buffer;
    buffer.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
    if (WriteBufferToFile(path, buffer)) return true;
    LogWriteFailure(path);
    return false;
}

// A whole file read with one read call into storage that is not cleared first.
struct SaveFileBytes {
    std::unique_ptr<unsigned char[]> bytes;
    size_t size = 0;
};

// The largest saved game worth reading: the header and the worst-case compressed body of the longest
// stream a save may hold.
constexpr size_t kMaxSaveFileBytes =
    size_t(kSaveHeaderBytes) + KMiscTools::kMaxDecompressedSize + KMiscTools::kMaxDecompressedSize / 255 + 16;

bool ReadSaveFile(const std::string& path, SaveFileBytes& out)
{
    if (path.empty()) return false;
    // Only a regular file: a folder's end lies at the largest offset, and a named pipe would hold the
    // loading thread until something writes to it.
    plat::File file;
    if (!file.openRegular(path.c_str())) {
        plat::FileStatus status;
        if (plat::File::status(path.c_str(), status))
            EngineLog("ProfileManager::ReadSave the saved game is not a regular file that can be read");
        return false;
    }
    const int64_t end = file.seek(0, plat::File::Origin::End) ? file.tell() : -1;
    if (end < 0 || !file.seek(0, plat::File::Origin::Start)) return false;
    const size_t size = static_cast<size_t>(end);
    if (size > kMaxSaveFileBytes) {
        EngineLog("ProfileManager::ReadSave the saved game of %zu bytes is too long", size);
        return false;
    }
    out.bytes.reset(new unsigned char[size == 0 ? 1 : size]);
    const size_t got = size == 0 ? 0 : file.read(out.bytes.get(), size);
    if (file.failed() || got != size) return false;
    out.size = size;
    return true;
}

bool WriteChecked(const std::u16string& path, const uint8_t* bytes, size_t length)
{
    if (WriteBytesToFile(path, bytes, length)) return true;
    LogWriteFailure(path);
    return false;
}

bool WriteChecked(const std::u16string& path, const Buffer& buffer)
{
    return WriteChecked(path, buffer.GetDataPtr(), size_t(buffer.GetDataLen()));
}

// Removes the file when it exists; false (logged) when it exists and stays.
bool RemoveIfPresent(const std::u16string& path)
{
    if (!FileExists(path)) return true;
    if (RemoveFile(path)) return true;
    EngineLog("ProfileManager: could not remove %s", Narrow(path).c_str());
    return false;
}

bool RenamePath(const std::u16string& from, const std::u16string& to)
{
    if (std::rename(Narrow(from).c_str(), Narrow(to).c_str()) == 0) return true;
    EngineLog("ProfileManager: could not rename %s to %s", Narrow(from).c_str(), Narrow(to).c_str());
    return false;
}

// The longest name the player list takes back (a typed name is far shorter); a longer count is damage.
constexpr int32_t kMaxListedUnits = 1024;
// The bytes of the longest entry: its count and three bytes for each unit.
constexpr int32_t kMaxListedEntryBytes = 2 + 3 * kMaxListedUnits;
// The longest file worth reading: the most players, each with the longest name.
constexpr int32_t kMaxUsersFileBytes = ProfileManager::kMaxPlayers * kMaxListedEntryBytes;

// Reads the player-list entry at `offset` into `name`, with `used` its bytes: false when the count runs
// past the end or beyond kMaxListedUnits, the name is empty (no player has one, while a zero-filled file
// reads as nothing else), a unit does not decode, or the name holds a control character (a typed name
// has none, while the count bytes of the entries a damaged count swallows do).
bool ReadListEntry(const uint8_t* data, int32_t length, int32_t offset, std::u16string& name, int32_t& used)
{
    const int32_t left = length - offset;
    if (left < 2) return false;
    const int32_t count = data[offset] | (data[offset + 1] << 8);
    if (count == 0 || count > kMaxListedUnits || count > left - 2) return false;
    const int32_t span = std::min(left, 2 + 3 * count);
    Buffer one;
    one.SetData(data + offset, span);
    bool whole = false;
    name = one.ReadUTF8String(whole);
    if (!whole) return false;
    for (char16_t unit : name)
        if (unit < 0x20) return false;
    used = span - one.BytesLeft();
    return true;
}

// Reads every entry of "users.dat". A damaged entry is left out alone: the reader moves on to the
// next byte from which an entry reads, so the players after it stay in the list. The list ends at
// ProfileManager::kMaxPlayers names; the names past them are left out as damage too. When an entry was
// left out, the file as read is kept beside it as "users.dat.damaged" before anything can write the
// list back; false when there was damage and that copy could not be written.
bool ReadUsersList(const std::u16string& path, const Buffer& buffer, ProfileManager::Names& names, bool& damaged)
{
    names.clear();
    damaged = false;
    const uint8_t* data = buffer.GetDataPtr();
    const int32_t length = buffer.GetDataLen();
    int32_t offset = 0;
    while (data && offset < length) {
        if (names.size() >= size_t(ProfileManager::kMaxPlayers)) {
            EngineLog("ProfileManager: users.dat holds more than %d players; the list ends at byte %d",
                      ProfileManager::kMaxPlayers, offset);
            damaged = true;
            break;
        }
        std::u16string name;
        int32_t used = 0;
        if (ReadListEntry(data, length, offset, name, used)) {
            names.push_back(name);
            offset += used;
            continue;
        }
        // One line for a run of damaged bytes, however long.
        EngineLog("ProfileManager: users.dat holds a damaged entry at byte %d; it was left out", offset);
        damaged = true;
        int32_t next = offset + 1;
        while (next < length && !ReadListEntry(data, length, next, name, used)) ++next;
        offset = next;
    }
    if (!damaged) return true;
    const std::u16string kept = KeepDamagedCopy(path, buffer);
    if (!kept.empty()) {
        EngineLog("ProfileManager: the damaged users.dat was kept as %s", Narrow(kept).c_str());
        return true;
    }
    EngineLog("ProfileManager: could not keep the damaged users.dat beside it");
    return false;
}

// A name the list can hold and read back: not empty, not longer than an entry may be, no control
// character.
bool IsListableName(const std::u16string& name)
{
    if (name.empty() || name.size() > size_t(kMaxListedUnits)) return false;
    return std::none_of(name.begin(), name.end(), [](char16_t unit) { return unit < 0x20; });
}

// "users.dat" read whole; a file longer than the longest list (which no list this game writes reaches)
// is cut there, and the reader then finds its end damaged.
bool ReadUsersFile(const std::u16string& path, Buffer& buffer)
{
    return ReadBufferFromFile(path, buffer, true, kMaxUsersFileBytes);
}

// "users.dat" read before a change or a question: a file that is there but cannot be read shows the fatal
// box, and the caller gives up.
bool ReadUsersFileOrTell(const std::u16string& path, Buffer& buffer)
{
    if (ReadUsersFile(path, buffer)) return true;
    ShowFatal(u"Could not read contents of users.dat");
    return false;
}

}  // namespace

ProfileManager::ProfileManager() = default;

ProfileManager::~ProfileManager()
{
    if (gInstance == this) gInstance = nullptr;
}

ProfileManager* ProfileManager::Instance()
{
    return gInstance;
}

void ProfileManager::SetInstance(ProfileManager* manager)
{
    gInstance = manager;
}

std::u16string ProfileManager::PlayerPath(const char* prefix, const std::u16string& name) const
{
    std::u16string path;
    if (!PlayerFilePath(Folder(), prefix, name, ".dat", &path)) return std::u16string();
    return path;
}

// ---- player list ----

void ProfileManager::LoadUsersList(Names& names)
{
    const std::u16string path = Folder() + u"users.dat";
    if (!FileExists(path)) return;
    Buffer buffer;
    if (!ReadUsersFile(path, buffer)) ShowBox(u"Could not read contents of users.dat", u"");
    bool damaged = false;
    ReadUsersList(path, buffer, names, damaged);
}

bool ProfileManager::SaveUsersList(const Names& names)
{
    Buffer buffer;
    int32_t written = 0;
    for (const std::u16string& name : names) {
        // What the list would read back as damage stays out of it.
        if (!IsListableName(name) || written == kMaxPlayers) {
            EngineLog("ProfileManager: a name of %zu units is left out of users.dat", name.size());
            continue;
        }
        buffer.WriteUTF8String(name);
        ++written;
    }
    return WriteChecked(Folder() + u"users.dat", buffer);
}

bool ProfileManager::AddUserToList(const std::u16string& name)
{
    mOutOfRoom = false;
    mListNotKept = false;
    const std::u16string path = Folder() + u"users.dat";
    if (!IsListableName(name)) {
        EngineLog("ProfileManager::AddUserToList refused a name of %zu units", name.size());
        return false;
    }
    Buffer out;
    if (FileExists(path)) {
        Buffer buffer;
        if (!ReadUsersFileOrTell(path, buffer)) return false;
        Names names;
        bool damaged = false;
        // A list read with damage is written back only once the damaged file is kept.
        if (!ReadUsersList(path, buffer, names, damaged)) {
            mListNotKept = true;
            return false;
        }
        for (const std::u16string& existing : names) {
            if (existing == name) return false;
            out.WriteUTF8String(existing);
        }
        if (names.size() >= size_t(kMaxPlayers)) {
            EngineLog("ProfileManager::AddUserToList refused: the list holds %d players already", kMaxPlayers);
            return false;
        }
    }
    out.WriteUTF8String(name);
    return NoteWrite(WriteChecked(path, out));
}

bool ProfileManager::NoteWrite(bool written)
{
    mOutOfRoom = !written && IsNoRoomError(GetLastWriteError());
    return written;
}

bool ProfileManager::IsUserInList(const std::u16string& name)
{
    const std::u16string path = Folder() + u"users.dat";
    if (!FileExists(path)) return false;
    Buffer buffer;
    if (!ReadUsersFileOrTell(path, buffer)) return false;
    Names names;
    bool damaged = false;
    ReadUsersList(path, buffer, names, damaged);
    for (const std::u16string& existing : names)
        if (existing == name) return true;
    return false;
}

// ---- statistics and scores ----

std::string ProfileManager::LoadUserProfile(const std::u16string& name)
{
    const std::u16string path = PlayerPath("profile_", name);
    if (path.empty() || !FileExists(path)) return std::string();
    Buffer buffer;
    // One byte past the longest profile tells a file of that length from a longer one.
    if (!ReadBufferFromFile(path, buffer, true, kMaxProfileBytes + 1)) {
        mUnreadProfiles.insert(path);
        EngineLog("ProfileManager: %s could not be read; it is kept as it is and not written over",
                  Narrow(path).c_str());
        ShowBox(u"Could not read contents of user profile", u"Message");
        return std::string();
    }
    if (buffer.GetDataLen() > kMaxProfileBytes) {
        EngineLog("ProfileManager: %s holds more than %d bytes; it is not read", Narrow(path).c_str(),
                  kMaxProfileBytes);
        const std::u16string kept = FreeDamagedCopyPath(path);
        if (!kept.empty() && RenamePath(path, kept)) {
            EngineLog("ProfileManager: the damaged %s was kept as %s", Narrow(path).c_str(), Narrow(kept).c_str());
            mUnreadProfiles.erase(path);
            // Once: the file is gone from its place, so the next read of the player finds none.
            ShowBox(LanguageText(u"UI_PROFILE_TOO_LARGE", GetFileName(path), GetFileName(kept)).c_str(), u"Message");
        } else {
            mUnreadProfiles.insert(path);
            ShowNotRecorded(path);
        }
        return std::string();
    }
    mUnreadProfiles.erase(path);
    const ProfileText profile(reinterpret_cast<const char*>(buffer.GetDataPtr()), size_t(buffer.GetDataLen()));
    for (const std::string& level : profile.CarriedGemLevels())
        EngineLog("ProfileManager: %s holds the gems of level %s as a total only; its colours were carried over",
                  Narrow(path).c_str(), level.c_str());
    if (profile.IsDamaged()) KeepDamagedProfile(path, buffer, profile);
    return profile.Text();
}

// A profile whose values were mended: the file as it was is kept beside it and the mended text written in
// its place, so the player is told once; without room for a copy, the file is left as it is and not written
// over, and the player is told that what is won is not recorded.
void ProfileManager::KeepDamagedProfile(const std::u16string& path, const Buffer& bytes, const ProfileText& profile)
{
    for (const std::string& damage : profile.Damage())
        EngineLog("ProfileManager: %s holds a damaged value: %s", Narrow(path).c_str(), damage.c_str());
    const std::u16string kept = KeepDamagedCopy(path, bytes);
    if (kept.empty()) {
        mUnreadProfiles.insert(path);
        ShowNotRecorded(path);
        return;
    }
    EngineLog("ProfileManager: the damaged %s was kept as %s", Narrow(path).c_str(), Narrow(kept).c_str());
    if (!WriteText(path, profile.Text())) mProfileWriteFailed = true;
    ShowBox(LanguageText(u"UI_PROFILE_DAMAGED", GetFileName(path), GetFileName(kept)).c_str(), u"Message");
}

// The player's damaged progress file stays in place, not written over: every name for a damaged copy is
// taken. The box comes once a run for each file, however often the player is chosen.
void ProfileManager::ShowNotRecorded(const std::u16string& path)
{
    if (!mToldNotRecorded.insert(path).second) return;
    EngineLog("ProfileManager: %s is damaged and no copy of it can be kept (%d kept already); the player's "
              "progress is not recorded",
              Narrow(path).c_str(), kMaxDamagedCopies);
    ShowBox(LanguageText(u"UI_PROFILE_NOT_RECORDED", GetFileName(path), std::u16string()).c_str(), u"Message");
}

bool ProfileManager::SaveUserProfile(const std::u16string& name, const std::string& text)
{
    const std::u16string path = PlayerPath("profile_", name);
    if (mUnreadProfiles.count(path) != 0) {
        EngineLog("ProfileManager: %s could not be read; it is not written over", Narrow(path).c_str());
        mProfileWriteFailed = true;
        return false;
    }
    if (WriteText(path, text)) return true;
    mProfileWriteFailed = true;
    return false;
}

std::u16string ProfileManager::GetScoresFileName() const
{
    return Folder() + u"scores.dat";
}

std::string ProfileManager::LoadScores()
{
    const std::u16string path = GetScoresFileName();
    if (!FileExists(path)) return std::string();
    Buffer buffer;
    if (!ReadBufferFromFile(path, buffer, true, 0)) {
        ShowFatal(u"Could not read contents of scores.dat");
        return std::string();
    }
    return TextOf(buffer);
}

bool ProfileManager::SaveScores(const std::string& text)
{
    return WriteText(GetScoresFileName(), text);
}

// ---- deleting and renaming ----

bool ProfileManager::DeleteUserFiles(const std::u16string& name)
{
    if (name.empty()) return true;
    const std::u16string profile = PlayerPath("profile_", name);
    const std::u16string save = PlayerPath("save_", name);
    if (profile.empty() || save.empty()) return false;
    const bool profileGone = RemoveIfPresent(profile);
    const bool saveGone = RemoveIfPresent(save);
    return profileGone && saveGone;
}

bool ProfileManager::RenameUserFiles(const std::u16string& oldName, const std::u16string& newName)
{
    if (oldName.empty() || newName.empty()) return false;
    const std::u16string oldSave = PlayerPath("save_", oldName);
    const std::u16string newSave = PlayerPath("save_", newName);
    const std::u16string oldProfile = PlayerPath("profile_", oldName);
    const std::u16string newProfile = PlayerPath("profile_", newName);
    if (oldSave.empty() || newSave.empty() || oldProfile.empty() || newProfile.empty()) return false;
    if (oldName == newName) return FileExists(oldProfile);
    if (FileExists(newSave) || FileExists(newProfile)) {
        EngineLog("ProfileManager::RenameUserFiles refused: files of the new name exist");
        return false;
    }
    if (FileExists(oldSave)) RenamePath(oldSave, newSave);
    if (!FileExists(oldProfile)) return false;
    return RenamePath(oldProfile, newProfile);
}

// ---- current player and the profile script object ----

bool ProfileManager::StoreCurrentUserName(const std::u16string& name)
{
    SexyAppBase* app = SexyAppBase::Current();
    if (!app) return false;
    const bool stored = app->WriteStoredString(u"UserName", name, false);
    app->WriteSettings();
    return stored;
}

bool ProfileManager::IsScriptReady() const
{
    return mScript.IsValid() && mScript->IsInitialized();
}

void ProfileManager::RestoreCurrentUser(const std::u16string& name)
{
    if (!IsScriptReady()) return;
    tinypy::tp_machine* tp = mScript->GetTP();
    if (!tp) return;
    mScript->Call("set_current_user", "t>", WStringToTpList(tp, name));
}

std::u16string ProfileManager::GetCurrentUserName()
{
    if (!IsScriptReady()) return std::u16string();
    const tinypy::tp_obj value = mScript->Get("cur_user_name");
    tinypy::tp_machine* tp = mScript->GetTP();
    if (!tp || value.type != tinypy::TP_LIST) return std::u16string();
    return TpToSexyString(tp, value);
}

std::string ProfileManager::GetUserInfo(const std::string& key)
{
    std::string result;
    if (IsScriptReady()) mScript->Call("Get_user_info", "s>s", key, &result);
    return result;
}

void ProfileManager::SetUserSetting(const std::string& key, int value)
{
    if (IsScriptReady()) mScript->Call("Set_user_setting", "si>", key, value);
}

int ProfileManager::GetUserSetting(const std::string& key)
{
    int32_t result = 0;
    if (IsScriptReady()) mScript->Call("Get_user_setting", "s>i", key, &result);
    return result;
}

void ProfileManager::AttachScriptObject(tinypy::tp_obj object)
{
    if (mScript.IsValid()) mScript->Init(object);
}

// ---- saved game ----

std::u16string ProfileManager::GetSaveFileName() const
{
    std::u16string name;
    if (!ReadUserName(&name)) return std::u16string();
    return PlayerPath("save_", name);
}

void ProfileManager::OnDialogResult(int32_t, const std::string&, const std::string&) {}

bool ProfileManager::WriteSave(const AvArray<unsigned char>& stream, int episode, int level)
{
    mOutOfRoom = false;
    const std::u16string path = GetSaveFileName();
    if (path.empty()) return false;
    if (stream.size() > KMiscTools::kMaxDecompressedSize) {
        EngineLog("ProfileManager::WriteSave the stream of %zu bytes is too long", stream.size());
        return false;
    }
    const int32_t length = static_cast<int32_t>(stream.size());
    // The file is assembled in one array, the body compressed straight behind the header.
    const size_t room = size_t(kSaveHeaderBytes) + static_cast<size_t>(KMiscTools::compressBound(length)) + 1;
    if (mSaveFileRoom < room) {
        // An eighth more than this save needs: the next one, a little larger as the level goes on, fits.
        mSaveFileRoom = room + room / 8;
        mSaveFile.reset(new unsigned char[mSaveFileRoom]);
    }
    unsigned char* file = mSaveFile.get();
    // The fast coder: on a large level's stream of several megabytes the high-compression one takes most of
    // the save's time for a file only about a seventh smaller. Both write the same block format, which
    // ReadSave decodes alike, so saves of either coder load.
    const int32_t packedLength = KMiscTools::compress(stream.data(), file + kSaveHeaderBytes, length, false);
    if (packedLength <= 0) {
        EngineLog("ProfileManager::WriteSave compression failed");
        return false;
    }
    const std::string mode = GetSaveModeName();
    int32_t modeNumber = 0;
    for (int32_t i = 0; i < 4; ++i)
        if (mode == kModeNames[i]) modeNumber = i;

    // The header: mode, episode, level and the stream's length, each a little-endian int32.
    const int32_t header[] = {modeNumber, episode, level, length};
    for (size_t i = 0; i < 4; ++i)
        for (size_t b = 0; b < 4; ++b)
            file[4 * i + b] = static_cast<unsigned char>(static_cast<uint32_t>(header[i]) >> (8 * b));
    return NoteWrite(WriteChecked(path, file, size_t(kSaveHeaderBytes) + static_cast<size_t>(packedLength)));
}

bool ProfileManager::WriteSavedLevel(int episode, int level)
{
    if (!IsScriptReady()) return true;
    mOutOfRoom = false;
    mProfileWriteFailed = false;
    SetUserSetting("saved_episode", episode);
    const bool episodeWritten = !mProfileWriteFailed;
    SetUserSetting("saved_level", level);
    if (episodeWritten && !mProfileWriteFailed) return true;
    NoteWrite(false);
    EngineLog("ProfileManager::WriteSavedLevel the player's statistics were not written");
    return false;
}

std::string ProfileManager::GetSaveModeName()
{
    const std::string mode = GetUserInfo("game_mode");
    for (const char* name : kModeNames)
        if (mode == name) return mode;
    return kModeNames[0];
}

bool ProfileManager::ReadSave(AvArray<unsigned char>& stream, AvArray<unsigned char>* room, SavedLevel* header)
{
    const std::u16string path = GetSaveFileName();
    if (path.empty()) return false;
    SaveFileBytes file;
    if (!ReadSaveFile(Narrow(path), file)) return false;
    if (file.size < size_t(kSaveHeaderBytes)) {
        EngineLog("ProfileManager::ReadSave the saved game is shorter than its header");
        return false;
    }
    uint32_t storedLength = 0;
    std::memcpy(&storedLength, file.bytes.get() + 12, sizeof storedLength);
    if (header) {
        uint32_t stored[2] = {0, 0};
        std::memcpy(stored, file.bytes.get() + 4, sizeof stored);
        header->episode = static_cast<int32_t>(KMiscTools::fromLittleEndian32(stored[0]));
        header->level = static_cast<int32_t>(KMiscTools::fromLittleEndian32(stored[1]));
    }
    const int32_t length = static_cast<int32_t>(KMiscTools::fromLittleEndian32(storedLength));
    if (length < 0 || static_cast<uint32_t>(length) > KMiscTools::kMaxDecompressedSize) {
        EngineLog("ProfileManager::ReadSave the saved game claims a stream of %d bytes", length);
        return false;
    }
    const uint32_t bodyLength = static_cast<uint32_t>(file.size - kSaveHeaderBytes);
    // The body decompresses into an array of its own (the room's, when there is one) that then takes the
    // caller's place, so a damaged save leaves the caller's array as it was.
    std::vector<unsigned char> body;
    if (room) body.swap(*room);
    const bool decompressed = KMiscTools::decompressToVector(file.bytes.get() + kSaveHeaderBytes, bodyLength,
                                                             static_cast<uint32_t>(length), body);
    if (decompressed) stream.swap(body);
    if (room) room->swap(body);
    if (!decompressed)
        EngineLog("ProfileManager::ReadSave the saved game's body does not decompress to %d bytes", length);
    return decompressed;
}

bool ProfileManager::ReadSaveHeader(int& episode, int& level, std::string& modeName)
{
    const std::u16string path = GetSaveFileName();
    if (path.empty() || !FileExists(path)) return false;
    Buffer buffer;
    if (!ReadBufferFromFile(path, buffer, true, 12)) return false;
    if (buffer.GetDataLen() < 12) return false;
    buffer.SeekFront();
    const int32_t mode = buffer.ReadLong();
    if (mode >= 0 && mode <= 3) modeName = kModeNames[mode];
    episode = buffer.ReadLong();
    level = buffer.ReadLong();
    return true;
}

void ProfileManager::RemoveSave()
{
    const std::u16string path = GetSaveFileName();
    if (!path.empty()) RemoveIfPresent(path);
}

}  // namespace Sexy
