#pragma once
// The password of the game's data archive "game.rfa". Its one source is the build setting
// HARROWIND_RFA_PASSWORD, compiled in as the default; a non-empty environment variable of the same name
// overrides it at start-up. It is handed to the resource layer and never logged or shown.

#include <string>

namespace Sexy {

class ArchivePassword {
public:
    // The environment's value when set and not empty, otherwise the built-in one.
    static std::string Get();
    static const char* BuiltIn();
    static constexpr const char* kEnvironmentName = "HARROWIND_RFA_PASSWORD";
};

}  // namespace Sexy
