#pragma once

#include <string>

#include "Settings.h"
#include "engine/desktop/DesktopPlatform.h"

// The player's command line: the desktop platform's options, and a parent's choices, which go
// to the game (kept in its settings for the next runs).
struct PlayerOptions : engine::desktop::DesktopOptions {
  ParentsChoices parents;
};

// False with `error` on an unknown option or a bad value.
bool parsePlayerOptions(int argc, char** argv, PlayerOptions& options, std::string& error);
const char* playerUsage();
// Which keys do what: printed at start and in the usage.
const char* playerKeys();
