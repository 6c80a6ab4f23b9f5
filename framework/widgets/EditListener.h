#pragma once
// What an edit field asks and tells its owner: Return was pressed with the text; whether a key, a
// character or a resulting text is allowed (a refused text undoes the key's effect). The name is a copy
// of the field's name. By default nothing happens and everything is allowed.

#include <cstdint>
#include <string>

namespace Sexy {

class EditListener {
public:
    virtual ~EditListener() = default;
    virtual void EditWidgetText(const std::string&, const std::u16string&) {}
    virtual bool AllowKey(const std::string&, int32_t) { return true; }
    virtual bool AllowChar(const std::string&, char16_t) { return true; }
    virtual bool AllowText(const std::string&, const std::u16string&) { return true; }
};

}  // namespace Sexy
