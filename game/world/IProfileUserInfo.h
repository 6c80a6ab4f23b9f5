#pragma once
// What the world library asks of the player profiles: a named value of the current player, answered by
// the profile script ("game_mode_folder" names the folder of the templates and level files). The
// profile manager implements it and installs itself at start-up; tests install fakes. Without one
// installed, every value is empty.

#include "core/AvString.h"

#include <string>

namespace Sexy {

class IProfileUserInfo {
public:
    virtual ~IProfileUserInfo() = default;
    // The current player's value of that name; empty when there is none.
    virtual AvString GetUserInfo(const std::string& key) = 0;
};

// Installs the source (null removes it); returns the previous one.
IProfileUserInfo* SetProfileUserInfo(IProfileUserInfo* source);
// The current player's value through the installed source; empty without one.
AvString GetProfileUserInfo(const std::string& key);

}  // namespace Sexy
