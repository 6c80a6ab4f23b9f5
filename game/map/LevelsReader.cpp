/*
 * Loads one location of a level from two XML documents: a settings file, whose path is built from
 * the player's mode folder and the level numbers, and then a map file. Settings, building
 * priorities and quests reach the board first; the map then supplies the cell grid and, after it,
 * the items, which are checked against that grid before they join the board. Items that must wait
 * are kept as nodes in a member list, usable only while the map document lives. A failing step
 * returns false up the chain, and mUnreadFile keeps the path of the file being worked on.
 */
#include "game/map/LevelsReader.h"

#include "core/SuperFastHash.h"
#include "core/TileCodes.h"
#include "engine/EngineLog.h"
#include "framework/widgets/NumberText.h"
#include "game/items/Building.h"
#include "game/items/DifferentItem.h"
#include "game/items/GameKeys.h"
#include "game/items/ILevelBoard.h"
#include "game/items/NAttr.h"
#include "game/items/NGameAction.h"
#include "game/items/TemplatesReader.h"
#include "game/items/Unit.h"
#include "game/map/GameModeFolder.h"
#include "game/map/IPriorityCluster.h"
#include "game/map/MapCell.h"
#include "game/map/MapCluster.h"
#include "game/map/PassMap.h"
#include "game/world/IPlayerProgress.h"
#include "script/lib/IScriptHost.h"
#include "script/services/XmlResource.h"

#include <cstdio>
#include <cstring>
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

// Polled between loading steps. Without a script host the answer is false, so loading goes on.
bool ShuttingDown()
{
    IScriptHost* host = GetScriptHost();
    return host && host->IsShuttingDown();
}

// The items made as soon as they are read, before every other item.
bool IsCreatedAtOnce(const std::string& name)
{
    const GameKeys::LevelMapItemKeys& keys = GameKeys::LevelMapItems();
    return name == keys.hq1 || name == keys.hqSmall1 || name == keys.mainNoFog;
}

// A null reader gives an empty pointer, which callers handle just like a missing template.
yasper::ptr<ItemTemplate> FindTemplate(const TemplatesReader* reader, const std::string& name)
{
    return reader ? reader->GetTemplate(name) : yasper::ptr<ItemTemplate>();
}

void LogMissingTemplate(const std::string& name)
{
    EngineLog("LevelsReader: template '%s' doesn't exist", name.c_str());
}

// The settings file's path in the player's game-mode folder; false (logged) when the profile's folder is
// not one plain folder name.
bool SettingsPathOf(int32_t first, int32_t second, int32_t locationIndex, std::string* path)
{
    IPlayerProgress* progress = IPlayerProgress::Get();
    const AvString folder = progress ? progress->GetGameModeFolder() : AvString();
    // The name becomes part of a resource path, so it is checked here; FormatSettingsPath joins
    // whatever it is given.
    if (!IsPlainFolderName(folder)) {
        EngineLog("LevelsReader::Read : ERROR : game mode folder '%s' is not a plain folder name", folder.c_str());
        return false;
    }
    *path = LevelsReader::FormatSettingsPath(folder, first, second, locationIndex);
    return true;
}

}  // namespace

LevelsReader::~LevelsReader() = default;

