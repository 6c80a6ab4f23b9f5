#include "game/map/LevelsReader.h"

#include "core/SuperFastHash.h"
#include "engine/EngineLog.h"
#include "framework/widgets/NumberText.h"
#include "game/items/ILevelBoard.h"
#include "game/items/NAttr.h"
#include "game/map/GameModeFolder.h"
#include "game/map/IPriorityCluster.h"
#include "game/map/MapCluster.h"
#include "game/map/PassMap.h"
#include "game/world/IPlayerProgress.h"
#include "script/lib/IScriptHost.h"
#include "script/services/XmlResource.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace Sexy {

namespace {

bool LoadLevelFile(const std::string& path, pugi::xml_document& doc)
{
    std::string description;
    if (LoadXmlResource(path.c_str(), doc, pugi::parse_default, &description)) return true;
    EngineLog("LevelsReader::Read : ERROR : cannot read '%s': %s", path.c_str(), description.c_str());
    return false;
}

AvString Text(const pugi::xml_node& element, const char* name)
{
    return AvString(element.attribute(name).value());
}

}  // namespace

LevelsReader::~LevelsReader() = default;

std::string LevelsReader::FormatSettingsPath(const AvString& folder, int32_t first, int32_t second,
                                             int32_t locationIndex)
{
    char numbers[64];
    if (locationIndex != 0)
        std::snprintf(numbers, sizeof(numbers), "%d_%d_%d", first, second, locationIndex);
    else
        std::snprintf(numbers, sizeof(numbers), "%d_%d", first, second);
    return "res/xml/" + folder + "/level_settings" + numbers + ".xml";
}

bool LevelsReader::Read(ILevelBoard* board, int32_t first, int32_t second, int32_t locationIndex,
                        const AvString& mapPath)
{
    IPlayerProgress* progress = IPlayerProgress::Get();
    const AvString folder = progress ? progress->GetGameModeFolder() : AvString();
    if (!IsPlainFolderName(folder)) {
        EngineLog("LevelsReader::Read : ERROR : game mode folder '%s' is not a plain folder name", folder.c_str());
        return false;
    }
    const std::string path = FormatSettingsPath(folder, first, second, locationIndex);
    {
        pugi::xml_document settings;
        if (!LoadLevelFile(path, settings)) return false;
        EngineLog("LevelSettings file: %s", path.c_str());
        board->SetCurrentLocation(locationIndex);
        EngineLog("After AppendMap");
        const pugi::xml_node level = settings.child("root").child("level");
        EngineLog("ParseSettings");
        ParseSettings(level, board);
        EngineLog("ParseBuildingsSettings");
        ParseBuildingsSettings(board, level, locationIndex);
        EngineLog("ParseQuests");
        ParseQuests(level, board, locationIndex);
        if (locationIndex == 0) {
            const yasper::ptr<PassMap> map = board->GetPassMap(-1);
            board->SetResourceGroupName(map.IsValid() ? AvString(map->GetSetting("res_section")) : AvString());
            EngineLog("board->LoadResourceSection");
            board->LoadLevelResources();
        }
        EngineLog("---");
    }
    if (!ReadMapFile(mapPath)) return false;
    IScriptHost* host = GetScriptHost();
    return !(host && host->IsShuttingDown());
}

bool LevelsReader::ReadMapFile(const AvString& mapPath)
{
    // The grid and the items of the map file are read by the level map reading, which builds on this
    // document; until then the file is loaded and checked.
    pugi::xml_document map;
    return LoadLevelFile(mapPath, map);
}

void LevelsReader::ParseSettings(const pugi::xml_node& level, ILevelBoard* board)
{
    const yasper::ptr<PassMap> map = board->GetPassMap(-1);
    const pugi::xml_node settings = level.child("settings");
    for (const char* tag : {"a", "attr"}) {
        for (const pugi::xml_node& setting : settings.children(tag)) {
            const std::string name = setting.attribute("name").value();
            if (map->HasSetting(name)) continue;
            map->settings.Insert(name, std::string(setting.attribute("value").value()));
        }
    }
}

void LevelsReader::ParseBuildingsSettings(ILevelBoard* board, const pugi::xml_node& level, int32_t locationIndex)
{
    IPriorityCluster* cluster = board->GetPriorityCluster(locationIndex);
    for (const pugi::xml_node& item : level.child("buildings").children("item")) {
        IPriorityCluster::BuildingInfoFields fields;
        fields.name = Text(item, "name");
        fields.nameHash = SuperFastHash(fields.name.data(), static_cast<int32_t>(fields.name.size()));
        fields.max_variant = Text(item, "max_variant");
        fields.is_buildable = ParseXmlFlag(item.attribute("is_buildable").value());
        fields.can_build = ParseXmlFlag(item.attribute("can_build").value());
        const pugi::xml_attribute priority = item.attribute("priority");
        fields.priority = priority ? ParseXmlInteger(priority.value()) : -1;
        const pugi::xml_attribute visible = item.attribute("is_visible");
        fields.has_is_visible = static_cast<bool>(visible);
        fields.is_visible = ParseXmlFlag(visible.value());
        fields.complete_event = Text(item, "complete_event");
        fields.remove_on = Text(item, "remove_on");
        fields.skip_suspend = StringToBool(Text(item, "skip_suspend"));
        cluster->AddBuildingInfo(fields);
    }
    cluster->Complete();
    if (locationIndex != 0) cluster->InheritFrom(board->GetPriorityCluster(0));
}

void LevelsReader::ParseQuests(const pugi::xml_node& level, ILevelBoard* board, int32_t locationIndex)
{
    const yasper::ptr<MapCluster> cluster = board->GetCluster(locationIndex);
    cluster->quests.clear();
    for (const pugi::xml_node& quest : level.child("quests").children("quest")) {
        std::vector<std::unique_ptr<NAttr>> attributes;
        bool disabled = false;
        for (const char* tag : {"a", "attr"}) {
            for (const pugi::xml_node& element : quest.children(tag)) {
                std::unique_ptr<NAttr> attr(new NAttr());
                NAttr::ReadXml(element, *attr);
                if (attr->name == "disabled" && StringToBool(AvString(attr->value))) disabled = true;
                attributes.push_back(std::move(attr));
            }
        }
        if (disabled) continue;
        cluster->quests.emplace_back(Text(quest, "name"), std::move(attributes));
    }
}

}  // namespace Sexy
