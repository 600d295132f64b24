#pragma once

#include <string>
#include <vector>

#include "engine/Touch.h"
#include "engine/Types.h"

// The part of the simulator's script language that a session in the real window can replay:
// window, launch, advance, frames, touch, tap, background, foreground and screenshot.
// The whole script is checked before anything runs.
struct ScriptCommand {
  enum class Kind {
    Window,
    Launch,
    Advance,
    Frames,
    Touch,
    Tap,
    Background,
    Foreground,
    Screenshot
  };
  Kind kind = Kind::Launch;
  int line = 0;
  double seconds = 0.0;                                  // Advance
  long long frames = 0;                                  // Frames
  engine::Size size;                                     // Window
  engine::TouchPhase phase = engine::TouchPhase::Began;  // Touch
  std::vector<engine::Vec2> points;                      // Touch, Tap (one)
  std::string file;                                      // Screenshot
};

// False with `error` as "script:LINE: what is wrong" on the first bad line.
bool parseScript(const std::string& text, std::vector<ScriptCommand>& commands, std::string& error);
