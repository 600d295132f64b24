#pragma once

#include <optional>

#include "engine/GameKey.h"

namespace engine::desktop {

// The keyboard in the toy's words: the row A S D F G H J K L ; ' is the instrument's keys 1 to
// 11, Escape goes back. Scancodes are places on the keyboard, the same on every layout.
std::optional<GameKey> gameKeyFor(int scancode);

}  // namespace engine::desktop
