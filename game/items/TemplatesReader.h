#pragma once
// The item templates of the game mode, read from "res/xml/" + the player's game-mode folder +
// "/templates.xml" into a dictionary by name. There is one reader in the program (the instance); it is
// loaded before the first level, may be loaded again from a dialog on the main thread while the
// level-loading thread looks templates up, and is saved inside the level board. A load builds a new
// dictionary and swaps it in under a lock that every lookup takes too, so a lookup sees either the old
// or the new templates, never a half-filled dictionary; a load that fails keeps the old ones.
// A saved game's dictionary replaces the reader's while the rest of the saved game is read; the one it
// replaced is kept until the whole load has ended, so that a load failing later can put it back.

#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "game/items/ItemTemplate.h"
#include "platform/yasper.h"
#include "serialize/ISerializeItem.h"

#include <mutex>
#include <string>

namespace Sexy {

class TemplatesReader : public ISerializeItem {
public:
    using TemplateDict = AvHashDict<std::string, yasper::ptr<ItemTemplate>>;

    TemplatesReader() = default;
    TemplatesReader(const TemplatesReader&) = delete;
    TemplatesReader& operator=(const TemplatesReader&) = delete;
    ~TemplatesReader() override;

    // The program's reader; null before the first is made and after ReleaseInstance.
    static yasper::ptr<TemplatesReader> GetInstance();
    // A new empty reader that becomes the instance (the previous one is released).
    static yasper::ptr<TemplatesReader> CreateInstance();
    // Makes the reader the instance (a reader read from a saved game).
    static void SetInstance(const yasper::ptr<TemplatesReader>& reader);
    static void ReleaseInstance();

    // Reads the templates file of the current player's game-mode folder. False, with a log line naming
    // the path and the parser's complaint, when the folder is not one plain path component or the file
    // is missing or malformed; the old templates then stay.
    bool Load();
    // Reads the file of that game-mode folder.
    bool LoadFolder(const AvString& folder);
    // The templates file the last load could not read; empty after a load that read its file.
    std::string UnreadFile() const;

    // The template of the name trimmed of spaces and tabs; null when absent.
    yasper::ptr<ItemTemplate> GetTemplate(const std::string& name) const;
    // The template's type and subtype; empty when there is no template of exactly that name.
    AvString GetTemplateType(const std::string& name) const;
    AvString GetTemplateSubtype(const std::string& name) const;
    // The amounts of a variant of a template; null when the template, the variant or the amounts are
    // missing.
    yasper::ptr<NRes> GetVariantRes(const std::string& templateName, const AvString& variantName,
                                    const std::string& resName) const;
    // A copy of the dictionary as it stands.
    TemplateDict GetTemplates() const;
    size_t GetTemplateCount() const;

    // The dictionary; reading replaces the whole dictionary and keeps the replaced one aside (the first
    // replaced one, when several reads come before the load ends).
    void Serialize(SerializeContainer* container) override;
    // The saved game that was read loaded: the dictionary kept aside goes.
    void KeepLoaded();
    // The saved game that was read failed to load: the dictionary kept aside comes back. Nothing
    // happens when no saved dictionary was read since the last of these two calls.
    void RestoreBeforeLoad();

private:
    yasper::ptr<ItemTemplate> Find(const std::string& name) const;

    mutable std::mutex mLock;
    TemplateDict mTemplates;
    TemplateDict mBeforeLoad;
    bool mHasBeforeLoad = false;
    std::string mUnreadFile;
};

}  // namespace Sexy
