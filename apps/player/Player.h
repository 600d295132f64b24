#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "PlayerOptions.h"
#include "PlayerScript.h"
#include "engine/desktop/DesktopAudio.h"
#include "engine/desktop/DesktopWindow.h"

class GameApplication;
namespace engine {
class KeyValueStore;
}

// The game in a desktop window: owns the window, the sound, the store and the application
// object, and runs the frame loop (interactive, or replaying a script).
class Player {
 public:
  using Clock = std::chrono::steady_clock;
  Player(PlayerOptions options, Clock::time_point started);
  ~Player();
  int run();  // the process's exit status

  // Called when the game creates its view: the window opens then, with the game's title.
  void onViewCreated(const std::string& title);

 private:
  class Observer;
  bool setUp();
  void launch();
  void tearDown();
  int interactive();
  int replay(const std::vector<sim::Command>& script);
  bool pumpEvents();  // false when the window was closed
  void onKey(int scancode);
  // One frame of dt seconds: update, draw, the pending screenshot, present.
  void frame(double dt);
  bool screenshot(const std::string& path);
  void pace(Clock::time_point& deadline);
  void report();

  PlayerOptions options_;
  Clock::time_point started_;
  std::unique_ptr<Observer> observer_;
  std::unique_ptr<engine::KeyValueStore> store_;
  std::unique_ptr<engine::desktop::DesktopAudio> audio_;
  std::unique_ptr<engine::desktop::DesktopWindow> window_;
  engine::desktop::TouchInput input_;
  std::unique_ptr<GameApplication> app_;
  engine::Size scenePoints_;
  bool windowFailed_ = false;
  std::string windowError_;
  bool minimised_ = false;
  bool screenshotWanted_ = false;
  std::string screenshotPath_;
  bool firstFrameShown_ = false;
  double firstFrameMs_ = 0.0;
  // --measure
  std::uint64_t framesRun_ = 0;
  double frameSecondsTotal_ = 0.0;
  double frameSecondsMax_ = 0.0;
  long residentAtFirstFrameKb_ = 0;
  long residentPeakKb_ = 0;
};

long residentKb();  // resident memory of this process
