#include "engine/script/Script.h"

#include "engine/LanguageTag.h"
#include "engine/Numbers.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace engine::script {

namespace {

struct CommandName {
  const char* name;
  Command::Kind kind;
};

constexpr CommandName kCommands[] = {
    {"window", Command::Kind::Window},
    {"preset", Command::Kind::Preset},
    {"host-lacks", Command::Kind::HostLacks},
    {"host-class-missing", Command::Kind::HostClassMissing},
    {"launch", Command::Kind::Launch},
    {"advance", Command::Kind::Advance},
    {"frames", Command::Kind::Frames},
    {"touch", Command::Kind::Touch},
    {"tap", Command::Kind::Tap},
    {"background", Command::Kind::Background},
    {"foreground", Command::Kind::Foreground},
    {"bridge-call-from-thread", Command::Kind::BridgeCallFromThread},
    {"dump", Command::Kind::Dump},
    {"dump-store", Command::Kind::DumpStore},
    {"screenshot", Command::Kind::Screenshot},
    {"key", Command::Kind::Key},
    {"pixels-per-point", Command::Kind::PixelsPerPoint},
    {"language", Command::Kind::Language},
};

// The carriage return counts as blank so that lines ending in CR LF read like those ending in LF
// alone.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// There is no quoting, so an argument such as a file name cannot contain a blank.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    // Blanks at the end of a line leave i equal to start, and no empty token is stored. Each token
    // therefore has at least one character, which parseLine relies on when it looks at
    // tokens[0][0].
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// Reads X Y pairs from index first onwards. A last token without a partner would be passed over
// silently, so callers check the argument count beforehand.
bool parsePoints(const std::vector<std::string>& tokens, std::size_t first,
                 std::vector<engine::Vec2>& points, std::string& error) {
  for (std::size_t i = first; i + 1 < tokens.size(); i += 2) {
    double x = 0.0;
    double y = 0.0;
    if (!parseNumber(tokens[i], x)) {
      error = "bad number \"" + tokens[i] + "\"";
      return false;
    }
    if (!parseNumber(tokens[i + 1], y)) {
      error = "bad number \"" + tokens[i + 1] + "\"";
      return false;
    }
    // A coordinate a float cannot hold would become infinite, or undefined, on the way in.
    for (std::size_t k : {i, i + 1}) {
      const double v = k == i ? x : y;
      if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) {
        error = "bad number \"" + tokens[k] + "\" (beyond a coordinate's range)";
        return false;
      }
    }
    points.push_back({static_cast<float>(x), static_cast<float>(y)});
  }
  return true;
}

}  // namespace

bool parseNumber(const std::string& token, double& value) {
  return engine::parseDecimal(token, value);
}

// Blank and comment lines are counted though they leave no entry, so numbers match the text as an
// editor shows it: a comment, an empty line and then "launch" give one entry with number 3.
std::vector<ScriptLine> parseText(const std::string& text) {
  std::vector<ScriptLine> script;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ScriptLine parsed;
    parsed.number = ++number;
    if (!parseLine(line, number, parsed.command, parsed.error)) {
      // An empty command is how Runner::run recognises a malformed line.
      parsed.command.reset();
      script.push_back(std::move(parsed));
    } else if (parsed.command) {
      script.push_back(std::move(parsed));
    }
  }
  return script;
}

