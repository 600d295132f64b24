#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Store.h"
#include "engine/Touch.h"
#include "engine/Types.h"

namespace engine::script {

// The most frames one command may ask for: beyond 2^53 a double no longer tells whole numbers
// apart, and no script means to wait that long.
constexpr std::uint64_t kMostFrames = std::uint64_t{1} << 53;

// One line of a simulator script, checked for form (command, argument count, numbers) but not
// yet for when it may run.
struct Command {
  enum class Kind {
    Window,
    Preset,
    HostLacks,
    HostClassMissing,
    Launch,
    Advance,
    Frames,
    Touch,
    Tap,
    Background,
    Foreground,
    BridgeCallFromThread,
    Dump,
    DumpStore,
    Screenshot,
    Key,             // key back: the system's back key
    PixelsPerPoint,  // the screen's density for the coming launch
    Language,        // the language the platform reports for the coming launch
  };
  Kind kind = Kind::Launch;
  int line = 0;
  std::string name;  // the command word as written
  std::string text;  // preset key, host method, wrapper, screenshot file, key name, language
  engine::StoreValue value;     // preset value: true, false or a number
  double seconds = 0.0;         // advance
  double pixelsPerPoint = 1.0;  // pixels-per-point
  std::uint64_t frames = 0;     // frames
  engine::Size window;          // window
  engine::TouchPhase phase = engine::TouchPhase::Began;
  std::vector<engine::Vec2> points;  // touch, tap
};

// Reads one line. Blank lines and '#' comments give no command. On a malformed line returns
// false with what is wrong in `error` (the caller adds "script:LINE: ").
bool parseLine(const std::string& line, int number, std::optional<Command>& command,
               std::string& error);

// A script's text read once: every line that is a command or is malformed, in order (blank
// lines and comments leave nothing), so that a program that checks a script, looks into it and
// then runs it reads it only once.
struct ScriptLine {
  int number = 0;
  std::optional<Command> command;  // empty: the line is malformed
  std::string error;               // what is wrong with a malformed line
};
std::vector<ScriptLine> parseText(const std::string& text);

// A decimal number as scripts write them ("2.5", "-3", "1e-3"); false for anything else,
// infinities and NaN included.
bool parseNumber(const std::string& token, double& value);

}  // namespace engine::script
