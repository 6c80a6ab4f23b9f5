/*
 * Builds a rule from XML and saves or loads it together with its records. Both paths clear the
 * three lists before filling them, since records are added by appending. ReadXml creates the
 * records through ReadRecords; Serialize leaves that to SerializeArrayOfPtr.
 */
#include "game/items/NGameAction.h"

#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"

#include <cstring>

namespace Sexy {

namespace {

// Every `childName` child of the group, read into a new record appended to the list.
template <class Record>
void ReadRecords(const pugi::xml_node& group, const char* childName, AvArray<yasper::ptr<Record>>& list)
{
    // Document order becomes list order. A missing group is a null pugixml node, which has no
    // children, so nothing is added.
    for (const pugi::xml_node& child : group.children(childName)) {
        yasper::ptr<Record> record(new Record());
        record->ReadXml(child);
        list.Add(record);
    }
}

}  // namespace

bool NGameAction::ReadXml(const pugi::xml_node& element)
{
    for (const pugi::xml_attribute& attribute : element.attributes())
        if (std::strcmp(attribute.name(), "name") == 0) name = attribute.value();
    const pugi::xml_node eventGroup = element.child("events");
    const pugi::xml_node conditionGroup = element.child("conditions");
    const pugi::xml_node actionGroup = element.child("actions");
    // A second read replaces the lists, but name keeps its old value when the attribute is absent.
    events.Clear();
    conditions.Clear();
    actions.Clear();
    ReadRecords(eventGroup, "ev", events);
    ReadRecords(conditionGroup, "cond", conditions);
    ReadRecords(actionGroup, "act", actions);
    return true;
}

void NGameAction::Serialize(SerializeContainer* container)
{
    if (container->IsReading()) {  // the lists are read by appending
        events.Clear();
        conditions.Clear();
        actions.Clear();
    }
    container->SerializeBool(&done);
    container->SerializeString(&name);
    SerializeArrayOfPtr(*container, events);
    SerializeArrayOfPtr(*container, conditions);
    SerializeArrayOfPtr(*container, actions);
}

}  // namespace Sexy
