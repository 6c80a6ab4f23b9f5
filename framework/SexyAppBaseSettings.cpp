// The application's settings, stored values and language strings.

#include "engine/EngineLog.h"
#include "framework/SexyAppBase.h"

#include "framework/Buffer.h"
#include "framework/FileUtils.h"
#include "framework/SexyProperties.h"
#include "framework/SexyPropertiesParser.h"
#include "framework/SexyPropertiesWriter.h"
#include "framework/UserDataFolder.h"
#include "framework/widgets/AutoCrit.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/TextFormat.h"
#include "script/services/XmlResource.h"

#include <pugixml.hpp>

namespace Sexy {

namespace {

// The path begins with "res", so SexyPropertiesParser takes this file from the resources rather
// than from disk.
const char16_t* const kDefaultSettingsFile = u"res/xml/settings.xml";

}  // namespace

std::u16string SexyAppBase::GetSettingsPath() const
{
    return GetUserDataFolder() + u"settings.xml";
}

// Fills one table from two files, the defaults first and the player's file second: both store
// under the same keys, so a MusicVolume in the second replaces the first's. The table is made once
// and is not cleared here.
void SexyAppBase::ReadSettings()
{
    AutoCrit hold(mSettingsLock);
    if (!mSettings) mSettings = new SexyProperties();
    SexyPropertiesParser parser(mSettings);
    parser.ParsePropertiesFile(kDefaultSettingsFile);
    // A first run has no settings of its own yet: that is no fault to report. A file that is there but
    // cannot be read still is, and it must not be replaced by the defaults when the settings are written.
    mSettingsUnread = false;
    // The existence check is needed because the parser returns false for a missing file just as
    // for a damaged one.
    if (FileExists(GetSettingsPath()) && !parser.ParsePropertiesFile(GetSettingsPath())) KeepUnreadSettings();
    // Where neither file names the key, the member keeps the value it had before the call; the
    // three options at the end fall back to fixed defaults instead.
    if (mSettings->HasBoolean(u"IsWindowed")) mWindowed = mSettings->GetBoolean(u"IsWindowed", mWindowed);
    if (mSettings->HasInteger(u"MusicVolume")) mMusicVolume = mSettings->GetInteger(u"MusicVolume", mMusicVolume);
    if (mSettings->HasInteger(u"SfxVolume")) mSoundVolume = mSettings->GetInteger(u"SfxVolume", mSoundVolume);
    if (mSettings->HasBoolean(u"Muted")) mMuteCount = mSettings->GetBoolean(u"Muted", false) ? 1 : 0;
    if (mSettings->HasBoolean(u"WaitForVSync")) mWaitForVSync = mSettings->GetBoolean(u"WaitForVSync", mWaitForVSync);
    mCustomCursors = mSettings->GetBoolean(u"CustomCursor", true);
    mEffectsEnabled = mSettings->GetBoolean(u"Effects", true);
    mLanguageId = mSettings->GetInteger(u"LanguageId", 0);
}

// ReadSettings calls this under mSettingsLock when the player's file fails to parse. If a copy of
// its bytes can be kept, mSettingsUnread stays false and a later write may replace the file; if
// not, the flag blocks writing.
void SexyAppBase::KeepUnreadSettings()
{
    const std::u16string path = GetSettingsPath();
    Buffer bytes;
    std::u16string kept;
    if (ReadBufferFromFile(path, bytes, true, 0) && !(kept = KeepDamagedCopy(path, bytes)).empty()) {
        EngineLog("Sexy::SexyAppBase::ReadSettings: the damaged settings file was kept as \"%s\"",
                  WStringToString(kept).c_str());
        return;
    }
    mSettingsUnread = true;
    EngineLog("Sexy::SexyAppBase::ReadSettings: the settings file \"%s\" cannot be read; it is not written over",
              WStringToString(path).c_str());
}

// Returns 1 when the file is written, 2 when there was no room for it and 0 for any other failure,
// a refused write included. It takes no lock: WriteSettings and WriteSetting hold mSettingsLock
// around the call.
int SexyAppBase::WriteSettingsFile()
{
    if (mSettingsUnread) {
        EngineLog("Sexy::SexyAppBase::WriteSettings: the settings file \"%s\" could not be read; it is not written "
                  "over.",
                  WStringToString(GetSettingsPath()).c_str());
        return 0;
    }
    SexyPropertiesWriter writer(mSettings);
    if (writer.WritePropertiesFile(GetSettingsPath())) return 1;
    // With why, as the saved game's and the player list's failed writes say it: the options the player
    // changed are not kept, and a full disk is something the player can mend.
    const std::string reason = WriteErrorText(GetLastWriteError());
    EngineLog("Sexy::SexyAppBase::WriteSettings :Error: the settings file \"%s\" could not be written (%s); the "
              "options changed are not kept.",
              WStringToString(GetSettingsPath()).c_str(), reason.empty() ? "unknown reason" : reason.c_str());
    return IsNoRoomError(GetLastWriteError()) ? 2 : 0;
}

// Copies the live options into the table and writes the whole table, so values stored earlier with
// writeNow false reach the file here too.
int SexyAppBase::WriteSettings()
{
    AutoCrit hold(mSettingsLock);
    // Before the settings are read there is nothing of the player's to keep, and nothing is lost.
    if (!mSettings) return 1;
    mSettings->SetBoolean(u"IsWindowed", mWindowed);
    mSettings->SetInteger(u"MusicVolume", mMusicVolume);
    mSettings->SetInteger(u"SfxVolume", mSoundVolume);
    // Automatic mutes are taken off so that they are not stored as the player's choice: counts of
    // 2 and 1 store true, 1 and 1 store false.
    mSettings->SetBoolean(u"Muted", mMuteCount - mAutoMuteCount > 0);
    mSettings->SetBoolean(u"WaitForVSync", IsVSyncActive());
    mSettings->SetBoolean(u"CustomCursor", mCustomCursors);
    mSettings->SetBoolean(u"Effects", mEffectsEnabled);
    mSettings->SetInteger(u"LanguageId", mLanguageId);
    return WriteSettingsFile();
}

// Serves the typed ReadStored methods. The one-argument getter logs a warning for a missing key,
// so the presence check comes first; when the result is false, *out is left as it was.
template <class T>
bool SexyAppBase::ReadSetting(const std::u16string& key, T* out,
                              bool (SexyProperties::*has)(const std::u16string&) const,
                              T (SexyProperties::*get)(const std::u16string&) const)
{
    AutoCrit hold(mSettingsLock);
    if (!mSettings || !out || !(mSettings->*has)(key)) return false;
    *out = (mSettings->*get)(key);
    return true;
}

// Arg is deduced apart from Value because the setters differ: SetString takes a const reference,
// SetInteger and SetBoolean a plain value.
template <class Value, class Arg>
bool SexyAppBase::WriteSetting(const std::u16string& key, const Value& value, bool writeNow,
                               void (SexyProperties::*set)(const std::u16string&, Arg))
{
    AutoCrit hold(mSettingsLock);
    if (!mSettings) return false;
    (mSettings->*set)(key, value);
    // The write's result is dropped: true tells that the table holds the value, not that the file
    // does.
    if (writeNow) WriteSettingsFile();
    return true;
}

bool SexyAppBase::ReadStoredStringList(const std::u16string& key, std::vector<std::u16string>* out)
{
    AutoCrit hold(mSettingsLock);
    if (!mSettings || !out || !mSettings->HasStringVector(key)) return false;
    const SexyProperties::StringVector values = mSettings->GetStringVector(key);
    // A stored list without elements counts as absent, and *out is not touched.
    if (values.empty()) return false;
    *out = values;
    return true;
}

bool SexyAppBase::ReadStoredString(const std::u16string& key, std::u16string* out)
{
    return ReadSetting(key, out, &SexyProperties::HasString, &SexyProperties::GetString);
}

bool SexyAppBase::ReadStoredInteger(const std::u16string& key, int32_t* out)
{
    return ReadSetting(key, out, &SexyProperties::HasInteger, &SexyProperties::GetInteger);
}

bool SexyAppBase::ReadStoredBoolean(const std::u16string& key, bool* out)
{
    return ReadSetting(key, out, &SexyProperties::HasBoolean, &SexyProperties::GetBoolean);
}

bool SexyAppBase::WriteStoredString(const std::u16string& key, const std::u16string& value, bool writeNow)
{
    return WriteSetting(key, value, writeNow, &SexyProperties::SetString);
}

bool SexyAppBase::WriteStoredInteger(const std::u16string& key, int32_t value, bool writeNow)
{
    return WriteSetting(key, value, writeNow, &SexyProperties::SetInteger);
}

bool SexyAppBase::WriteStoredBoolean(const std::u16string& key, bool value, bool writeNow)
{
    return WriteSetting(key, value, writeNow, &SexyProperties::SetBoolean);
}

// Rebuilds the list of languages, then loads the one mLanguageId names. LoadNextLanguage and
// GetGlobalString take the lock again on the same thread, so it has to be one its owner can
// re-enter.
bool SexyAppBase::LoadLanguages()
{
    AutoCrit hold(mLanguageLock);
    if (mLanguageStrings) {
        mLanguageStrings->Clear();
    } else {
        mLanguageStrings = new SexyProperties();
    }
    mLanguageFiles.clear();
    pugi::xml_document document;
    if (!LoadXmlResource("res/xml/languages.xml", document)) return false;
    for (pugi::xml_node lang = document.child("languages").child("lang"); lang; lang = lang.next_sibling("lang"))
        mLanguageFiles.push_back(u"res/xml/" + StringToWString(lang.attribute("filename").value()));
    // LoadNextLanguage adds one before it loads, so a stored id of 2 goes to 1 and back to 2.
    mLanguageId -= 1;
    return LoadNextLanguage();
}

// Steps to the next language and wraps after the last: with three files, 2 becomes 3 and then 0.
// The file is read into the table already held, so its entries replace those under the same keys
// and the others stay.
bool SexyAppBase::LoadNextLanguage()
{
    AutoCrit hold(mLanguageLock);
    mLanguageId += 1;
    // A negative id (a player's file may hold one) starts again at the first language.
    if (mLanguageId < 0 || mLanguageId >= int32_t(mLanguageFiles.size())) mLanguageId = 0;
    std::u16string file;
    if (mUseRussianStrings) {
        file = u"res/xml/string_rus.xml";
    } else if (!mLanguageFiles.empty()) {
        file = mLanguageFiles[size_t(mLanguageId)];
    } else {
        return false;  // no language listed: nothing to load
    }
    if (!mLanguageStrings) mLanguageStrings = new SexyProperties();
    SexyPropertiesParser parser(mLanguageStrings);
    const bool loaded = parser.ParsePropertiesFile(file);
    // The title is itself a language string, so it is looked up after the parse; this happens even
    // when loaded is false.
    mTitle = GetGlobalString("GAME_WINDOW_TITLE");
    if (mWindow) mWindow->setTitleW(mTitle.c_str());
    return loaded;
}

bool SexyAppBase::HasManyLanguages()
{
    AutoCrit hold(mLanguageLock);
    return mLanguageFiles.size() > 1;
}

std::u16string SexyAppBase::FontCharacters()
{
    std::u16string characters;
    for (char16_t c = u' '; c <= u'~'; ++c) characters.push_back(c);
    // What a player's keyboard types into a name beyond ASCII: accented Latin letters and the Cyrillic
    // alphabets. Other characters of a name need a language file that holds them.
    const char16_t typedLetters[][2] = {{0x00A0, 0x017F}, {0x0400, 0x045F}};
    for (const auto& range : typedLetters)
        for (char16_t c = range[0]; c <= range[1]; ++c) characters.push_back(c);
    std::vector<std::u16string> files;
    {
        // Only the list is copied under the lock. The files are then parsed into tables of their
        // own, so lookups are not held up and the strings in use are not disturbed.
        AutoCrit hold(mLanguageLock);
        files = mLanguageFiles;
    }
    if (mUseRussianStrings) files.push_back(u"res/xml/string_rus.xml");
    for (const std::u16string& file : files) {
        SexyProperties strings;
        SexyPropertiesParser parser(&strings);
        if (!parser.ParsePropertiesFile(file)) continue;
        for (const auto& entry : strings.Strings()) characters += entry.second;
    }
    // The upper-case form of everything gathered is added, so that text capitalised later finds
    // its letters as well. Duplicates are not removed.
    return characters + WStringToUpper(characters);
}

// Takes no lock itself; GetGlobalString holds mLanguageLock around the call. An unknown key gives
// an empty string and a warning in the log.
std::u16string SexyAppBase::LookUpLanguageString(const std::u16string& key)
{
    if (!mLanguageStrings) return std::u16string();
    std::u16string text = mLanguageStrings->GetString(key);
    // One pair of enclosing quotes is dropped, so a quoted text can carry spaces at its ends. A
    // lone quote is both front and back, and gives an empty string.
    if (!text.empty() && text.front() == u'"' && text.back() == u'"')
        text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::u16string();
    return text;
}

std::u16string GetGlobalString(const std::string& id)
{
    SexyAppBase* app = SexyAppBase::Current();
    return app ? app->GetGlobalString(id) : std::u16string();
}

std::u16string SexyAppBase::GetGlobalString(const std::string& id)
{
    AutoCrit hold(mLanguageLock);
    std::u16string key;
    // The cache holds only the widened key, not the text, so it stays valid when the language
    // changes.
    if (!mIdCache.TryGet(id, &key)) {
        key = StringToWString(id);
        mIdCache.Insert(id, key);
    }
    return LookUpLanguageString(key);
}

}  // namespace Sexy
