#pragma once
// A typed attribute of a template variant: its name, a type code and its text, trimmed of spaces and
// tabs. The type comes from the XML attribute "t" through TypeNames; the variant's typed getters parse
// the text by it. Attributes come from a pool of their own (32768 per slab) and are shared by yasper::ptr.

#include "core/AvHashDict.h"
#include "core/Pooled.h"
#include "game/draw/NBaseAttr.h"
#include "script/vm/Tinypy.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>

namespace Sexy {

class NAttr : public NBaseAttr, public Pooled<NAttr, 32768> {
public:
    using Pooled<NAttr, 32768>::operator new;
    using Pooled<NAttr, 32768>::operator delete;

    enum EnType : int32_t { kUntyped = 0, kInt = 1, kBool = 2, kCell = 3, kString = 4, kPoint = 5, kRect = 6 };

    // Type name -> code: "bool", "int", "cell", "str", "str_ex", "enum", "pnt", "rect". Built on first use.
    static const AvHashDict<std::string, int32_t>& TypeNames();

    NAttr() = default;
    NAttr(const NAttr& source);
    NAttr& operator=(const NAttr&) = delete;

    // For each XML attribute in document order: "t" sets the type (0 for a name not in TypeNames), any
    // other sets the name and the trimmed value, so with several the last wins. Without "t" the type
    // stays as it was. Always true.
    static bool ReadXml(const pugi::xml_node& element, NAttr& attr);
    // The name of the first XML attribute that is not "t"; empty when there is none.
    static std::string ReadName(const pugi::xml_node& element);

    // The value as a script value: int a number (ParseDecimal), bool 1 or 0 (StringToBool), the text
    // types a string; the other types None.
    static tinypy::tp_obj GetScriptValue(const NAttr& attr, tinypy::tp_machine* tp);

    // name (string), type (int), value (string).
    void Serialize(SerializeContainer* container) override;

    std::string name;
    int32_t type = kUntyped;
    std::string value;
};

}  // namespace Sexy
