#include "serialize/SerializeRegistries.h"

#include "core/StaticDictionaries.h"
#include "serialize/ISerializeItem.h"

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

}  // namespace

AvHashDict<int, yasper::ptr<ISerializeItem>>& GetSerializeItemRegistry()
{
    static AvHashDict<int, yasper::ptr<ISerializeItem>> table;
    static bool enrolled = false;
    return EnrolledTable(table, enrolled);
}

AvHashDict<int, ISerializeItem*>& GetSerializeItemRawRegistry()
{
    static AvHashDict<int, ISerializeItem*> table;
    static bool enrolled = false;
    return EnrolledTable(table, enrolled);
}

AvHashDict<int, MapCell*>& GetMapCellRegistry()
{
    static AvHashDict<int, MapCell*> table;
    static bool enrolled = false;
    return EnrolledTable(table, enrolled);
}

AvHashDict<int, TreeShearModifier*>& GetTreeShearModifierRegistry()
{
    static AvHashDict<int, TreeShearModifier*> table;
    static bool enrolled = false;
    return EnrolledTable(table, enrolled);
}

AvHashDict<int, MainWidget*>& GetMainWidgetRegistry()
{
    static AvHashDict<int, MainWidget*> table;
    static bool enrolled = false;
    return EnrolledTable(table, enrolled);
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
    for (INFree* table : gStaticDictionaries) table->Clear();
}

}  // namespace Sexy