// Location 0 gets no suffix of its own: folder "normal" with 2 and 5 gives
// res/xml/normal/level_settings2_5.xml, while location 3 of the same level gives
// res/xml/normal/level_settings2_5_3.xml.
std::string LevelsReader::FormatSettingsPath(const AvString& folder, int32_t first, int32_t second,
                                             int32_t locationIndex)
{
    // An int32_t prints as at most 11 characters, so three of them with two underscores and the
    // terminator need 36 bytes.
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
    std::string path;
    // Cleared before the path is built, so a refused folder name returns false with no file named,
    // not with one left from an earlier read.
    mUnreadFile.clear();
    if (!SettingsPathOf(first, second, locationIndex, &path)) return false;
    mUnreadFile = path;
    {
        // The enclosing block frees the settings document before the map is loaded. The level node
        // points into that document and must not be used past the block.
        pugi::xml_document settings;
        if (!LoadLevelFile(path, settings)) return false;
        EngineLog("LevelSettings file: %s", path.c_str());
        // Has to precede the items: CreateItem stamps each one with the board's current location.
        board->SetCurrentLocation(locationIndex);
        EngineLog("After AppendMap");
        const pugi::xml_node level = settings.child("root").child("level");
        EngineLog("ParseSettings");
        if (!ParseSettings(level, board)) {
            EngineLog("LevelsReader::Read : ERROR : the settings of '%s' are refused", path.c_str());
            return false;
        }
        EngineLog("ParseBuildingsSettings");
        ParseBuildingsSettings(board, level, locationIndex);
        EngineLog("ParseQuests");
        ParseQuests(level, board, locationIndex);
        // Only location 0 names the resource group and loads the resources. This has to follow
        // ParseSettings, which puts res_section into the map's settings.
        if (locationIndex == 0) {
            const yasper::ptr<PassMap> map = board->GetPassMap(-1);
            board->SetResourceGroupName(map.IsValid() ? AvString(map->GetSetting("res_section")) : AvString());
            EngineLog("board->LoadResourceSection");
            board->LoadLevelResources();
        }
        EngineLog("---");
    }
    mUnreadFile = mapPath.c_str();
    if (!ReadMapFile(board, mapPath)) return false;
    mUnreadFile.clear();
    // Item creation reports success when the host is shutting down, so the stop is turned into a
    // failure here. mUnreadFile is already empty by then, which tells this case from a file that
    // failed.
    return !ShuttingDown();
}

// The grid is built before the items because CreateItem tests each item's cell against it.
bool LevelsReader::ReadMapFile(ILevelBoard* board, const AvString& mapPath)
{
    pugi::xml_document map;
    if (!LoadLevelFile(mapPath, map)) return false;
    const pugi::xml_node root = map.child("root");
    EngineLog("ParsePassabilities");
    if (!ParsePassabilities(root.child("passabilities"), board)) return false;
    EngineLog("ParseItems");
    const yasper::ptr<TemplatesReader> templates = TemplatesReader::GetInstance();
    // The result is kept and tested only after the list is cleared, so a failed read does not
    // leave nodes of a freed document behind either.
    const bool itemsRead = ParseItems(root.child("items"), templates.get(), board);
    // The deferred items point into the document, which goes now.
    deferredItems.Clear();
    if (!itemsRead) return false;
    EngineLog("---");
    return true;
}

bool LevelsReader::ParsePassabilities(const pugi::xml_node& passabilities, ILevelBoard* board)
{
    const int32_t rows = ParseXmlInteger(passabilities.attribute("rows").value());
    const int32_t columns = ParseXmlInteger(passabilities.attribute("columns").value());
    const yasper::ptr<PassMap> map = board->GetPassMap(-1);
    // A refused grid ends the read before the column count is used to size the row buffer.
    if (!map->CreateGrid(board, rows, columns)) return false;
    AvArray<int> codes;
    codes.resize(static_cast<size_t>(columns));
    int32_t row = 0;
    for (const pugi::xml_node& element : passabilities.children("row")) {
        // Rows beyond the declared count are ignored. When there are fewer, the remaining cells
        // keep what CreateGrid gave them.
        if (row >= rows) break;
        // One buffer serves all the rows. Without the refill, a row whose text covers fewer
        // columns could keep codes of the row before it.
        codes.Fill(CELL_FREE_EARTH);
        DecodeRleTiles(0, codes, Text(element, "tiles"));
        for (int32_t col = 0; col < columns; ++col) map->SetCellType(codes[static_cast<size_t>(col)], row, col);
        ++row;
    }
    return true;
}

