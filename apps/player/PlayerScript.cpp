#include "PlayerScript.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace {

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

bool number(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  auto [stop, code] = std::from_chars(text.data(), end, value);
  return code == std::errc() && stop == end && std::isfinite(value);
}

}  // namespace

bool parseScript(const std::string& text, std::vector<ScriptCommand>& commands,
                 std::string& error) {
  std::istringstream in(text);
  std::string raw;
  int lineNumber = 0;
  bool launched = false;
  while (std::getline(in, raw)) {
    ++lineNumber;
    const std::vector<std::string> w = words(raw);
    if (w.empty() || w[0][0] == '#') continue;
    auto bad = [&](const std::string& what) {
      error = "script:" + std::to_string(lineNumber) + ": " + what;
      return false;
    };
    ScriptCommand c;
    c.line = lineNumber;
    const std::string& name = w[0];
    const std::size_t args = w.size() - 1;
    if (name == "window") {
      double width = 0;
      double height = 0;
      if (args != 2 || !number(w[1], width) || !number(w[2], height) || width <= 0 || height <= 0) {
        return bad("window needs two positive numbers: window W H");
      }
      if (launched) return bad("window is only allowed before launch");
      c.kind = ScriptCommand::Kind::Window;
      c.size = {static_cast<float>(width), static_cast<float>(height)};
    } else if (name == "launch") {
      if (args != 0) return bad("launch takes no arguments");
      if (launched) return bad("launch twice");
      launched = true;
      c.kind = ScriptCommand::Kind::Launch;
    } else if (name == "advance") {
      if (args != 1 || !number(w[1], c.seconds) || c.seconds < 0) {
        return bad("advance needs seconds, 0 or more: advance S");
      }
      c.kind = ScriptCommand::Kind::Advance;
    } else if (name == "frames") {
      double count = 0;
      if (args != 1 || !number(w[1], count) || count < 0 || count != std::floor(count) ||
          count > 1e12) {
        return bad("frames needs a whole number, 0 or more: frames N");
      }
      c.kind = ScriptCommand::Kind::Frames;
      c.frames = static_cast<long long>(count);
    } else if (name == "touch" || name == "tap") {
      std::size_t first = 1;
      if (name == "touch") {
        if (args < 1) return bad("touch needs began, moved or ended and points");
        const std::string& phase = w[1];
        if (phase == "began") {
          c.phase = engine::TouchPhase::Began;
        } else if (phase == "moved") {
          c.phase = engine::TouchPhase::Moved;
        } else if (phase == "ended") {
          c.phase = engine::TouchPhase::Ended;
        } else {
          return bad("touch phase must be began, moved or ended, not \"" + phase + "\"");
        }
        first = 2;
        c.kind = ScriptCommand::Kind::Touch;
      } else {
        c.kind = ScriptCommand::Kind::Tap;
      }
      const std::size_t coordinates = w.size() - first;
      if (coordinates == 0 || coordinates % 2 != 0 || (name == "tap" && coordinates != 2)) {
        return bad(name == "tap" ? "tap needs one point: tap X Y"
                                 : "touch needs pairs of coordinates: X Y [X Y ...]");
      }
      for (std::size_t i = first; i + 1 < w.size(); i += 2) {
        double x = 0;
        double y = 0;
        if (!number(w[i], x) || !number(w[i + 1], y)) return bad("bad coordinate");
        c.points.push_back({static_cast<float>(x), static_cast<float>(y)});
      }
    } else if (name == "background" || name == "foreground") {
      if (args != 0) return bad(name + " takes no arguments");
      c.kind =
          name == "background" ? ScriptCommand::Kind::Background : ScriptCommand::Kind::Foreground;
    } else if (name == "screenshot") {
      if (args != 1) return bad("screenshot needs a file: screenshot FILE");
      c.kind = ScriptCommand::Kind::Screenshot;
      c.file = w[1];
    } else if (name == "preset" || name == "host-lacks" || name == "host-class-missing" ||
               name == "bridge-call-from-thread" || name == "dump" || name == "dump-store") {
      return bad(name + " is a simulator command; the player does not run it");
    } else {
      return bad("unknown command \"" + name + "\"");
    }
    if (!launched && c.kind != ScriptCommand::Kind::Window &&
        c.kind != ScriptCommand::Kind::Launch) {
      // The player launches the game itself; a script may leave launch out.
      launched = true;
    }
    commands.push_back(std::move(c));
  }
  return true;
}
