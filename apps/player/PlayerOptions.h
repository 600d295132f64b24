#pragma once

#include <string>

#include "engine/desktop/DesktopPlatform.h"

using PlayerOptions = engine::desktop::DesktopOptions;

// False with `error` on an unknown option or a bad value.
bool parsePlayerOptions(int argc, char** argv, PlayerOptions& options, std::string& error);
const char* playerUsage();
// Which keys do what: printed at start and in the usage.
const char* playerKeys();
