#pragma once
// The players of the game on disk: the list of names ("users.dat"), each player's statistics text
// ("profile_" + name + ".dat"), the shared score table ("scores.dat") and the player's saved game
// ("save_" + name + ".dat"), all in the per-user data folder; and the native half of the profile
// script object, reached through the script handle, which answers for the current player.
//
// Names reach paths only through PlayerFilePath. Every write goes through the safe file write, and
// writes, removals and renames report their real result and log their failures. A rename never
// replaces another player's files.

#include "core/AvArray.h"
#include "framework/widgets/IDialogResult.h"
#include "framework/widgets/IFree.h"
#include "platform/yasper.h"
#include "script/vm/Tinypy.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Sexy {

class Buffer;
class NVm;
class NVmItem;
class ProfileText;

class ProfileManager : public IDialogResult, public IFree {
public:
    using Names = std::vector<std::u16string>;

    ProfileManager();
    virtual ~ProfileManager();
    ProfileManager(const ProfileManager&) = delete;
    ProfileManager& operator=(const ProfileManager&) = delete;

    // No dialog's result changes the players on disk.
    void OnDialogResult(int32_t source, const std::string& text1, const std::string& text2) override;

    // The most players "users.dat" holds; a longer list is damage (the names past it are left out and
    // the file is kept as "users.dat.damaged").
    static constexpr int32_t kMaxPlayers = 1000;

    // Player list. An empty name, or one with a control character, is no player's: the list neither
    // reads nor writes it.
    void LoadUsersList(Names& names);
    bool SaveUsersList(const Names& names);
    bool AddUserToList(const std::u16string& name);
    // Whether the last AddUserToList or WriteSave failed for want of room on the disk (its line names it).
    bool WasOutOfRoom() const { return mOutOfRoom; }
    // Whether the last AddUserToList was refused because the list is damaged and no copy of it could be
    // kept (every name for a damaged copy taken): the list is then not written.
    bool WasListNotKept() const { return mListNotKept; }
    bool IsUserInList(const std::u16string& name);

    // The longest statistics file worth reading: a few lines for each level played come nowhere near it.
    static constexpr int32_t kMaxProfileBytes = 1 << 20;

    // Statistics and scores: the scores are cut at their first zero byte when read, the statistics' lines
    // each at theirs (a damaged value, see below). A statistics file
    // that cannot be read loads as empty and is not written over while it stays unread (SaveUserProfile
    // refuses, logged), so the player's progress is never replaced by an empty profile; one longer than
    // kMaxProfileBytes is not read either, and is moved aside as "profile_<name>.dat.damaged" (the next
    // free numbered name when an earlier copy holds that one; when the move fails, it is left in place and
    // not written over, and the player is told that what is won is not recorded). The statistics' values
    // are checked as ProfileText says: a file with damaged values is kept as a damaged copy (logged, and a
    // box tells the player once), the mended text written in its place and read; where no copy can be
    // kept, the mended text is read and the file is not written over (the box says what is won is not
    // recorded).
    std::string LoadUserProfile(const std::u16string& name);
    bool SaveUserProfile(const std::u16string& name, const std::string& text);
    std::string LoadScores();
    bool SaveScores(const std::string& text);
    std::u16string GetScoresFileName() const;

    // Removes the statistics and saved-game files of the player; false when one that exists could not
    // be removed or the name cannot form a file name.
    bool DeleteUserFiles(const std::u16string& name);
    // Renames the saved game and the statistics; true when the statistics file existed and was renamed.
    // Refused (false, logged) when a file of the new name exists.
    bool RenameUserFiles(const std::u16string& oldName, const std::u16string& newName);

    // Current player.
    bool StoreCurrentUserName(const std::u16string& name);
    void RestoreCurrentUser(const std::u16string& name);
    std::u16string GetCurrentUserName();
    std::string GetUserInfo(const std::string& key);
    void SetUserSetting(const std::string& key, int value);
    int GetUserSetting(const std::string& key);
    void AttachScriptObject(tinypy::tp_obj object);

    // Saved game. The stream is the assembled saved-game byte array.
    std::u16string GetSaveFileName() const;
    bool WriteSave(const AvArray<unsigned char>& stream, int episode, int level);
    // The saved game's part of the player's statistics: the level it holds ("saved_episode",
    // "saved_level", which Continue reads). False (logged) when the statistics file was not written (it
    // could not be, or it is one that could not be read and is not written over); true without a
    // current player's script object, which has no statistics to write.
    bool WriteSavedLevel(int episode, int level);
    // The level a saved game's header names.
    struct SavedLevel {
        int episode = 0;
        int level = 0;
    };
    // With a room, the body decompresses into the room's memory (already touched, when a save or load
    // left it there) and the stream's earlier array becomes the room. With a header, it gets the level the
    // header names.
    bool ReadSave(AvArray<unsigned char>& stream, AvArray<unsigned char>* room = nullptr, SavedLevel* header = nullptr);
    bool ReadSaveHeader(int& episode, int& level, std::string& modeName);
    // The game mode's name as WriteSave stores it for the current player ("normal" for a mode it does
    // not know).
    std::string GetSaveModeName();
    void RemoveSave();

    // Script class "Profiles_class" in the user-interface machine; the handle is bound to the machine.
    static void RegisterScriptClass(NVm* vm);

    // The manager that the script class and the application use.
    static ProfileManager* Instance();
    static void SetInstance(ProfileManager* manager);

    yasper::ptr<NVmItem>& GetScriptHandle() { return mScript; }

private:
    // The path of a player's file, or empty (logged) when the name cannot form one.
    std::u16string PlayerPath(const char* prefix, const std::u16string& name) const;
    bool IsScriptReady() const;
    void KeepDamagedProfile(const std::u16string& path, const Buffer& bytes, const ProfileText& profile);
    void ShowNotRecorded(const std::u16string& path);
    // Notes whether a failed write of AddUserToList or WriteSave failed for want of room; `written` back.
    bool NoteWrite(bool written);

    yasper::ptr<NVmItem> mScript;
    // The statistics files that could not be read, by path: they are not written over.
    std::set<std::u16string> mUnreadProfiles;
    // The damaged statistics files the player was told are not recorded, by path.
    std::set<std::u16string> mToldNotRecorded;
    bool mOutOfRoom = false;
    bool mListNotKept = false;
    // Set when a statistics write fails, so that a caller can tell whether the writes it set off all
    // reached the file.
    bool mProfileWriteFailed = false;
    // The last saved game's file (header and compressed body), kept with its room: the next save writes
    // about as much into memory already touched, with nothing cleared first.
    std::unique_ptr<unsigned char[]> mSaveFile;
    size_t mSaveFileRoom = 0;
};

}  // namespace Sexy
