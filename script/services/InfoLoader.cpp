/*
 * Turns an XML file into groups of typed values that callers look up by name. Load walks the
 * root's children, builds one dictionary per new group name and converts each value element by its
 * type name. The finished dictionaries are heap objects owned by the loader, which adds to them
 * with each load and frees them in its destructor.
 */
#include "script/services/InfoLoader.h"

#include "core/CellText.h"
#include "core/XmlAttr.h"
#include "script/services/XmlResource.h"

#include <pugixml.hpp>

#include <cstring>
#include <memory>
#include <string>

namespace Sexy {

namespace {

// "x;y": each side by the strict number parser; (0, 0) without ';'.
TPoint<float> ReadPoint(const std::string& text)
{
    // Splits at the first ';': "3.5;7" gives (3.5, 7).
    const size_t split = text.find(';');
    if (split == std::string::npos) return TPoint<float>(0.0f, 0.0f);
    return TPoint<float>(ParseXmlFloat(text.substr(0, split).c_str()), ParseXmlFloat(text.substr(split + 1).c_str()));
}

// False for element names that are not a value type.
bool ReadValue(const pugi::xml_node& node, VariantType& out)
{
    // The comparison is case-sensitive, and a missing "value" attribute reads as empty text. For
    // an unknown type name out is left untouched.
    const char* type = node.name();
    const char* text = node.attribute("value").value();
    if (std::strcmp(type, "Boolean") == 0) {
        out = VariantType(ParseXmlFlag(text));
    } else if (std::strcmp(type, "Integer") == 0) {
        out = VariantType(ParseXmlInteger(text));
    } else if (std::strcmp(type, "Float") == 0) {
        out.type = VariantType::Float;
        out.scalar.floatValue = ParseXmlFloat(text);
    } else if (std::strcmp(type, "String") == 0) {
        out.type = VariantType::String;
        out.str = text;
    } else if (std::strcmp(type, "Point") == 0) {
        out.type = VariantType::Point;
        out.point = ReadPoint(text);
    } else if (std::strcmp(type, "Cell") == 0) {
        out.type = VariantType::Cell;
        ParseCellText(text, out.cell);
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Frees the groups that Load released into the map; pointers handed out by GetGroup end here.
InfoLoader::~InfoLoader()
{
    for (auto& entry : mGroups) delete entry.second;
    mGroups.clear();
}

void InfoLoader::Load(const AvString& path, const AvString& rootName)
{
    mPath = path;
    mRootName = rootName;
    pugi::xml_document doc;
    if (!LoadXmlResource(path.c_str(), doc)) return;
    // A missing root yields a null node whose first child is null too, so the loop does not run
    // and no group is added.
    for (pugi::xml_node groupNode = doc.child(rootName.c_str()).first_child(); groupNode;
         groupNode = groupNode.next_sibling()) {
        if (groupNode.type() != pugi::node_element) continue;
        const AvString name = ReadXmlAttrString(groupNode, "name");
        if (mGroups.count(name) != 0) continue;  // the first group of a name wins; nothing is built for the repeat
        // Owned here while it is being filled, so an exception from reading a value does not leak
        // the group.
        std::unique_ptr<Group> group(new Group());
        for (pugi::xml_node valueNode = groupNode.first_child(); valueNode; valueNode = valueNode.next_sibling()) {
            VariantType value;
            // Skips comments, stray text and unknown types, so they create no entry under their
            // id.
            if (valueNode.type() != pugi::node_element || !ReadValue(valueNode, value)) continue;
            (*group)[ReadXmlAttrString(valueNode, "id")] = value;
        }
        mGroups[name] = group.release();
    }
}

// The pointer stays valid for the loader's lifetime, because later loads neither replace nor
// remove a group.
InfoLoader::Group* InfoLoader::GetGroup(const AvString& name) const
{
    const auto it = mGroups.find(name);
    return it == mGroups.end() ? nullptr : it->second;
}

}  // namespace Sexy
