#pragma once

#include <string>
#include <vector>

#include "engine/script/Runner.h"
#include "engine/script/Script.h"

namespace engine::desktop {

class DesktopPlatform;

// A script replayed in the desktop player (--script): read and checked once before the window
// opens, then its commands performed the desktop's way, in real time or (--fast) as fast as
// the frames render. The simulator's test commands are not run here.
class ScriptedRun : public script::Commands {
 public:
  // Reads the script; false with the message and exit status of what is wrong (an unreadable
  // file, a malformed line, a command the player does not run).
  bool read(const std::string& path, std::string& message, int& status);
  // The window size the script asks for, if it does.
  bool windowSize(Size& size) const;
  // Runs it on the platform; 0, or the exit status with the message.
  int run(DesktopPlatform& platform, std::string& message);

  bool supports(script::Command::Kind kind) const override;

 protected:
  int window(Size size) override;
  int launch() override;
  double interval() const override;
  int runFrames(std::uint64_t frames, std::string& error) override;
  int touch(TouchPhase phase, const std::vector<Vec2>& points) override;
  int tap(Vec2 point) override;
  int background() override;
  int foreground() override;
  int backKey() override;
  int screenshot(const std::string& file, std::string& error) override;

 private:
  std::vector<script::ScriptLine> script_;
  DesktopPlatform* platform_ = nullptr;
};

}  // namespace engine::desktop