bool parseLine(const std::string& line, int number, std::optional<Command>& command,
               std::string& error) {
  command.reset();
  const std::vector<std::string> tokens = split(line);
  if (tokens.empty() || tokens[0][0] == '#') return true;

  const std::string& word = tokens[0];
  const CommandName* known = nullptr;
  for (const CommandName& s : kCommands) {
    if (word == s.name) known = &s;
  }
  if (known == nullptr) {
    error = "unknown command \"" + word + "\"";
    return false;
  }
  Command c;
  c.kind = known->kind;
  c.line = number;
  c.name = word;
  const std::size_t args = tokens.size() - 1;
  const auto wantArgs = [&](std::size_t n, const char* usage) {
    if (args == n) return true;
    error = word + " takes " + usage;
    return false;
  };

  switch (c.kind) {
    case Command::Kind::Window: {
      if (!wantArgs(2, "a width and a height (window W H)")) return false;
      double w = 0.0;
      double h = 0.0;
      if (!parseNumber(tokens[1], w) || !parseNumber(tokens[2], h)) {
        error = "window: bad number";
        return false;
      }
      if (!(w > 0.0) || !(h > 0.0) || w > 1e6 || h > 1e6) {
        error = "window: width and height must be positive (and at most 1000000)";
        return false;
      }
      c.window = {static_cast<float>(w), static_cast<float>(h)};
      break;
    }
    case Command::Kind::Preset:
      if (!wantArgs(2, "a key and a value (preset KEY true|false|NUMBER)")) return false;
      // Read as every store reads its values, numbers no further than a million from 0.
      if (!engine::parseStoreValue(tokens[2], c.value) ||
          (std::holds_alternative<float>(c.value) && std::abs(std::get<float>(c.value)) > 1e6f)) {
        error = "preset: the value must be true, false or a number, not \"" + tokens[2] + "\"";
        return false;
      }
      c.text = tokens[1];
      break;
    case Command::Kind::HostLacks:
      if (!wantArgs(1, "one method name (host-lacks METHOD)")) return false;
      c.text = tokens[1];
      break;
    case Command::Kind::BridgeCallFromThread:
      if (!wantArgs(1, "one wrapper name (bridge-call-from-thread WRAPPER)")) return false;
      c.text = tokens[1];
      break;
    case Command::Kind::Advance:
      if (!wantArgs(1, "a number of seconds (advance S)")) return false;
      if (!parseNumber(tokens[1], c.seconds)) {
        error = "advance: bad number \"" + tokens[1] + "\"";
        return false;
      }
      if (c.seconds < 0.0) {
        error = "advance: seconds must be 0 or more";
        return false;
      }
      break;
    case Command::Kind::Frames: {
      if (!wantArgs(1, "a whole number of frames (frames N)")) return false;
      // Any decimal spelling of a whole number counts ("60", "60.0", "1e3"), as for every other
      // number of a script.
      const std::string& t = tokens[1];
      double n = 0.0;
      if (!parseNumber(t, n) || n < 0.0 || n != std::floor(n)) {
        error = "frames: \"" + t + "\" is not a whole number of 0 or more";
        return false;
      }
      if (n > static_cast<double>(kMostFrames)) {
        error = "frames: \"" + t + "\" is not a whole number of 0 or more up to " +
                std::to_string(kMostFrames);
        return false;
      }
      c.frames = static_cast<std::uint64_t>(n);
      break;
    }
    case Command::Kind::Touch: {
      if (args < 3 || (args - 1) % 2 != 0) {
        error = "touch takes a phase and one or more X Y pairs (touch began|moved|ended X Y ...)";
        return false;
      }
      const std::string& phase = tokens[1];
      if (phase == "began") {
        c.phase = engine::TouchPhase::Began;
      } else if (phase == "moved") {
        c.phase = engine::TouchPhase::Moved;
      } else if (phase == "ended") {
        c.phase = engine::TouchPhase::Ended;
      } else {
        error = "touch: the phase must be began, moved or ended, not \"" + phase + "\"";
        return false;
      }
      if (!parsePoints(tokens, 2, c.points, error)) {
        error = "touch: " + error;
        return false;
      }
      break;
    }
    case Command::Kind::Tap:
      if (!wantArgs(2, "one X Y pair (tap X Y)")) return false;
      if (!parsePoints(tokens, 1, c.points, error)) {
        error = "tap: " + error;
        return false;
      }
      break;
    case Command::Kind::Screenshot:
      if (!wantArgs(1, "one file name (screenshot FILE)")) return false;
      c.text = tokens[1];
      break;
    case Command::Kind::Key:
      if (!wantArgs(1, "the key's name (key back)")) return false;
      if (tokens[1] != "back") {
        error = "key: the key must be back, not \"" + tokens[1] + "\"";
        return false;
      }
      c.text = tokens[1];
      break;
    case Command::Kind::Language:
      if (!wantArgs(1, "a language tag (language TAG, as de, pt-BR or zh-Hans-CN)")) return false;
      if (!engine::isLanguageTag(tokens[1])) {
        error =
            "language: \"" + tokens[1] + "\" is not a language tag (as de, pt-BR or zh-Hans-CN)";
        return false;
      }
      c.text = tokens[1];
      break;
    case Command::Kind::PixelsPerPoint:
      if (!wantArgs(1, "the screen's pixels a point (pixels-per-point P)")) return false;
      if (!parseNumber(tokens[1], c.pixelsPerPoint) || !(c.pixelsPerPoint > 0.0) ||
          c.pixelsPerPoint > 16.0) {
        error = "pixels-per-point: \"" + tokens[1] + "\" is not a number above 0 and at most 16";
        return false;
      }
      break;
    case Command::Kind::HostClassMissing:
    case Command::Kind::Launch:
    case Command::Kind::Background:
    case Command::Kind::Foreground:
    case Command::Kind::Dump:
    case Command::Kind::DumpStore:
      if (!wantArgs(0, "no arguments")) return false;
      break;
  }
  command = std::move(c);
  return true;
}

}  // namespace engine::script
