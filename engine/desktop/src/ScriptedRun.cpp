#include "engine/desktop/ScriptedRun.h"

#include <fstream>
#include <sstream>

#include "engine/Content.h"
#include "engine/Engine.h"
#include "engine/desktop/DesktopPlatform.h"

namespace engine::desktop {

using script::Command;

bool ScriptedRun::read(const std::string& path, std::string& message, int& status) {
  std::ifstream in(path, std::ios::binary);
  if (!in || !isRegularFile(path)) {
    message = "pocket-melody: cannot read the script \"" + path + "\"";
    status = script::kExitMalformed;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  script_ = script::parseText(text.str());
  // The whole script is checked before the window opens; the player launches the game itself,
  // so a script may leave launch out.
  script::Runner check(*this);
  check.launchImplicitlyUnlessScripted(script_);
  status = check.check(script_, message);
  return status == 0;
}

bool ScriptedRun::windowSize(Size& size) const {
  bool found = false;
  for (const script::ScriptLine& line : script_) {
    if (line.command && line.command->kind == Command::Kind::Window) {
      size = line.command->window;
      found = true;
    }
  }
  return found;
}

int ScriptedRun::run(DesktopPlatform& platform, std::string& message) {
  platform_ = &platform;
  script::Runner runner(*this);
  runner.launchImplicitlyUnlessScripted(script_);
  const int status = runner.run(script_, message);
  platform_ = nullptr;
  return status;
}

bool ScriptedRun::supports(Command::Kind kind) const {
  switch (kind) {
    case Command::Kind::Preset:
    case Command::Kind::HostLacks:
    case Command::Kind::HostClassMissing:
    case Command::Kind::BridgeCallFromThread:
    case Command::Kind::Dump:
    case Command::Kind::DumpStore:
    case Command::Kind::PixelsPerPoint:  // the window's own screen says it
      return false;                      // the simulator's test commands
    default:
      return true;
  }
}

int ScriptedRun::perform(const Command& c, std::string& error) {
  if (platform_ == nullptr) return 0;  // outside run() there is no platform to drive
  Engine& engine = platform_->engine();
  bool going = true;
  switch (c.kind) {
    case Command::Kind::Window:  // took effect before the window opened
    case Command::Kind::Launch:  // the game was launched before the script started
      break;
    case Command::Kind::Advance: {
      std::uint64_t frames = 0;
      if (!script::framesForSeconds(c.seconds, engine.animationInterval(), frames, error)) {
        return script::kExitMalformed;
      }
      going = platform_->runFrames(frames);
      break;
    }
    case Command::Kind::Frames:
      going = platform_->runFrames(c.frames);
      break;
    case Command::Kind::Touch:
      engine.touch(c.phase, c.points);
      break;
    case Command::Kind::Tap:
      engine.tap(c.points.front());
      break;
    case Command::Kind::Background:
      engine.background();
      break;
    case Command::Kind::Foreground:
      engine.foreground();
      break;
    case Command::Kind::Key:
      engine.key({GameKey::Kind::Back, 0});
      break;
    case Command::Kind::Screenshot:
      if (!platform_->screenshot(c.text)) {
        error = "screenshot: cannot write " + c.text;
        return script::kExitFailed;
      }
      break;
    default:
      error = c.name + ": not run by this program";
      return script::kExitMalformed;
  }
  if (!going) {
    error = "the window was closed";
    return script::kExitFailed;
  }
  return 0;
}

}  // namespace engine::desktop
