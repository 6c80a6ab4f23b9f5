#pragma once
// One location's collection of map items: the depth sorter that orders them for drawing, every item
// added, the board's lists of non-unit items, units and extra units, an index by uid, and the location's
// quests (name and attributes) from the level settings. Saved with the game, except the sorter, which
// the board refills from the location's non-unit items after a load; its second pass forwards the
// script part of every item.

#include "core/AvArray.h"
#include "core/AvHashDict.h"
#include "core/AvString.h"
#include "game/items/NAttr.h"
#include "game/map/IsoSorter2.h"
#include "platform/yasper.h"
#include "serialize/ISerializeItem.h"

#include <memory>
#include <utility>
#include <vector>

namespace Sexy {

class CoreItem;
class Unit;

class MapCluster : public ISerializeItem {
public:
    using Quest = std::pair<AvString, std::vector<std::unique_ptr<NAttr>>>;

    explicit MapCluster(bool noIndex = false);
    ~MapCluster() override;

    // Appends the item; unless noUidIndex, indexes it by uid when the uid is new (a known uid keeps its
    // first item).
    void AddItem(const yasper::ptr<CoreItem>& item);
    // Takes the item of that uid out of the index and every list.
    void RemoveItemByUid(const AvString& uid);
    // Erases the entry at a position of the item list.
    void EraseItemAt(int32_t index);
    // Empties the index and the four item lists; quests and the sorter stay.
    void Clear();

    void DoPythonPart(SerializeContainer* container) override;
    // Quest counts and the node list are checked: a damaged list raises SerializeError.
    void Serialize(SerializeContainer* container) override;

    IsoSorter2 sorter;
    bool noUidIndex;
    AvArray<yasper::ptr<CoreItem>> items;
    AvArray<yasper::ptr<CoreItem>> mapItems;
    AvArray<yasper::ptr<Unit>> units;
    AvArray<yasper::ptr<Unit>> extraUnits;
    AvHashDict<AvString, yasper::ptr<CoreItem>> byUid;
    std::vector<Quest> quests;
};

}  // namespace Sexy