// Items are made by group rather than in file order: the names IsCreatedAtOnce accepts, then the
// deferred items of the bridge subtype, then the remaining ones, and the noFog subtype last.
// Within a group the file order holds, so a file listing a house, a bridge and an hq1 item makes
// hq1, the bridge, then the house. A shutdown between the groups returns true and leaves it to
// Read to report the stop.
bool LevelsReader::ParseItems(const pugi::xml_node& items, const TemplatesReader* reader, ILevelBoard* board)
{
    EngineLog("ParseItems 1");
    deferredItems.Clear();
    for (const pugi::xml_node& element : items.children("item")) {
        const pugi::xml_attribute name = element.attribute("name");
        // An item without a name attribute is passed over, and the level still loads.
        if (!name) continue;
        if (!IsCreatedAtOnce(name.value())) {
            deferredItems.Add(NameAndNode(name.value(), element));
            continue;
        }
        if (!CreateItem(board, element)) return false;
    }
    EngineLog("ParseItems 2");
    if (ShuttingDown()) return true;
    const GameKeys::LevelMapItemKeys& keys = GameKeys::LevelMapItems();
    if (!CreateDeferredOfSubtype(keys.bridge, reader, board)) return false;
    if (ShuttingDown()) return true;
    EngineLog("ParseItems 3");
    for (const NameAndNode& deferred : deferredItems) {
        const yasper::ptr<ItemTemplate> found = FindTemplate(reader, deferred.name);
        if (!found.IsValid()) {
            LogMissingTemplate(deferred.name);
            return false;
        }
        // Both subtypes have passes of their own, one already done and one still to come; without
        // this skip their items would be created twice.
        if (found->subtype == keys.noFog || found->subtype == keys.bridge) continue;
        if (!CreateItem(board, deferred.node)) return false;
    }
    EngineLog("ParseItems 4");
    if (ShuttingDown()) return true;
    if (!CreateDeferredOfSubtype(keys.noFog, reader, board)) return false;
    if (ShuttingDown()) return true;
    EngineLog("ParseItems 5");
    deferredItems.Clear();
    return true;
}

// A missing template of any deferred item fails the call, not just one of the wanted subtype. With
// nothing deferred it succeeds, even with a null reader.
bool LevelsReader::CreateDeferredOfSubtype(const AvString& subtype, const TemplatesReader* reader, ILevelBoard* board)
{
    // Every template is looked up before any item of the subtype is made, so a level naming a missing
    // template fails before its first deferred item reaches the board.
    std::vector<yasper::ptr<ItemTemplate>> found;
    found.reserve(deferredItems.size());
    for (const NameAndNode& deferred : deferredItems) {
        found.push_back(FindTemplate(reader, deferred.name));
        if (!found.back().IsValid()) {
            LogMissingTemplate(deferred.name);
            return false;
        }
    }
    // The two lists run in parallel, so one index links an item's node to its template.
    for (size_t i = 0; i < deferredItems.size(); ++i)
        if (found[i]->subtype == subtype && !CreateItem(board, deferredItems[i].node)) return false;
    return true;
}

