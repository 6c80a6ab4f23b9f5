#pragma once
// What a list tells its owner: a left click on a row, its removal from the widget manager, and a change
// of the row under the mouse (-1 for none). The name is a copy of the list's name. Nothing by default.

#include <cstdint>
#include <string>

namespace Sexy {

class ListListener {
public:
    virtual ~ListListener() = default;
    virtual void ListClicked(const std::string&, int32_t, int32_t) {}
    virtual void ListClosed(const std::string&) {}
    virtual void ListHiliteChanged(const std::string&, int32_t, int32_t) {}
};

}  // namespace Sexy
