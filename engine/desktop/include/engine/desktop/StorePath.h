#pragma once

#include <string>

namespace engine::desktop {

// Where the player keeps the game's store: $XDG_DATA_HOME/pocket-melody-parade/store, or
// ~/.local/share/pocket-melody-parade/store when XDG_DATA_HOME is not set.
std::string defaultStorePath();
// Makes the folders above `file`; false with *error when that is impossible.
bool ensureParentFolder(const std::string& file, std::string* error);

}  // namespace engine::desktop