// True means that loading may go on, not that an item was made: a shutdown, an unknown kind and an
// off-map position all return true without one. False comes only from a failed InitFromTemplate,
// and it ends the whole read.
bool LevelsReader::CreateItem(ILevelBoard* board, const pugi::xml_node& element)
{
    if (ShuttingDown()) return true;
    const int kind = BaseElement::GetItemKindOfNode(element);
    // Filled for kind 0 only, as a second pointer to the same object as item. Whether it is set
    // decides at the end between CreateUnit, which takes this type, and CreateBuilding.
    yasper::ptr<Unit> unit;
    yasper::ptr<CoreItem> item;
    if (kind == 0) {
        unit = yasper::ptr<Unit>(new Unit());
        item = unit;
    } else if (kind == 1) {
        item = yasper::ptr<CoreItem>(new Building());
    } else if (kind == 2) {
        item = yasper::ptr<CoreItem>(new DifferentItem());
    } else {
        return true;
    }
    // The element's own XML attributes go here, while those given as child elements go into the
    // separate values dictionary.
    CoreItem::Attributes attributes;
    ReadItemAttributes(element, attributes);
    CoreItem::Attributes values;
    ReadAttrChildren(values, element);
    AvArray<yasper::ptr<NGameAction>> actions;
    ReadGameActions(element, actions);
    if (!item->InitFromTemplate(attributes, values, actions)) return false;
    item->locationIndex = board->GetCurrentLocation();

    // One misplaced item is logged and dropped without failing the level. It has no board yet, so
    // letting go of the pointers is enough.
    if (!board->GetPassMap(-1)->IsValidCell(item->row, item->col)) {
        const char* what = kind == 0 ? "unit" : kind == 1 ? "building" : "item";
        EngineLog("ERROR: offmap %s (uid:%s, name:%s)", what, item->uid.c_str(), item->name.c_str());
        return true;
    }
    // The item joins its board only now, so an item dropped above leaves nothing in the board's lists;
    // the board's creation below hands it the same board again, which registers nothing twice.
    item->SetBoard(board);
    if (unit.IsValid())
        board->CreateUnit(unit);
    else
        board->CreateBuilding(item, true);
    return true;
}

void LevelsReader::ReadItemAttributes(const pugi::xml_node& element, AvHashDict<std::string, AvString>& attributes)
{
    for (const pugi::xml_attribute& attribute : element.attributes())
        attributes.Insert(attribute.name(), AvString(attribute.value()));
}

// Both spellings of the tag are accepted, but all "a" children are read before the first "attr"
// child, whatever their order in the file.
void LevelsReader::ReadAttrChildren(AvHashDict<std::string, AvString>& values, const pugi::xml_node& element)
{
    for (const char* tag : {"a", "attr"}) {
        for (const pugi::xml_node& child : element.children(tag)) {
            NAttr attr;
            NAttr::ReadXml(child, attr);
            values.Insert(attr.name, AvString(attr.value));
        }
    }
}

void LevelsReader::ReadGameActions(const pugi::xml_node& element, AvArray<yasper::ptr<NGameAction>>& actions)
{
    for (const pugi::xml_node& child : element.children("gaction")) {
        yasper::ptr<NGameAction> action(new NGameAction());
        // An action that cannot be read is left out, and the item is still made with the others.
        if (action->ReadXml(child)) actions.Add(action);
    }
}

bool LevelsReader::ParseSettings(const pugi::xml_node& level, ILevelBoard* board)
{
    const yasper::ptr<PassMap> map = board->GetPassMap(-1);
    const pugi::xml_node settings = level.child("settings");
    for (const char* tag : {"a", "attr"}) {
        for (const pugi::xml_node& setting : settings.children(tag)) {
            const std::string name = setting.attribute("name").value();
            // The first value of a name stays, including one the map held before this call. Since
            // "a" elements are read first, a time of 60 in an "attr" followed in the file by a
            // time of 90 in an "a" gives 90.
            if (map->HasSetting(name)) continue;
            map->settings.Insert(name, std::string(setting.attribute("value").value()));
        }
    }
    // The level's timer counts milliseconds in an int: a longer time would overflow the level's start.
    const int32_t seconds = map->GetSettingInt("time");
    // Both limits are themselves accepted. A refusal stops Read before it touches buildings,
    // quests or the map file.
    if (seconds < 0 || seconds > kMaxLevelSeconds) {
        EngineLog("LevelsReader: the level time %d s is outside 0 to %d s", seconds, kMaxLevelSeconds);
        return false;
    }
    return true;
}

