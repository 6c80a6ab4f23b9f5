#pragma once
// A map item whose creation waits: its template name and its element in the level map file. The node
// refers into the loaded document, so it is valid only while the level reader holds that document.

#include <pugixml.hpp>

#include <string>

namespace Sexy {

class NameAndNode {
public:
    NameAndNode() = default;
    NameAndNode(const std::string& itemName, const pugi::xml_node& itemNode) : name(itemName), node(itemNode) {}
    NameAndNode(const NameAndNode&) = default;
    NameAndNode& operator=(const NameAndNode&) = default;

    std::string name;
    pugi::xml_node node;
};

}  // namespace Sexy
