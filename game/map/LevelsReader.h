#pragma once
// Reads one location of a level (the main location or a sublevel) from the game-mode folder on the
// level-loading thread: the level settings file (the location's named settings, the building rules of
// its build-priority cluster, its quests) and then the level map file. The level game makes one reader
// for one reading.
//
// The map file gives the location's grid of cell types and its items, which are created in a fixed
// order of kinds (headquarters and main no-fog items, bridges, every other item, no-fog items) and
// handed to the board; items placed off the grid are reported and dropped.
//
// Both files are outside input: a game-mode folder that is not one plain path component, a missing or
// malformed file, a level time beyond what the timer counts, a grid beyond the map's largest size, a
// deferred item naming no template, or an item whose template or variant cannot be found fails the read
// with a log line saying why. The level is then not good, even though some of its items may already have
// been handed to the board.

#include "core/AvArray.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "game/map/NameAndNode.h"
#include "platform/yasper.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>

namespace Sexy {

class ILevelBoard;
class NGameAction;
class TemplatesReader;

class LevelsReader {
public:
    LevelsReader() = default;
    LevelsReader(const LevelsReader&) = delete;
    LevelsReader& operator=(const LevelsReader&) = delete;
    virtual ~LevelsReader();

    // Reads the settings file of the level (first, second) and location, then the map file at mapPath.
    // True when both were read and the application is not shutting down.
    bool Read(ILevelBoard* board, int32_t first, int32_t second, int32_t locationIndex, const AvString& mapPath);
    // The file a Read that failed was reading (its settings file or its map file); empty after a Read
    // that succeeded, or one that failed before it named a file.
    const std::string& UnreadFile() const { return mUnreadFile; }

    // "res/xml/<folder>/level_settings<first>_<second>.xml", with "_<location>" before ".xml" for a
    // location other than the main one (0).
    static std::string FormatSettingsPath(const AvString& folder, int32_t first, int32_t second, int32_t locationIndex);

    // The resource group ("res_section") that the main settings file of level (first, second) names, empty
    // when it names none: the one group a saved game of that level may load. False (logged) when the
    // file cannot be read. With a file, the settings file's path goes there too (also when it cannot be read).
    static bool ReadResourceGroupName(int32_t first, int32_t second, AvString* group, std::string* file = nullptr);

    // The longest level time ("time", in seconds) a level may have: its timer counts milliseconds in an
    // int32_t.
    static constexpr int32_t kMaxLevelSeconds = INT32_MAX / 1000;

    // The three sections of the settings file's `level` element, for the board's current location.
    // ParseSettings is false (logged) when a setting is out of its range (the level time), and the
    // level is then not good.
    bool ParseSettings(const pugi::xml_node& level, ILevelBoard* board);
    void ParseBuildingsSettings(ILevelBoard* board, const pugi::xml_node& level, int32_t locationIndex);
    void ParseQuests(const pugi::xml_node& level, ILevelBoard* board, int32_t locationIndex);

    // The map file's grid on the current location's map. False when the map refuses the grid's size.
    bool ParsePassabilities(const pugi::xml_node& passabilities, ILevelBoard* board);
    // The map file's items, created in their order of kinds. False when an item names no template that
    // exists or cannot be made from its template; items made before stay with the board. Stops early,
    // answering true, once the application is shutting down.
    bool ParseItems(const pugi::xml_node& items, const TemplatesReader* reader, ILevelBoard* board);
    // Creates the deferred items whose template has the subtype, after checking that every deferred
    // item's template exists. False (nothing created) when one does not, or when an item fails.
    bool CreateDeferredOfSubtype(const AvString& subtype, const TemplatesReader* reader, ILevelBoard* board);
    // Makes the item the element describes and hands it to the board when it stands on the grid. False
    // only when its template or variant cannot be found; an element of no map-item kind makes nothing.
    bool CreateItem(ILevelBoard* board, const pugi::xml_node& element);

    // Every XML attribute of the element, name -> value.
    static void ReadItemAttributes(const pugi::xml_node& element, AvHashDict<std::string, AvString>& attributes);
    // The element's `a`, then `attr` children as (attribute name, value); the first of a name wins.
    static void ReadAttrChildren(AvHashDict<std::string, AvString>& values, const pugi::xml_node& element);
    // The element's `gaction` children that read well, in order.
    static void ReadGameActions(const pugi::xml_node& element, AvArray<yasper::ptr<NGameAction>>& actions);

    AvArray<NameAndNode> deferredItems;

private:
    bool ReadMapFile(ILevelBoard* board, const AvString& mapPath);

    std::string mUnreadFile;
};

}  // namespace Sexy
