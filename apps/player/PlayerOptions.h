#pragma once

#include <optional>
#include <string>

#include "engine/Types.h"

struct PlayerOptions {
  engine::Size size{1136.0f, 640.0f};  // window size in points
  bool fullscreen = false;
  bool verbose = false;
  bool fast = false;     // a script runs as fast as it renders
  bool measure = false;  // print timings and memory at the end
  bool help = false;
  std::string store;    // empty: the default place
  std::string content;  // empty: content/ next to the build
  std::string script;
  std::string screenshot;  // written after the script, or at quit without one
};

// False with `error` on an unknown option or a bad value.
bool parsePlayerOptions(int argc, char** argv, PlayerOptions& options, std::string& error);
const char* playerUsage();
