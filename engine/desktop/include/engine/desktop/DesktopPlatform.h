#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Engine.h"
#include "engine/Platform.h"
#include "engine/Types.h"
#include "engine/desktop/FrameMeasurement.h"

namespace engine {
class KeyValueStore;
}

namespace engine::desktop {

class DesktopAudio;
class DesktopWindow;
class TouchInput;
class LogWriter;
class ScriptedRun;

// What a desktop run is asked for (the player's command line).
struct DesktopOptions {
  Size size{1136.0f, 640.0f};  // window size in points
  bool fullscreen = false;
  bool verbose = false;
  bool fast = false;     // a script runs as fast as it renders
  bool measure = false;  // print timings and memory at the end
  bool help = false;
  std::string store;                  // empty: the user's data folder
  std::string content;                // empty: content/ found above the executable
  std::string script;                 // replayed, then the run ends
  std::string screenshot;             // written after the script, or at quit without one
  std::string renderer = "software";  // or "gles2": OpenGL ES 2.0 through an SDL GL ES context
  std::string language;               // a BCP 47 tag; empty: the user's locale says
};

// The language a POSIX locale names, as a BCP 47 tag ("pt_BR.UTF-8" is "pt-BR", "sr@latin"
// "sr"); empty for none ("", "C", "POSIX").
std::string languageOfLocale(const std::string& locale);
// The user's language as the C library looks for it: LC_ALL, else LC_MESSAGES, else LANG
// (the first of them set and not empty), as a tag; empty where none names one.
std::string localeLanguage();

// The desktop platform: an SDL window (or an off-screen surface for scripts without a
// display) drawn by SDL's renderer, SDL's event pump as the input, frames on the clock (or the
// display's vertical sync), MP3 and AAC decoding and SDL audio through the shared mixer, and the
// file store in the user's data folder. It runs the loop itself, interactively until the
// window closes or replaying a script (ScriptedRun); what a frame does is the engine's.
class DesktopPlatform : public Platform {
 public:
  using Clock = std::chrono::steady_clock;
  struct Game {
    std::function<void()> load;  // creates the application (the host's library load)
    std::string keysHelp;        // the line printed at start: which keys do what
  };
  DesktopPlatform(DesktopOptions options, Game game, Clock::time_point started);
  ~DesktopPlatform() override;
  DesktopPlatform(const DesktopPlatform&) = delete;
  DesktopPlatform& operator=(const DesktopPlatform&) = delete;

  int run();  // the process's exit status

  // --- the platform contract ---
  Size viewSize() const override { return scenePoints_; }
  std::string contentRoot() const override { return content_; }
  Renderer* renderer() override;
  AudioEngine& audio() override;
  KeyValueStore& store() override;
  EngineObserver& observer() override;
  void loadGame() override;
  void afterFirstFrame() override;
  void decodeRestAhead() override;
  // --language where it is given, else the user's locale.
  std::vector<std::string> languages() const override;

  // --- for a script ---
  Engine& engine() { return *engine_; }
  bool runFrames(std::uint64_t count);  // false when the window was closed
  bool screenshot(const std::string& path);

 private:
  class Observer;
  bool setUp();
  void onViewCreated(const std::string& title);
  void tearDown();
  int interactive();
  bool pumpEvents();  // false when the window was closed
  void onKey(int scancode);
  bool frame(double dt);  // one frame of dt seconds (< 0: by the clock); true when it drew
  void sleepUntilNextFrame();

  DesktopOptions options_;
  Game game_;
  std::string content_;
  std::unique_ptr<LogWriter> logWriter_;
  std::unique_ptr<Observer> observer_;
  std::unique_ptr<KeyValueStore> store_;
  std::unique_ptr<DesktopAudio> audio_;
  std::unique_ptr<DesktopWindow> window_;
  std::unique_ptr<TouchInput> input_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<FrameMeasurement> measurement_;
  Size scenePoints_;
  bool windowFailed_ = false;
  std::string windowError_;
  bool minimised_ = false;
  bool vsynced_ = false;
  bool screenshotWanted_ = false;
  std::string screenshotPath_;
};

}  // namespace engine::desktop
