/*
 * Reads a typed attribute from XML, turns its text into a script value and saves it. The value
 * stays text throughout; the type code found through TypeNames decides how GetScriptValue
 * interprets it.
 */
#include "game/items/NAttr.h"

#include "core/AvString.h"
#include "framework/widgets/NumberText.h"
#include "script/bridge/TpStrings.h"
#include "serialize/SerializeContainer.h"

#include <cstring>

namespace Sexy {

namespace {

struct TypeTable {
    TypeTable()
    {
        // Three names share kString, so the code alone cannot tell "str", "str_ex" and "enum"
        // apart.
        const struct {
            const char* name;
            int32_t code;
        } entries[] = {{"bool", NAttr::kBool},  {"int", NAttr::kInt},       {"cell", NAttr::kCell},
                       {"str", NAttr::kString}, {"str_ex", NAttr::kString}, {"enum", NAttr::kString},
                       {"pnt", NAttr::kPoint},  {"rect", NAttr::kRect}};
        for (const auto& entry : entries) names.Insert(entry.name, entry.code);
    }
    AvHashDict<std::string, int32_t> names;
};

}  // namespace

const AvHashDict<std::string, int32_t>& NAttr::TypeNames()
{
    static const TypeTable table;
    return table.names;
}

// The base is default-constructed, so a copy takes these three fields and no base state from the
// source.
NAttr::NAttr(const NAttr& source) : NBaseAttr(), name(source.name), type(source.type), value(source.value) {}

bool NAttr::ReadXml(const pugi::xml_node& element, NAttr& attr)
{
    for (const pugi::xml_attribute& attribute : element.attributes()) {
        if (std::strcmp(attribute.name(), "t") == 0) {
            // Preset so that an unknown type name resets the type to kUntyped.
            int32_t code = kUntyped;
            TypeNames().TryGet(attribute.value(), &code);
            attr.type = code;
            continue;
        }
        attr.name = attribute.name();
        AvString trimmed(attribute.value());
        attr.value = trimmed.Trim();
    }
    return true;
}

std::string NAttr::ReadName(const pugi::xml_node& element)
{
    // Takes the first match where ReadXml keeps the last: for a="1" b="2" this gives "a", but
    // ReadXml stores "b".
    for (const pugi::xml_attribute& attribute : element.attributes())
        if (std::strcmp(attribute.name(), "t") != 0) return attribute.name();
    return std::string();
}

tinypy::tp_obj NAttr::GetScriptValue(const NAttr& attr, tinypy::tp_machine* tp)
{
    switch (attr.type) {
    case kInt: {
        int32_t number = 0;
        ParseDecimal(attr.value, number);
        return tinypy::tp_number(number);
    }
    case kBool: return tinypy::tp_number(StringToBool(attr.value) ? 1 : 0);
    case kString: return StdStringToTp(tp, attr.value);
    // Cells, points, rectangles and untyped attributes end here.
    default: return tinypy::tp_None;
    }
}

void NAttr::Serialize(SerializeContainer* container)
{
    container->SerializeStdString(&name);
    // The type is saved as its number, so renumbering EnType would change the meaning of existing
    // saves.
    container->SerializeInt(&type);
    container->SerializeStdString(&value);
}

}  // namespace Sexy
