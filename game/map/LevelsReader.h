#pragma once
// Reads one location of a level (the main location or a sublevel) from the game-mode folder on the
// level-loading thread: the level settings file (the location's named settings, the building rules of
// its build-priority cluster, its quests) and then the level map file. The level game makes one reader
// for one reading.
//
// Both files are outside input: a game-mode folder that is not one plain path component, or a missing
// or malformed file, fails the read with a log line naming the path and the parser's complaint.

#include "core/AvArray.h"
#include "core/AvString.h"
#include "game/map/NameAndNode.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>

namespace Sexy {

class ILevelBoard;

class LevelsReader {
public:
    LevelsReader() = default;
    LevelsReader(const LevelsReader&) = delete;
    LevelsReader& operator=(const LevelsReader&) = delete;
    virtual ~LevelsReader();

    // Reads the settings file of the level (first, second) and location, then the map file at mapPath.
    // True when both were read and the application is not shutting down.
    bool Read(ILevelBoard* board, int32_t first, int32_t second, int32_t locationIndex, const AvString& mapPath);

    // "res/xml/<folder>/level_settings<first>_<second>.xml", with "_<location>" before ".xml" for a
    // location other than the main one (0).
    static std::string FormatSettingsPath(const AvString& folder, int32_t first, int32_t second, int32_t locationIndex);

    // The three sections of the settings file's `level` element, for the board's current location.
    void ParseSettings(const pugi::xml_node& level, ILevelBoard* board);
    void ParseBuildingsSettings(ILevelBoard* board, const pugi::xml_node& level, int32_t locationIndex);
    void ParseQuests(const pugi::xml_node& level, ILevelBoard* board, int32_t locationIndex);

    AvArray<NameAndNode> deferredItems;

private:
    bool ReadMapFile(const AvString& mapPath);
};

}  // namespace Sexy
