#include "serialize/SerializeRegistries.h"

#include "core/StaticDictionaries.h"
#include "serialize/ISerializeItem.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Sexy {

namespace {

// The table of one getter, created on first use and enrolled once in the list of static dictionaries.
template <class Table>
Table& EnrolledTable(Table& table, bool& enrolled)
{
    if (!enrolled) {
        enrolled = true;
        gStaticDictionaries.Add(&table);
    }
    return table;
}

// The cleanup steps, added from whichever thread makes the first object of a class; run by the thread
// that ends a load, after every object of it was made.
std::vector<void (*)()>& Cleanups()
{
    static std::vector<void (*)()> cleanups;
    return cleanups;
}

std::mutex& CleanupsLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

SerializeIdTable<yasper::ptr<ISerializeItem>>& GetSerializeItemRegistry()
{
    static SerializeIdTable<yasper::ptr<ISerializeItem>> table;
    static bool enrolled = false;
    return EnrolledTable(table, enrolled);
}

SerializeIdTable<ISerializeItem*>& GetSerializeItemRawRegistry()
{
    static SerializeIdTable<ISerializeItem*> table;
    static bool enrolled = false;
    return EnrolledTable(table, enrolled);
}

SerializeIdTable<MapCell*>& GetMapCellRegistry()
{
    static SerializeIdTable<MapCell*> table;
    static bool enrolled = false;
    return EnrolledTable(table, enrolled);
}

SerializeIdTable<TreeShearModifier*>& GetTreeShearModifierRegistry()
{
    static SerializeIdTable<TreeShearModifier*> table;
    static bool enrolled = false;
    return EnrolledTable(table, enrolled);
}

SerializeIdTable<MainWidget*>& GetMainWidgetRegistry()
{
    static SerializeIdTable<MainWidget*> table;
    static bool enrolled = false;
    return EnrolledTable(table, enrolled);
}

void ReserveSerializeRegistries(size_t count)
{
    // Every object made while reading enters the raw registry; the other tables hold a part of them each.
    GetSerializeItemRawRegistry().Reserve(count);
}

bool IsRegisteredId(int id)
{
    if (id == 0) return true;
    auto& shared = GetSerializeItemRegistry();
    return shared.find(id) != shared.end();
}

yasper::ptr<ISerializeItem> GetSerializedItem(int id)
{
    yasper::ptr<ISerializeItem> item;
    if (id != 0) GetSerializeItemRegistry().TryGet(id, &item);
    return item;
}

void ClearSerializeRegistries()
{
    std::vector<void (*)()> cleanups;
    {
        std::lock_guard<std::mutex> hold(CleanupsLock());
        cleanups = Cleanups();
    }
    for (void (*cleanup)() : cleanups) cleanup();
    for (INFree* table : gStaticDictionaries) table->Clear();
}

void AddSerializeRegistryCleanup(void (*cleanup)())
{
    std::lock_guard<std::mutex> hold(CleanupsLock());
    std::vector<void (*)()>& cleanups = Cleanups();
    if (std::find(cleanups.begin(), cleanups.end(), cleanup) == cleanups.end()) cleanups.push_back(cleanup);
}

}  // namespace Sexy