// Finds a level's resource group without a board, reading only the settings file of location 0,
// the one Read takes the group from. When it returns false, the group is left unchanged.
bool LevelsReader::ReadResourceGroupName(int32_t first, int32_t second, AvString* group, std::string* file)
{
    std::string path;
    pugi::xml_document settings;
    if (!SettingsPathOf(first, second, 0, &path)) return false;
    // Set before loading, so the caller learns the path even if the file cannot be read. The
    // pointer may be null.
    if (file) *file = path;
    if (!LoadLevelFile(path, settings)) return false;
    // The first "a", then "attr" setting of the name wins, as in ParseSettings.
    const pugi::xml_node level = settings.child("root").child("level").child("settings");
    for (const char* tag : {"a", "attr"}) {
        for (const pugi::xml_node& setting : level.children(tag)) {
            // In pugixml a missing attribute has an empty string as its value, not null, so strcmp
            // can take it directly.
            if (std::strcmp(setting.attribute("name").value(), "res_section") != 0) continue;
            *group = AvString(setting.attribute("value").value());
            return true;
        }
    }
    *group = AvString();
    // A level that names no group is not an error: the caller gets true and an empty string.
    return true;
}

void LevelsReader::ParseBuildingsSettings(ILevelBoard* board, const pugi::xml_node& level, int32_t locationIndex)
{
    IPriorityCluster* cluster = board->GetPriorityCluster(locationIndex);
    // A location without a priority cluster only loses these settings; the read goes on with the
    // quests.
    if (!cluster) {
        EngineLog("LevelsReader: location %d has no build priorities, its buildings settings are skipped",
                  locationIndex);
        return;
    }
    for (const pugi::xml_node& item : level.child("buildings").children("item")) {
        IPriorityCluster::BuildingInfoFields fields;
        fields.name = Text(item, "name");
        fields.nameHash = SuperFastHash(fields.name.data(), static_cast<int32_t>(fields.name.size()));
        fields.max_variant = Text(item, "max_variant");
        fields.is_buildable = ParseXmlFlag(item.attribute("is_buildable").value());
        fields.can_build = ParseXmlFlag(item.attribute("can_build").value());
        const pugi::xml_attribute priority = item.attribute("priority");
        // An absent priority is stored as -1, which keeps it apart from a written 0.
        fields.priority = priority ? ParseXmlInteger(priority.value()) : -1;
        const pugi::xml_attribute visible = item.attribute("is_visible");
        // Records that the attribute was present, since the flag on the next line cannot tell an
        // absent value from one written as false.
        fields.has_is_visible = static_cast<bool>(visible);
        fields.is_visible = ParseXmlFlag(visible.value());
        fields.complete_event = Text(item, "complete_event");
        fields.remove_on = Text(item, "remove_on");
        fields.skip_suspend = StringToBool(Text(item, "skip_suspend"));
        cluster->AddBuildingInfo(fields);
    }
    // Called once all entries are in and before inheriting. Location 0 has no cluster to inherit
    // from, so main stays null for it.
    cluster->Complete();
    IPriorityCluster* main = locationIndex != 0 ? board->GetPriorityCluster(0) : nullptr;
    if (main) cluster->InheritFrom(main);
}

void LevelsReader::ParseQuests(const pugi::xml_node& level, ILevelBoard* board, int32_t locationIndex)
{
    const yasper::ptr<MapCluster> cluster = board->GetCluster(locationIndex);
    // Reading a location again replaces its quests rather than adding to them.
    cluster->quests.clear();
    for (const pugi::xml_node& quest : level.child("quests").children("quest")) {
        // Owned here until the quest takes them over, so the attributes of a skipped quest are
        // freed with this list.
        std::vector<std::unique_ptr<NAttr>> attributes;
        bool disabled = false;
        for (const char* tag : {"a", "attr"}) {
            for (const pugi::xml_node& element : quest.children(tag)) {
                std::unique_ptr<NAttr> attr(new NAttr());
                NAttr::ReadXml(element, *attr);
                // One true value is enough: a later "disabled" attribute that reads as false does
                // not bring the quest back.
                if (attr->name == "disabled" && StringToBool(AvString(attr->value))) disabled = true;
                attributes.push_back(std::move(attr));
            }
        }
        if (disabled) continue;
        cluster->quests.emplace_back(Text(quest, "name"), std::move(attributes));
    }
}

}  // namespace Sexy
