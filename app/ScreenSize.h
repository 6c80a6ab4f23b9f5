#pragma once
// The game's screen in its own pixels: the menus and full-screen dialogs are laid out for it.

#include <cstdint>

namespace Sexy {

constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kScreenHeight = 768;

}  // namespace Sexy
