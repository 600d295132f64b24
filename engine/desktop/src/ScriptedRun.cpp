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
  // Opening alone proves too little: on some systems a stream opens on a directory and fails only
  // when read.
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

// The last window command wins: 320x480 followed by 640x960 leaves 640x960 in size. Without one,
// size keeps the caller's value and the result is false.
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
    case Command::Kind::Language:        // the player's locale or --language says it
      return false;                      // the simulator's test commands
    default:
      return true;
  }
}

// The player launched the game and opened its window before the script started: the script's
// launch and window lines have taken effect already.
int ScriptedRun::window(Size) {
  return 0;
}

int ScriptedRun::launch() {
  return 0;
}

double ScriptedRun::interval() const {
  return platform_ != nullptr ? platform_->engine().animationInterval() : 1.0 / 60.0;
}

int ScriptedRun::runFrames(std::uint64_t frames, std::string& error) {
  if (platform_ == nullptr || platform_->runFrames(frames)) return 0;
  error = "the window was closed";
  return script::kExitFailed;
}

int ScriptedRun::touch(TouchPhase phase, const std::vector<Vec2>& points) {
  if (platform_ != nullptr) platform_->engine().touch(phase, points);
  return 0;
}

int ScriptedRun::tap(Vec2 point) {
  if (platform_ != nullptr) platform_->engine().tap(point);
  return 0;
}

int ScriptedRun::background() {
  if (platform_ != nullptr) platform_->engine().background();
  return 0;
}

int ScriptedRun::foreground() {
  if (platform_ != nullptr) platform_->engine().foreground();
  return 0;
}

int ScriptedRun::backKey() {
  if (platform_ != nullptr) platform_->engine().key({GameKey::Kind::Back, 0});
  return 0;
}

int ScriptedRun::screenshot(const std::string& file, std::string& error) {
  if (platform_ == nullptr || platform_->screenshot(file)) return 0;
  error = "screenshot: cannot write " + file;
  return script::kExitFailed;
}

}  // namespace engine::desktop
