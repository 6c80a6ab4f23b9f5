#pragma once
// The load registries: while a saved game is read, every object made for an object id is entered
// here, so that every later reference to that id ends at the same object. Each getter creates its
// table on first use and enrols it once in the core's list of static dictionaries (gStaticDictionaries),
// through which the level game's load empties all of them when it has finished.
//
// Between loads every table is empty. Saving never uses them.

#include "platform/yasper.h"
#include "serialize/SerializeIdTable.h"

#include <cstddef>

namespace Sexy {

class ISerializeItem;
class MapCell;
class TreeShearModifier;
class MainWidget;

// One shared reference to each object made through the shared or raw form.
SerializeIdTable<yasper::ptr<ISerializeItem>>& GetSerializeItemRegistry();
// Every object made while reading, whatever its form (not owned).
SerializeIdTable<ISerializeItem*>& GetSerializeItemRawRegistry();
// The classes referred to by plain pointers into their own tables (not owned).
SerializeIdTable<MapCell*>& GetMapCellRegistry();
SerializeIdTable<TreeShearModifier*>& GetTreeShearModifierRegistry();
SerializeIdTable<MainWidget*>& GetMainWidgetRegistry();

// Room in the tables that every object of a load enters for ids 1 .. `count` (the object table's count), so
// that they do not grow step by step while a large level is read.
void ReserveSerializeRegistries(size_t count);

// True for the id 0 and for ids the shared registry holds.
bool IsRegisteredId(int id);

// The shared registry's reference for the id; null for 0 and for ids it does not hold.
yasper::ptr<ISerializeItem> GetSerializedItem(int id);

// Empties every enrolled table, in enrolment order, after running the cleanup steps below. Objects that
// only the shared registry held are destroyed. The level game's load calls it at its end, whether the
// load succeeded or failed.
void ClearSerializeRegistries();

// Adds a step that ClearSerializeRegistries runs before it empties the tables (a step added twice runs
// once). A class whose loaded objects belong to whoever claims them while the load runs (the tree-shear
// modifiers and their drawers) deletes there the ones nobody claimed: after a failed load nothing else
// owns them.
void AddSerializeRegistryCleanup(void (*cleanup)());

}  // namespace Sexy
